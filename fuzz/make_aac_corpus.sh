#!/bin/sh
# Makes the seed corpus of the AAC decoder: short streams from the ffmpeg program's aac
# encoder behind the setup byte the fuzz target reads (AacDecoderFuzz.h).
# Usage: fuzz/make_aac_corpus.sh <output folder>
set -eu
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sine="sine=frequency=440:sample_rate=48000:duration=0.1"
ffmpeg -v error -y -f lavfi -i "$sine" -ac 2 -c:a aac -b:a 32k -f adts "$tmp/stereo.aac"
ffmpeg -v error -y -f lavfi -i "$sine" -ac 6 -c:a aac -b:a 96k -f adts "$tmp/six.aac"
ffmpeg -v error -y -f lavfi -i "$sine" -ac 1 -c:a aac -b:a 24k "$tmp/mono.m4a"
ffmpeg -v error -y -i "$tmp/mono.m4a" -map 0:a -c copy -f data "$tmp/mono.raw"
seed() {  # name, setup byte (octal escape), prefix bytes, stream file, bytes kept
  { printf "$2$3"; head -c "$5" "$4"; } > "$out/$1"
}
seed adts_float '\004' '' "$tmp/stereo.aac" 1200
seed adts_garbage_u8 '\001' '\022\377\000ADI\377\340' "$tmp/stereo.aac" 1200
seed six_downmix '\014' '' "$tmp/six.aac" 2400
# Mono LC at 48 kHz: its five bytes of decoder-specific data, as the MP4 holds them.
seed raw_with_config '\124' '\021\210\126\345\000' "$tmp/mono.raw" 800
