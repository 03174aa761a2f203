#!/bin/sh
# Converts the example drawings in a scratch folder under the build folder and shows what
# the converter wrote: the NC program and the records written back into jwc_temp.txt.
set -eu
build_dir=${1:-build}
examples_dir=$(cd "$(dirname "$0")" && pwd)
kopa=$(cd "$build_dir" && pwd)/kopa
demo_dir=$(cd "$build_dir" && pwd)/demo

# Texts are Shift-JIS; show them in the terminal's encoding where iconv can.
to_terminal() {
    if command -v iconv >/dev/null 2>&1; then iconv -f CP932 -t UTF-8; else cat; fi
}
show() { to_terminal < "$1" | tr -d '\r'; }
# Progress lines end in a carriage return and overwrite each other: show only the last.
last_progress() {
    sed "s/$(printf '\033')\\[>5h//" | tr '\r' '\n' |
        grep -v '^ *$' | awk '/^出力中/ { progress = $0; next } { if (progress != "") print progress; progress = ""; print } END { if (progress != "") print progress }'
}
show_console() { to_terminal < "$1" | last_progress; }

run_example() {
    name=$1
    shift
    folder=$demo_dir/$name
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$examples_dir/$name/jwc_temp.txt" "$examples_dir/$name/kopa.cfg" "$folder/"
    echo "==== $name: kopa $*"
    status=0
    (cd "$folder" && "$kopa" "$@" > console.txt) || status=$?
    show_console "$folder/console.txt"
    echo "---- exit status $status"
    echo "---- $folder/$(eval echo \${$#}) (the NC program)"
    show "$folder/$(eval echo \${$#})"
    echo "---- $folder/jwc_temp.txt (what the host draws afterwards)"
    show "$folder/jwc_temp.txt"
    if [ -x "$(dirname "$kopa")/kopa-view" ]; then
        "$(dirname "$kopa")/kopa-view" "$folder/$(eval echo \${$#})" --svg "$demo_dir/$name.svg" >/dev/null &&
            echo "---- picture of the path: $demo_dir/$name.svg"
    fi
    echo
}

run_example milling -N part.nc
run_example depth -Z pockets.nc

# kopa-host plays the host for a DXF drawing, in the terminal's encoding: first what the
# drawing holds, then the part's layers converted, with the picture of the path.
kopa_host=$(dirname "$kopa")/kopa-host
if [ -x "$kopa_host" ]; then
    folder=$demo_dir/bracket
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$examples_dir/dxf/bracket.dxf" "$examples_dir/dxf/kopa.cfg" "$folder/"
    echo "==== bracket: kopa-host bracket.dxf --list"
    (cd "$folder" && "$kopa_host" bracket.dxf --list)
    echo
    # For a Grbl router, 3 mm deep in passes of 1.5 mm: the profile is the machining
    # information file, and the depth gives every contour its passes.
    set -- --machine grbl --depth 3 --step 1.5 --layers CUT,HOLES --origin 0,0 --start 5,0 \
        --note 0,-10 --svg bracket.svg -- bracket.nc
    echo "==== bracket: kopa-host bracket.dxf $*"
    status=0
    (cd "$folder" && "$kopa_host" bracket.dxf "$@" > console.txt 2>&1) || status=$?
    last_progress < "$folder/console.txt"
    echo "---- exit status $status"
    echo "---- $folder/bracket.nc (the NC program)"
    show "$folder/bracket.nc"
    echo "---- picture of the drawing and the path: $folder/bracket.svg"
    echo "==== bracket: kopa-view bracket.nc --check --machine grbl"
    (cd "$folder" && "$(dirname "$kopa")/kopa-view" bracket.nc --check --machine grbl) || true
fi
