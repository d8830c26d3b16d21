#pragma once

#include "UiHelpers.h"

#include <windows.h>

#include <utility>

namespace kelvane {

// The owners of the user interface's handles, one kind each, so that no
// ReleaseDC, DeleteObject or CloseClipboard is written by hand and every
// early return gives back what it took. Kernel and find handles have theirs
// in Handles.h.

// A window's device context (GetDC; the screen's for a null window), released
// with this.
class WindowContext {
public:
    explicit WindowContext(HWND window) : window(window), context(GetDC(window)) {}
    ~WindowContext() {
        if (context != nullptr)
            ReleaseDC(window, context);
    }
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    HDC get() const { return context; }

private:
    HWND window;
    HDC context;
};

// An object selected into a device context while this exists; the one it
// replaced is selected again after.
class SelectedObject {
public:
    SelectedObject(HDC context, HGDIOBJ object)
        : context(context), previous(SelectObject(context, object)) {}
    ~SelectedObject() {
        if (previous != nullptr && previous != HGDI_ERROR)
            SelectObject(context, previous);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC context;
    HGDIOBJ previous;
};

// A GDI object that the program created (a font), deleted with its owner.
// Moved, never copied: the object has one owner at a time.
template <class Object> class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Object object) : object(object) {}
    ~GdiObject() { reset(); }
    GdiObject(GdiObject&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.object, nullptr));
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    Object get() const { return object; }
    void reset(Object replacement = nullptr) {
        if (object != nullptr)
            DeleteObject(object);
        object = replacement;
    }

private:
    Object object = nullptr;
};

using OwnedFont = GdiObject<HFONT>;

// The clipboard, open for owner (null: this thread) from construction to
// destruction unless it stayed busy (openClipboardPatiently).
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner = nullptr) : opened(openClipboardPatiently(owner)) {}
    ~OpenClipboardScope() {
        if (opened)
            CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

    const bool opened;
};

} // namespace kelvane
