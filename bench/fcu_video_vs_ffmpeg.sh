#!/usr/bin/env bash
# fcu's whole video path (decode, pano360 view, encode) beside ffmpeg's v360
# filter on the same clip and machine: a 1080 x 1080 H.264 clip of the
# ceiling sample's circle (10 s at 30 fps, grain that changes every frame so
# that the encoders have work), turned into the 3352 x 524 panorama, encoded
# with libx264 at its defaults on both sides. v360 renders the lower half of
# a 3352 x 1048 equirectangular view and crops it, which gives the same
# picture; its 524-row view half black is timed too. Prints seconds and
# frames per second, wall clock and user CPU.
#
#   bench/fcu_video_vs_ffmpeg.sh build/tools/fcu [runs]
set -euo pipefail
fcu=$1
runs=${2:-3}
src=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ffmpeg -v error -y -loop 1 -i "$src/samples/ceiling.jpg" -t 10 -r 30 \
  -vf "crop=1080:1080:420:0,noise=alls=12:allf=t" -pix_fmt yuv420p -c:v libx264 "$tmp/in.mp4"
frames=300
v360_same="v360=fisheye:equirect:ih_fov=180:iv_fov=180:h_fov=360:v_fov=112:pitch=90:w=3352:h=1048,crop=3352:524:0:524"
v360_half="v360=fisheye:equirect:ih_fov=180:iv_fov=180:h_fov=360:v_fov=56:pitch=90:w=3352:h=524"

timed() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U" -o "$tmp/time" "$@" >/dev/null 2>&1
  read -r wall user <"$tmp/time"
  awk -v n="$name" -v w="$wall" -v u="$user" -v f=$frames \
    'BEGIN { printf "%-36s %6.2f s  %6.1f fps  (user %6.2f s)\n", n, w, f / w, u }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for run in $(seq "$runs"); do
  echo "run $run"
  timed "fcu view -> mp4" "$fcu" view "$tmp/in.mp4" --rect 0,1,0,1 --view pano360 -o "$tmp/fcu.mp4"
  timed "ffmpeg v360 (same picture) -> mp4" ffmpeg -v error -y -i "$tmp/in.mp4" -vf "$v360_same" -c:v libx264 "$tmp/ff.mp4"
  timed "ffmpeg v360 (half black) -> mp4" ffmpeg -v error -y -i "$tmp/in.mp4" -vf "$v360_half" -c:v libx264 "$tmp/ff.mp4"
  timed "fcu view -> /dev/null (no encoder)" "$fcu" view "$tmp/in.mp4" --rect 0,1,0,1 --view pano360 -o /dev/null
  timed "ffmpeg v360 (same) -> null" ffmpeg -v error -y -i "$tmp/in.mp4" -vf "$v360_same" -f null -
  timed "ffmpeg decode only -> null" ffmpeg -v error -y -i "$tmp/in.mp4" -f null -
done
