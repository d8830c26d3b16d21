# shellcheck shell=bash
# The Wine prefix: the environment that points Wine at it, and its first
# preparation with the settings that the tests rely on.

# use_prefix DIR: every Wine command from here on works in the prefix DIR.
use_prefix() {
    export WINEPREFIX=$1
    export WINEDEBUG=${WINEDEBUG:--all}
    # No Mono or Gecko: nothing here needs them, and their installers would ask.
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
    export PATH=/usr/lib/wine:$PATH
}

# Creates the prefix of WINEPREFIX on first use; nothing once it is ready.
init_prefix() {
    [ -f "$WINEPREFIX/.kelvane-ready" ] && return 0
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver -w
    # Without a window manager Wine stalls whenever a modal dialog ends,
    # unless its windows are unmanaged.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # A crash ends the test process instead of opening a debugger dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    # Debian's Wine leaves the prefix's font folder empty; with Wine's own fonts
    # there, dialogs are drawn with the faces that they name, as on Windows.
    copy_wine_fonts
    touch "$WINEPREFIX/.kelvane-ready"
}

# Wine's own fonts into the prefix, those that it lacks.
copy_wine_fonts() {
    if [ -d /usr/share/wine/fonts ]; then
        cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
}
