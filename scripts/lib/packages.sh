# shellcheck shell=bash
# Installing Debian packages as root, directly or through sudo: for
# scripts/setup and scripts/bench.

# as_root COMMAND...: runs the command as root, through sudo unless the
# script runs as root already.
as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages PACKAGE...: installs them with apt-get, asking nothing.
install_packages() {
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
