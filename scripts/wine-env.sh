# Sourced by the scripts: a 32-bit Wine prefix inside the build tree, one
# wineserver kept alive for the whole run, and a virtual display when none is
# set, on a display number that Xvfb chooses itself. Everything started here
# is stopped by wine_env_stop, by process id. Needs BUILD_DIR.
#
# Optional: WINE_DPI, the display scale the prefix's programs see
# (HKCU\Control Panel\Desktop LogPixels, set before the wineserver starts;
# 96 when unset), and XVFB_SCREEN, the size of the virtual display.

export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Without a locale (a minimal root sets none) Wine cannot name a file "ç":
# CreateDirectoryA of "C:\Dictionnaire français" fails with 2 (Wine 8 keeps
# code page 1252 for the program's strings but has no character set for the
# file names, Wine 10 takes another ANSI code page). C.UTF-8 gives both, and
# code page 1252 as on a French or English Windows.
if [ -z "${LANG:-}" ] && [ -z "${LC_ALL:-}" ]; then
    export LANG=C.UTF-8
fi
XVFB_PID=""

wine_env_start() {
    mkdir -p "$BUILD_DIR"
    if [ -z "${DISPLAY:-}" ]; then
        # Xvfb picks a free display itself and writes its number once it
        # accepts connections. A lock file in /tmp would only show servers of
        # this mount namespace, while the abstract X socket is shared by the
        # whole network namespace, so two runs in different roots could both
        # take the same number.
        displayfile="$BUILD_DIR/.xvfb-display"
        rm -f "$displayfile"
        Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
        XVFB_PID=$!
        i=0
        while ! grep -q '^[0-9][0-9]*$' "$displayfile" 2>/dev/null && [ $i -lt 100 ]; do
            if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
            sleep 0.1
            i=$((i + 1))
        done
        n=$(head -n 1 "$displayfile" 2>/dev/null || true)
        if [ -z "$n" ]; then
            echo "Xvfb did not report a display" >&2
            return 1
        fi
        export DISPLAY=":$n"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "creating Wine prefix $WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w
    fi
    # Wine's own versions of the fonts Windows has (Debian's fonts-wine: the
    # bitmap "MS Sans Serif" of the templates among them) go where Windows
    # keeps its fonts. Debian 12's Wine 8 does not look for them in its data
    # directory: without them in the prefix every dialog font falls back to
    # DejaVu Sans, wider than the templates were laid out for.
    if [ -d /usr/share/wine/fonts ]; then
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
        cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
    # The controls that show names use "MS Shell Dlg", which Wine maps to its
    # Tahoma: Latin and Cyrillic letters, no Greek and no CJK, and no font of
    # fonts-wine has those. Windows links such a face to the fonts of the
    # other scripts (FontLink\SystemLink); here Tahoma is linked to
    # WenQuanYi Micro Hei (Debian's fonts-wqy-microhei, which Wine finds
    # through fontconfig), as the drawing tests and the chooser's names need.
    # Every process reads the link when it starts.
    # (The font's file is in the prefix's font list too: look for the link.)
    linked=""
    if ! grep -q '^"Tahoma"=str(7):"wqy-microhei.ttc' "$WINEPREFIX/system.reg" 2>/dev/null; then
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
            /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
        linked=yes
    fi
    # On our own Xvfb there is no window manager, and Wine then waits about
    # 2 s for one whenever a captioned window is destroyed; unmanaged windows
    # close at once. On the user's display the window manager frames them.
    managed=Y
    [ -n "$XVFB_PID" ] && managed=N
    restart=${linked:-}
    # Read from the driver's own key: a program's AppDefaults key may hold a
    # Managed value of its own.
    prefix_managed=$(awk '/^\[/ { driver = index($0, "[Software\\\\Wine\\\\X11 Driver]") == 1 }
               driver && /^"Managed"=/ { print }' "$WINEPREFIX/user.reg" 2>/dev/null)
    if [ "$prefix_managed" != "\"Managed\"=\"$managed\"" ]; then
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
        restart=yes
    fi
    # The scale is read when the wineserver starts. A prefix that never had
    # one set shows 96 DPI.
    prefix_dpi=$(awk '/^\[/ { desktop = index($0, "[Control Panel\\\\Desktop]") == 1 }
               desktop && /^"LogPixels"=dword:/ { sub(/.*:/, ""); print }' "$WINEPREFIX/user.reg" 2>/dev/null)
    if [ "$(printf '%d' "0x${prefix_dpi:-60}")" != "${WINE_DPI:-96}" ]; then
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${WINE_DPI:-96}" /f \
            >/dev/null 2>&1 || true
        restart=yes
    fi
    [ -n "$restart" ] && wineserver -w
    wineserver -p
    # Start the prefix's background processes (services, explorer) now, so
    # that they do not inherit the output pipes of the first test and keep
    # ctest waiting for them.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# wine_run_tour TOUR_EXE SETUP_EXE SHOTS SIZE: the driven tour inside a Wine
# virtual desktop of SIZE (WIDTHxHEIGHT), where the windows have their
# captions; its screenshots become PNG files in SHOTS (emptied first). The
# status is the tour's result: 0 done, 77 a scale the system draws for the
# program itself (skipped, with the reason). explorer returns at once and the tour runs on
# inside the desktop; it writes its result last, so that file is waited for.
wine_run_tour() {
    rm -rf "$3"
    mkdir -p "$3"
    wine explorer /desktop=tour,"$4" "$1" "$2" "$3"
    i=0
    while [ ! -s "$3/tour-result.txt" ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i + 1)); done
    result=$(tr -d "\r\n" <"$3/tour-result.txt" 2>/dev/null || echo "none")
    for bmp in "$3"/*.bmp; do
        [ -e "$bmp" ] || continue
        convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
    done
    if [ "$result" = "77" ]; then
        cat "$3/tour-errors.txt" >&2 2>/dev/null || true
        return 77
    fi
    if [ "$result" != "0" ]; then
        cat "$3/tour-errors.txt" >&2 2>/dev/null || true
        echo "the driven run did not complete (result: $result)" >&2
        return 1
    fi
}

wine_env_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
}
