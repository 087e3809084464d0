# SPDX-License-Identifier: MIT
# Pictures in their true colours: tagged pictures (Display P3, Adobe RGB, CMYK
# with a press profile) on a plain screen, which counts as sRGB, then with a
# Display P3 profile on the root window as a desktop's colour manager sets it:
# the next picture opened is converted to it. ImageMagick's conversion through
# the same engine is the reference. Needs ORBALUX_TAGGED_TOOLS, the folder of
# forms_maketagged and forms_rootprofile.

# The disk browser's folder holds the tagged pictures instead of the usual files.
make_colour_fixtures() {
    rm -f "$WORK/browse"/*
    mkdir -p "$WORK/profiles"
    "${ORBALUX_TAGGED_TOOLS:?}/forms_maketagged" "$WORK/browse" "$WORK/profiles" || fail "no tagged pictures made"
}

# The picture file $1 converted by ImageMagick to the screen profile $2, into $3.
converted_for() {
    convert "$1" -intent Relative -black-point-compensation -profile "$2" "PNG24:$3"
}

# True when the window shows the picture $1 at its point $2 $3: within a level on average, four at most
# (ImageMagick converts 8-bit CMYK through 16 bits, the viewer through the engine's 8-bit tables).
picture_near() {
    local size max mean
    size=$(identify -format '%wx%h' "$1")
    grab $((MAIN_X + $2)) $((MAIN_Y + $3)) "${size%x*}" "${size#*x}" "$WORK/shown.png"
    read -r max mean <<<"$(convert "$WORK/shown.png" "$1" -compose difference -composite \
        -format '%[fx:round(255*maxima)] %[fx:round(255*mean)]' info:)"
    [ "$max" -le 4 ] && [ "$mean" -le 1 ]
}

# Opens the picture $1 (by the arrow key $2, or as the first entry) and checks it against $1 converted to $3.
expect_converted() {
    local name=$1 key=$2 screen=$3 reference="$WORK/reference-${1%.*}.png"
    converted_for "$WORK/browse/$name" "$WORK/profiles/$screen.icc" "$reference"
    if [ "$key" = first ]; then open_first File1; else xdotool key "$key"; fi
    wait_until "$SOON" picture_near "$reference" 144 88 ||
        fail "$name is not shown as its profile converted to the $screen screen's"
    snap
    cp "$WORK/window.png" "$ARTIFACTS/$screen-screen-${name%.*}.png"
}

check_colours() {
    start_viewer viewer.log
    find_main_window
    choose m1
    expect_entries File1 3

    step "tagged pictures on a plain screen"
    expect_converted a-p3.png first srgb
    expect_converted b-adobe.jpg Down srgb
    expect_converted c-cmyk.jpg Down srgb

    step "a Display P3 profile set on the root window"
    "$ORBALUX_TAGGED_TOOLS/forms_rootprofile" "$WORK/profiles/p3.icc" || fail "the root window's profile was not set"
    expect_converted b-adobe.jpg Up p3
    # A Display P3 picture on a Display P3 screen shows its own numbers.
    xdotool key Up
    wait_until "$SOON" picture_near "$WORK/browse/a-p3.png" 144 88 || fail "a-p3.png is not shown as its numbers"
    expect_converted c-cmyk.jpg End p3

    step "the root window's profile removed"
    "$ORBALUX_TAGGED_TOOLS/forms_rootprofile" --remove || fail "the root window's profile was not removed"
    expect_converted b-adobe.jpg Up srgb
}
