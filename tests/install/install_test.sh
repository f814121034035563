#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the program from there, then builds
# the Debian package and checks that it holds exactly the installed files.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR APP_TESTS [lintian|skip-lintian]
#   skip-lintian  for a build that is not shipped (the sanitizer build is not hardened)
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
app_tests=$3
run_lintian=${4:-lintian}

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
  share/applications/calvenor.desktop
  share/metainfo/example.velmora.calvenor.metainfo.xml
  share/icons/hicolor/scalable/apps/calvenor.svg
  share/man/man1/calvenor.1.gz share/man/man1/calvenor-join.1.gz
  share/bash-completion/completions/calvenor share/bash-completion/completions/calvenor-join
  share/doc/calvenor/copyright share/doc/calvenor/changelog.gz
  share/lintian/overrides/calvenor
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/calvenor.png")
done
# The skin and pointers, from the build's one list of them.
while read -r file; do
  expected+=("share/calvenor/$file")
done <"$build/skin-files.txt"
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
desktop_file=$root/share/applications/calvenor.desktop
desktop-file-validate "$desktop_file"
# Offered in "Open With" for CSV files, and for nothing else.
[[ $(grep '^MimeType=' "$desktop_file") == 'MimeType=text/csv;' ]] ||
  fail "the launcher claims $(grep '^MimeType=' "$desktop_file")"
metainfo=$root/share/metainfo/example.velmora.calvenor.metainfo.xml
# Offline, and as a software centre would check it online (addresses it names must be reachable;
# it names none, so this passes without a network too).
for net in --no-net ""; do
  appstreamcli validate --pedantic $net --no-color "$metainfo" >"$work/appstream.log" ||
    { cat "$work/appstream.log"; fail "appstreamcli validate --pedantic $net"; }
done
for page in calvenor calvenor-join; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man1/$page.1.gz" \
    >"$work/$page.txt" 2>"$work/$page.err" || fail "man -l $page"
  [[ ! -s $work/$page.err ]] || { cat "$work/$page.err"; fail "warnings in $page(1)"; }
  grep -q "^NAME" "$work/$page.txt" && grep -q "^SYNOPSIS" "$work/$page.txt" ||
    fail "$page(1) has no NAME or SYNOPSIS"
  ! zgrep -q '@[A-Z]*@' "$root/share/man/man1/$page.1.gz" || fail "$page(1) has a blank left"
  grep -q "Calvenor $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" \
    "$work/$page.txt" || fail "$page(1) does not carry the version"
done
# calvenor(1): every key of the window's list, where the settings go, and the installed folders.
sed -n '/^KEYS/,/^FILES/p' "$work/calvenor.txt" >"$work/keys.txt"
mapfile -t keys < <(sed -n 's/^\.B //p' "$build/man/keys.roff")
((${#keys[@]})) || fail "no keys in $build/man/keys.roff"
for key in "${keys[@]}"; do
  grep -qE "^ +${key//+/\\+}( |\$)" "$work/keys.txt" ||
    { cat "$work/keys.txt"; fail "calvenor(1) lacks $key"; }
done
grep -q '~/.config/Velmora/Calvenor.conf' "$work/calvenor.txt" ||
  fail "calvenor(1) does not name ~/.config/Velmora/Calvenor.conf"
grep -q '/usr/share/calvenor/Samples/' "$work/calvenor.txt" ||
  fail "calvenor(1) does not name the installed samples"

echo "== Debian package"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/package/calvenor_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work/package"; fail "no $(basename "$deb")"; }
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "./", $6); print $6 }' | sort)
[[ $packaged == "$installed" ]] ||
  fail "the package and the installed tree differ:"$'\n'"$(diff <(echo "$packaged") <(echo "$installed"))"
# The changelog belongs to this version.
zcat "$root/share/doc/calvenor/changelog.gz" >"$work/changelog"
[[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$version" ]] ||
  fail "the changelog does not start with version $version"

if [[ $run_lintian == lintian ]]; then
  echo "== lintian"
  # Errors, warnings, and at info and pedantic level too (hardening, stripping): nothing may be
  # printed but what packaging/debian/lintian-overrides justifies.
  lintian --display-info --pedantic "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
    { cat "$work/lintian.log" "$work/lintian.err"; fail "lintian failed"; }
  [[ ! -s $work/lintian.log ]] || { cat "$work/lintian.log"; fail "lintian found the above"; }
else
  echo "== lintian: left to the release build"
fi
# Every override carries a one-line reason just above it.
awk '/^[^#]/ && prev !~ /^# / { bad = 1 } { prev = $0 } END { exit bad }' \
  "$root/share/lintian/overrides/calvenor" || fail "a lintian override has no reason"

depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6core6 qt6-qpa-plugins; do
  [[ $depends == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done
echo "All install checks passed ($(basename "$deb"))."
