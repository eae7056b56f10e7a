#!/bin/sh
# Makes the seed corpus of the audio tag readers: short files tagged by ffmpeg and id3v2.
# Usage: fuzz/make_audio_tags_corpus.sh <corpus folder>
set -eu
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
ffmpeg -v error -f lavfi -i "sine=duration=0.1" -ac 1 "$work/t.wav"
for e in mp3 flac ogg wma wv; do
  codec=""
  [ "$e" = mp3 ] && codec="-c:a libmp3lame"
  # shellcheck disable=SC2086
  ffmpeg -v error -i "$work/t.wav" -metadata title=Titel -metadata artist="Ärtist" -metadata album=Alb $codec "$out/x.$e"
done
cp "$work/t.wav" "$out/y.mp3"
id3v2 -t T -a A -T 3 -g 17 "$out/y.mp3"
