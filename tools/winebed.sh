# The Wine test bed: own win32 prefix, own Xvfb display, a warm wineserver. Sourced by tools/.
: "${WISP_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export WINEPREFIX=${WISP_WINEPREFIX:-$WISP_ROOT/build/wineprefix}
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
winebed_up() {
    if [ -z "${DISPLAY:-}" ]; then export DISPLAY=:97; fi
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && [ ! -e "/tmp/.X11-unix/X${DISPLAY#:}" ]; then
        (Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &)
        sleep 1
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        HOME=${WISP_WINE_HOME:-$WINEPREFIX/home} timeout 120 wineboot -i >/dev/null 2>&1 || true
    fi
}
