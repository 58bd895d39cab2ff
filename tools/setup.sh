#!/usr/bin/env bash
# Installs what the build and the tests need, and only what is missing.
# Idempotent and non-interactive; a second run on a complete machine touches no network.
set -euo pipefail

# Debian package -> a file whose presence shows it is installed.
declare -A wanted=(
  [g++-mingw-w64-i686-posix]=/usr/bin/i686-w64-mingw32-g++-posix
  [g++-mingw-w64-x86-64-posix]=/usr/bin/x86_64-w64-mingw32-g++-posix
  [binutils-mingw-w64-i686]=/usr/bin/i686-w64-mingw32-objdump
  [binutils-mingw-w64-x86-64]=/usr/bin/x86_64-w64-mingw32-objdump
  [mingw-w64-tools]=/usr/bin/i686-w64-mingw32-widl
  [cmake]=/usr/bin/cmake
  [ninja-build]=/usr/bin/ninja
  [g++]=/usr/bin/g++
  [clang]=/usr/bin/clang++
  [clang-format]=/usr/bin/clang-format
  [googletest]=/usr/src/googletest/CMakeLists.txt
  [wine]=/usr/bin/wine
  [wine64]=/usr/lib/wine/wine64
  [wine32:i386]=/usr/lib/wine/wine
  # A display for the video renderers' tests, and the 32-bit GL they draw with.
  [xvfb]=/usr/bin/Xvfb
  [xauth]=/usr/bin/xauth
  [libgl1:i386]=/usr/lib/i386-linux-gnu/libGL.so.1
  [libgl1-mesa-dri:i386]=/usr/lib/i386-linux-gnu/dri/swrast_dri.so
  [libglx-mesa0:i386]=/usr/lib/i386-linux-gnu/libGLX_mesa.so.0
  # ffprobe: a reader of AVI files independent of Windows, for the native tests.
  [ffmpeg]=/usr/bin/ffprobe
  # The GStreamer elements Wine's Media Foundation decodes sound through (WAV, MP3: the
  # parsers and mpg123 are in -good), for the 64-bit and the 32-bit Wine.
  [gstreamer1.0-plugins-base]=/usr/lib/x86_64-linux-gnu/gstreamer-1.0/libgstaudioconvert.so
  [gstreamer1.0-plugins-good]=/usr/lib/x86_64-linux-gnu/gstreamer-1.0/libgstmpg123.so
  [gstreamer1.0-plugins-base:i386]=/usr/lib/i386-linux-gnu/gstreamer-1.0/libgstaudioconvert.so
  [gstreamer1.0-plugins-good:i386]=/usr/lib/i386-linux-gnu/gstreamer-1.0/libgstmpg123.so
  # The release archives.
  [zip]=/usr/bin/zip
  [unzip]=/usr/bin/unzip
)
# The fuzzer runtime of whichever clang is installed: clang names the file it would
# link, or only the bare name when it has none (or clang is not there yet).
fuzzer_runtime=$(clang -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
[[ $fuzzer_runtime == /* ]] || fuzzer_runtime=/nonexistent/libclang_rt.fuzzer-x86_64.a
wanted[libclang-rt-dev]=$fuzzer_runtime

# Google Benchmark is needed as source, to build it for each Windows target as well;
# Debian ships it as a source package, unpacked where googletest's source lives.
benchmark_source=/usr/src/benchmark
benchmark_package=benchmark

missing=()
for package in "${!wanted[@]}"; do
  [ -e "${wanted[$package]}" ] || missing+=("$package")
done
need_benchmark=0
[ -e "$benchmark_source/CMakeLists.txt" ] || need_benchmark=1

[ ${#missing[@]} -eq 0 ] && [ $need_benchmark -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing: ${missing[*]}$([ $need_benchmark -eq 1 ] && echo " benchmark-source"); run ./molvane as root once to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
updated=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
if [ $need_benchmark -eq 1 ]; then
  sources=/etc/apt/sources.list.d/molvane-source-packages.sources
  if [ ! -e "$sources" ]; then
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    if [ -z "$suite" ]; then
      echo "setup: /etc/os-release names no release (VERSION_CODENAME), so the source packages' suite is unknown" >&2
      exit 1
    fi
    cat >"$sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
fi
apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "setup: installed ${missing[*]}" >&2
fi
if [ $need_benchmark -eq 1 ]; then
  download=$(mktemp -d)
  (cd "$download" && apt-get source --download-only -qq "$benchmark_package")
  mkdir -p "$benchmark_source"
  tar -xzf "$download"/"$benchmark_package"_*.orig.tar.gz -C "$benchmark_source" --strip-components=1
  rm -rf "$download"
  echo "setup: unpacked google benchmark source into $benchmark_source" >&2
fi
