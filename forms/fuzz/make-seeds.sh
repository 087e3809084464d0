#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes a small seed corpus for the fuzz targets: short documents of our own
# that reach each part of the readers. Usage: make-seeds.sh OUTPUT_FOLDER
set -euo pipefail

out=${1:?usage: make-seeds.sh OUTPUT_FOLDER}
mkdir -p "$out/rtf" "$out/text" "$out/pattern" "$out/settings"

rtf() { printf '%s' "$2" > "$out/rtf/$1.rtf"; }
text() { printf "$2" > "$out/text/$1.txt"; }
# The pattern fuzzer reads UTF-16: "pattern" newline "name".
pattern() { printf '%s\n%s' "$2" "$3" | iconv -f UTF-8 -t UTF-16LE > "$out/pattern/$1.bin"; }
settings() { printf "$2" > "$out/settings/$1.ini"; }

rtf paragraphs '{\rtf1\ansi Hello\par World\line next\tab cell\par}'
rtf formatting '{\rtf1\ansi\deff0{\fonttbl{\f0\froman Times;}{\f1\fmodern\fcharset238 Courier;}}{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\fs20 {\b bold}{\i it}{\ul u}{\strike s}{\cf1 red}{\highlight2 hi}{\f1\fs32 \'"'"'e8}{\super up}\plain x}'
rtf codepages '{\rtf1\ansi\ansicpg1250 \'"'"'e8\'"'"'9d{\fonttbl{\f0\fcharset128 MS;}}{\f0 \'"'"'82\'"'"'a0\'"'"'83I}\ansicpg932 \'"'"'82}'
rtf unicode '{\rtf1\uc1 \u269?\u-10179?\u-9047?{\uc2 \u357??}{\uc0 \u318 }{\upr{G}{\*\ud{\u915 }}}}'
rtf table '{\rtf1 \trowd\cellx1000\cellx2000\pard\intbl A\cell B\cell\row{\*\nesttableprops\trowd\nestcell\nestrow}\pard after\par}'
rtf destinations '{\rtf1{\info{\title T}}{\stylesheet{\s1 N;}}{\*\generator g;}{\pict\pngblip 8950}{\pict\bin3 }{}}{\field{\*\fldinst HYPERLINK}{\fldrslt link}}{\header H}{\footnote F}{\*\unknown x}{\v hidden}\~\-\_\{\}\\}'
rtf malformed '{\rtf1 {\b open {\i deeper \'"'"'e'
rtf junk '{\rtf1 a}} junk {\rtf1 b}'
rtf fonttable '{\rtf1{\fonttbl{\f0 Arial;}\pard body\par}}'
text utf8 'Ľúbostná pieseň: ďateľ, čučoriedky, šťastie\r\nŽluťoučký kůň\n'
text utf8-bom '\xef\xbb\xbfBOM \xc5\xbe\n'
text utf16le '\xff\xfeA\x00\xd8\x3d\xdc\xa9\r\x00\n\x00'
text utf16be-plain '\x00A\x00B\x00\n\x00C'
text utf32 '\xff\xfe\x00\x00A\x00\x00\x00\x00\x00\x11\x00'
text cp1250 '\x8a\x9d\xe8\xec\xf9 \xbe\xed\r\rend'
text binary '\x00\x01\x02\x7f\x80\xff\t\t\xc3\x28\xed\xa0\x80'
pattern extensions '*.bmp;*.jpg;*.JPEG;*.gif' 'Dovolenka.JPG'
pattern all-files '*.*' 'README'
pattern wildcards 'a*b?c*;*.tar.gz;??.txt' 'aXbYcZ.tar.gz'
pattern non-ascii '*.čšť;*.Ǳ' 'súbor.ČŠŤ'
pattern exact 'Notes.TXT;;' 'notes.txt'
settings viewer '[Skin]\nVybraty=Main\n\n[Zlozky]\nObrazky=/home/eva/Obr\xc3\xa1zky\nAudio=\nVideo=C:\\\\Video\\n2\n'
settings escapes '; comment\n# comment\n[a\\x3db]\nk\\x5b=v\\x00\\udc9a\r\n=empty key\n'
settings damaged '[Skin]\nno equals sign\n'

# Pictures: small files of every kind the picture readers take, written by
# netpbm and ImageMagick, plus the public samples where the corpora lie
# beside the repository (ORBALUX_CORPORA overrides where).
mkdir -p "$out/tga" "$out/pcx" "$out/psd" "$out/ani" "$out/icl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 13x7 plasma:fractal -seed 1 "ppm:$work/p.ppm" 2>/dev/null ||
    convert -size 13x7 gradient:red-blue "ppm:$work/p.ppm"
