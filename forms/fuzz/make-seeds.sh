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
