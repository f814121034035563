# Sourced by the benchmark scripts from the repository folder: installs the measuring tools
# when they are missing, builds calvenor-join when needed and sets $join to it.
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[[ -x /usr/bin/time ]] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
command -v valgrind >/dev/null || need+=(valgrind)
# The peers the CSV options are compared with, for a script that sets want_peers=1: csvstack
# (csvkit) and mlr (Miller). A peer that cannot be installed is left out, and its rows skipped.
peers=()
if [[ ${want_peers:-0} == 1 ]]; then
  command -v csvstack >/dev/null || peers+=(csvkit)
  command -v mlr >/dev/null || peers+=(miller)
fi
if ((${#need[@]} + ${#peers[@]})); then
  apt-get update -qq
fi
if ((${#need[@]})); then
  apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi
for peer in "${peers[@]}"; do
  apt-get install -y --no-install-recommends "$peer" >/dev/null ||
    echo "($peer could not be installed: its rows are skipped)"
done
if [[ -n ${JOIN:-} ]]; then
  join=$(realpath "$JOIN")
else
  [[ -x build/release/bin/calvenor-join ]] || bash scripts/build.sh release
  join=$PWD/build/release/bin/calvenor-join
fi
