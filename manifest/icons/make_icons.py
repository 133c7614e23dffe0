#!/usr/bin/env python3
"""Draws the program's icons with ImageMagick and assembles the ICO files.

    python3 manifest/icons/make_icons.py

Writes, next to this script:
  md-doc.ico     the document icon: 16, 32 and 48 px as 24-bit BMP with an AND
                 mask, 256 px as PNG; 14,204 bytes
  icon.ico       the application icon: 256, 128, 64, 48, 32, 16 px, 32-bit PNG
  32x32.png, 128x128.png
The build compiles md-doc.ico into the program (tools/embed/bytes_to_cpp.cmake:
the program writes it out at every start).

The artwork is drawn at 1024 px and scaled down, so every size comes from the
same shapes. Run it again after changing the drawing; the unit tests check that
the compiled bytes match md-doc.ico.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

PAGE = "#FFFFFF"
FOLD = "#D8DAE0"
FOLD_EDGE = "#BABEC6"
LETTERS = "#F23C22"

# The 256 px image of the document icon is stored as PNG of exactly this size,
# so that the file has its fixed layout (offsets and total length).
DOC_PNG_BYTES = 2686
DOC_ICO_BYTES = 14204


def run(*args):
    subprocess.run(["convert", *args], check=True)


def draw_document(path):
    """The white sheet with its upper-right corner folded and MD across it."""
    # Sheet outline: corner cut at (700,64)-(864,228); the triangle beyond it
    # stays transparent.
    sheet = "polygon 160,64 700,64 864,228 864,960 160,960"
    fold = "polygon 700,64 700,228 864,228"
    run("-size", "1024x1024", "xc:none",
        "-fill", PAGE, "-stroke", FOLD_EDGE, "-strokewidth", "24", "-draw", sheet,
        "-fill", FOLD, "-stroke", FOLD_EDGE, "-strokewidth", "24", "-draw", fold,
        "-stroke", "none", "-fill", LETTERS, "-font", FONT, "-pointsize", "330",
        "-gravity", "center", "-annotate", "+0+60", "MD",
        path)


def draw_application(path):
    """A rounded red-orange tile carrying a small folded sheet."""
    tile = "roundrectangle 64,64 960,960 180,180"
    sheet = "polygon 300,200 610,200 724,314 724,824 300,824"
    fold = "polygon 610,200 610,314 724,314"
    run("-size", "1024x1024", "xc:none",
        "-fill", LETTERS, "-draw", tile,
        "-fill", PAGE, "-draw", sheet,
        "-fill", FOLD, "-draw", fold,
        "-fill", LETTERS, "-draw", "rectangle 380,440 644,480",
        "-draw", "rectangle 380,540 644,580",
        "-draw", "rectangle 380,640 560,680",
        path)


# The document icon's colours and the blends its edges need. Mapping the
# 256 px image onto them keeps the artwork's exact colours and makes the PNG
# small enough for the fixed layout.
DOC_PALETTE = [
    "none", PAGE, FOLD, FOLD_EDGE, LETTERS,
    "#F56B59", "#F89D90", "#FBCEC7",            # letters over the sheet
    "#DCDEE3", "#C9CCD2",                        # fold over the sheet
    "rgba(186,190,198,0.25)", "rgba(186,190,198,0.5)", "rgba(186,190,198,0.75)",  # outer edge
]


def png_at(master, size, out, palette=None):
    remap = []
    if palette:
        pal = out + ".palette.png"
        run("-size", "1x1", *[f"xc:{c}" for c in palette], "+append", pal)
        remap = ["+dither", "-remap", pal]
    run(master, "-filter", "Lanczos", "-resize", f"{size}x{size}", *remap,
        "-define", "png:color-type=6", "-define", "png:bit-depth=8",
        "-define", "png:compression-level=9", "-define", "png:exclude-chunks=date,time",
        "-strip", out)
    with open(out, "rb") as f:
        return f.read()


def rgba_at(master, size):
    raw = subprocess.run(["convert", master, "-filter", "Lanczos", "-resize", f"{size}x{size}",
                          "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    assert len(raw) == size * size * 4
    return raw


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pad_png(png, length):
    """Brings a PNG to an exact length with a text chunk before IEND."""
    missing = length - len(png)
    if missing == 0:
        return png
    if missing < 12 + len(b"Comment\0"):
        raise SystemExit(f"the 256 px PNG is {len(png)} bytes, too close to {length} to pad")
    text = b"Comment\0" + b" " * (missing - 12 - len(b"Comment\0"))
    iend = png.rindex(b"IEND") - 4
    out = png[:iend] + png_chunk(b"tEXt", text) + png[iend:]
    assert len(out) == length
    return out


def bmp_entry(rgba, size):
    """24-bit BMP for an ICO entry: info header (height doubled), bottom-up BGR
    rows, then the AND mask (1 = transparent), each row padded to 4 bytes."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0, size * size * 3, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    mask_row = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            if a < 128:
                pixels += b"\0\0\0"
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                # Edge pixels lose their partial alpha: blend them onto white.
                def over_white(c):
                    return (c * a + 255 * (255 - a) + 127) // 255
                pixels += bytes((over_white(b), over_white(g), over_white(r)))
        mask += bits
    assert len(pixels) % 4 == 0
    return header + bytes(pixels) + bytes(mask)


def ico(entries):
    """entries: (size, bits per pixel, image bytes) in file order."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for size, bpp, data in entries:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for _, _, data in entries:
        out += data
    return out



def main():
    with tempfile.TemporaryDirectory() as tmp:
        doc = os.path.join(tmp, "doc.png")
        app = os.path.join(tmp, "app.png")
        draw_document(doc)
        draw_application(app)

        entries = [(s, 24, bmp_entry(rgba_at(doc, s), s)) for s in (16, 32, 48)]
        png256 = pad_png(png_at(doc, 256, os.path.join(tmp, "doc256.png"), DOC_PALETTE), DOC_PNG_BYTES)
        entries.append((256, 32, png256))
        doc_ico = ico(entries)
        if len(doc_ico) != DOC_ICO_BYTES:
            raise SystemExit(f"md-doc.ico came out {len(doc_ico)} bytes, expected {DOC_ICO_BYTES}")
        with open(os.path.join(HERE, "md-doc.ico"), "wb") as f:
            f.write(doc_ico)

        app_pngs = {s: png_at(app, s, os.path.join(tmp, f"app{s}.png")) for s in (256, 128, 64, 48, 32, 16)}
        with open(os.path.join(HERE, "icon.ico"), "wb") as f:
            f.write(ico([(s, 32, app_pngs[s]) for s in (256, 128, 64, 48, 32, 16)]))
        for s in (32, 128):
            with open(os.path.join(HERE, f"{s}x{s}.png"), "wb") as f:
                f.write(app_pngs[s])
    print("icons written", file=sys.stderr)


if __name__ == "__main__":
    main()
