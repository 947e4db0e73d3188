# The set-up the scripts in scripts/ share; each sources it, none runs it:
#   source "$(dirname "$0")/lib/common.sh"
# It sets root (the clone's top folder) and me (the script's name, for messages).
# shellcheck shell=bash

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
me="$(basename "$0")"

# Prints the script's own header comment (line 2 up to the first line that is not a
# comment), without the leading "# ".
print_usage() {
  sed -n '2,/^[^#]/{/^#/!q;s/^# \{0,1\}//;p}' "$0"
}

# Stops with the usage line unless $1 is a whole number.
need_whole_number() {  # <value> <usage line>
  case "$1" in ('' | *[!0-9]*) echo "$2" >&2; exit 2 ;; esac
}

# --- Debian's packages ------------------------------------------------------------------

# Runs a command as root: itself when we are root, through sudo otherwise.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}
can_be_root() { [[ $(id -u) -eq 0 ]] || command -v sudo >/dev/null; }

# Prints the packages of the list that are not installed, one a line.
missing_packages() {  # <package>...
  local installed
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | sed -n 's/ install ok installed$//p' || true)
  local p
  for p in "$@"; do grep -qxF "$p" <<<"$installed" || echo "$p"; done
}

# Apt's own output goes here, begun afresh by each script that calls apt, and stays for a
# look after a failure.
apt_log="$root/build/apt.log"
apt_log_begun=0
begin_apt_log() {
  ((apt_log_begun)) && return 0
  mkdir -p "${apt_log%/*}"
  : >"$apt_log"
  apt_log_begun=1
}

# Refreshes the package lists (needed once per machine before a first install, and after a
# new source entry). A script that another one runs skips it, through the environment.
apt_update() {
  can_be_root || { echo "$me: updating Debian's package lists needs root (or sudo)" >&2; exit 1; }
  begin_apt_log
  as_root apt-get update -o DPkg::Lock::Timeout=600 >>"$apt_log" 2>&1 ||
    apt_failed "updating the package lists"
  export VANTRELL_APT_UPDATED=1
}

apt_failed() {  # <what was being done>
  echo "$me: $1 failed; apt's whole log is $apt_log:" >&2
  grep -E '^(E|W): ' "$apt_log" | tail -n 5 >&2 || true
  exit 1
}

# Installs those of the packages that are missing, with one line on stderr and apt's own
# output in $apt_log. --no-recommends leaves out the packages they only recommend.
need_packages() {  # [--no-recommends] <package>...
  local options=()
  if [[ ${1:-} == --no-recommends ]]; then options+=(--no-install-recommends); shift; fi
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  install_packages "${options[@]}" "${missing[@]}"
}

# Installs the packages as they are named (apt-get options such as --no-install-recommends first).
install_packages() {  # [apt-get option]... <package>...
  local names=() arg
  for arg in "$@"; do [[ $arg == -* ]] || names+=("$arg"); done
  if ! can_be_root; then
    echo "$me: these packages are missing; as root run: apt-get install -y ${names[*]}" >&2
    exit 1
  fi
  echo "$me: installing ${names[*]}" >&2
  begin_apt_log
  [[ ${VANTRELL_APT_UPDATED:-0} == 1 ]] || apt_update
  apt_install "$@" && return 0
  # An install killed half-way (a closed terminal, a timeout) leaves dpkg refusing every
  # other until it is finished; apt names the remedy, which is safe to run.
  grep -q "dpkg was interrupted" "$apt_log" || apt_failed "installing ${names[*]}"
  echo "$me: an earlier install was cut short; finishing it first (dpkg --configure -a)" >&2
  as_root env DEBIAN_FRONTEND=noninteractive dpkg --configure -a >>"$apt_log" 2>&1 ||
    apt_failed "finishing the earlier install (dpkg --configure -a)"
  apt_install "$@" || apt_failed "installing ${names[*]}"
}
apt_install() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=600 "$@" >>"$apt_log" 2>&1
}

# --- cross builds ----------------------------------------------------------------------

# Copies the header-only libraries the game takes from Debian's packages (nlohmann-json,
# CLI11) with their CMake configs into <folder>, so that a cross compiler finds them
# without seeing the rest of the build machine's /usr/include.
copy_host_headers() {  # <folder>
  local headers=$1 dir
  need_packages nlohmann-json3-dev libcli11-dev
  mkdir -p "$headers/include" "$headers/share/cmake"
  for dir in include/nlohmann include/CLI share/cmake/nlohmann_json share/cmake/CLI11; do
    rm -rf "${headers:?}/$dir"
    cp -a "/usr/$dir" "$headers/$dir"  # keeps their times: an unchanged header rebuilds nothing
  done
}

# --- browser tests ------------------------------------------------------------------------

# Debian's chromium and node, and playwright-core from npm into a cache folder outside the
# clone; sets CHROMIUM (kept when given) and NODE_PATH for tests/program/web and bench/web.
playwright_version=1.66.1
need_browser_tools() {
  local missing=()
  [[ -n ${CHROMIUM:-} ]] || command -v chromium >/dev/null || missing+=(chromium)
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
  ((${#missing[@]} == 0)) || install_packages --no-install-recommends "${missing[@]}"
  export CHROMIUM="${CHROMIUM:-$(command -v chromium)}"

  local node_dir="${XDG_CACHE_HOME:-$HOME/.cache}/vantrell-web-test"
  local installed="$node_dir/node_modules/playwright-core/package.json"
  if [[ ! -f $installed ]] || ! grep -q "\"version\": \"$playwright_version\"" "$installed"; then
    echo "$me: installing playwright-core $playwright_version" >&2
    mkdir -p "$node_dir"
    # Only the library: it drives the chromium above and downloads no browser of its own.
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$node_dir" --no-audit --no-fund --silent \
      "playwright-core@$playwright_version" >/dev/null
  fi
  export NODE_PATH="$node_dir/node_modules"
}

# Serves a folder with scripts/web-serve on a free port of 127.0.0.1, as a host serves the
# page (compressed, with its cache headers); sets served (the address, ending in /) and
# server_pid (the caller's exit trap ends it). The server's own output goes to the log given.
serve_folder() {  # <folder> <log file>
  "$root/scripts/web-serve" --port 0 "$1" >"$2" 2>&1 &
  server_pid=$!
  served=""
  local _
  for _ in $(seq 100); do
    served="$(sed -nE '/^serving /{s/^serving (http:[^ ]+)$/\1/p;q}' "$2")"
    [[ -n $served ]] && return 0
    sleep 0.1
  done
  kill "$server_pid" 2>/dev/null || true
  echo "$me: the web server did not start:" >&2
  cat "$2" >&2
  exit 1
}

# --- a private X server -------------------------------------------------------------------

# Starts Xvfb on the first free display from :120 and waits for its socket; sets DISPLAY
# and xvfb_pid (the caller's exit trap ends it). Its own output goes to the log given.
start_private_xvfb() {  # <log file>
  command -v Xvfb >/dev/null || { echo "$me: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
  local n
  for n in $(seq 120 199); do [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break; done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$1" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  local _
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  [[ -e /tmp/.X11-unix/X$n ]] || { echo "$me: Xvfb did not start on $DISPLAY:" >&2; cat "$1" >&2; exit 1; }
  sleep 0.3  # the socket comes a moment before the server answers on it
}
