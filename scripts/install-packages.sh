#!/bin/sh
# Installs the Debian packages the build and the tests need and the machine lacks: those of
# .ci/apt-packages, or the packages named as arguments.
#
#     scripts/install-packages.sh [--record FILE] [PACKAGE...]
#
# Only root, or anyone when CI is set (through sudo -n, which never asks for a password),
# installs without asking. Anyone else, and a machine where installing fails or is not
# possible, gets the one command that installs them, and the build goes on with what can be
# built without them; under CI a failed install ends with status 1.
#
# --record FILE: FILE holds the packages still missing afterwards, rewritten only when they
# change, so that a build depending on it configures again once a package has arrived.
set -eu

record=""
if [ "${1-}" = "--record" ]; then
    record=$2
    shift 2
fi
if [ $# -eq 0 ]; then
    list="$(dirname "$0")/../.ci/apt-packages"
    set -- $(grep -v '^#' "$list")
fi

# Rewrites the record with the packages given, unless it holds them already.
record_missing() {
    [ -n "$record" ] || return 0
    now="$*"
    if [ ! -f "$record" ] || [ "$(cat "$record")" != "$now" ]; then
        printf '%s\n' "$now" > "$record"
    fi
}

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "No dpkg-query: not a Debian system. The build needs these Debian packages or their"
    echo "counterparts, and goes on with what can be built without them: $*"
    record_missing "$@"
    exit 0
fi

is_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
missing=""
for package in "$@"; do
    is_installed "$package" || missing="$missing $package"
done
missing=${missing# }
if [ -z "$missing" ]; then
    record_missing
    exit 0
fi

# A fresh image has no package lists: then apt knows none of the missing packages, and they
# are read once before installing.
lists_needed=""
for package in $missing; do
    if ! apt-cache show --no-all-versions "$package" >/dev/null 2>&1; then
        lists_needed=yes
    fi
done

# The command that installs them, for whoever has to run it.
command_line() {
    prefix=$1
    if [ -n "$lists_needed" ]; then
        printf '%sapt-get update && ' "$prefix"
    fi
    printf '%sapt-get install -y %s\n' "$prefix" "$missing"
}

# Prints the command, keeps the record, and lets the build go on.
advise() {
    echo "Missing Debian packages: $missing"
    as_root=""
    [ -n "$1" ] || [ "$(id -u)" -eq 0 ] || as_root=" as root"
    echo "The build goes on without what needs them. To install them, run$as_root"
    echo "    $(command_line "$1")"
    echo "and then make again."
    record_missing $missing
    exit 0
}

runner=""
if [ "$(id -u)" -ne 0 ]; then
    if [ -z "${CI-}" ]; then
        if command -v sudo >/dev/null 2>&1; then advise "sudo "; else advise ""; fi
    fi
    if ! command -v sudo >/dev/null 2>&1; then
        echo "CI is set, but this user is not root and there is no sudo."
        advise ""
    fi
    runner="sudo -n"
fi
if ! command -v apt-get >/dev/null 2>&1; then
    echo "There is no apt-get to install with."
    advise ""
fi

echo "installing: $missing"
# Another build installing at the same time holds the lock for a while: wait for it.
apt_get() {
    $runner env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"
}
installed=yes
if [ -n "$lists_needed" ]; then
    apt_get update -qq || installed=""
fi
if [ -n "$installed" ] && ! apt_get install -y -qq $missing; then
    # Old lists may name versions the mirror no longer has: read them anew, once.
    installed=""
    if [ -z "$lists_needed" ] && apt_get update -qq && apt_get install -y -qq $missing; then
        installed=yes
    fi
fi
if [ -z "$installed" ]; then
    echo "Installing failed."
    if [ -n "${CI-}" ]; then
        exit 1
    fi
    if [ -n "$runner" ]; then advise "sudo "; else advise ""; fi
fi

still_missing=""
for package in $missing; do
    is_installed "$package" || still_missing="$still_missing $package"
done
record_missing $still_missing
