#!/bin/sh
# Makes the seed corpus of the pulldown from short MPEG-2 streams made by ffmpeg: the
# first byte of a seed picks the rates and the cutting, the rest is the stream's first
# bytes. Usage: fuzz/make_pulldown_corpus.sh <corpus folder>
set -eu
out=$1/pulldown
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

make() {  # make <file> <rate> <ffmpeg options...>
  f=$1
  r=$2
  shift 2
  ffmpeg -v error -y -f lavfi -i "testsrc=size=32x32:rate=$r:duration=1.2" -c:v mpeg2video "$@" -f mpeg2video "$work/$f"
}
seed() {  # seed <name> <first byte> <file> <bytes>
  { printf "\\$(printf '%03o' "$2")"; head -c "$4" "$3"; } > "$out/$1"
}

make film.m2v 24000/1001 -bf 2 -g 12
make pal.m2v 25 -g 6
make ntsc.m2v 30000/1001 -flags +ilme+ildct -g 9

seed film 4 "$work/film.m2v" 6000
seed film_bff 0 "$work/film.m2v" 3000
seed film_cut_chunks 100 "$work/film.m2v" 3000
seed pal 5 "$work/pal.m2v" 4000
seed ntsc 7 "$work/ntsc.m2v" 4000
