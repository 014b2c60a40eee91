# Helpers the cross legs share for building dependencies from Debian's source packages. Sourced;
# the caller sets top (the tree), deps (a work folder kept between runs), prefix (where they
# install), jobs, toolchain (a CMake toolchain file) and label (the leg's name, for messages).
# shellcheck shell=sh disable=SC2154

# Debian source package $1 unpacked (with Debian's patches) into $deps/src; prints its folder.
debian_source() {
  apt_opts="-o Dir::Etc::SourceList=$deps/apt/sources.list -o Dir::Etc::SourceParts=$deps/apt/sources.list.d
    -o Dir::State::Lists=$deps/apt/lists -o Dir::Cache=$deps/apt/cache -o APT::Sandbox::User=root"
  if [ ! -d "$deps/apt/sources.list.d" ]; then
    mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/apt/sources.list.d"
    # The host's own apt sources stay untouched: a private copy of them, asking for source indexes.
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$deps/apt/sources.list"
    else
      : > "$deps/apt/sources.list"
    fi
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed 's/^Types:.*/Types: deb-src/' "$f" > "$deps/apt/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -n 's/^deb /deb-src /p' "$f" > "$deps/apt/sources.list.d/$(basename "$f")"
    done
    # shellcheck disable=SC2086
    apt-get $apt_opts update -qq >&2
  fi
  mkdir -p "$deps/src"
  if ! ls -d "$deps/src/$1"-*/ >/dev/null 2>&1; then
    # The release's own version first: update suites may list sources the mirror does not carry.
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    # shellcheck disable=SC2086
    (cd "$deps/src" && { apt-get $apt_opts source -qq "$1/$suite" || apt-get $apt_opts source -qq "$1"; } \
      >/dev/null 2>&1) || { echo "could not fetch Debian's source package $1" >&2; exit 1; }
  fi
  ls -d "$deps/src/$1"-*/ | head -n 1 | sed 's,/$,,'
}

# Configures, builds and installs one CMake project with $toolchain into $prefix.
build_dependency() {
  name=$1 src=$2
  shift 2
  log=$deps/build/$name.log
  mkdir -p "$deps/build"
  if ! { cmake -S "$src" -B "$deps/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@" &&
         cmake --build "$deps/build/$name" -j "$jobs" &&
         cmake --install "$deps/build/$name"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "building $name for $label failed (log: $log)" >&2
    exit 1
  fi
}

# Position-independent OpenSSL from Debian's source into $2 (build folder $1) for Configure's
# target $3, static unless "shared" is among the further arguments, which go to its Configure
# (no-asm, CC=..., say).
build_openssl() {
  dir=$1 into=$2 target=$3
  shift 3
  openssl_src=$(debian_source openssl)
  log=$dir.log
  mkdir -p "$dir"
  if ! (cd "$dir" &&
        "$openssl_src/Configure" "$target" --prefix="$into" \
          --libdir=lib no-shared no-tests no-module -fPIC "$@" &&
        make -j "$jobs" build_libs && make install_dev) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "building openssl for $label failed (log: $log)" >&2
    exit 1
  fi
}
