"""Renders one square placeholder product image for a brief."""

import os
import sys

import canvas
import pngkit

SIZE = 512


def main(argv):
    if len(argv) != 2:
        print("[错误] 用法：gen_product_detail_assets.py 描述 输出图片", file=sys.stderr)
        return 2
    brief, out_path = argv
    c = canvas.Canvas(SIZE, SIZE, (250, 250, 248), (225, 225, 220))
    # A centred subject on a clean background.
    c.box(SIZE // 4, SIZE // 5, SIZE // 2, SIZE * 3 // 5, canvas.colour_of(brief))
    c.box(SIZE // 4 + 24, SIZE // 5 + 24, SIZE // 2 - 48, 40, canvas.colour_of(brief, 50))
    c.box(SIZE // 6, SIZE * 4 // 5 + 10, SIZE * 2 // 3, 14, (200, 200, 195))
    os.makedirs(os.path.dirname(out_path) or ".", exist_ok=True)
    pngkit.write(out_path, *c.image())
    print("产物：`%s`" % os.path.abspath(out_path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