convert "$work/p.ppm" -colors 6 "ppm:$work/few.ppm"
convert "$work/p.ppm" -colorspace Gray "pgm:$work/g.pgm"
ppmtotga -rgb <"$work/p.ppm" >"$out/tga/rgb-rle.tga"
ppmtotga -rgb -norle <"$work/p.ppm" >"$out/tga/rgb.tga"
ppmtotga -cmap <"$work/few.ppm" >"$out/tga/cmap-rle.tga"
ppmtotga -mono -norle <"$work/g.pgm" >"$out/tga/grey.tga"
convert "$work/p.ppm" -alpha on -orient TopLeft "tga:$out/tga/rgba.tga"
ppmtopcx -24bit <"$work/p.ppm" >"$out/pcx/rgb.pcx"
ppmtopcx -8bit <"$work/few.ppm" >"$out/pcx/8bit.pcx"
ppmtopcx -planes 4 <"$work/few.ppm" >"$out/pcx/planes4.pcx"
ppmtopcx -packed <"$work/few.ppm" >"$out/pcx/packed.pcx"
convert "$work/g.pgm" -threshold 50% -type Bilevel "pcx:$out/pcx/mono.pcx"
convert "$work/p.ppm" -alpha on "pcx:$out/pcx/rgba.pcx"
convert "$work/p.ppm" -compress RLE "psd:$out/psd/rgb-rle.psd"
convert "$work/p.ppm" -compress None "psd:$out/psd/rgb.psd"
convert "$work/p.ppm" -depth 16 "psd:$out/psd/rgb16.psd"
convert "$work/p.ppm" -alpha on "psd:$out/psd/rgba.psd"
convert "$work/g.pgm" -type Grayscale "psd:$out/psd/grey.psd"
convert "$work/few.ppm" -type Palette "psd:$out/psd/indexed.psd"
convert "$work/g.pgm" -threshold 50% -type Bilevel "psd:$out/psd/bitmap.psd"
convert "$work/p.ppm" -colorspace CMYK "psd:$out/psd/cmyk.psd"
convert "$work/p.ppm" -resize 16x16! "ico:$work/i.ico"

# BMP kinds Qt refuses, icons and cursors of every depth, TIFF with
# floating-point samples and prediction.
mkdir -p "$out/bmp" "$out/icon" "$out/tiff"
convert "$work/p.ppm" -define bmp:format=bmp3 "bmp:$out/bmp/rgb24.bmp"
convert "$work/p.ppm" -alpha on "bmp:$out/bmp/rgba32.bmp"
convert "$work/few.ppm" -type Palette "bmp:$out/bmp/palette.bmp"
cp "$work/i.ico" "$out/icon/"
convert "$work/p.ppm" -resize 16x16! -colors 2 "ico:$out/icon/two-colours.ico"
convert "$work/p.ppm" -resize 32x32! -alpha on "cur:$out/icon/cursor.cur"
# A 256 x 256 picture is stored as a PNG inside the icon.
convert "$work/p.ppm" -resize 256x256! "ico:$out/icon/png-inside.ico"
convert "$work/p.ppm" -define quantum:format=floating-point -depth 32 -compress lzw -define tiff:predictor=3 \
    "tiff:$out/tiff/float32-predictor.tif"
convert "$work/p.ppm" -compress zip -define tiff:predictor=2 "tiff:$out/tiff/zip-predictor.tif"

# An icon library around that icon: MZ stub, NE header, resource table of
# one icon group and one icon, as the NE format lays them out.
python3 - "$work/i.ico" "$out/icl/one.icl" <<'PY'
import struct, sys
ico = open(sys.argv[1], 'rb').read()
entry = ico[6:18]
size, offset = struct.unpack('<II', ico[14:22])
icon = ico[offset:offset + size]
group = struct.pack('<HHH', 0, 1, 1) + entry + struct.pack('<H', 1)
table_at, shift = 128, 4
table_len = 2 + 2 * (8 + 12) + 2 + 1
first = (table_at + table_len + 15) // 16 * 16
second = first + (len(group) + 15) // 16 * 16
table = struct.pack('<H', shift)
table += struct.pack('<HHI', 0x800e, 1, 0) + struct.pack('<HHHHI', first >> shift, (len(group) + 15) >> shift, 0x1c30, 0x8001, 0)
table += struct.pack('<HHI', 0x8003, 1, 0) + struct.pack('<HHHHI', second >> shift, (len(icon) + 15) >> shift, 0x1c30, 0x8001, 0)
table += b'\0\0\0'
mz = bytearray(64); mz[0:2] = b'MZ'; mz[0x3c] = 64
ne = bytearray(64); ne[0:2] = b'NE'; ne[0x24] = 64; ne[0x26] = 64 + len(table); ne[0x36] = 2
body = bytes(mz) + bytes(ne) + table
body += b'\0' * (first - len(body)) + group
body += b'\0' * (second - len(body)) + icon
body += b'\0' * (-len(body) % 16)
open(sys.argv[2], 'wb').write(body)
PY

