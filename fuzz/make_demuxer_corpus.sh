#!/bin/sh
# Makes the seed corpus of the own demuxers: tiny files from the ffmpeg program (their
# JUNK padding taken out so that they stay a few KB), each also cut short, without its
# index and with bytes flipped; and a hand-made OpenDML file with an AVIX extension.
# Usage: fuzz/make_demuxer_corpus.sh <avi output folder> <realmedia output folder>
set -eu
avi=$1
rm_out=$2
mkdir -p "$avi" "$rm_out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src="-f lavfi -i testsrc=size=16x16:rate=10 -f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.3"
# shellcheck disable=SC2086
ffmpeg -v error -y $src -c:v mpeg4 -bf 1 -g 3 -c:a libmp3lame -b:a 8k "$tmp/asp_mp3.avi"
# shellcheck disable=SC2086
ffmpeg -v error -y $src -c:v mjpeg -q:v 31 -c:a pcm_s16le "$tmp/mjpeg_pcm.avi"
# shellcheck disable=SC2086
ffmpeg -v error -y $src -c:v libx264 -preset ultrafast -c:a ac3 -b:a 32k -ar 32000 "$tmp/h264_ac3.avi"
python3 - "$avi" "$tmp"/*.avi <<'PY'
import os, struct, sys
out = sys.argv[1]

def chunks(b):
    at = 0
    while at + 8 <= len(b):
        tag, size = b[at:at + 4], struct.unpack('<I', b[at + 4:at + 8])[0]
        yield tag, b[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)

def chunk(tag, body):
    return tag + struct.pack('<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')

def strip(b):
    # JUNK out of the header lists; idx1 offsets count from "movi" and stay right.
    res = b''
    for tag, body in chunks(b):
        if tag == b'JUNK':
            continue
        if tag == b'LIST' and body[:4] in (b'hdrl', b'strl', b'odml'):
            body = body[:4] + strip(body[4:])
        res += chunk(tag, body)
    return res

for path in sys.argv[2:]:
    name = os.path.join(out, os.path.basename(path)[:-4])
    data = open(path, 'rb').read()
    data = data[:12] + strip(data[12:])
    data = data[:4] + struct.pack('<I', len(data) - 8) + data[8:]
    open(name, 'wb').write(data)
    open(name + '_cut', 'wb').write(data[:len(data) * 2 // 3])
    i = data.rfind(b'idx1')
    open(name + '_no_index', 'wb').write(data[:i])
    flipped = bytearray(data)
    for k in range(13, len(flipped), 97):
        flipped[k] ^= 1 << (k % 8)
    open(name + '_flipped', 'wb').write(bytes(flipped))

# OpenDML: a standard index in the first RIFF and one in an AVIX extension.
def odml():
    ix = [0, 0]
    for _ in range(2):
        indx = struct.pack('<HBBI4s12x', 4, 0, 0, 2, b'00dc')
        for o in ix:
            indx += struct.pack('<QII', o, 64, 3)
        strh = b'vidsXXXX' + struct.pack('<IHHIIIIIIII8x', 0, 0, 0, 0, 1, 25, 0, 6, 0, 0, 0)
        bih = struct.pack('<IiiHH4sI16x', 40, 16, 16, 1, 24, b'XXXX', 768)
        strl = chunk(b'LIST', b'strl' + chunk(b'strh', strh) + chunk(b'strf', bih) + chunk(b'indx', indx))
        avih = struct.pack('<10I16x', 40000, 0, 0, 16, 3, 0, 1, 0, 16, 16)
        hdrl = chunk(b'LIST', b'hdrl' + chunk(b'avih', avih) + strl + chunk(b'LIST', b'odml' + chunk(b'dmlh', struct.pack('<I', 6))))
        riffs = []
        first = b''
        base = 0
        start = 12 + len(hdrl) + 12
        for r in range(2):
            at = start
            movi, entries = b'', b''
            for f in range(3):
                frame = bytes([65 + 3 * r + f]) * (20 + f)
                entries += struct.pack('<II', at + 8 - base, len(frame) | (0x80000000 if f else 0))
                c = chunk(b'00dc', frame)
                movi += c
                at += len(c)
            ix[r] = at
            movi += chunk(b'ix00', struct.pack('<HBBI4sQI', 2, 0, 1, 3, b'00dc', base, 0) + entries)
            riffs.append(movi)
            if r == 0:
                first = chunk(b'RIFF', b'AVI ' + hdrl + chunk(b'LIST', b'movi' + riffs[0]))
                base = len(first)
                start = base + 24
        data = first + chunk(b'RIFF', b'AVIX' + chunk(b'LIST', b'movi' + riffs[1]))
    return data

open(os.path.join(out, 'odml'), 'wb').write(odml())
PY

# RealMedia: RV10 with RealAudio 1.0 and RV20 with AC-3, each also cut and flipped; and a
# hand-made file with a cook "genr" superblock, AAC units and an INDX chain.
# shellcheck disable=SC2086
ffmpeg -v error -y $src -c:v rv10 -c:a real_144 -f rm "$tmp/rv10_144.rm"
# shellcheck disable=SC2086
ffmpeg -v error -y $src -c:v rv20 -c:a ac3 -b:a 32k -ar 32000 -f rm "$tmp/rv20_ac3.rm"
python3 - "$rm_out" "$tmp"/*.rm <<'PY'
import os, struct, sys
out = sys.argv[1]
for path in sys.argv[2:]:
    name = os.path.join(out, os.path.basename(path)[:-3])
    data = open(path, 'rb').read()[:5000]
    open(name, 'wb').write(data)
    open(name + '_cut', 'wb').write(data[:len(data) * 2 // 3])
    flipped = bytearray(data)
    for k in range(11, len(flipped), 89):
        flipped[k] ^= 1 << (k % 8)
    open(name + '_flipped', 'wb').write(bytes(flipped))

def chunk(tag, body):
    return tag + struct.pack('>IH', len(body) + 10, 0) + body

def s8(s):
    return bytes([len(s)]) + s

def mdpr(n, mime, specific):
    return chunk(b'MDPR', struct.pack('>H7I', n, 0, 0, 0, 0, 0, 0, 1000) + s8(b'x') + s8(mime) + struct.pack(">I", len(specific)) + specific)

def ra4(fcc, inter, h, w, sps, cfs, extra):
    s = struct.pack('>IHH4sIHIHI3IHHHHHHHH', 0x2E7261FD, 4, 0, b'.ra4', 0, 4, 0, 0, cfs, 0, 0, 0, h, w, sps, 0, 8000, 0, 16, 1)
    s += s8(inter) + s8(fcc)
    return s + b'\0\0\0' + struct.pack('>I', len(extra)) + extra

def packet(n, ts, key, payload):
    return struct.pack('>HHHIBB', 0, len(payload) + 12, n, ts, 0, 2 if key else 0) + payload

mdprs = mdpr(0, b'audio/x-pn-realaudio', ra4(b'cook', b'genr', 4, 8, 4, 8, b'\0' * 8)) + \
        mdpr(1, b'audio/x-pn-realaudio', ra4(b'raac', b'Int0', 1, 4, 0, 4, b'\2\x14\x08'))
prop = chunk(b'PROP', struct.pack('>9IHH', 0, 0, 0, 0, 0, 1000, 0, 0, 0, 2, 0))
head = b'.RMF' + struct.pack('>IHII', 18, 0, 0, 4) + prop + mdprs
pkts = b''
start = len(head) + 18
entries = b''
for y in range(4):
    entries += struct.pack('>HIII', 0, y * 10, start + len(pkts), y)
    pkts += packet(0, y * 10, y == 0, bytes([y]) * 8)
pkts += packet(1, 50, True, struct.pack('>HHH', 0x20, 2, 3) + b'abcde')
data = chunk(b'DATA', struct.pack('>II', 5, 0) + pkts)
at = len(head) + len(data)
indx = b'INDX' + struct.pack('>IHIHI', 20 + len(entries), 0, 4, 0, at) + entries
head = head[:len(head) - len(mdprs) - len(prop)] + chunk(b'PROP', struct.pack('>9IHH', 0, 0, 0, 0, 0, 1000, 0, at, 0, 2, 0)) + mdprs
open(os.path.join(out, 'cook_aac_index'), 'wb').write(head + data + indx)
PY
