#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace kelvane {

// The name of file `index` of a shell drop, however long; false when it has none.
bool droppedPath(HDROP drop, UINT index, std::wstring& path);

// The main dialog's WM_DROPFILES: exactly one path of the selected source
// kind becomes the input and enables Calculate; anything else is ignored.
// Frees the drop handle.
void onDropFiles(HWND dialog, HDROP drop);

} // namespace kelvane
