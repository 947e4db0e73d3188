# Libraries built from Debian's source packages of the main suite, once per machine, into
# a cache folder outside the clone: the part that the browser's toolchain
# (scripts/web-toolchain) and the Windows one (scripts/windows-toolchain) share. Sourced
# after common.sh:
#   source "$(dirname "$0")/lib/debian_sources.sh"
#
# The caller names the source packages in the array `sources`, defines its recipe as
# shell functions (at least build_all, which builds "$srcdir/<package>" for each and
# installs into "$prefix"; "$work" is a scratch folder and "$jobs" the parallel jobs),
# and then runs
#   build_debian_sources <cache root> <compiler line> <recipe function>...
# which prints the prefix: <cache root>/<hash>, where <hash> covers the compiler line, the
# source versions and the recipe's text, so a change to any of them builds afresh and an
# unchanged machine reuses the cache. One build at a time per cache; a second caller
# waits and then reuses it. Builds of an older recipe or older sources are removed.
#
# Changes of ours to a package's source are the patches in scripts/lib/patches/<package>/
# (each says why), applied in name order after it is unpacked; their text is in the hash.
# A caller that sets own_patches=NAME also gets those in scripts/lib/patches/NAME/<package>/,
# after the shared ones: changes that only its own build wants.
# shellcheck shell=bash

log() { echo "$me: $*" >&2; }

# The main suite of the machine's Debian entry, e.g. "bookworm": the first suite of the
# first entry that is not the security archive.
debian_main_entry() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != */vantrell-deb-src.sources ]] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/debian-security/ {
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/)      { sub(/^URIs:[ ]*/, "", $i); split($i, u, " "); uri = u[1] }
          if ($i ~ /^Suites:/)    { sub(/^Suites:[ ]*/, "", $i); split($i, s, " "); suite = s[1] }
          if ($i ~ /^Components:/) { sub(/^Components:[ ]*/, "", $i); comp = $i }
          if ($i ~ /^Signed-By:/) { sub(/^Signed-By:[ ]*/, "", $i); key = $i }
        }
        print uri "|" suite "|" comp "|" key; exit
      }' "$f"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    awk '$1 == "deb" && $0 !~ /security/ {
        i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        comp = ""; for (j = i + 2; j <= NF; j++) comp = comp (comp ? " " : "") $j
        print $i "|" $(i + 1) "|" comp "|"; exit }' /etc/apt/sources.list
  fi
}

# Sets suite (the main suite's name) and makes sure apt can fetch its source packages: a
# deb-src copy of the main entry, restricted to the main suite, is added when none exists.
need_debian_sources() {
  local entry deb_uri components signed_by
  # Only the first line counts; sed reads them all, where head would leave the writer a
  # closed pipe (an error that stops the script under pipefail).
  entry=$(debian_main_entry | sed -n 1p)
  [[ -n $entry ]] || { log "no Debian entry found in /etc/apt/sources.list.d or /etc/apt/sources.list"; exit 1; }
  IFS='|' read -r deb_uri suite components signed_by <<<"$entry"

  local src_list=/etc/apt/sources.list.d/vantrell-deb-src.sources
  if ! grep -rqsE "^(Types:.*deb-src|deb-src )" /etc/apt/sources.list.d/ /etc/apt/sources.list; then
    can_be_root || { log "adding a deb-src entry for $deb_uri $suite needs root (or sudo)"; exit 1; }
    log "adding a deb-src entry for $deb_uri $suite"
    {
      echo "Types: deb-src"
      echo "URIs: $deb_uri"
      echo "Suites: $suite"
      echo "Components: $components"
      [[ -n $signed_by ]] && echo "Signed-By: $signed_by"
    } | as_root tee "$src_list" >/dev/null
    apt_update
  fi
  need_packages --no-recommends dpkg-dev xz-utils patch cmake ninja-build
}

# Fills the associative array `version` with the version apt would fetch from the main
# suite for each of `sources`, read from the .dsc names it prints (one call for all: each
# call reads the package lists anew).
debian_source_versions() {  # <scratch folder>
  local scratch=$1 uris p
  print_uris() { (cd "$scratch" && apt-get source --print-uris -qq "${sources[@]/%//$suite}" 2>/dev/null) || true; }
  uris=$(print_uris)
  if [[ -z $uris && ${VANTRELL_APT_UPDATED:-0} != 1 ]]; then apt_update; uris=$(print_uris); fi
  declare -gA version=()
  for p in "${sources[@]}"; do
    version[$p]=$(sed -nE "/ ${p}_[^ ]+\.dsc /{s/.* ${p}_([^ ]+)\.dsc .*/\1/p;q}" <<<"$uris")
    [[ -n ${version[$p]} ]] || { log "no source package $p in $suite"; exit 1; }
  done
}

patch_root=$root/scripts/lib/patches

source_patches() {  # <package>: its patches, one a line, in name order (the shared ones first)
  local f dir
  for dir in "$patch_root/$1" ${own_patches:+"$patch_root/$own_patches/$1"}; do
    for f in "$dir"/*.patch; do [[ -f $f ]] && echo "$f"; done
  done
  return 0
}

build_debian_sources() {  # <cache root> <compiler line> <recipe function>...
  local cache_root=$1 compiler=$2; shift 2
  need_debian_sources
  work=$(mktemp -d)
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  debian_source_versions "$work"

  local key p start patch_file
  key=$( { echo "$compiler"; for p in "${sources[@]}"; do echo "$p ${version[$p]}"; done
           declare -f "$@"
           for p in "${sources[@]}"; do
             while read -r patch_file; do echo "patch $p ${patch_file##*/}"; cat "$patch_file"; done < <(source_patches "$p")
           done; } | sha256sum | cut -c1-16)
  prefix=$cache_root/$key
  jobs=${jobs:-$(nproc)}

  mkdir -p "$cache_root"
  exec 9>"$cache_root/$key.lock"
  flock 9

  if [[ ! -f $prefix/.complete ]]; then
    log "building the libraries into $prefix (once per machine, -j$jobs)"
    start=$SECONDS
    rm -rf "$prefix"
    mkdir -p "$prefix"
    srcdir=$work/src
    mkdir -p "$srcdir"
    for p in "${sources[@]}"; do
      log "fetching $p ${version[$p]}"
      (cd "$work" && apt-get source -qq --download-only "$p=${version[$p]}" >/dev/null 2>&1) \
        || (cd "$work" && apt-get source -qq --download-only "$p=${version[$p]}" >&2)
      dpkg-source -x --no-check "$work/${p}_${version[$p]#*:}.dsc" "$srcdir/$p" >/dev/null
      while read -r patch_file; do
        log "patching $p: ${patch_file#"$root"/}"
        patch -d "$srcdir/$p" -p1 --forward --quiet <"$patch_file" >&2 \
          || { log "$patch_file does not apply to $p ${version[$p]}"; exit 1; }
      done < <(source_patches "$p")
    done
    build_all
    {
      echo "compiler: $compiler"
      for p in "${sources[@]}"; do echo "$p ${version[$p]}"; done
      echo "built in $((SECONDS - start)) s with -j$jobs"
    } >"$prefix/.complete"
    log "built in $((SECONDS - start)) s"
    find "$cache_root" -mindepth 1 -maxdepth 1 ! -name "$key" ! -name "$key.lock" -exec rm -rf {} +
  fi
  echo "$prefix"
}
