#!/bin/sh
# Draws the window's animation frames and log icons with ImageMagick; the PNGs beside
# this script were made by running it here.
set -e
disc() {  # disc <file> <angle> <highlight colour> [drawing options of the mark...]
  f=$1 a=$2 c=$3
  shift 3
  convert -size 64x64 xc:none \
    -fill '#d8d8e0' -stroke '#808090' -draw 'circle 32,32 32,3' \
    -fill "$c" -stroke none -draw "path 'M 32,32 L $(awk -v a="$a" 'BEGIN{r=28;p=3.14159265/180;printf "%.1f,%.1f A 28,28 0 0,1 %.1f,%.1f", 32+r*cos(a*p),32+r*sin(a*p),32+r*cos((a+60)*p),32+r*sin((a+60)*p)}') Z'" \
    -fill white -stroke '#808090' -draw 'circle 32,32 32,24' \
    "$@" -depth 8 -strip -define png:exclude-chunks=date,time "$f"
}
for i in 0 1 2 3 4 5 6 7; do
  a=$((i * 45))
  disc FileToMedia$i.png $a '#4a90d9'
  disc Erase$i.png $a '#e0a030'
  disc Cache$i.png $a '#60b060'
  disc WriteAudio$i.png $a '#b060c0' -fill '#503060' -stroke none -draw 'circle 52,52 52,46'
done
disc MediaReq0.png 0 '#d8d8e0'
disc MediaReq1.png 0 '#4a90d9'
disc Finished0.png 0 '#60b060' -stroke '#207020' -strokewidth 5 -fill none -draw 'polyline 20,33 29,43 46,22'
disc Question0.png 0 '#e0a030' -fill '#805000' -stroke none -pointsize 26 -gravity center -annotate +0+0 '?'
disc Error0.png 0 '#d04040' -stroke '#801010' -strokewidth 5 -draw 'line 22,22 42,42' -draw 'line 42,22 22,42'
icon() { convert -size 16x16 xc:none -fill "$2" -stroke "$3" -draw 'circle 8,8 8,1' -depth 8 -strip -define png:exclude-chunks=date,time "$1"; }
icon LogInfo.png '#4a90d9' '#2a5080'
icon LogWarning.png '#f0c030' '#907010'
icon LogError.png '#e04040' '#801010'
icon LogCritical.png '#801010' '#400000'
