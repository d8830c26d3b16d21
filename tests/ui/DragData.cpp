#include "DragData.h"

#include "UiHelpers.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <utility>

namespace kelvane::test {

namespace {

// A DROPFILES header before the names, which end with an empty one.
HGLOBAL fileList(std::vector<char> names, bool wide) {
    names.insert(names.end(), wide ? sizeof(wchar_t) : 1, '\0');
    const HGLOBAL memory =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = wide;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    return memory;
}

} // namespace

HGLOBAL makeFileList(const std::vector<std::wstring>& paths) {
    std::vector<char> names;
    for (const std::wstring& path : paths) {
        const auto* bytes = reinterpret_cast<const char*>(path.c_str());
        names.insert(names.end(), bytes, bytes + (path.size() + 1) * sizeof(wchar_t));
    }
    return fileList(std::move(names), true);
}

HGLOBAL makeFileList(const std::vector<std::string>& paths, bool wide) {
    if (wide) {
        std::vector<std::wstring> widePaths;
        for (const std::string& path : paths) {
            const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
            std::wstring name(static_cast<std::size_t>(length), L'\0');
            MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, name.data(), length);
            name.resize(name.size() - 1); // the terminator
            widePaths.push_back(name);
        }
        return makeFileList(widePaths);
    }
    std::vector<char> names;
    for (const std::string& path : paths)
        names.insert(names.end(), path.c_str(), path.c_str() + path.size() + 1);
    return fileList(std::move(names), false);
}

IDataObject* asData(TestData& data) {
    return static_cast<IDataObject*>(&data);
}

Drag dragOnto(HashDragDrop& target, HWND field, TestData& data) {
    Drag drag{};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target.DragEnter(asData(data), MK_LBUTTON, POINTL{1, 1}, &effect), S_OK);
    drag.entered = effect;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target.DragOver(MK_LBUTTON, POINTL{2, 2}, &effect), S_OK);
    drag.over = effect;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target.Drop(asData(data), 0, POINTL{2, 2}, &effect), S_OK);
    drag.dropped = effect;
    drag.text = windowText(field);
    EXPECT_EQ(data.givenBack, data.handedOut) << "a storage medium was not released";
    return drag;
}

} // namespace kelvane::test
