# Sourced by the scripts: a 32-bit Wine prefix inside the build tree, one
# wineserver kept alive for the whole run, and a virtual display when none is
# set, on a display number that Xvfb chooses itself. Everything started here
# is stopped by wine_env_stop, by process id. Needs BUILD_DIR.

export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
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
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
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
    # On our own Xvfb there is no window manager, and Wine then waits about
    # 2 s for one whenever a captioned window is destroyed; unmanaged windows
    # close at once. On the user's display the window manager frames them.
    managed=Y
    [ -n "$XVFB_PID" ] && managed=N
    if ! grep -q "\"Managed\"=\"$managed\"" "$WINEPREFIX/user.reg" 2>/dev/null; then
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
        wineserver -w
    fi
    wineserver -p
    # Start the prefix's background processes (services, explorer) now, so
    # that they do not inherit the output pipes of the first test and keep
    # ctest waiting for them.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_env_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
}
