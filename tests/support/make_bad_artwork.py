"""Writes the four kinds of artwork file the build must refuse, made from the good one:

    make_bad_artwork.py GOOD.png OUTPUT_DIR

wrong-size.png (a valid 800 x 618 PNG), truncated.png (the good file cut in half),
damaged.png (image data overwritten, checksums made to match, so only the
decoder can tell) and not-a-png.png (text).
"""

import struct
import sys
import zlib
from pathlib import Path


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height):
    rows = b"".join(b"\0" + b"\x80" * (3 * width) for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def damaged(good):
    out, pos = bytearray(good[:8]), 8
    while pos < len(good):
        (length,) = struct.unpack(">I", good[pos:pos + 4])
        kind, data = good[pos + 4:pos + 8], bytearray(good[pos + 8:pos + 8 + length])
        if kind == b"IDAT" and length > 64:
            middle = length // 2
            data[middle:middle + 32] = b"\xff" * 32
        out += chunk(kind, bytes(data))
        pos += 12 + length
    return bytes(out)


def main():
    good = Path(sys.argv[1]).read_bytes()
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    (out / "wrong-size.png").write_bytes(png(800, 618))
    (out / "truncated.png").write_bytes(good[:len(good) // 2])
    (out / "damaged.png").write_bytes(damaged(good))
    (out / "not-a-png.png").write_bytes(b"Build version 2.0\nnot a picture\n")


if __name__ == "__main__":
    main()
