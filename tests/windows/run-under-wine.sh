#!/bin/sh
# Runs kopa.exe under Wine: every end-to-end case (through the native test runner, once with
# a Japanese Windows code page and once with a Western one), then the batch files started
# through cmd as the CAD host starts them, and the checks of the release files.
# Use: run-under-wine.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR KOPA_EXE
# (the Wine prefix and a private locale go into WINDOWS_BUILD_DIR).
set -eu
native_dir=$(cd "$1" && pwd)
windows_dir=$(cd "$2" && pwd)
exe=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if ! command -v wine >/dev/null 2>&1; then
    echo "wine is not installed (Debian packages wine64 and wine)" >&2
    exit 2
fi

export WINEPREFIX="$windows_dir/wine-prefix"
export WINEDEBUG=-all
# No Mono or Gecko installs, no windows: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1
fi
# One Wine server for the whole run: a server that is just ending when the next program starts
# drops that program's connection ("recvmsg: connection reset"), and the case fails.
wineserver -w || true
wineserver -p

# A Japanese Windows reads file names and arguments in code page 932. Wine takes the code page
# from the locale, which glibc must know: build ja_JP.UTF-8 privately when it is not installed.
japanese_locale=""
if locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    japanese_locale="LANG=ja_JP.UTF-8"
elif [ -f "$windows_dir/locale/ja_JP.UTF-8/LC_CTYPE" ] ||
    { mkdir -p "$windows_dir/locale" &&
        localedef -i ja_JP -f UTF-8 "$windows_dir/locale/ja_JP.UTF-8" >/dev/null 2>&1; }; then
    japanese_locale="LOCPATH=$windows_dir/locale LANG=ja_JP.UTF-8"
else
    echo "NOTE: no ja_JP locale (Debian package locales): the cases run with code page 1252 only"
fi

status=0
run_cases() {
    label=$1
    shift
    echo "=== end-to-end cases against kopa.exe under Wine, $label"
    env -u LC_ALL "$@" KOPA_TEST_BINARY="$exe" KOPA_TEST_RUNNER=wine \
        "$native_dir/tests/kopa_e2e_tests" --gtest_brief=1 --gtest_filter='Cases/EndToEnd.*' ||
        status=1
}
[ -n "$japanese_locale" ] && run_cases "Japanese code page 932" $japanese_locale
run_cases "Western code page 1252" LANG=C.UTF-8

echo "=== batch files through wine cmd, output names, the key wait, the console"
# shellcheck disable=SC2086
env -u LC_ALL ${japanese_locale:-LANG=C.UTF-8} KOPA_WINDOWS_EXE="$exe" \
    KOPA_NATIVE_BINARY="$native_dir/kopa" \
    python3 "$source_dir/tests/windows/wine_test.py" || status=1

# The persistent server of this prefix ends with the tests.
wineserver -k || true
exit $status
