#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the program from there, then builds
# the Debian package and checks that it holds exactly the installed files.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR APP_TESTS
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
app_tests=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== install into DESTDIR"
dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
root=$dest/usr
expected=(
  bin/calvenor bin/calvenor-join
  share/calvenor/x/o.cjs share/calvenor/x/up.png share/calvenor/x/down.png
  share/calvenor/x/left.png share/calvenor/x/right.png share/calvenor/HAND-M.CUR share/calvenor/drag.ico
  share/applications/calvenor.desktop
  share/metainfo/example.velmora.calvenor.metainfo.xml
  share/icons/hicolor/scalable/apps/calvenor.svg
  share/man/man1/calvenor.1.gz share/man/man1/calvenor-join.1.gz
  share/bash-completion/completions/calvenor share/bash-completion/completions/calvenor-join
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/calvenor.png")
done
for sample in "$source_dir"/Samples/*; do
  expected+=("share/calvenor/Samples/$(basename "$sample")")
done
for file in "${expected[@]}"; do
  [[ -f $root/$file ]] || fail "not installed: $file"
done
installed=$(cd "$dest" && find . -type f -o -type l | sort)
[[ $(wc -l <<<"$installed") -eq ${#expected[@]} ]] ||
  fail "unexpected files installed:"$'\n'"$installed"

echo "== calvenor-join from the installed tree joins the installed samples"
mkdir "$work/installed" "$work/built"
"$root/bin/calvenor-join" --output-folder "$work/installed" "$root/share/calvenor/Samples" 2>/dev/null
"$build/bin/calvenor-join" --output-folder "$work/built" "$source_dir/Samples" 2>/dev/null
[[ -s $work/installed/joined.csv ]] || fail "the installed calvenor-join wrote nothing"
cmp "$work/installed/joined.csv" "$work/built/joined.csv" || fail "the joins differ"
"$root/bin/calvenor-join" --version | grep -q '^calvenor-join ' || fail "calvenor-join --version"
"$root/bin/calvenor" --version | grep -q '^calvenor ' || fail "calvenor --version"
for command in calvenor calvenor-join; do
  bash -c 'source "$1" && complete -p "$2"' _ "$root/share/bash-completion/completions/$command" \
    "$command" >/dev/null || fail "the completion installed as $command"
done

echo "== the installed window finds its files"
QT_QPA_PLATFORM=offscreen CALVENOR_INSTALLED_ROOT=$root \
  "$app_tests" --gtest_filter='InstalledProgram.*' --gtest_brief=1 >"$work/app.log" 2>&1 ||
  { cat "$work/app.log"; fail "the installed window"; }
grep -q '1 test' "$work/app.log" && ! grep -q SKIPPED "$work/app.log" ||
  { cat "$work/app.log"; fail "the installed window was not checked"; }

echo "== validators"
desktop-file-validate "$root/share/applications/calvenor.desktop"
appstreamcli validate --no-net --no-color \
  "$root/share/metainfo/example.velmora.calvenor.metainfo.xml" >"$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "appstreamcli validate"; }
for page in calvenor calvenor-join; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man1/$page.1.gz" \
    >"$work/$page.txt" 2>"$work/$page.err" || fail "man -l $page"
  [[ ! -s $work/$page.err ]] || { cat "$work/$page.err"; fail "warnings in $page(1)"; }
  grep -q "^NAME" "$work/$page.txt" && grep -q "^SYNOPSIS" "$work/$page.txt" ||
    fail "$page(1) has no NAME or SYNOPSIS"
done

echo "== Debian package"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/package/calvenor_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work/package"; fail "no $(basename "$deb")"; }
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "./", $6); print $6 }' | sort)
[[ $packaged == "$installed" ]] ||
  fail "the package and the installed tree differ:"$'\n'"$(diff <(echo "$packaged") <(echo "$installed"))"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6core6 qt6-qpa-plugins; do
  [[ $depends == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done
echo "All install checks passed ($(basename "$deb"))."
