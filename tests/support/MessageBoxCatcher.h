#pragma once

#include <windows.h>

#include <atomic>
#include <iterator>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::test {

// A message box that a MessageBoxCatcher read and closed.
struct CaughtBox {
    std::string caption;
    std::string text;
    HWND owner;     // null for a box without owner window
    DWORD threadId; // the thread that showed it
};

// While it exists, a watcher thread finds the message boxes that any thread
// of this process shows, reads them and closes them by pressing `button`
// (IDCANCEL where the box has no such button). Boxes shown by the thread
// that waits in a test are caught as well as those of worker threads.
//
//     MessageBoxCatcher boxes;
//     ... run the code that reports an error ...
//     ASSERT_EQ(boxes.caught().size(), 1u);
//     EXPECT_EQ(boxes.caught()[0].caption, "Warning");
class MessageBoxCatcher {
public:
    explicit MessageBoxCatcher(int button = IDOK);
    ~MessageBoxCatcher();

    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    // The boxes closed so far, in the order in which they were found.
    std::vector<CaughtBox> caught() const;
    // Waits until at least `count` boxes have been closed; false on timeout.
    bool waitFor(std::size_t count, DWORD timeoutMilliseconds = 10000) const;

private:
    void watch();
    void closeNewBoxes();

    const int button;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::vector<CaughtBox> boxes;
    std::set<HWND> pressed; // boxes that were told to close and may still exist
    std::thread watcher;
};

} // namespace kelvane::test