# Macintosh and Photo CD pictures: MacPaint by pbmtomacp (also behind a
# MacBinary header), PICT by ppmtopict and ImageMagick (pixel maps, direct
# pixels, QuickTime JPEG), Photo CD by ImageMagick, QuickTime images laid
# out around ImageMagick's JPEG and PNG as QuickTime's description gives them.
mkdir -p "$out/macpaint" "$out/pict" "$out/pcd" "$out/qtif"
convert "$work/g.pgm" -threshold 50% "pbm:$work/m.pbm"
pbmtomacp <"$work/m.pbm" >"$out/macpaint/plain.mac"
{ printf '\000\005obraz'; head -c 58 /dev/zero; printf 'PNTGMPNT'; head -c 55 /dev/zero; cat "$out/macpaint/plain.mac"; } \
    >"$out/macpaint/macbinary.mac"
ppmtopict <"$work/few.ppm" >"$out/pict/packbits.pict"
convert "$work/p.ppm" -type TrueColor "pict:$out/pict/direct.pict"
convert "$work/few.ppm" -type Palette "pict:$out/pict/palette.pict"
convert "$work/p.ppm" -compress JPEG "pict:$out/pict/jpeg.pict"
convert "$work/p.ppm" "pcd:$out/pcd/base.pcd"
convert "$work/p.ppm" "jpeg:$work/q.jpg"
convert "$work/p.ppm" -interlace PNG "png:$work/q.png"
python3 - "$work/q.jpg" "$work/q.png" "$out/qtif" <<'PY'
import struct, sys
def atom(kind, body):
    return struct.pack('>I', len(body) + 8) + kind + body
def description(codec, data):
    return (struct.pack('>I', 86) + codec + bytes(8) + bytes(4) + b'appl' + struct.pack('>II', 0, 512)
            + struct.pack('>HHII', 13, 7, 72 << 16, 72 << 16) + struct.pack('>IH', len(data), 1) + bytes(32)
            + struct.pack('>Hh', 24, -1))
for path, codec, name in ((sys.argv[1], b'jpeg', 'jpeg.qtif'), (sys.argv[2], b'png ', 'png.qtif')):
    data = open(path, 'rb').read()
    open(sys.argv[3] + '/' + name, 'wb').write(atom(b'idsc', description(codec, data)) + atom(b'idat', data))
raw = bytes(range(256)) * 2
raw = raw[:(13 * 3 + 1) * 7]
open(sys.argv[3] + '/raw.qtif', 'wb').write(atom(b'idsc', description(b'raw ', raw)) + atom(b'idat', raw))
PY

# MIDI: songs of each format, with running status, system exclusive and
# meta events, plain and inside RMID. Media: a second of each container the
# player takes, made by ffmpeg, and the playlists, manifests and session
# descriptions that name addresses elsewhere.
mkdir -p "$out/midi" "$out/media"
python3 - "$out/midi" <<'PY'
import struct, sys
def chunk(kind, body):
    return kind + struct.pack('>I', len(body)) + body
def header(fmt, tracks, division):
    return chunk(b'MThd', struct.pack('>HHH', fmt, tracks, division))
end = b'\x00\xff\x2f\x00'
notes = b'\x00\xc0\x05\x00\x90\x3c\x64\x60\x3c\x00\x00\x40\x64\x81\x40\x40\x00'
meta = b'\x00\xff\x03\x04Song\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x58\x04\x04\x02\x18\x08'
sysex = b'\x00\xf0\x05\x7e\x7f\x09\x01\xf7\x00\xf7\x02\x43\x10'
songs = {
    'format0.mid': header(0, 1, 96) + chunk(b'MTrk', meta + notes + end),
    'format1.mid': header(1, 2, 480) + chunk(b'MTrk', meta + end) + chunk(b'MTrk', sysex + notes + end),
    'smpte.mid': header(0, 1, 0xe728) + chunk(b'MTrk', notes + end),
    'unknown-chunk.mid': header(0, 1, 96) + chunk(b'XFIH', b'abcd') + chunk(b'MTrk', notes + end),
}
songs['song.rmi'] = b'RIFF' + struct.pack('<I', 4 + 8 + len(songs['format1.mid'])) + b'RMID' + b'data' \
    + struct.pack('<I', len(songs['format1.mid'])) + songs['format1.mid']
