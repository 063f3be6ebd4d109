#!/usr/bin/env python3
"""Draws the panel's pictures and writes them as PNG files next to this script.

  logo_104.png    128 x 39  maker's logo on the main panel's title band
  model_105.png    77 x 41  picture of the module on the main panel's title band
  icon_2.png       32 x 32  the program's icon in the About box
  icons/t5150-sfp-N.png     the same picture with a transparent ground, drawn at N x N pixels
                            (16, 32, 48, 64, 128, 256) for the desktop: the window's icons
                            (16, 32, 64, 128) and the installed ones

It also writes picture_data.cpp, which holds the same PNG bytes so that the program carries its
pictures inside itself and needs no files at run time.

Only the standard library is used (zlib for the PNG encoding), so the pictures can be
redrawn anywhere: python3 resources/make_pictures.py
"""
import os
import struct
import zlib

# 5 x 7 capital letters and digits, one string of five bits per row.
FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    '/': ["00001", "00010", "00010", "00100", "01000", "01000", "10000"],
    '0': ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    '1': ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    '5': ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    '8': ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    '-': ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    ' ': ["00000"] * 7,
}


class Picture:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = [[colour] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, colour)

    def frame(self, x, y, w, h, top_left, bottom_right):
        for xx in range(x, x + w):
            self.put(xx, y, top_left)
            self.put(xx, y + h - 1, bottom_right)
        for yy in range(y, y + h):
            self.put(x, yy, top_left)
            self.put(x + w - 1, yy, bottom_right)

    def text(self, x, y, s, colour, scale=1):
        for ch in s:
            rows = FONT[ch]
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == '1':
                        self.fill(x + rx * scale, y + ry * scale, scale, scale, colour)
            x += 6 * scale

    def disc(self, cx, cy, r, colour):
        for yy in range(cy - r, cy + r + 1):
            for xx in range(cx - r, cx + r + 1):
                if (xx - cx) ** 2 + (yy - cy) ** 2 <= r * r:
                    self.put(xx, yy, colour)

    def png(self):
        raw = b''.join(b'\x00' + bytes(c for px in row for c in px) for row in self.pixels)
        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack('>IIBBBBB', self.width, self.height, 8, 2, 0, 0, 0)
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


TEAL = (0, 128, 128)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (192, 192, 192)
SHADOW = (128, 128, 128)
DARK = (64, 64, 64)
NAVY = (0, 0, 128)
GREEN = (0, 200, 0)
GOLD = (224, 176, 0)


def logo():
    # The maker's name in large letters over a thin rule and the product line. The panel
    # shows the top-left 93 x 27 pixels of it, so everything that matters is drawn there.
    p = Picture(128, 39, TEAL)
    p.text(3, 1, "CORVANT", WHITE, scale=2)
    p.fill(3, 16, 84, 1, WHITE)
    p.text(3, 19, "DIGITAL I/O", BLACK)
    return p


def model():
    # Front view of the module: a grey plate with four port connectors and the model number.
    p = Picture(77, 41, GREY)
    p.frame(0, 0, 77, 41, WHITE, SHADOW)
    p.fill(3, 3, 71, 10, NAVY)
    p.text(7, 5, "T5150", WHITE)
    for i in range(4):
        x = 5 + i * 18
        p.fill(x, 17, 14, 19, DARK)
        p.frame(x, 17, 14, 19, SHADOW, WHITE)
        for j in range(4):
            p.fill(x + 3, 20 + j * 4, 8, 2, GOLD)
    p.disc(71, 36, 2, GREEN)
    return p


def icon():
    p = Picture(32, 32, GREY)
    p.frame(0, 0, 32, 32, WHITE, DARK)
    p.fill(3, 3, 26, 12, TEAL)
    # Four port bits, alternately set and clear, above a row of connector pins.
    for i in range(4):
        p.fill(4 + i * 6, 6, 4, 6, WHITE if i % 2 == 0 else DARK)
    p.fill(3, 18, 26, 11, DARK)
    for i in range(8):
        p.fill(5 + i * 3, 21, 2, 5, GOLD)
    return p


