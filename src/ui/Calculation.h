#pragma once

#include <windows.h>

#include <string>

namespace kelvane {

// Whether the result field shows a digest rather than the placeholder.
bool showsResult(HWND dialog);

// Shows the placeholder in the result field; Compare follows, as it has no
// result to compare with then.
void showPlaceholder(HWND dialog);

// The main dialog's Calculate command: hashes the source through the job and
// shows the digest, or the placeholder when the job gave none.
void calculate(HWND dialog);

// Compare is enabled exactly when the compare field is full and a result is shown.
void updateCompareButton(HWND dialog);

// The main dialog's Compare command: tells whether the two hashes are equal.
void compare(HWND dialog);

} // namespace kelvane
