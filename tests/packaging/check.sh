#!/usr/bin/env bash
# Checks what the build installs for the desktop, with Debian's validators:
# the menu entry, the software-centre data, the dump file type, the icons,
# the manual page and the bash completion; an install into a temporary
# DESTDIR and the .deb hold every file and nothing else.
# Usage: tests/packaging/check.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
src=$1
build=$2
id=org.quillbit.Quillbit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

expected=(
    usr/bin/quillbit
    usr/share/applications/$id.desktop
    usr/share/metainfo/$id.metainfo.xml
    usr/share/mime/packages/quillbit.xml
    usr/share/man/man1/quillbit.1.gz
    usr/share/bash-completion/completions/quillbit
    usr/share/icons/hicolor/scalable/apps/$id.svg
)
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
sorted_expected=$(printf '%s\n' "${expected[@]}" | sort)

echo "== validators"
desktop-file-validate "$src/desktop/$id.desktop"
appstreamcli validate --no-net --explain "$build/desktop/$id.metainfo.xml"
xmllint --noout "$src/desktop/quillbit.xml" "$build/desktop/icons/hicolor/scalable/apps/$id.svg"
# The type reaches a MIME database built from the file alone.
mkdir -p "$work/mime/packages"
cp "$src/desktop/quillbit.xml" "$work/mime/packages/"
# (It warns that the folder is not one the desktop searches: true, and meant.)
update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database rejects the type"
grep -qx '50:application/x-quillbit-dump:\*\.fls' "$work/mime/globs2" || fail "*.fls is not application/x-quillbit-dump"

echo "== install into DESTDIR"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
installed=$(cd "$work/root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$installed" = "$sorted_expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$sorted_expected") <(echo "$installed"))"
for size in "${sizes[@]}"; do
    file "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size," ||
        fail "the ${size}x${size} icon is not a $size-pixel PNG"
done
"$work/root/usr/bin/quillbit" --version | grep -qx "quillbit [0-9.]*" || fail "the installed program does not tell its version"

echo "== manual page"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/quillbit.1.gz" >"$work/man.txt" 2>"$work/man.err"
[ ! -s "$work/man.err" ] || fail "man reports: $(cat "$work/man.err")"
grep -Eq "quillbit +- edit monochrome pictures" "$work/man.txt" || fail "the manual page has no NAME line"
grep -q -- "--version" "$work/man.txt" || fail "the manual page does not list --version"

echo "== bash completion"
bash --norc --noprofile -c "source '$work/root/usr/share/bash-completion/completions/quillbit' && complete -p quillbit" |
    grep -qx "complete -F _quillbit quillbit" || fail "the installed completion does not register for quillbit"

echo "== Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    fail "cpack failed"
}
debs=("$work"/package/quillbit_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single quillbit_*.deb"
deb=${debs[0]}
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
[ "$listed" = "$sorted_expected" ] || fail "the package's files differ:"$'\n'"$(diff <(echo "$sorted_expected") <(echo "$listed"))"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
done
# The dpkg triggers of the desktop's caches do the work of maintainer scripts.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
[ -z "$scripts" ] || fail "unexpected maintainer scripts: $scripts"
echo "Depends: $depends"
echo "packaging: all checks passed"
