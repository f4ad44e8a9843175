#!/bin/sh
# Installs, from Debian's packages, what one job of the project needs:
#
#   tools/install-deps.sh lib    the library alone (compiler, CMake, pkg-config)
#   tools/install-deps.sh fcu    the library and the fcu program
#   tools/install-deps.sh python the library and the qm_fcu Python package
#   tools/install-deps.sh gst    the library and the GStreamer element
#   tools/install-deps.sh test   everything: tests, benchmarks, sanitizer runtimes, fcu, Python, the element
#
# Several words may be given; no word means "test". Prints every package it
# needs and whether it was there; runs apt-get through sudo when not root.
#
# One list per purpose below: a new dependency goes into the list of what
# needs it, a new purpose gets a list of its own and a place in the jobs.
# The lists and jobs are read through eval below.
# shellcheck disable=SC2034,SC2154
set -eu

# libhwy-dev gives the library its vector kernels (optional: without it
# the portable kernels only); libopencv-dev gives the benchmarks a peer.
pkgs_lib="build-essential cmake pkg-config libhwy-dev"
# FFmpeg's libraries give fcu its video files; without them it builds without.
pkgs_fcu="libcli11-dev libpng-dev libjpeg-dev libyuv-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev"
# ffmpeg (the program) makes the ground truth of the rectilinear accuracy test.
pkgs_test="binutils libgtest-dev libgmock-dev ffmpeg"
pkgs_bench="libbenchmark-dev libopencv-dev"
# libclang-rt-dev follows the release's default clang, as clang does; a runtime
# of one fixed version would not match the compiler of another release.
pkgs_sanitize="clang libclang-rt-dev"
pkgs_python="libyuv-dev pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pytest python3-setuptools \
python3-pip python3-venv"
# The element's build, and the tools and plugins its pipeline tests run.
pkgs_gst="libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools \
gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad"

# The purposes each job needs.
job_lib="lib"
job_fcu="lib fcu"
job_python="lib python"
job_gst="lib gst"
job_test="lib fcu test bench sanitize python gst"

[ $# -eq 0 ] && set -- test

wanted=""
for job in "$@"; do
  case $job in
    lib | fcu | python | gst | test) ;;
    *)
      echo "install-deps: unknown job '$job' (lib, fcu, python, gst or test)" >&2
      exit 2
      ;;
  esac
  eval "purposes=\$job_$job"
  for purpose in $purposes; do
    eval "wanted=\"\$wanted \$pkgs_$purpose\""
  done
done

seen=""
missing=""
for p in $wanted; do
  case " $seen " in *" $p "*) continue ;; esac
  seen="$seen $p"
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "install-deps: $p (installed)"
  else
    echo "install-deps: $p (to install)"
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: apt-get install$missing"
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
