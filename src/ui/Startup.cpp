#include "Startup.h"

#include "HashRegistry.h"
#include "MainDialog.h"
#include "ProgressDialog.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"
#include "resource.h"

namespace kelvane {

namespace {

template <class T> void registerAlgorithm(unsigned commandId) {
    // The registry keeps its own clone; the prototype goes at the end of the scope.
    const HashFactory<T> prototype;
    hashRegistry().registerFactory(commandId, prototype);
}

} // namespace

void constructStaticObjects() {
    hashRegistry();
    progressWindows();
    mainDialogState();
}

void registerAlgorithms() {
    registerAlgorithm<md5Hash>(IDM_MD5);
    registerAlgorithm<Sha256Hash>(IDM_SHA256);
    registerAlgorithm<crc32Hash>(IDM_CRC32);
    registerAlgorithm<RipeMd160Hash>(IDM_RIPEMD160);
    registerAlgorithm<Sha1Hash>(IDM_SHA1);
    registerAlgorithm<Sha384Hash>(IDM_SHA384);
    registerAlgorithm<Sha512Hash>(IDM_SHA512);
}

HWND createMainDialog(HINSTANCE instance) {
    return CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
}

int runMessageLoop(HWND dialog, HACCEL accelerators) {
    // The Unicode forms keep typed characters whole on their way to the
    // compare field: an ANSI queue would turn U+0101 into a plain 'a'.
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (TranslateAcceleratorW(dialog, accelerators, &message) ||
            IsDialogMessageW(dialog, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // GetMessageW fails (-1) only for an invalid argument; end rather than spin.
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

} // namespace kelvane
