#!/bin/sh
# Makes the seed corpora of the still-image loaders from small pictures made by ffmpeg.
# Usage: fuzz/make_image_corpus.sh <corpus folder>
set -eu
out=$1
mkdir -p "$out/png_loader" "$out/jpeg_loader" "$out/bmp_loader" "$out/gif_loader"
pic() {  # pic <source> <output> <ffmpeg options...>
  src=$1 file=$2
  shift 2
  ffmpeg -v error -y -f lavfi -i "$src" -frames:v 1 "$@" "$out/$file"
}
pic testsrc2=size=32x24 png_loader/rgb24.png
pic testsrc2=size=17x9 png_loader/rgba.png -pix_fmt rgba
pic testsrc2=size=16x16 png_loader/pal8.png -pix_fmt pal8
pic testsrc2=size=32x24 jpeg_loader/yuv420.jpg
pic testsrc2=size=15x7 jpeg_loader/gray.jpg -pix_fmt gray
pic testsrc2=size=32x24 bmp_loader/bgr24.bmp
pic testsrc2=size=13x5 bmp_loader/pal8.bmp -pix_fmt pal8
pic testsrc2=size=32x24 gif_loader/rgb8.gif
pic testsrc2=size=9x9 gif_loader/pal8.gif -pix_fmt pal8