# The icon as shapes on a 32 x 32 grid, drawn at any size. Later shapes lie on top; the ground
# outside the plate's rounded corners is transparent.
ICON_SHAPES = (
    # (left, top, width, height, colour)
    (0, 0, 32, 32, WHITE),      # the plate's lit top and left edge
    (1, 1, 31, 31, DARK),       # its shaded bottom and right edge
    (1, 1, 30, 30, GREY),       # the plate
    (3, 3, 26, 12, TEAL),       # the port's bits
) + tuple((4 + i * 6, 6, 4, 6, WHITE if i % 2 == 0 else DARK) for i in range(4)) + (
    (3, 18, 26, 11, DARK),      # the connector
) + tuple((5 + i * 3, 21, 2, 5, GOLD) for i in range(8))
ICON_CORNER = 3.0


def icon_colour(u, v):
    """RGBA of the point (u, v) of the 32 x 32 grid."""
    r = ICON_CORNER
    if (u < r or u > 32 - r) and (v < r or v > 32 - r):
        cx = r if u < r else 32 - r
        cy = r if v < r else 32 - r
        if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
            return (0, 0, 0, 0)
    colour = None
    for left, top, width, height, c in ICON_SHAPES:
        if left <= u < left + width and top <= v < top + height:
            colour = c
    return colour + (255,) if colour else (0, 0, 0, 0)


def icon_rgba(size):
    """The icon at size x size pixels, each pixel the average of a grid of samples."""
    k = max(2, 512 // size)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(k):
                v = (y + (sy + 0.5) / k) * 32 / size
                for sx in range(k):
                    u = (x + (sx + 0.5) / k) * 32 / size
                    r, g, b, a = icon_colour(u, v)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = k * k
            alpha = acc[3] / n
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(acc[i] / acc[3]) for i in range(3)) + (round(alpha),))
        rows.append(row)
    return rows


def rgba_png(rows):
    height = len(rows)
    width = len(rows[0])
    raw = b''.join(b'\x00' + bytes(c for px in row for c in px) for row in rows)
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


ICON_SIZES = (16, 32, 48, 64, 128, 256)
WINDOW_ICON_SIZES = (16, 32, 64, 128)


class RgbaPicture:
    def __init__(self, rows):
        self.rows = rows

    def png(self):
        return rgba_png(self.rows)


def c_array(name, data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return "const unsigned char %s[] = {\n%s\n};\n" % (name, "\n".join(lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pictures = (
        ("logo_104.png", "kLogoPng", "IDB_LOGO", "AddBitmap", logo()),
        ("model_105.png", "kModelPng", "IDB_MODEL", "AddBitmap", model()),
        ("icon_2.png", "kIconPng", "IDI_SFP", "AddIcon", icon()),
    )
    icons = {size: RgbaPicture(icon_rgba(size)) for size in ICON_SIZES}
    os.makedirs(os.path.join(here, "icons"), exist_ok=True)
    for size, picture in icons.items():
        with open(os.path.join(here, "icons", "t5150-sfp-%d.png" % size), 'wb') as f:
            f.write(picture.png())
    pictures += tuple(("icons/t5150-sfp-%d.png" % size, "kWindowIcon%dPng" % size,
                       "IDI_SFP_WINDOW_%d" % size, "AddIcon", icons[size])
                      for size in WINDOW_ICON_SIZES)
    source = [
        "// Written by resources/make_pictures.py from the pictures it draws; do not edit.",
        '#include "framework/bitmap.h"',
        '#include "resources/dialog_templates.h"',
        '#include "resources/resource_ids.h"',
        "",
        "namespace {",
    ]
    for file_name, array, _, _, picture in pictures:
        data = picture.png()
        with open(os.path.join(here, file_name), 'wb') as f:
            f.write(data)
        source.append(c_array(array, data))
    source.append("}  // namespace")
    source.append("")
    source.append("bool AddSfpPictures(CResourceTable& table) {")
    source.append("    bool ok = true;")
    for _, array, res_id, adder, _ in pictures:
        source.append("    {")
        source.append("        CBitmap bitmap;")
        source.append("        ok = bitmap.LoadFromPngData(%s) && ok;" % array)
        source.append("        table.%s(%s, bitmap);" % (adder, res_id))
        source.append("    }")
    source.append("    return ok;")
    source.append("}")
    with open(os.path.join(here, "picture_data.cpp"), 'w') as f:
        f.write("\n".join(source) + "\n")


if __name__ == '__main__':
    main()
