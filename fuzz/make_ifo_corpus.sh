#!/bin/sh
# Makes the seed corpus of the IFO reader from a dvdauthor volume (a title set with a
# menu, one without) and a cut copy. Usage: fuzz/make_ifo_corpus.sh <output folder>
set -eu
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"
ffmpeg -v error -f lavfi -i testsrc=size=352x288:rate=25 -t 6 -target pal-dvd -s 352x288 -b:v 300k -g 12 -an a.mpg
ffmpeg -v error -f lavfi -i testsrc2=size=352x288:rate=25 -t 3 -target pal-dvd -s 352x288 -b:v 300k -g 12 -an b.mpg
cat > dvd.xml <<'XML'
<dvdauthor dest="out">
  <vmgm />
  <titleset>
    <menus><video format="pal" resolution="352x288"/>
      <pgc entry="root"><vob file="b.mpg"/><post>jump title 1;</post></pgc></menus>
    <titles><video format="pal" resolution="352x288"/>
      <pgc><vob file="a.mpg" chapters="0,0:02,0:04"/></pgc><pgc><vob file="b.mpg"/></pgc></titles>
  </titleset>
  <titleset>
    <titles><video format="pal" resolution="352x288"/><pgc><vob file="b.mpg" chapters="0,0:01"/></pgc></titles>
  </titleset>
</dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x dvd.xml >/dev/null 2>&1
cp out/VIDEO_TS/VIDEO_TS.IFO "$out/dvdauthor-vmg"
cp out/VIDEO_TS/VTS_01_0.IFO "$out/dvdauthor-vts-menu"
cp out/VIDEO_TS/VTS_02_0.IFO "$out/dvdauthor-vts"
head -c 5000 out/VIDEO_TS/VTS_01_0.IFO > "$out/dvdauthor-vts-cut"
