#!/bin/sh
# The Debian package as a user gets it: made by cpack from what the build made, its control
# fields and its files listed, unpacked with dpkg-deb -x, and its kopa run on the example
# drawings it ships, which must give exactly what the build's own kopa gives. Debian's
# package checker lintian must find no error in it; its warnings are listed.
# Use: package_test.sh CPACK LINTIAN BUILD_DIR SOURCE_DIR VERSION DEBIAN_VERSION KOPA PROGRAM...
# VERSION: the programs'; DEBIAN_VERSION: the package's, with its Debian revision; KOPA: the
# build's converter; PROGRAM: kopa and the companion programs of the build, and
# kopa-pictures when the PNG module was built (empty arguments are passed over).
set -eu
cpack=$1
lintian=$2
build_dir=$3
source_dir=$4
version=$5
debian_version=$6
built_kopa=$7
shift 7
programs=""
png_module=false
for program in "$@"; do
    case "$program" in
    "") ;;
    kopa-pictures) png_module=true ;;
    *) programs="$programs $program" ;;
    esac
done

scratch=$build_dir/package-test
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
# Compares the expected text (first file) with what the package gave (second file).
same() {
    if ! diff -u "$2" "$3" >"$scratch/difference"; then
        fail "$1"
        cat "$scratch/difference" >&2
    fi
}

if ! "$cpack" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/cpack" \
    >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack did not make the package"
    exit 1
fi
architecture=$(dpkg --print-architecture)
package=$scratch/cpack/kopa_${debian_version}_$architecture.deb
if [ ! -f "$package" ]; then
    fail "no $(basename "$package"); cpack made: $(ls "$scratch/cpack")"
    exit 1
fi

printf 'Package: kopa\nVersion: %s\nArchitecture: %s\n' "$debian_version" "$architecture" \
    >"$scratch/fields.expected"
dpkg-deb -f "$package" Package Version Architecture >"$scratch/fields"
same "control fields" "$scratch/fields.expected" "$scratch/fields"

# The libraries the programs and the PNG module load, as dpkg-shlibdeps names their packages:
# every shared library an ELF file of the package needs must come from a package in Depends.
dpkg-deb -f "$package" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort >"$scratch/depends"
dpkg-deb -x "$package" "$scratch/needed-root"
for elf in "$scratch"/needed-root/usr/bin/* "$scratch"/needed-root/usr/lib/kopa/*; do
    [ -f "$elf" ] || continue
    for library in $(LC_ALL=C readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        case "$library" in ld-linux*) continue ;; esac
        # Every package that holds a file of that name (other architectures' too): one of
        # them must be in Depends.
        owners=$(dpkg -S "*/$library" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' |
            sed 's/^ *//; s/:.*//' | sort -u)
        if [ -z "$owners" ]; then
            fail "$(basename "$elf") needs $library, which no installed package holds"
        elif ! echo "$owners" | grep -qxF -f "$scratch/depends"; then
            fail "$(basename "$elf") needs $library ($(echo $owners)); Depends: $(tr '\n' ' ' <"$scratch/depends")"
        fi
    done
done
rm -rf "$scratch/needed-root"

{
    for program in $programs; do
        echo "-rwxr-xr-x ./usr/bin/$program"
        echo "-rw-r--r-- ./usr/share/man/man1/$program.1.gz"
    done
    $png_module && echo "-rw-r--r-- ./usr/lib/kopa/kopa-pictures.so"
    echo "-rw-r--r-- ./usr/share/doc/kopa/LICENSE"
    echo "-rw-r--r-- ./usr/share/doc/kopa/changelog.Debian.gz"
    echo "-rw-r--r-- ./usr/share/doc/kopa/copyright"
    echo "-rw-r--r-- ./usr/share/doc/kopa/README.md"
    (cd "$source_dir/examples" && find . -type f ! -name run-demo.sh) |
        sed 's|^\./|-rw-r--r-- ./usr/share/doc/kopa/examples/|'
    # kopa-host's machine profiles.
    if echo "$programs" | grep -qw kopa-host; then
        (cd "$source_dir/dist/machines" && find . -type f -name '*.cfg') |
            sed 's|^\./|-rw-r--r-- ./usr/share/kopa/machines/|'
    fi
} | sort >"$scratch/files.expected"
dpkg-deb -c "$package" | awk '$1 ~ /^-/ { print $1, $6 }' | sort >"$scratch/files"
same "files of the package (mode, path)" "$scratch/files.expected" "$scratch/files"
dpkg-deb -c "$package" | awk '$2 != "root/root" { print }' >"$scratch/not-root"
if [ -s "$scratch/not-root" ]; then fail "not owned by root: $(cat "$scratch/not-root")"; fi

