#pragma once

#include <windows.h>

namespace kelvane::platform {

// Whether the error of a FindFirstFileExW that found nothing means that the
// directory has no entries at all.
bool isEmptyListing(DWORD error);
// Whether the error of a FindNextFileW that found nothing means that the
// directory has no more entries. Any other error of either means that it
// could not be listed completely, and a digest that claims to cover the tree
// must not leave any of it out.
bool isEndOfListing(DWORD error);

// Whether a listed entry is a junction (a mount point) with the directory,
// hidden and system attributes, as the ones that Windows keeps in profiles
// for older programs, which the walk leaves out without following it. Any
// other link follows the rule of links.
bool isHiddenSystemLink(DWORD attributes, DWORD tag);

} // namespace kelvane::platform
