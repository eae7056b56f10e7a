#!/bin/sh
# Makes the seed corpus of the file-system reader from images made by outside tools,
# with truncated and corrupted variants. Usage: fuzz/make_corpus.sh <output folder>
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/src/DOCS/OLD" "$work/src/VIDEO_TS" "$work/vid/VIDEO_TS" "$work/vid/EXTRAS"
echo hello > "$work/src/README.TXT"
echo old > "$work/src/DOCS/OLD/a.txt"
echo accent > "$work/src/DOCS/Résumé long name.txt"
echo v > "$work/vid/VIDEO_TS/VTS_01_1.VOB"
echo t > "$work/vid/VIDEO_TS/THUMBS.DB"
echo e > "$work/vid/EXTRAS/e.txt"
touch -d '2020-02-29 12:34:56' "$work/src/README.TXT"

genisoimage -quiet -o "$work/iso.img" "$work/src"
genisoimage -quiet -J -o "$work/joliet.img" "$work/src"
genisoimage -quiet -J -udf -o "$work/udf.img" "$work/src"
genisoimage -quiet -udf -o "$work/video.img" "$work/vid"
xorriso -outdev "$work/xorriso.img" -joliet on -map "$work/src" / -commit >/dev/null 2>&1
mkudffs --media-type=hd -b 2048 "$work/mk102.img" 600 >/dev/null
mkudffs --media-type=hd -b 2048 --udfrev=0x0201 "$work/mk201.img" 600 >/dev/null
mkudffs --media-type=bdr --udfrev=0x0250 "$work/mk250vat.img" 2000 >/dev/null

for img in "$work"/*.img; do
  name=$(basename "$img" .img)
  mode=
  [ "$name" = video ] && mode=video
  python3 "$here/make_seed.py" "$img" "$out/$name" $mode
  # Cut short: the descriptors stay, the folders go.
  head -c 45000 "$out/$name" > "$out/$name-cut"
  # Bytes flipped all over the structures.
  python3 - "$out/$name" "$out/$name-flip" <<'PY'
import random, sys
data = bytearray(open(sys.argv[1], "rb").read())
rng = random.Random(len(data))
for _ in range(64):
    i = rng.randrange(4, len(data))
    data[i] ^= 1 << rng.randrange(8)
open(sys.argv[2], "wb").write(data)
PY
done
