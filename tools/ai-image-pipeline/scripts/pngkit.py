"""PNG reading and writing with the standard library only (zlib).

Images are (width, height, rows) with rows a list of bytes objects of
width * 3 bytes each (8-bit RGB).
"""

import os
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class PngError(ValueError):
    pass


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filter_row(kind, row, prev, bpp):
    if kind == 0:
        return row
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if kind == 1:
            pred = a
        elif kind == 2:
            pred = b
        elif kind == 3:
            pred = (a + b) // 2
        else:
            pred = _paeth(a, b, c)
        out[i] = (x - pred) & 0xFF
    return bytes(out)


def encode(width, height, rows, filter_type=0):
    """PNG bytes of an RGB image; every row uses `filter_type` (0 to 4)."""
    if len(rows) != height or any(len(r) != width * 3 for r in rows):
        raise PngError("rows do not match the size")
    raw = bytearray()
    prev = bytes(width * 3)
    for row in rows:
        raw.append(filter_type)
        raw += _filter_row(filter_type, row, prev, 3)
        prev = row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return SIGNATURE + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + _chunk(b"IEND", b"")


def write(path, width, height, rows):
    data = encode(width, height, rows)
    tmp = str(path) + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def decode(data):
    """(width, height, rows) of an 8-bit, non-interlaced PNG, converted to RGB."""
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG file")
    pos = len(SIGNATURE)
    header = None
    palette = None
    idat = bytearray()
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise PngError("truncated chunk")
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        raise PngError("no IHDR chunk")
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or color not in _CHANNELS or interlace != 0:
        raise PngError("only 8-bit non-interlaced PNG images are supported")
    if color == 3 and not palette:
        raise PngError("palette image without PLTE")
    channels = _CHANNELS[color]
    stride = width * channels
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as e:
        raise PngError("broken image data: %s" % e)
    if len(raw) < height * (stride + 1):
        raise PngError("image data too short")
    rows = []
    prev = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + (a + prev[i]) // 2) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                c = prev[i - channels] if i >= channels else 0
                line[i] = (line[i] + _paeth(a, prev[i], c)) & 0xFF
        elif kind != 0:
            raise PngError("unknown row filter %d" % kind)
        rows.append(_to_rgb(bytes(line), color, palette))
        prev = line
    return width, height, rows


def _to_rgb(line, color, palette):
    if color == 2:
        return line
    if color == 6:
        return b"".join(line[i:i + 3] for i in range(0, len(line), 4))
    if color == 0:
        return bytes(v for g in line for v in (g, g, g))
    if color == 4:
        return bytes(v for i in range(0, len(line), 2) for v in (line[i], line[i], line[i]))
    out = bytearray()
    for index in line:
        entry = palette[index * 3:index * 3 + 3]
        if len(entry) != 3:
            raise PngError("palette index out of range")
        out += entry
    return bytes(out)


def read(path):
    with open(path, "rb") as f:
        return decode(f.read())


def enlarge(width, height, rows, factor):
    """Nearest-neighbour enlargement by a whole factor."""
    out = []
    for row in rows:
        wide = b"".join(row[i:i + 3] * factor for i in range(0, len(row), 3))
        out.extend([wide] * factor)
    return width * factor, height * factor, out
