# shellcheck shell=bash
# Ending what runs in the prefix of WINEPREFIX leave behind, found through
# /proc. Every process of a run carries the run's identity, the runner's
# process ID and start time, in its environment (KELVANE_WINE_RUN), which Wine
# hands on to each process that a program starts: so they are found again
# although Wine detaches them from their parent. Needs note (notes.sh).

# The environments (/proc/PID/environ) of the prefix's processes: Wine's own,
# the runner's, and what either started.
prefix_environs() {
    grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null || true
}

command_line() {
    tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | sed 's/ *$//' || true
}

# A field of /proc/PID/stat after the command's name: 1 the state, 20 the
# start time, which tells a process from a later one of the same ID. Empty
# once the process has gone.
process_field() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    cut -d' ' -f"$2" <<<"$stat"
}

# The identity of a run whose runner is this shell.
run_identity() {
    echo "$$:$(process_field $$ 20)"
}

# Whether the runner of a run's identity (PID:START) still runs.
runner_alive() {
    local state start
    read -r state start < <(process_field "${1%%:*}" '1,20')
    [ -n "$state" ] && [ "$state" != Z ] && [ "$start" = "${1#*:}" ]
}

# Whether a command line is one of the processes that serve every program in
# the prefix: the wineserver, Wine's services and the desktop. Those that a
# program started on demand carry its run, yet end by themselves when no
# program needs them.
serves_the_prefix() {
    local system='C:\windows\system32\'
    case $1 in
    */wineserver* | "${system}explorer.exe /desktop" | "${system}services.exe" | \
        "${system}winedevice.exe" | "${system}plugplay.exe" | "${system}svchost.exe "* | \
        "${system}rpcss.exe") return 0 ;;
    esac
    return 1
}

# end_runs ended|own IDENTITY ENVIRONS: ends the processes of runs in the
# prefix: of the runs whose runner has gone ("ended": ctest kills a test's
# runner on its timeout, and what the program had started lives on, as does
# what a program leaves behind), or of the run IDENTITY ("own") when a signal
# stops it. ENVIRONS: prefix_environs, just now.
end_runs() {
    local which=$1 own=$2 environs=$3 line pid identity victims=()
    [ -n "$environs" ] || return 0
    # One line "/proc/PID/environ:KELVANE_WINE_RUN=IDENTITY" for each process of a run.
    # shellcheck disable=SC2086 # ENVIRONS: one path per word
    while IFS= read -r -d '' line; do
        pid=${line#/proc/}
        pid=${pid%%/*}
        identity=${line#*:KELVANE_WINE_RUN=}
        if [ "$which" = own ]; then
            [ "$identity" = "$own" ] || continue
        else
            runner_alive "$identity" && continue
        fi
        serves_the_prefix "$(command_line "$pid")" && continue
        victims+=("$pid")
    done < <(grep -azH '^KELVANE_WINE_RUN=' $environs 2>/dev/null)
    [ ${#victims[@]} != 0 ] || return 0
    local left_by="a run that has ended"
    [ "$which" = own ] && left_by="this run, which a signal stopped"
    for pid in "${victims[@]}"; do
        note leftover "$pid" "$(command_line "$pid")" "$left_by" >&2
    done
    kill -KILL "${victims[@]}" 2>/dev/null || true
    wait_until_gone "${victims[@]}"
}

# Waits up to 10 s until the processes are gone: reaped, or zombies. So the
# next program starts without them.
wait_until_gone() {
    local pid alive
    for _ in $(seq 100); do
        alive=0
        for pid in "$@"; do
            case $(process_field "$pid" 1) in
            '' | Z) ;;
            *) alive=1 ;;
            esac
        done
        [ "$alive" = 0 ] && break
        sleep 0.1
    done
}