# lintian: its errors (E:) fail, its warnings (W:) are listed. Status 1 means errors found;
# any other but 0 means lintian itself could not check the package.
lintian_status=0
"$lintian" --allow-root "$package" >"$scratch/lintian" 2>&1 || lintian_status=$?
if [ "$lintian_status" -gt 1 ]; then
    fail "lintian could not check the package (status $lintian_status): $(cat "$scratch/lintian")"
elif grep -q '^E: ' "$scratch/lintian"; then
    fail "lintian finds errors in the package: $(grep '^[EW]: ' "$scratch/lintian")"
elif grep -q '^W: ' "$scratch/lintian"; then
    echo "lintian's warnings about the package:"
    grep '^W: ' "$scratch/lintian"
fi

root=$scratch/root
dpkg-deb -x "$package" "$root"
doc=$root/usr/share/doc/kopa

# The changelog's last entry is this package, signed by its maintainer.
{
    echo "kopa ($debian_version) unstable; urgency=medium"
    echo " -- $(dpkg-deb -f "$package" Maintainer)"
} >"$scratch/changelog.expected"
gzip -dc "$doc/changelog.Debian.gz" | sed -n '1p; s/^\( -- .*>\)  .*/\1/p' >"$scratch/changelog"
same "the entry of changelog.Debian.gz" "$scratch/changelog.expected" "$scratch/changelog"

for program in $programs; do
    page=$root/usr/share/man/man1/$program.1.gz
    [ -f "$page" ] || continue
    name=$(echo "$program" | tr 'a-z' 'A-Z')
    echo ".TH $name 1 \"\" \"KOPA $version\" \"User Commands\"" >"$scratch/title.expected"
    gzip -dc "$page" | head -n 1 >"$scratch/title"
    same "title line of $program(1)" "$scratch/title.expected" "$scratch/title"
    # Warnings of groff and man, as Debian's package checker asks for them.
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
        2>"$scratch/man-warnings" >/dev/null || fail "man cannot format $program(1)"
    if [ -s "$scratch/man-warnings" ]; then fail "$program(1): $(cat "$scratch/man-warnings")"; fi
done

for program in $programs; do
    echo "$program $version" >"$scratch/version.expected"
    "$root/usr/bin/$program" --version >"$scratch/version" 2>&1 || true
    same "$program --version" "$scratch/version.expected" "$scratch/version"
done

# Each example converted in a copy of its folder, by the packaged kopa from the packaged
# example and by the build's kopa from the source tree.
convert() {
    kopa=$1
    examples=$2
    into=$3
    name=$4
    shift 4
    mkdir -p "$into"
    cp -R "$examples/$name" "$into/$name"
    status=0
    (cd "$into/$name" && "$kopa" "$@" >../"$name".console 2>&1) || status=$?
    echo "$status" >"$into/$name.status"
}
# The installed kopa-host finds its profiles in share/kopa/machines.
if echo "$programs" | grep -qw kopa-host; then
    "$root/usr/bin/kopa-host" --list-machines >"$scratch/machines" 2>&1 || true
    grep -qxF "          $root/usr/bin/../share/kopa/machines/grbl.cfg" "$scratch/machines" ||
        fail "the packaged kopa-host does not find its profiles: $(cat "$scratch/machines")"
fi
for example in "milling -N part.nc" "depth -Z pockets.nc"; do
    # shellcheck disable=SC2086
    convert "$root/usr/bin/kopa" "$doc/examples" "$scratch/packaged" $example
    # shellcheck disable=SC2086
    convert "$built_kopa" "$source_dir/examples" "$scratch/built" $example
    name=${example%% *}
    [ "$(cat "$scratch/built/$name.status")" = 0 ] || fail "the build's kopa fails on $name"
done
if ! diff -r "$scratch/built" "$scratch/packaged" >"$scratch/difference"; then
    fail "the packaged kopa converts the examples differently"
    cat "$scratch/difference" >&2
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s); the unpacked package is in $root" >&2
    exit 1
fi
rm -rf "$scratch"
