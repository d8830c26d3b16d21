#pragma once

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <string>

namespace kelvane {

// GetFileAttributesW and CreateFileW as the drop target calls them for a
// dragged file, replaceable by tests: no file under Wine is stored online only.
using FileAttributesFunction = DWORD(WINAPI*)(LPCWSTR path);
extern FileAttributesFunction draggedFileAttributes;
using OpenFileFunction = HANDLE(WINAPI*)(LPCWSTR path, DWORD access, DWORD sharing,
                                         LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                         DWORD flags, HANDLE templateFile);
extern OpenFileFunction openDraggedFile;

// The compare field's OLE drop target. A drag is judged once, when it enters:
// dragged text, or the first 260 bytes of the first dragged file, is accepted
// as a copy when it passes the hex check for the current digest size and the
// source allows a copy; a drop then replaces the field's text with it. A file
// stored online only (its provider fetches it when it is read) is offered a
// copy unread, since the drag would wait for the network meanwhile; it is read
// and judged when it is dropped.
//
// A COM object: created with one reference, which its creator releases;
// Release destroys it when the last reference goes.
class HashDragDrop : public IDropTarget {
public:
    HashDragDrop(HWND targetWindow, int digestSize);

    void setDigestSize(int bytes) { digestSize = bytes; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                        DWORD* dropEffect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* dropEffect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point,
                                   DWORD* dropEffect) override;

protected:
    // Only Release destroys the object.
    virtual ~HashDragDrop() = default;

private:
    // The candidate from the data's file list, else its Unicode text, else its
    // ANSI text; false when it has none or Unicode text beyond ASCII. An
    // online-only file becomes deferredFile instead.
    bool readCandidate(IDataObject* data);
    bool takeFirstFile(HDROP files);
    // Whether the candidate passes the hex check; an online-only file is
    // read and judged at the drop.
    bool acceptedAtDrop();
    // The effect to tell the source: a copy when the data passed and the
    // source allows a copy (a null pointer allows it), else none.
    DWORD offeredEffect(const DWORD* allowed) const;

    HWND targetWindow;
    LONG refCount = 1;
    DWORD effect = DROPEFFECT_NONE;
    int digestSize;
    std::string candidateText;
    std::wstring deferredFile; // an online-only file of the current drag, in extended form
};

} // namespace kelvane
