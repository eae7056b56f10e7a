#!/bin/sh
# Makes the seed corpus of the media input file: tiny files of the formats it is tested
# with, made by the ffmpeg program. Usage: fuzz/make_av_corpus.sh <output folder>
set -eu
out=$1
mkdir -p "$out"
sine="sine=frequency=440:sample_rate=48000:duration=0.1"
video="testsrc=size=64x48:rate=25:duration=0.2"
make() {
  name=$1
  shift
  ffmpeg -v error -y "$@" "$out/$name"
}
make s16.wav -f lavfi -i "$sine" -ac 2 -c:a pcm_s16le
make f32.wav -f lavfi -i "$sine" -c:a pcm_f32le
make a.flac -f lavfi -i "$sine" -c:a flac
make a.mp3 -f lavfi -i "$sine" -c:a libmp3lame -q:a 6
make a.ogg -f lavfi -i "$sine" -c:a libvorbis
make a.opus -f lavfi -i "$sine" -c:a libopus
make a.m4a -f lavfi -i "$sine" -c:a aac -b:a 32k
make a.aac -f lavfi -i "$sine" -c:a aac -b:a 32k -f adts
make a.ac3 -f lavfi -i "$sine" -ac 5 -c:a ac3 -b:a 96k
make a.eac3 -f lavfi -i "$sine" -c:a eac3 -b:a 64k
make a.dts -f lavfi -i "$sine" -c:a dca -strict -2
make a.mpg -f lavfi -i "$video" -f lavfi -i "$sine" -f lavfi -i "$sine" -map 0 -map 1 -map 2 \
  -c:v mpeg2video -c:a mp2 -b:a 64k -f vob
printf '1\n00:00:00,000 --> 00:00:00,100\nHi\n' > "$out/s.srt"
make a.mkv -f lavfi -i "$video" -f lavfi -i "$sine" -i "$out/s.srt" -map 0 -map 1 -map 2 \
  -c:v mpeg2video -c:a flac -c:s srt
rm "$out/s.srt"
