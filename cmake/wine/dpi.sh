# shellcheck shell=bash
# The display's pixels per inch in the prefix of WINEPREFIX, which the dialogs
# scale by. Needs copy_wine_fonts (prefix.sh).
#
# Wine's MS Sans Serif, the dialogs' face, is a bitmap font whose largest em is
# 16 pixels, 8 points at 144 DPI: at more it would stay at that size and the
# dialogs with it. Above 144 DPI the prefix has Wine's scalable Tahoma in its
# place.

# set_dpi N: sets N pixels per inch, unless the prefix has them already.
set_dpi() {
    local dpi=$1
    [ "$(cat "$WINEPREFIX/.kelvane-dpi" 2>/dev/null)" = "$dpi" ] && return 0
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    local substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    if [ "$dpi" -gt 144 ]; then
        rm -f "$WINEPREFIX"/drive_c/windows/Fonts/{sserif*.fon,ssef*.fon,ssee*.fon,ms_sans_serif.ttf}
        wine reg add "$substitutes" /v 'MS Sans Serif' /d Tahoma /f >/dev/null 2>&1
    else
        # A prefix set above 144 DPI before gets the bitmap face back.
        wine reg delete "$substitutes" /v 'MS Sans Serif' /f >/dev/null 2>&1 || true
        copy_wine_fonts
    fi
    wineserver -w
    echo "$dpi" >"$WINEPREFIX/.kelvane-dpi"
}
