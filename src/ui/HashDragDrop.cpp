#include "HashDragDrop.h"

#include "ExtendedPath.h"
#include "FileDrop.h"
#include "Handles.h"
#include "HexEdit.h"

#include <shellapi.h>

#include <cstring>
#include <utility>

namespace kelvane {

FileAttributesFunction draggedFileAttributes = GetFileAttributesW;
OpenFileFunction openDraggedFile = CreateFileW;

namespace {

// Enough for the longest hex digest (128) and for text after it to show.
constexpr DWORD LeadingBytes = 260;

// The data object's memory in one format, locked while this exists; the
// storage medium is released with it.
class DataMedium {
public:
    DataMedium(IDataObject* data, CLIPFORMAT format) {
        FORMATETC request{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        if (data == nullptr || FAILED(data->GetData(&request, &medium)))
            return;
        supplied = true;
        if (medium.tymed == TYMED_HGLOBAL)
            memory = GlobalLock(medium.hGlobal);
    }
    ~DataMedium() {
        if (memory != nullptr)
            GlobalUnlock(medium.hGlobal);
        if (supplied)
            ReleaseStgMedium(&medium);
    }
    DataMedium(const DataMedium&) = delete;
    DataMedium& operator=(const DataMedium&) = delete;

    bool supplied = false;
    void* memory = nullptr;
    STGMEDIUM medium{};
};

// The file's leading bytes up to the first zero byte; false when it is no
// regular file that opens.
bool readLeadingText(const std::wstring& path, std::string& text) {
    const FileHandle file(openDraggedFile(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !isStoredOnDisk(file.get()))
        return false;
    char bytes[LeadingBytes];
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes, sizeof bytes, &read, nullptr))
        return false;
    text.assign(bytes, strnlen(bytes, read));
    return true;
}

// FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS, which MinGW-w64's headers lack: the
// file's data is not stored here, and reading it makes its provider fetch it.
constexpr DWORD RecallOnDataAccess = 0x00400000;

bool isOnlineOnlyFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & RecallOnDataAccess) != 0 &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

HashDragDrop::HashDragDrop(HWND targetWindow, int digestSize)
    : targetWindow(targetWindow), digestSize(digestSize) {}

HRESULT STDMETHODCALLTYPE HashDragDrop::QueryInterface(REFIID id, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    // A caller may test the pointer rather than the result.
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE HashDragDrop::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refCount));
}

ULONG STDMETHODCALLTYPE HashDragDrop::Release() {
    const LONG count = InterlockedDecrement(&refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

// The first file of the list, by its name as the shell gives it; false when
// the list has no first name.
bool HashDragDrop::takeFirstFile(HDROP files) {
    std::wstring path;
    if (!droppedPath(files, 0, path))
        return false;
    const std::wstring extended = extendedLengthPath(path);
    if (isOnlineOnlyFile(draggedFileAttributes(extended.c_str()))) {
        deferredFile = extended;
        return true;
    }
    return readLeadingText(extended, candidateText);
}

bool HashDragDrop::readCandidate(IDataObject* data) {
    candidateText.clear();
    deferredFile.clear();
    // A file list is judged by its first file only, never by text beside it.
    {
        const DataMedium files(data, CF_HDROP);
        if (files.supplied)
            return files.memory != nullptr &&
                   takeFirstFile(static_cast<HDROP>(files.medium.hGlobal));
    }
    // The Unicode text first, as for a paste: its ANSI form may be a best-fit
    // conversion that turns characters the user never had into hex digits.
    {
        const DataMedium unicode(data, CF_UNICODETEXT);
        if (unicode.supplied) {
            std::wstring wide;
            return unicode.memory != nullptr && globalText(unicode.medium.hGlobal, wide) &&
                   asciiOnly(wide, candidateText);
        }
    }
    const DataMedium text(data, CF_TEXT);
    return text.memory != nullptr && globalText(text.medium.hGlobal, candidateText);
}

DWORD HashDragDrop::offeredEffect(const DWORD* allowed) const {
    // A move or a link would have the source give its data up or point at
    // it; the field only ever takes a copy.
    const bool copyAllowed = allowed == nullptr || (*allowed & DROPEFFECT_COPY) != 0;
    return effect == DROPEFFECT_COPY && copyAllowed ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

HRESULT STDMETHODCALLTYPE HashDragDrop::DragEnter(IDataObject* data, DWORD, POINTL,
                                                  DWORD* dropEffect) {
    effect = DROPEFFECT_NONE;
    if (readCandidate(data) &&
        (!deferredFile.empty() ||
         acceptable(checkHexText(candidateText, static_cast<unsigned>(digestSize)))))
        effect = DROPEFFECT_COPY;
    if (dropEffect != nullptr)
        *dropEffect = offeredEffect(dropEffect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE HashDragDrop::DragOver(DWORD, POINTL, DWORD* dropEffect) {
    if (dropEffect != nullptr)
        *dropEffect = offeredEffect(dropEffect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE HashDragDrop::DragLeave() {
    deferredFile.clear();
    return S_OK;
}

bool HashDragDrop::acceptedAtDrop() {
    if (!deferredFile.empty()) {
        const std::wstring file = std::move(deferredFile);
        deferredFile.clear();
        if (!readLeadingText(file, candidateText))
            return false;
    }
    return acceptable(checkHexText(candidateText, static_cast<unsigned>(digestSize)));
}

HRESULT STDMETHODCALLTYPE HashDragDrop::Drop(IDataObject*, DWORD, POINTL, DWORD* dropEffect) {
    // An online-only file is fetched now that the user has dropped it, and
    // only for a copy.
    if (offeredEffect(dropEffect) == DROPEFFECT_COPY && !acceptedAtDrop())
        effect = DROPEFFECT_NONE;
    const DWORD done = offeredEffect(dropEffect);
    // Text that failed the check never reaches the field, whoever calls.
    if (done == DROPEFFECT_COPY)
        SetWindowTextA(targetWindow, candidateText.c_str());
    if (dropEffect != nullptr)
        *dropEffect = done;
    return S_OK;
}

} // namespace kelvane
