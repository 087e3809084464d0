# SPDX-License-Identifier: MIT
# Pixels of the screen and of pictures, compared exactly.

# Saves the screen rectangle x y width height to the picture $5.
grab() { import -window root -crop "$3x$4+$1+$2" +repage "$5"; }

# Saves the rectangle x y width height of the picture $1 to the picture $6.
crop() { convert "$1" -crop "$4x$5+$2+$3" +repage "$6"; }

# The number of pixels in which two pictures differ; an error text when their sizes differ.
pixel_difference() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

same_pixels() { [ "$(pixel_difference "$1" "$2")" = 0 ]; }

# The colour of one pixel of a picture, as "r,g,b" from 0 to 255.
pixel_at() {
    convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:
}

# The number of distinct colours in a picture.
colour_count() { convert "$1" -format "%k" info:; }

# True when the picture $2 lies somewhere inside the picture $1, pixel for pixel.
contains_picture() { compare -metric AE -subimage-search "$1" "$2" null: 2>&1 | grep -q '^0 @'; }

# The number of strongly red pixels (the critical icon of a message box).
red_pixels() { convert "$1" -fx "(r>0.7 && g<0.35 && b<0.35) ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:; }

# The number of strongly yellow or orange pixels (the exclamation icon of a message box).
yellow_pixels() { convert "$1" -fx "(r>0.8 && g>0.5 && b<0.3) ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:; }

# The number of lines of dark text on a light ground: runs of pixel rows that hold a dark pixel.
text_lines() {
    convert "$1" -colorspace gray -threshold 50% -negate -scale "1x$(identify -format %h "$1")!" txt:- |
        awk -F'[(,)]' 'NR > 1 { dark = $3 > 0; if (dark && !before) lines++; before = dark } END { print lines + 0 }'
}

# Saves the client area of the window $1 to the picture $2.
window_shot() {
    local x y w h
    read -r x y w h <<<"$(window_geometry "$1")"
    grab "$x" "$y" "$w" "$h" "$2"
}

# True once the window $1 shows more than 20 pixels of the icon colour $2 ("red" or "yellow").
icon_shown() {
    window_shot "$1" "$WORK/box.png"
    [ "$("$2_pixels" "$WORK/box.png")" -gt 20 ]
}
