#pragma once

#include <windows.h>

namespace kelvane::platform {

// Whether the error left by a directory search that stopped means that the
// directory has no more entries. Any other error means that it could not be
// listed, and a digest that claims to cover the tree must not leave it out.
bool isEndOfListing(DWORD error);

} // namespace kelvane::platform
