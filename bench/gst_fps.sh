#!/bin/sh
# Frames per second of fcucorrect beside GStreamer's OpenCV dewarp element
# (Debian: gstreamer1.0-opencv), both making a 360-degree panorama of the
# bundled wall camera sample scaled to SIDE x SIDE, FORMAT (I420 or NV12,
# I420 by default) in and out: dewarp takes only RGBA, so its pipeline
# converts on the way in and out.
#   GST_PLUGIN_PATH=build/gst bench/gst_fps.sh [SIDE [FRAMES [FORMAT [THREADS]]]]
# THREADS is fcucorrect's threads property (1 by default; 0 one per core).
# Each pipeline runs from a frozen decoded frame to fakesink sync=false; the
# same pipeline without the correction is timed too, and the per-frame cost
# of the correction (with its conversions) is the difference.
set -eu
side=${1:-1080}
frames=${2:-200}
format=${3:-I420}
threads=${4:-1}
sample=$(dirname "$0")/../samples/wall.jpg

now() {
    date +%s.%N
}

src="filesrc location=$sample ! jpegdec ! videoconvert ! videoscale ! video/x-raw,format=$format,width=$side,height=$side \
! imagefreeze num-buffers=$frames ! video/x-raw,framerate=1000/1"

run() {
    label=$1
    shift
    t0=$(now)
    # shellcheck disable=SC2086
    gst-launch-1.0 -q $src ! "$@" ! fakesink sync=false
    t1=$(now)
    echo "$label $t0 $t1"
}

{
    run base identity
    run fcucorrect fcucorrect mount=ceiling rect=0,1,0,1 view=pano360 threads="$threads"
    if gst-inspect-1.0 dewarp >/dev/null 2>&1; then
        run dewarp videoconvert ! video/x-raw,format=RGBA ! dewarp outer-radius=0.5 inner-radius=0.05 \
            display-mode=single-panorama ! videoconvert ! video/x-raw,format=$format
    fi
} | awk -v n="$frames" -v side="$side" -v fmt="$format" '
    $1 == "base" { base = $3 - $2; next }
    { t = $3 - $2; printf "%dx%d %s %-11s %7.1f fps overall, %7.1f fps for the correction alone (%d frames)\n",
          side, side, fmt, $1, n / t, n / (t - base), n }'
