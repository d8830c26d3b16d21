// The progress dialog's arithmetic and its window table.
#include "ProgressDialog.h"
#include "HashThread.h"
#include "JobTesting.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvane::test {
namespace {

TEST(ProgressPosition, TruncatedPercentOfTheTotal) {
    constexpr std::uint64_t FourGiB = std::uint64_t{1} << 32;
    struct Case {
        std::uint64_t processed;
        std::uint64_t total;
        int position;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{5, 0, 0}, Case{0, 3, 0}, Case{1, 3, 33},
                          Case{2, 3, 66}, Case{3, 3, 100}, Case{29, 100, 29},
                          // Sizes beyond 32 bits are not cut to their low words.
                          Case{FourGiB, FourGiB + 5, 99}, Case{FourGiB + 5, FourGiB + 5, 100},
                          Case{FourGiB / 100 + 1, FourGiB, 1},
                          // Files that grew after listing: a full bar, whatever the excess.
                          Case{4, 3, 100}, Case{FourGiB << 8, 1, 100}}) {
        EXPECT_EQ(progressPosition(c.processed, c.total), c.position)
            << c.processed << " of " << c.total;
    }
}

TEST(ProgressDialogProc, WindowWithoutEntryIsAnsweredWithZeroAndLeftAlone) {
    HWND stranger = CreateWindowExA(0, "STATIC", "stranger", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_NE(stranger, nullptr);
    for (UINT message : {UINT{WM_PAINT}, UINT{WM_COMMAND}, WM_HASH_PROGRESS, WM_HASH_DONE})
        EXPECT_EQ(progressDialogProc(stranger, message, IDCANCEL, 0), 0);
    EXPECT_TRUE(progressWindows().empty());
    EXPECT_TRUE(IsWindow(stranger));
    DestroyWindow(stranger);
}

TEST(ProgressDialogProc, TableHoldsTheDialogWhileTheJobRuns) {
    HashThread* seen = nullptr;
    ProgressWatcher watcher([&](HWND dialog, int) {
        ASSERT_EQ(progressWindows().size(), 1u);
        EXPECT_EQ(progressWindows().begin()->first, dialog);
        seen = progressWindows().begin()->second;
    });
    HashThread job(nullptr, makeRequest(SourceString, "abc"));
    std::unique_ptr<Hash> hash(job.run());
    EXPECT_EQ(seen, &job);
    EXPECT_NE(job.dialog, nullptr);
    EXPECT_TRUE(progressWindows().empty());
}

} // namespace
} // namespace kelvane::test
