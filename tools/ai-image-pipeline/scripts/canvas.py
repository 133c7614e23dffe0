"""A small RGB canvas: background gradients and filled boxes, enough for the
stand-in's placeholder images."""

import hashlib


def colour_of(text, lightness=0):
    """A stable colour for a text (the same brief always gets the same tone)."""
    h = hashlib.sha256(text.encode("utf-8")).digest()
    return tuple(min(255, 60 + h[i] % 150 + lightness) for i in range(3))


class Canvas:
    def __init__(self, width, height, top, bottom):
        self.width = width
        self.height = height
        self.rows = []
        for y in range(height):
            t = y / max(1, height - 1)
            px = bytes(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
            self.rows.append(bytearray(px * width))

    def box(self, x, y, w, h, colour):
        x0, x1 = max(0, x), min(self.width, x + w)
        if x1 <= x0:
            return
        span = bytes(colour) * (x1 - x0)
        for row in self.rows[max(0, y):min(self.height, y + h)]:
            row[x0 * 3:x1 * 3] = span

    def image(self):
        return self.width, self.height, [bytes(r) for r in self.rows]
