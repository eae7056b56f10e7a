#!/usr/bin/env python3
"""Turns an image into a fuzz seed of the file-system reader (format in SparseImage.h):
its size in sectors, then every sector that is not all zeros. Of the UDF anchors that
some writers repeat over their padding, only those at 256 and at the end are kept."""
import struct
import sys


def main(image, seed, video=False):
    data = open(image, "rb").read()
    sectors = (len(data) + 2047) // 2048
    out = [struct.pack("<I", sectors | (0x80000000 if video else 0))]
    for i in range(sectors):
        block = data[i * 2048:(i + 1) * 2048]
        anchor = block[:2] == b"\2\0" and i not in (256, sectors - 1)
        if block.strip(b"\0") and not anchor:
            out.append(struct.pack("<I", i) + block.ljust(2048, b"\0"))
    open(seed, "wb").write(b"".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == "video")
