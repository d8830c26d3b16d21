#pragma once

#include "Walk.h"

namespace kelvane {

// The listing that directory jobs walk: the system's, replaceable by tests,
// as Wine leaves dangling links out of its listings and marks no entry as a
// device.
extern walk::Listing* directoryListing;

} // namespace kelvane
