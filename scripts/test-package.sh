#!/usr/bin/env bash
# The Debian package as a user meets it: builds it, checks it with lintian, installs it with
# apt-get, joins the examples with the installed tessaly-join (which must use the installed
# sheet mover), and purges it again, leaving nothing of what it installed.
# It installs into this machine, so it runs as root (or through sudo), and not while another
# tessaly package is installed.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
root=()
[[ $(id -u) -eq 0 ]] || root=(sudo)
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' tessaly 2>/dev/null | grep -q 'ok installed'; }
if installed; then
    echo "package: tessaly is installed already; remove it first (apt-get purge tessaly)" >&2
    exit 1
fi

deb=$(bash scripts/package.sh | tail -n1)
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
    if installed; then "${root[@]}" apt-get purge -y -q tessaly >/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
    echo "package: FAIL: $*" >&2
    failed=1
}

echo "package: lintian $(basename "$deb")"
lintian --fail-on error --display-info "$deb" || fail "lintian finds errors"

depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
for needed in libreoffice-calc libqt6widgets6 libuno-cppu3 libc6; do
    [[ ,$depends, == *[,\ ]$needed[\ ,\(]* ]] || fail "Depends lacks $needed"
done

# What the package holds, and which of those paths the system had before.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort \
    >"$work/contents"
while IFS= read -r path; do
    if [[ -e $path || -L $path ]]; then echo "$path"; fi
done <"$work/contents" >"$work/existed"

"${root[@]}" apt-get install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get install failed"
    exit 1
}
installed || fail "tessaly is not installed after apt-get install"

for path in /usr/bin/tessaly /usr/bin/tessaly-join /usr/lib/tessaly/tessaly-sheet-mover.so \
    /usr/share/tessaly/drag.ico "/usr/share/tessaly/Samples/2024-01 sales.ods" \
    /usr/share/applications/tessaly.desktop /usr/share/icons/hicolor/scalable/apps/tessaly.svg \
    /usr/share/metainfo/org.korvash.tessaly.metainfo.xml /usr/share/man/man1/tessaly.1.gz \
    /usr/share/man/man1/tessaly-join.1.gz /usr/share/bash-completion/completions/tessaly-join \
    /usr/share/doc/tessaly/copyright /usr/share/doc/tessaly/changelog.gz; do
    [[ -f $path ]] || fail "$path was not installed"
done

# bash-completion finds the completion where it is installed, the first time it is needed.
bash -c 'source /usr/share/bash-completion/bash_completion && _completion_loader tessaly-join;
    complete -p tessaly-join' 2>/dev/null | grep -q _tessaly_join ||
    fail "bash-completion does not load the installed completion of tessaly-join"

# The examples, joined with a home of their own, so that the private profile starts afresh.
mkdir -p "$work/join/home"
cp -r examples "$work/join/examples"
status=0
env HOME="$work/join/home" XDG_CACHE_HOME="$work/join/home/.cache" \
    /usr/bin/tessaly-join -o "$work/join/joined.ods" --report "$work/join/report.json" \
    "$work/join/examples" >"$work/join/out" 2>"$work/join/err" || status=$?
cat "$work/join/err"
((status == 0)) || fail "the installed tessaly-join exits with $status"
[[ -s $work/join/joined.ods ]] || fail "the installed tessaly-join wrote no joined.ods"
grep -q '"joined": 3' "$work/join/report.json" 2>/dev/null ||
    fail "the report does not tell 3 files joined"
if grep -i 'sheet mover' "$work/join/err" >/dev/null; then
    fail "the installed tessaly-join did not use the installed sheet mover"
fi

dpkg -L tessaly | sort >"$work/listed"
"${root[@]}" apt-get purge -y -q tessaly >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get purge failed"
}
installed && fail "tessaly is still installed after apt-get purge"
# Whatever the package brought, and the system did not have before, is gone.
left=$(comm -23 "$work/listed" "$work/existed" | while IFS= read -r path; do
    if [[ -e $path || -L $path ]]; then echo "$path"; fi
done)
[[ -z $left ]] || fail "left behind after purge: $left"
[[ -z $(comm -3 "$work/listed" "$work/contents") ]] ||
    fail "dpkg -L lists other files than the package holds"

((failed)) && exit 1
echo "package: $(basename "$deb") is lintian clean, installs, joins and purges without a trace"
