// The job tests run in real windows on this thread, which is bound to the
// first processor as the program's user-interface thread is.
#include "HoldFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == kelvane::test::HoldFileOption)
        return kelvane::test::holdFile(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    if (!InitCommonControlsEx(&controls))
        return 2;
    SetThreadAffinityMask(GetCurrentThread(), 1);
    return RUN_ALL_TESTS();
}
