# shellcheck shell=bash
# The session of the prefix of WINEPREFIX: a private headless X server, a
# wineserver that lasts and Wine's own services, shared by every program run
# in the prefix until it ends. Its file holds the X server's display and
# process ID; session_display is the display while the X server lives.

session_file() {
    echo "$WINEPREFIX/.kelvane-session"
}

# Sets session_display to the session's display, or to nothing when there is
# no session or its X server has gone.
find_session() {
    session_display=
    local display xvfb_pid
    if [ -f "$(session_file)" ] && read -r display xvfb_pid <"$(session_file)"; then
        if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X${display#:}" ]; then
            session_display=$display
        fi
    fi
}

# Starts the wineserver that lasts for the session, and Wine's services: they
# start with the first program and outlive it; started here, detached, they
# keep no test's output open (ctest would wait).
start_server() {
    DISPLAY=$session_display wineserver -p </dev/null >/dev/null 2>&1
    DISPLAY=$session_display wine cmd /c exit </dev/null >/dev/null 2>&1
}

# Whether one of these environments (from prefix_environs, leftovers.sh) is
# the wineserver's.
server_running() {
    # shellcheck disable=SC2086 # one path per word
    [ -n "$1" ] && grep -qaF wineserver ${1//environ/cmdline} 2>/dev/null
}

# Starts the X server and the wineserver, unless a session runs already.
start_session() {
    [ -n "$session_display" ] && return 0
    local numberfile
    numberfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" \
        </dev/null >/dev/null 2>&1 &
    local xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$numberfile" ] && break
        sleep 0.1
    done
    local number
    number=$(head -n1 "$numberfile")
    rm -f "$numberfile"
    if [ -z "$number" ]; then
        echo "wine-run: the X server did not start" >&2
        kill "$xvfb_pid" 2>/dev/null || true
        exit 1
    fi
    echo ":$number $xvfb_pid" >"$(session_file)"
    session_display=:$number
    start_server
}

stop_session() {
    wineserver -k 2>/dev/null || true
    local xvfb_pid
    if [ -f "$(session_file)" ] && read -r _ xvfb_pid <"$(session_file)"; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$(session_file)"
}

# on_display COMMAND...: runs the command on the session's display while there
# is one, else on DISPLAY, else on a headless X server of its own.
on_display() {
    if [ -n "$session_display" ]; then
        DISPLAY=$session_display "$@"
    elif [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    fi
}
