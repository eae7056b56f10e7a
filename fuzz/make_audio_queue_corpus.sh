#!/bin/sh
# Makes the seed corpus of the decoded-audio queues: the media input file's seeds, each
# behind a few two-byte option choices (see fuzz/AudioQueueFuzz.h).
# Usage: fuzz/make_audio_queue_corpus.sh <output folder>
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
sh "$here/make_av_corpus.sh" "$seeds"
mkdir -p "$out"
# Each seed takes the next of four choices: 000: no change, s16, one-byte requests;
# 027 010: 44.1 kHz mono MP2 frames, u8; 072 041: 48 kHz 5.1 AC-3 frames, s32;
# 055 063: 22.05 kHz stereo MP3 frames, flt (octal bytes).
set -- '\000\000' '\027\010' '\072\041' '\055\063'
for f in "$seeds"/*; do
  choice=$1
  shift
  set -- "$@" "$choice"
  { printf "$choice"; cat "$f"; } > "$out/$(basename "$f")"
done
