#pragma once

// Drag sources for the in-process drop tests: what the shell or another
// program offers to a drop target, and one whole drag onto it.
#include "HashDragDrop.h"

#include <windows.h>

#include <ole2.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::test {

// A shell file list in global memory, with wide names as the shell makes it
// or with ANSI names.
HGLOBAL makeFileList(const std::vector<std::string>& paths, bool wide = true);
HGLOBAL makeFileList(const std::vector<std::wstring>& paths);

template <class Char> HGLOBAL makeText(const std::basic_string<Char>& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(Char);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    return memory;
}

// What a drag source offers: a file list, text in ANSI, in Unicode, in both
// or neither. It keeps its memory and counts how often a receiver gave a
// medium back.
class TestData : public IDataObject {
public:
    TestData(std::optional<std::vector<std::string>> files, std::optional<std::string> text,
             std::optional<std::wstring> unicode = std::nullopt)
        : files(files ? makeFileList(*files) : nullptr), text(text ? makeText(*text) : nullptr),
          unicode(unicode ? makeText(*unicode) : nullptr) {}
    // A file list made already (makeFileList), and no text.
    explicit TestData(HGLOBAL fileList) : files(fileList), text(nullptr), unicode(nullptr) {}
    virtual ~TestData() {
        for (HGLOBAL memory : {files, text, unicode}) {
            if (memory != nullptr)
                GlobalFree(memory);
        }
    }
    TestData(const TestData&) = delete;
    TestData& operator=(const TestData&) = delete;

    int handedOut = 0;
    int givenBack = 0;

    // Lives on the test's stack: the reference count means nothing.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        HGLOBAL offered = format->cfFormat == CF_HDROP         ? files
                          : format->cfFormat == CF_TEXT        ? text
                          : format->cfFormat == CF_UNICODETEXT ? unicode
                                                               : nullptr;
        if (offered == nullptr || (format->tymed & TYMED_HGLOBAL) == 0 ||
            format->dwAspect != DVASPECT_CONTENT)
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = offered;
        // ReleaseStgMedium then calls the token's Release instead of freeing the memory.
        medium->pUnkForRelease = &token;
        ++handedOut;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    // Counts the media given back.
    struct ReleaseToken : IUnknown {
        explicit ReleaseToken(TestData& data) : data(data) {}
        virtual ~ReleaseToken() = default;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override {
            ++data.givenBack;
            return 1;
        }
        TestData& data;
    };

    HGLOBAL files;
    HGLOBAL text;
    HGLOBAL unicode;
    ReleaseToken token{*this};
};

IDataObject* asData(TestData& data);

// The verdict of one drag: the effect that DragEnter and DragOver report,
// and the target's text after a drop.
struct Drag {
    DWORD entered;
    DWORD over;
    DWORD dropped;
    std::string text;
};

Drag dragOnto(HashDragDrop& target, HWND field, TestData& data);

} // namespace kelvane::test
