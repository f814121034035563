# Sourced by the benchmark scripts from the repository folder: installs the measuring tools
# when they are missing, builds calvenor-join when needed and sets $join to it.
need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[[ -x /usr/bin/time ]] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
command -v valgrind >/dev/null || need+=(valgrind)
if ((${#need[@]})); then
  apt-get update -qq && apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi
[[ -x build/release/bin/calvenor-join ]] || bash scripts/build.sh release
join=$PWD/build/release/bin/calvenor-join
