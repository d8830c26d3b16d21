# shellcheck shell=bash
# The notes of wine-run: printed from the one list of their texts (notes,
# beside this file), which the test summary reads too.

notes_file=$(dirname "${BASH_SOURCE[0]}")/notes

# note KEY FIELD...: prints the note KEY, each %s of its text filled with the
# next field, on standard output.
note() {
    local key=$1 name text
    shift
    while IFS=$'\t' read -r name _ text; do
        if [ "$name" = "$key" ]; then
            # shellcheck disable=SC2059 # the text is the format
            printf -- "$text\n" "$@"
            return 0
        fi
    done <"$notes_file"
    echo "wine-run: no note $key in $notes_file" >&2
    return 1
}
