# Sourced by the scripts that cross-build Debian's sources for Windows
# (tools/windows-qt, tools/windows-libs): timed progress lines, the MinGW-w64
# toolchain file in the cache, and source packages fetched through a private
# apt configuration. Needs `set -euo pipefail` and the variable `cache`.

triple=x86_64-w64-mingw32
started=$(date +%s)

# Prints a progress line with the clock and the time since the script started.
step() { printf '== [%s, %dm%02ds] %s\n' "$(date -u +%H:%M:%S)" \
  $((($(date +%s) - started) / 60)) $((($(date +%s) - started) % 60)) "$*"; }

# The toolchain lives in the cache, beside what it built: Qt's generated
# qt.toolchain.cmake refers to it by path. Rewritten only when it changes.
write_mingw_toolchain() { # write_mingw_toolchain -> prints the file's path
  local toolchain=$cache/mingw-w64-$triple-posix.cmake
  mkdir -p "$cache"
  cat >"$toolchain.new" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
  if cmp -s "$toolchain.new" "$toolchain"; then rm "$toolchain.new"; else mv "$toolchain.new" "$toolchain"; fi
  echo "$toolchain"
}

# The source package and its exact version that a host package was built
# from, as "name version" (a binary rebuild's "+bN" is not part of it).
source_of() { # source_of BINARY_PACKAGE
  dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1"
}

# Sets up a private apt configuration below WORK (its own source list and
# package lists), so that the machine's apt setup stays untouched, and reads
# its source index once per run. apt_opts then points apt-get and apt-cache at it.
private_apt() { # private_apt WORK
  local apt_dir=$1/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/archives/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  # Security updates are where Debian's current version of a library often is.
  cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
  apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache::Archives=$apt_dir/archives"
  )
  # apt normally fetches as the _apt user, who cannot write into a home folder.
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
  if [ ! -f "$apt_dir/.updated-$started" ]; then
    step "Reading the source index (private apt configuration in $apt_dir)"
    rm -f "$apt_dir"/.updated-*
    apt-get "${apt_opts[@]}" update -qq
    touch "$apt_dir/.updated-$started"
  fi
}

# The versions of a source package that the private index lists, newest first.
source_versions() { # source_versions PACKAGE
  apt-cache "${apt_opts[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -u -r -V
}

# Unpacks a source package of an exact version into DEST through the private
# apt configuration (private_apt first). Does nothing when DEST is already
# complete; a half-unpacked DEST is fetched again. Returns 1 when apt cannot
# download it.
fetch_source() { # fetch_source PACKAGE VERSION DEST
  local package=$1 version=$2 dest=$3
  [ -f "$dest/.quendal-unpacked" ] && return 0
  local download=$dest.download
  step "Downloading and unpacking $package $version"
  rm -rf "$download" "$dest"
  mkdir -p "$download"
  if ! (cd "$download" && apt-get "${apt_opts[@]}" source -qq "$package=$version"); then
    rm -rf "$download"
    return 1
  fi
  local unpacked
  unpacked=$(find "$download" -mindepth 1 -maxdepth 1 -type d | head -n1)
  if [ -z "$unpacked" ]; then
    echo "$(basename "$0"): apt-get source left no source folder for $package" >&2
    return 1
  fi
  mv "$unpacked" "$dest"
  rm -rf "$download"
  touch "$dest/.quendal-unpacked"
}
