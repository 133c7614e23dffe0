"""Enlarges a PNG image two times and writes it, as PNG, at the target."""

import os
import sys

import pngkit


def main(argv):
    if len(argv) != 2:
        print("[错误] 用法：upscale.py 源图 目标图", file=sys.stderr)
        return 2
    src, dst = argv
    try:
        image = pngkit.read(src)
    except OSError as e:
        print("[错误] 读不了源图 %s：%s" % (src, e.strerror or e), file=sys.stderr)
        return 1
    except pngkit.PngError as e:
        print("[错误] 源图 %s 不能放大：%s（这个流水线只放大 PNG）" % (src, e), file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(dst) or ".", exist_ok=True)
    pngkit.write(dst, *pngkit.enlarge(*image, factor=2))
    w, h, _ = image
    print("放大：%d×%d → %d×%d" % (w, h, w * 2, h * 2))
    print("产物：`%s`" % os.path.abspath(dst))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
