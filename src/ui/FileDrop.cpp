#include "FileDrop.h"

#include "ExtendedPath.h"
#include "MainDialog.h"
#include "resource.h"

namespace kelvane {

namespace {

constexpr UINT FileCountQuery = 0xFFFFFFFF;

// The single dropped path of the selected kind, or false.
bool acceptedPath(HDROP drop, SourceKind kind, std::wstring& path) {
    if (kind != SourceFile && kind != SourceDirectory)
        return false;
    if (DragQueryFileW(drop, FileCountQuery, nullptr, 0) != 1)
        return false;
    if (!droppedPath(drop, 0, path))
        return false;
    // The job takes the field's text in the code page: a name that it cannot
    // write would reach the job as another name.
    if (!ansiWrites(path))
        return false;
    // The name as the shell gives it. A failed query gives all bits set, so
    // a vanished path counts as a directory.
    const DWORD attributes = GetFileAttributesW(extendedLengthPath(path).c_str());
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return directory == (kind == SourceDirectory);
}

} // namespace

bool droppedPath(HDROP drop, UINT index, std::wstring& path) {
    const UINT length = DragQueryFileW(drop, index, nullptr, 0);
    if (length == 0)
        return false;
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    if (DragQueryFileW(drop, index, name.data(), length + 1) != length)
        return false;
    name.resize(length);
    path = name;
    return true;
}

void onDropFiles(HWND dialog, HDROP drop) {
    std::wstring path;
    if (acceptedPath(drop, mainDialogState().request.kind, path)) {
        setInputText(dialog, path);
        EnableWindow(GetDlgItem(dialog, IDC_CALCULATE), TRUE);
    }
    // The receiver of the drop frees it, accepted or not.
    DragFinish(drop);
}

} // namespace kelvane
