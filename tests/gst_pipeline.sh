#!/bin/sh
# fcucorrect in real gst-launch-1.0 pipelines, with the plugin taken from the
# build tree (GST_PLUGIN_PATH).
#   gst_pipeline.sh y4m FCU SAMPLES WORKDIR
#     makes a small Y4M fisheye clip from the bundled wall camera sample,
#     runs it through filesrc ! y4mdec ! fcucorrect ! y4menc ! filesink (as
#     I420 and as NV12) and checks the frame count and the frame size
#     against `fcu info` on the clip's size, and once more with rect=auto
#     against `fcu info` on the clip itself.
#   gst_pipeline.sh fps WORKDIR
#     videotestsrc at 3840 x 2160 through fcucorrect to fakesink sync=false,
#     reporting frames per second beside the same pipeline without it (a
#     black pattern, the cheapest to make: the remap costs the same on any
#     content).
set -eu

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The size field (W or H) of a Y4M stream header.
header_field() {
    head -n 1 "$1" | tr ' ' '\n' | sed -n "s/^$2//p"
}

# Checks a Y4M file: W x H frames, exactly N of them.
check_y4m() {
    file=$1 want_w=$2 want_h=$3 want_n=$4
    [ -s "$file" ] || fail "$file is empty"
    w=$(header_field "$file" W)
    h=$(header_field "$file" H)
    [ "$w" = "$want_w" ] && [ "$h" = "$want_h" ] || fail "$file is ${w}x${h}, expected ${want_w}x${want_h}"
    header=$(head -n 1 "$file" | wc -c)
    total=$(wc -c <"$file")
    frame=$((6 + w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2)))
    body=$((total - header))
    [ $((body % frame)) -eq 0 ] || fail "$file: $body bytes after the header are not whole ${w}x${h} frames"
    n=$((body / frame))
    [ "$n" -eq "$want_n" ] || fail "$file has $n frames, expected $want_n"
    echo "$file: $n frames of ${w}x${h}"
}

# A value of `fcu info --json`.
info_value() {
    echo "$1" | tr ',{}' '\n\n\n' | sed -n "s/^ *\"$2\": *//p"
}

# Seconds since the epoch with fractions (GNU date).
now() {
    date +%s.%N
}

case "$1" in
y4m)
    fcu=$2 samples=$3 work=$4
    mkdir -p "$work"
    frames=12
    side=544
    clip="$work/clip.y4m"
    gst-launch-1.0 -q filesrc location="$samples/wall.jpg" ! jpegdec ! videoconvert ! videoscale \
        ! "video/x-raw,format=I420,width=$side,height=$side" ! imagefreeze num-buffers=$frames \
        ! "video/x-raw,framerate=25/1" ! y4menc ! filesink location="$clip"
    check_y4m "$clip" $side $side $frames

    info=$("$fcu" info --size ${side}x${side} --json)
    lw=$(info_value "$info" lookup_width)
    lh=$(info_value "$info" lookup_height)
    pw=$(info_value "$info" ptz_max_width)
    ph=$(info_value "$info" ptz_max_height)

    gst-launch-1.0 -q filesrc location="$clip" ! y4mdec ! fcucorrect mount=wall rect=0,1,0,1 view=lookup \
        ! y4menc ! filesink location="$work/lookup.y4m"
    check_y4m "$work/lookup.y4m" "$lw" "$lh" $frames

    # A circle of radius 272 (below 320) gives a largest window 8 rows lower.
    gst-launch-1.0 -q filesrc location="$clip" ! y4mdec ! videoconvert ! video/x-raw,format=NV12 \
        ! fcucorrect mount=wall rect=0,1,0,1 view=ptz max-window=true ! videoconvert ! video/x-raw,format=I420 \
        ! y4menc ! filesink location="$work/ptz.y4m"
    check_y4m "$work/ptz.y4m" "$pw" $((ph - 8)) $frames

    # rect=auto (the default): the circle fcu finds in the same clip.
    info=$("$fcu" info "$clip" --json)
    pw=$(info_value "$info" pano_view_width)
    ph=$(info_value "$info" pano_view_height)
    gst-launch-1.0 -q filesrc location="$clip" ! y4mdec ! fcucorrect mount=ceiling view=pano360 \
        ! y4menc ! filesink location="$work/auto.y4m"
    check_y4m "$work/auto.y4m" "$pw" "$ph" $frames
    ;;
fps)
    work=$2
    mkdir -p "$work"
    frames=60
    caps="video/x-raw,format=I420,width=3840,height=2160,framerate=30/1"
    t0=$(now)
    gst-launch-1.0 -q videotestsrc num-buffers=$frames pattern=black ! "$caps" ! fakesink sync=false
    t1=$(now)
    gst-launch-1.0 -q videotestsrc num-buffers=$frames pattern=black ! "$caps" \
        ! fcucorrect rect=0.21875,0.78125,0,1 view=pano360 ! fakesink sync=false
    t2=$(now)
    echo "$frames $t0 $t1 $t2" | awk '{
        printf "videotestsrc 3840x2160 alone:            %6.1f fps (%d frames in %.2f s)\n", $1 / ($3 - $2), $1, $3 - $2;
        printf "videotestsrc 3840x2160 ! fcucorrect pano360: %6.1f fps (%d frames in %.2f s, start-up included)\n", $1 / ($4 - $3), $1, $4 - $3 }'
    ;;
*)
    fail "unknown mode $1"
    ;;
esac