for name, data in songs.items():
    open(sys.argv[1] + '/' + name, 'wb').write(data)
PY
sine="sine=frequency=440:duration=1:sample_rate=8000"
colour="color=c=red:size=32x24:rate=25:duration=0.4"
media() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@" 2>/dev/null || true; }
media -f lavfi -i "$sine" "$out/media/tone.wav"
media -f lavfi -i "$sine" "$out/media/tone.aiff"
media -f lavfi -i "$sine" -c:a libmp3lame -b:a 8k "$out/media/tone.mp3"
media -f lavfi -i "$sine" -c:a pcm_mulaw "$out/media/tone.au"
media -f lavfi -i "$sine" -c:a wmav2 -ar 22050 -b:a 24k "$out/media/tone.wma"
media -f lavfi -i "$colour" -f lavfi -i "$sine" -c:v mpeg1video -c:a mp2 -ar 22050 -b:a 32k -f mpeg "$out/media/clip.mpg"
media -f lavfi -i "$colour" -c:v mjpeg "$out/media/clip.avi"
media -f lavfi -i "$colour" -c:v mpeg4 "$out/media/clip.mov"
printf '#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n' >"$out/media/hls.mp3"
printf '<?xml version="1.0"?><MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static"><Period><AdaptationSet><Representation id="a" bandwidth="1"><BaseURL>http://127.0.0.1:9/a.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>\n' >"$out/media/dash.mpg"
printf 'v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 9 RTP/AVP 0\r\n' >"$out/media/sdp.wav"
printf 'ffconcat version 1.0\nfile http://127.0.0.1:9/a.wav\n' >"$out/media/concat.wav"

# Colour profiles: a byte choosing what the profile is put to, then the profile:
# the system's profiles, and the sRGB profile cut short and with a gigabyte declared.
mkdir -p "$out/profile"
profile_seed() { { printf '%b' "\\x0$2"; cat "$3"; } >"$out/profile/$1-$2.bin"; }
for icc in /usr/share/color/icc/*/*.ic[cm]; do
    [ -f "$icc" ] || continue
    for use in 0 1 2; do profile_seed "$(basename "${icc%.*}")" "$use" "$icc"; done
done
srgb=$(find /usr/share/color/icc -iname '*srgb*.ic[cm]' 2>/dev/null | head -n 1)
if [ -n "$srgb" ]; then
    head -c 300 "$srgb" >"$work/cut.icc"
    profile_seed cut 0 "$work/cut.icc"
    { printf '\x40\x00\x00\x00'; tail -c +5 "$srgb"; } >"$work/gigabyte.icc"
    profile_seed gigabyte 0 "$work/gigabyte.icc"
fi

corpora=${ORBALUX_CORPORA:-$(dirname "$0")/../../../shared/corpora}
if [ -d "$corpora" ]; then
    for icc in $(find "$corpora" -iname '*.ic[cm]' -size -1M 2>/dev/null); do profile_seed "$(basename "${icc%.*}")" 0 "$icc"; done
    find "$corpora/kimageformats/tga" "$corpora/pillow/tga" "$corpora/image-rs/images/tga" -name '*.tga' \
        -size -100k -exec cp {} "$out/tga/" \; 2>/dev/null || true
    find "$corpora/kimageformats/pcx" "$corpora/pillow/pcx" -name '*.pcx' -size -100k -exec cp {} "$out/pcx/" \; \
        2>/dev/null || true
    find "$corpora/kimageformats/psd" "$corpora/psd-tools" "$corpora/pillow/psd" -name '*.ps[db]' -size -100k \
        -exec cp {} "$out/psd/" \; 2>/dev/null || true
    find "$corpora/kimageformats/ani" -name '*.ani' -exec cp {} "$out/ani/" \; 2>/dev/null || true
    find "$corpora/bmpsuite" "$corpora/image-rs/images/bmp" -name '*.bmp' -size -100k -exec cp {} "$out/bmp/" \; \
        2>/dev/null || true
    find "$corpora/pillow/ico" "$corpora/pillow/cur" "$corpora/image-rs/images/ico" -name '*.[ic][cu][or]' \
        -size -100k -exec cp {} "$out/icon/" \; 2>/dev/null || true
    find "$corpora/libtiff" "$corpora/image-rs/images/tiff" -name '*.tif*' -size -100k -exec cp {} "$out/tiff/" \; \
        2>/dev/null || true
fi
