# shellcheck shell=bash
# The verdict of a program's run, and the one rerun of a GoogleTest program
# after Wine's X error BadWindow. A test program's own report is its verdict:
# under Wine a crash while the process exits can still end it with code 0
# after a failed test, and a filter that selects no test would pass. Needs
# note (notes.sh).
#
# The run's files: run_log its output (standard output, then standard error),
# run_errors its standard error, run_code its exit code; from verdict_files.

verdict_files() {
    run_log=$(mktemp)
    run_errors=$(mktemp)
    run_code=$(mktemp)
}

remove_verdict_files() {
    rm -f "$run_log" "$run_errors" "$run_code"
}

# run_once COMMAND...: runs the command once and sets status to its verdict.
run_once() {
    set +e
    # Standard output and standard error stay apart, as the program wrote
    # them; both are kept for the verdict. In the background, with standard
    # input passed on, so that a signal's trap runs at once.
    { { "$@"; echo $? >"$run_code"; } 2>&1 1>&3 3>&- | tee "$run_errors" >&2; } 3>&1 <&0 |
        tee "$run_log" &
    wait $!
    status=$(cat "$run_code")
    cat "$run_errors" >>"$run_log"
    set -e
    if ran_tests; then
        if grep -q '^\[==========\] Running 0 tests' "$run_log"; then
            note no-test >&2
            status=1
        elif a_test_failed || ! grep -q '^\[  PASSED  \]' "$run_log"; then
            [ "$status" != 0 ] || status=1
        fi
    fi
}

# Whether the run was a GoogleTest program's.
ran_tests() {
    grep -q '^\[==========\] Running' "$run_log"
}

a_test_failed() {
    grep -q '^\[  FAILED  \]' "$run_log"
}

# The rerun rule. Wine's X driver now and then loses a window under load, and
# the X error (BadWindow) ends the process whatever its tests did. Where that
# is allowed (KELVANE_RERUN_BADWINDOW=1, as the tests of the Windows build
# have it), a test program whose run ended so before any of its tests failed
# runs once more. A failed test is final, and so is every other program: its
# standard input is used up, and its output may already have been taken.
rerun_allowed() {
    [ "$status" != 0 ] && [ "${KELVANE_RERUN_BADWINDOW:-}" = 1 ] && ran_tests && ! a_test_failed &&
        grep -Eq 'X Error of failed request: +BadWindow' "$run_log"
}

verdict() {
    if [ "$status" = 0 ]; then echo passed; else echo "failed with exit code $status"; fi
}

# run_judged LAUNCHER PROGRAM [ARGUMENTS...]: runs LAUNCHER PROGRAM
# ARGUMENTS..., once more where the rerun rule allows it, and sets status to
# the verdict of the last run. The notes name the program and its arguments.
run_judged() {
    local launcher=$1
    shift
    run_once "$launcher" "$@"
    if rerun_allowed; then
        note rerun "$*" "$(verdict)"
        run_once "$launcher" "$@"
        note second-run "$*" "$(verdict)"
    fi
}
