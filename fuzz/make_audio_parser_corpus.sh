#!/bin/sh
# Makes the seed corpora of the audio elementary-stream parsers from short streams made
# by ffmpeg: the first byte of a seed picks the piece size, the rest is the stream's
# first bytes. Usage: fuzz/make_audio_parser_corpus.sh <corpus folder>
set -eu
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="-f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.3"

seed() {  # seed <parser> <name> <piece byte> <file> <bytes>
  mkdir -p "$out/$1"
  { printf "\\$(printf '%03o' "$3")"; head -c "$5" "$4"; } > "$out/$1/$2"
}
make() {  # make <file> <ffmpeg options...>
  f=$1
  shift
  ffmpeg -v error -y $src "$@" "$work/$f"
}

make a.mp2 -c:a mp2 -b:a 64k -ac 1
make b.mp3 -c:a libmp3lame -b:a 32k -ar 22050 -write_xing 0 -id3v2_version 0
make c.ac3 -c:a ac3 -b:a 96k
make d.eac3 -c:a eac3 -b:a 96k
make e.thd -strict -2 -c:a truehd
make f.mlp -strict -2 -c:a mlp -ar 44100 -f mlp
make g.dts -strict -2 -c:a dca -ar 48000

seed mpeg_audio_parser mp2 0 "$work/a.mp2" 1200
seed mpeg_audio_parser mp3 2 "$work/b.mp3" 1200
seed ac3_parser ac3 1 "$work/c.ac3" 2000
seed ac3_parser eac3 5 "$work/d.eac3" 2000
seed mlp_parser truehd 0 "$work/e.thd" 600
seed mlp_parser mlp 2 "$work/f.mlp" 600
seed dts_parser dts 3 "$work/g.dts" 3000
