# The Wine test bed: own win32 prefix, own Xvfb display, a warm wineserver. Sourced by tools/.
#
#   winebed_up     start a session (reuses one that a parent process already started)
#   winebed_down   stop what this shell started, by PID, and the prefix's own wineserver
#   winebed_wine   run wine with a time-out (WISP_WINE_TIMEOUT seconds, default 300)
#   winebed_path   a Linux path as the Windows path wine sees (Z:\...)
#
# WISP_BUILD_DIR chooses the build folder (the prefix lives in it); WISP_WINEPREFIX overrides
# the prefix. WISP_WINEBED_USER_DISPLAY=1 makes the session use $DISPLAY instead of a private Xvfb.
: "${WISP_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
: "${WISP_BUILD_DIR:=$WISP_ROOT/build}"
export WINEPREFIX=${WISP_WINEPREFIX:-$WISP_BUILD_DIR/wineprefix}
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d

WINEBED_STAMP_NAME=.wisp-bed-2
_winebed_xvfb_pid=
_winebed_server_pid=
_winebed_home=
_winebed_owner=0
_winebed_saved=()

winebed_log() { printf 'winebed: %s\n' "$*" >&2; }

winebed_wine() { timeout -k 5 "${WISP_WINE_TIMEOUT:-300}" wine "$@"; }

winebed_path() {
    local p
    p=$(realpath -m "$1")
    printf 'Z:%s\n' "${p//\//\\}"
}

# True when this process or a parent already runs a session for this prefix.
winebed_active() {
    [ "${WISP_WINEBED_PREFIX:-}" = "$WINEPREFIX" ] && [ -n "${WISP_WINEBED_XVFB:-}" ] &&
        { [ "$WISP_WINEBED_XVFB" = user ] || kill -0 "$WISP_WINEBED_XVFB" 2>/dev/null; }
}

_winebed_start_xvfb() {
    local fdfile="$_winebed_home/display" i
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" </dev/null >/dev/null 2>&1 &
    _winebed_xvfb_pid=$!
    for i in $(seq 100); do
        if [ -s "$fdfile" ]; then
            export DISPLAY=":$(tr -d '[:space:]' <"$fdfile")"
            return 0
        fi
        kill -0 "$_winebed_xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    winebed_log "Xvfb did not start"
    return 1
}

# The prefix is made once (settings and fonts of the test bed); a stamp marks it done.
_winebed_make_prefix() {
    [ -f "$WINEPREFIX/$WINEBED_STAMP_NAME" ] && return 0
    winebed_log "creating the Wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    timeout -k 5 180 wineboot -i </dev/null >/dev/null 2>&1 || { winebed_log "wineboot failed"; return 1; }
    # The user folders would link to this session's temporary HOME: make them real folders.
    local link
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
        if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
    done
    local reg="$WINEPREFIX/wisp-bed.reg"
    cat >"$reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"=""

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"winemenubuilder.exe"=""
EOF
    timeout -k 5 60 wine regedit /S "$(winebed_path "$reg")" </dev/null >/dev/null 2>&1 ||
        { winebed_log "registry import failed"; return 1; }
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # Let the transient server write the registry to disk before the session's own server starts.
    timeout -k 5 60 wineserver -w || true
    touch "$WINEPREFIX/$WINEBED_STAMP_NAME"
}

winebed_up() {
    if winebed_active; then return 0; fi
    _winebed_owner=1
    _winebed_saved=("${HOME:-}" "${DISPLAY:-}")
    _winebed_home=$(mktemp -d "${TMPDIR:-/tmp}/wisp-winehome.XXXXXX")
    export HOME=$_winebed_home
    if [ "${WISP_WINEBED_USER_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
        export WISP_WINEBED_XVFB=user
    else
        _winebed_start_xvfb || { winebed_down; return 1; }
        export WISP_WINEBED_XVFB=$_winebed_xvfb_pid
    fi
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock -w 300 9 || exit 1
        _winebed_make_prefix
    ) 9>"$WINEPREFIX.lock" || { winebed_down; return 1; }
    # A server that is already running for the prefix is someone else's: use it, never stop it.
    wineserver -p -f </dev/null >/dev/null 2>&1 &
    _winebed_server_pid=$!
    sleep 0.2
    kill -0 "$_winebed_server_pid" 2>/dev/null || _winebed_server_pid=
    # Start the services with closed streams so they never hold a caller's pipe open.
    timeout -k 5 60 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    export WISP_WINEBED_PREFIX=$WINEPREFIX
}

winebed_down() {
    [ "$_winebed_owner" = 1 ] || return 0
    _winebed_owner=0
    local i
    if [ -n "$_winebed_server_pid" ]; then
        timeout 20 wineserver -k >/dev/null 2>&1 || true
        for i in $(seq 50); do kill -0 "$_winebed_server_pid" 2>/dev/null || break; sleep 0.1; done
        kill "$_winebed_server_pid" 2>/dev/null || true
        wait "$_winebed_server_pid" 2>/dev/null || true
    fi
    if [ -n "$_winebed_xvfb_pid" ]; then
        kill "$_winebed_xvfb_pid" 2>/dev/null || true
        wait "$_winebed_xvfb_pid" 2>/dev/null || true
    fi
    [ -n "$_winebed_home" ] && rm -rf "$_winebed_home"
    _winebed_server_pid= _winebed_xvfb_pid= _winebed_home=
    unset WISP_WINEBED_PREFIX WISP_WINEBED_XVFB
    export HOME=${_winebed_saved[0]}
    if [ -n "${_winebed_saved[1]}" ]; then export DISPLAY=${_winebed_saved[1]}; else unset DISPLAY; fi
}
