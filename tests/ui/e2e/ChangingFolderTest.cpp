// A folder that changes while the program walks it: another thread creates,
// deletes, renames and truncates its files all through a hundred jobs. Each
// job ends with a digest, or with a message and no digest; never a hang, a
// crash, or a digest after an error.
#include "ProgramFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace kelvane::test {
namespace {

constexpr int Jobs = 100;
constexpr int Files = 200;
constexpr DWORD Watchdog = 60000;

// Changes the folder's files at random until it is destroyed.
class FolderChanger {
public:
    explicit FolderChanger(const std::string& folder)
        : folder(folder), changer([this] { change(); }) {}
    ~FolderChanger() {
        stopping = true;
        changer.join();
    }
    FolderChanger(const FolderChanger&) = delete;
    FolderChanger& operator=(const FolderChanger&) = delete;

    static std::string name(int index) { return "f" + std::to_string(1000 + index); }

private:
    void change() {
        std::mt19937 random(12345);
        while (!stopping) {
            const std::string path = folder + '\\' + name(static_cast<int>(random() % Files));
            switch (random() % 4) {
            case 0: writeFile(path, std::string(1 + random() % 20000, 'x')); break;
            case 1: DeleteFileA(path.c_str()); break;
            case 2:
                MoveFileExA(path.c_str(),
                            (folder + '\\' + name(static_cast<int>(random() % Files))).c_str(),
                            MOVEFILE_REPLACE_EXISTING);
                break;
            default: {
                HANDLE file =
                    CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
                if (file != INVALID_HANDLE_VALUE) {
                    LARGE_INTEGER size;
                    size.QuadPart = static_cast<LONGLONG>(random() % 100);
                    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
                    SetEndOfFile(file);
                    CloseHandle(file);
                }
                break;
            }
            }
            // Now and then a pause longer than a job, so that some jobs meet
            // no change at all.
            Sleep(random() % 8 == 0 ? 300 : random() % 20);
        }
    }

    const std::string folder;
    std::atomic<bool> stopping{false};
    std::thread changer;
};

class ChangingFolder : public ProgramTest {
protected:
    void TearDown() override {
        ProgramTest::TearDown();
        for (int i = 0; i < Files; ++i)
            DeleteFileA((folder + '\\' + FolderChanger::name(i)).c_str());
        RemoveDirectoryA(folder.c_str());
    }

    const std::string folder = temporaryDirectory() + "kelvane-changing";
};

TEST_F(ChangingFolder, EveryJobEndsWithADigestOrAMessage) {
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < Files; ++i)
        writeFile(folder + '\\' + FolderChanger::name(i), std::string(20000, 'x'));
    program.send(IDC_SOURCE_DIRECTORY);
    program.setText(IDC_INPUT, folder);
    int digests = 0;
    int messages = 0;
    std::set<std::string> texts;
    {
        FolderChanger changer(folder);
        for (int job = 0; job < Jobs; ++job) {
            SCOPED_TRACE("job " + std::to_string(job));
            program.send(IDC_SOURCE_DIRECTORY); // the placeholder
            program.setText(IDC_INPUT, folder);
            program.post(IDC_CALCULATE);
            ASSERT_TRUE(program.waitForJobEnd(placeholder, Watchdog)) << "the job did not end";
            if (program.window(isMessageBox) != nullptr) {
                ProgramBox box{};
                ASSERT_TRUE(program.closeMessageBox(box, Watchdog));
                ASSERT_TRUE(program.answers(Watchdog)) << "the program no longer answers";
                // A folder that has lost all its bytes meanwhile gives the
                // calculation error; anything else the job reports itself.
                EXPECT_TRUE(box.caption == "Warning" || box.caption == "Kelvane Error")
                    << box.caption << ": " << box.text;
                EXPECT_EQ(program.window(isMessageBox), nullptr) << "a second message";
                EXPECT_EQ(program.text(IDC_RESULT), placeholder) << "a digest after " << box.text;
                ++messages;
                texts.insert(box.caption + ": " + box.text);
            } else {
                EXPECT_EQ(program.text(IDC_RESULT).size(), 32u) << program.text(IDC_RESULT);
                ++digests;
            }
            if (HasFatalFailure())
                return;
        }
    }
    std::cout << Jobs << " jobs over a changing folder: " << digests << " digests, " << messages
              << " messages\n";
    for (const std::string& text : texts)
        std::cout << "  " << text << '\n';
}

} // namespace
} // namespace kelvane::test
