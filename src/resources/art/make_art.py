#!/usr/bin/env python3
"""Draws the setup program's icons and billboard bitmap and writes them as .ico and .bmp.

Only Python's standard library is used. Icons are 16-colour (the VGA palette that every
Windows display has) at 32 x 32 with a 16 x 16 copy made from it; the billboard is a
256-colour bitmap of 68 x 78 pixels. Run from anywhere:

    python3 src/resources/art/make_art.py [--preview DIR]

--preview also writes each picture as a PNG (magnified four times) for looking at.
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 VGA colours in palette order.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)


class Canvas:
    """A grid of palette indexes; None is transparent."""

    def __init__(self, width, height, fill=None):
        self.w, self.h = width, height
        self.px = [[fill] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Fills the rectangle with corners x0,y0 and x1,y1 (inclusive)."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def box3d(self, x0, y0, x1, y1, face, light=WHITE, dark=GRAY, outline=BLACK):
        """A raised box in the Windows manner: light top-left, dark bottom-right."""
        self.rect(x0, y0, x1, y1, face)
        self.frame(x0, y0, x1, y1, outline)
        for x in range(x0 + 1, x1):
            self.set(x, y0 + 1, light)
            self.set(x, y1 - 1, dark)
        for y in range(y0 + 1, y1):
            self.set(x0 + 1, y, light)
            self.set(x1 - 1, y, dark)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for dy in range(width):
                for dx in range(width):
                    self.set(x + dx - width // 2, y + dy - width // 2, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r, thickness, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x - cx, y - cy)
                if r - thickness <= d <= r:
                    self.set(x, y, c)

    def arc(self, cx, cy, r, thickness, start_deg, end_deg, c):
        """Part of a ring, angles counter-clockwise from the right, y pointing down."""
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x - cx, y - cy)
                if not (r - thickness <= d <= r):
                    continue
                a = math.degrees(math.atan2(cy - y, x - cx)) % 360
                if (start_deg <= a <= end_deg) if start_deg <= end_deg else (a >= start_deg or a <= end_deg):
                    self.set(x, y, c)

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            n = len(points)
            for i in range(n):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
                if (ya <= y + 0.5 < yb) or (yb <= y + 0.5 < ya):
                    xs.append(xa + (y + 0.5 - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.set(x, y, c)

    def text(self, x, y, s, c):
        """Writes capital letters and digits in a 3 x 5 pixel font."""
        for ch in s:
            glyph = FONT_3X5.get(ch)
            if glyph:
                for gy, row in enumerate(glyph):
                    for gx, bit in enumerate(row):
                        if bit == "#":
                            self.set(x + gx, y + gy, c)
            x += 4


FONT_3X5 = {
    "S": ["###", "#..", "###", "..#", "###"],
    "C": ["###", "#..", "#..", "#..", "###"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "O": ["###", "#.#", "#.#", "#.#", "###"],
    "M": ["#.#", "###", "###", "#.#", "#.#"],
    "A": ["###", "#.#", "###", "#.#", "#.#"],
    "P": ["###", "#.#", "###", "#..", "#.."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"],
    "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "3": ["##.", "..#", ".#.", "..#", "##."],
}


# ---- Pieces shared by several pictures ------------------------------------------------

def diskette(cv, x, y, size=1):
    """A 3.5-inch diskette whose top-left corner is x,y; 14 x 14 at size 1."""
    s = size
    w = 14 * s - 1
    cv.rect(x, y, x + w, y + w, NAVY)
    cv.frame(x, y, x + w, y + w, BLACK)
    cv.set(x + w, y, None)  # the cut corner
    cv.rect(x + 3 * s, y, x + 10 * s, y + 4 * s, SILVER)  # metal shutter
    cv.rect(x + 7 * s, y + 1 * s, x + 8 * s, y + 3 * s, NAVY)  # its window
    cv.frame(x + 3 * s, y, x + 10 * s, y + 4 * s, BLACK)
    cv.rect(x + 2 * s, y + 7 * s, x + 11 * s, y + w - 1, WHITE)  # label
    for ly in range(y + 9 * s, y + w - 1, 2 * s):
        cv.line(x + 3 * s, ly, x + 10 * s, ly, GRAY)


def adapter_card(cv, x, y):
    """A SCSI host adapter card, 26 x 15 with its bracket, top-left corner x,y."""
    cv.rect(x, y, x + 1, y + 16, SILVER)  # mounting bracket
    cv.frame(x, y, x + 1, y + 16, GRAY)
    cv.rect(x + 2, y + 2, x + 25, y + 12, GREEN)  # board
    cv.frame(x + 2, y + 2, x + 25, y + 12, BLACK)
    for gx in range(x + 6, x + 24, 2):  # gold edge connector
        cv.rect(gx, y + 13, gx, y + 15, YELLOW)
    cv.rect(x + 6, y + 13, x + 23, y + 13, OLIVE)
    cv.rect(x + 5, y + 5, x + 11, y + 10, BLACK)  # the SCSI controller chip
    cv.rect(x + 6, y + 6, x + 10, y + 9, GRAY)
    cv.rect(x + 14, y + 6, x + 17, y + 9, BLACK)  # BIOS chip
    cv.rect(x + 19, y + 6, x + 23, y + 7, BLACK)
    cv.rect(x + 19, y + 3, x + 23, y + 4, SILVER)  # internal 50-pin header
    cv.frame(x + 19, y + 3, x + 23, y + 4, GRAY)
    cv.rect(x + 2, y + 4, x + 3, y + 9, SILVER)  # external connector on the bracket
    cv.frame(x + 1, y + 4, x + 3, y + 9, BLACK)


def setup_box(cv, x, y):
    """An open cardboard box, 20 x 16, top-left corner x,y."""
    cv.polygon([(x, y + 4), (x + 4, y), (x + 20, y), (x + 16, y + 4)], YELLOW)  # top
    cv.rect(x, y + 4, x + 16, y + 16, OLIVE)  # front
    cv.polygon([(x + 16, y + 4), (x + 20, y), (x + 20, y + 12), (x + 16, y + 17)], MAROON)
    cv.line(x, y + 4, x + 16, y + 4, BLACK)
    cv.line(x, y + 4, x + 4, y, BLACK)
    cv.line(x + 4, y, x + 20, y, BLACK)
    cv.line(x + 20, y, x + 20, y + 12, BLACK)
    cv.line(x + 20, y + 12, x + 16, y + 16, BLACK)
    cv.frame(x, y + 4, x + 16, y + 16, BLACK)
    cv.line(x + 16, y + 4, x + 20, y, BLACK)
    cv.rect(x + 5, y + 8, x + 11, y + 12, WHITE)  # label on the front
    cv.frame(x + 5, y + 8, x + 11, y + 12, BLACK)
    cv.line(x + 6, y + 10, x + 10, y + 10, BLUE)


def scsi_device(cv, x, y, w, h, face=SILVER):
    cv.box3d(x, y, x + w - 1, y + h - 1, face)
    cv.rect(x + 2, y + h // 2 - 1, x + w - 4, y + h // 2, BLACK)  # drive slot
    cv.set(x + w - 3, y + h - 3, LIME)  # activity light


# ---- The pictures ----------------------------------------------------------------------

def icon_setup():
    """Program icon: the setup box with a diskette going in and a SCSI chain beside it."""
    cv = Canvas(32, 32)
    setup_box(cv, 1, 14)
    diskette(cv, 5, 1)
    # SCSI chain: three devices on one cable, ending in the box.
    for i, dy in enumerate((2, 11, 20)):
        scsi_device(cv, 24, dy, 8, 6)
    cv.line(27, 8, 27, 10, BLACK)
    cv.line(27, 17, 27, 19, BLACK)
    cv.line(27, 26, 27, 28, BLACK)
    cv.line(22, 28, 27, 28, BLACK)
    return cv


def icon_product():
    """The product: a SCSI host adapter with its cable to a drive."""
    cv = Canvas(32, 32)
    adapter_card(cv, 2, 12)
    scsi_device(cv, 18, 1, 13, 8)
    cv.line(3, 16, 3, 5, BLACK)  # cable from the bracket connector to the drive
    cv.line(3, 5, 17, 5, BLACK)
    return cv


def icon_diskette():
    cv = Canvas(32, 32)
    diskette(cv, 2, 2, size=2)
    cv.set(2 + 27, 2, None)
    cv.set(2 + 27, 3, None)
    cv.set(2 + 26, 2, None)
    return cv


def icon_conditions():
    """Requirements not met: the adapter card behind a red "no" sign."""
    cv = Canvas(32, 32)
    adapter_card(cv, 2, 8)
    cv.ring(21, 20, 10.5, 3, RED)
    cv.line(14, 13, 28, 27, RED, width=3)
    return cv


def icon_copy():
    """Copying: a diskette, an arrow, and the hard disk that receives the files."""
    cv = Canvas(32, 32)
    diskette(cv, 0, 1)
    # Hard disk: a grey case with a platter showing.
    cv.box3d(14, 17, 31, 30, SILVER)
    cv.disc(22, 23, 4.5, GRAY)
    cv.disc(22, 23, 1.5, BLACK)
    cv.set(28, 27, LIME)
    # The arrow from the diskette to the disk.
    cv.polygon([(15, 4), (23, 4), (23, 1), (29, 7), (23, 13), (23, 10), (15, 10)], LIME)
    cv.line(15, 4, 23, 4, GREEN)
    cv.line(23, 1, 29, 7, GREEN)
    cv.line(29, 7, 23, 13, GREEN)
    cv.line(15, 10, 23, 10, GREEN)
    cv.line(15, 4, 15, 10, GREEN)
    return cv


def icon_readinfo():
    """Reading the setup information: a profile sheet under a magnifying glass."""
    cv = Canvas(32, 32)
    cv.rect(3, 1, 22, 28, WHITE)
    cv.frame(3, 1, 22, 28, BLACK)
    cv.polygon([(17, 1), (22, 6), (22, 1)], None)
    cv.line(17, 1, 22, 6, BLACK)
    cv.line(17, 1, 17, 6, BLACK)
    cv.line(17, 6, 22, 6, BLACK)
    # "[section]" and key lines.
    cv.line(6, 5, 12, 5, RED)
    for y in (9, 12, 15, 18, 21, 24):
        cv.line(6, y, 18 - (y % 4) * 2, y, NAVY)
    # The lens.
    cv.disc(19, 17, 6, CYAN)
    cv.ring(19, 17, 7, 2, BLACK)
    cv.line(24, 22, 29, 28, MAROON, width=3)
    cv.line(24, 22, 30, 29, BLACK)
    return cv


def icon_restart():
    """Restart: a computer with a turning arrow over its screen."""
    cv = Canvas(32, 32)
    cv.box3d(3, 3, 28, 22, SILVER)  # monitor
    cv.rect(6, 6, 25, 19, TEAL)
    cv.frame(6, 6, 25, 19, BLACK)
    cv.rect(12, 23, 19, 25, SILVER)
    cv.box3d(5, 26, 26, 30, SILVER)  # system unit
    # Circular arrow on the screen.
    cv.arc(16, 13, 5.5, 2, 60, 330, WHITE)
    cv.polygon([(18, 6), (23, 9), (18, 12)], WHITE)
    return cv


def icon_notdone():
    """Not installed, or about to be removed: the setup box crossed out."""
    cv = Canvas(32, 32)
    setup_box(cv, 5, 9)
    cv.line(4, 6, 27, 29, RED, width=3)
    cv.line(27, 6, 4, 29, RED, width=3)
    return cv


def icon_regcard():
    """The registration card with a pen."""
    cv = Canvas(32, 32)
    cv.rect(1, 7, 26, 26, WHITE)
    cv.frame(1, 7, 26, 26, BLACK)
    cv.rect(2, 8, 25, 11, NAVY)  # the card's heading band
    for y in (15, 18, 21, 24):
        cv.line(4, y, 18, y, GRAY)
    cv.rect(20, 14, 24, 18, SILVER)  # stamp field
    cv.frame(20, 14, 24, 18, GRAY)
    # The pen across the card.
    cv.line(30, 2, 15, 20, BLUE, width=3)
    cv.line(30, 2, 16, 19, NAVY)
    cv.set(14, 21, BLACK)
    cv.set(13, 22, BLACK)
    return cv


def icon_register():
    """Registering components: registry blocks and a gear."""
    cv = Canvas(32, 32)

    def cube(x, y, face, top, side):
        cv.rect(x, y + 3, x + 8, y + 11, face)
        cv.polygon([(x, y + 3), (x + 3, y), (x + 12, y), (x + 9, y + 3)], top)
        cv.polygon([(x + 9, y + 3), (x + 12, y), (x + 12, y + 8), (x + 9, y + 12)], side)
        cv.frame(x, y + 3, x + 8, y + 11, BLACK)
        cv.line(x, y + 3, x + 3, y, BLACK)
        cv.line(x + 3, y, x + 12, y, BLACK)
        cv.line(x + 12, y, x + 12, y + 8, BLACK)
        cv.line(x + 12, y + 8, x + 8, y + 11, BLACK)
        cv.line(x + 8, y + 3, x + 12, y, BLACK)

    cube(1, 18, BLUE, CYAN, NAVY)
    cube(14, 18, RED, MAGENTA, MAROON)
    cube(7, 6, LIME, WHITE, GREEN)
    # Gear at the top right.
    for k in range(8):
        a = math.radians(k * 45)
        cv.disc(25 + 5 * math.cos(a), 7 + 5 * math.sin(a), 1.6, GRAY)
    cv.disc(25, 7, 4.5, GRAY)
    cv.disc(25, 7, 1.6, None)
    return cv


def billboard():
    """Billboard 148: a computer with its SCSI chain of external drives."""
    palette = list(SYSTEM_COLOURS)
    # Shades of blue for the sky-like background, after the static colours.
    for i in range(64):
        palette.append((0, i * 2, 128 + i * 2))
    while len(palette) < 256:
        palette.append((0, 0, 0))
    idx = {c: i for i, c in reversed(list(enumerate(palette)))}

    def c(rgb):
        return idx[rgb]

    cv = Canvas(68, 78)
    for y in range(78):
        cv.rect(0, y, 67, y, 20 + y * 63 // 77)
    # The computer: a tower with drives and a power light.
    cv.box3d(4, 22, 27, 71, c((192, 192, 192)), c((255, 255, 255)), c((128, 128, 128)), c((0, 0, 0)))
    for y in (27, 33):
        cv.rect(8, y, 23, y + 3, c((128, 128, 128)))
        cv.rect(9, y + 1, 22, y + 1, c((0, 0, 0)))
    cv.rect(8, 40, 15, 41, c((0, 0, 0)))  # diskette drive
    cv.set(21, 66, c((0, 255, 0)))
    cv.set(22, 66, c((0, 255, 0)))
    # The host adapter's connector at the back and the chain of devices.
    devices = [(40, 8, "CD"), (40, 30, "DISK"), (40, 52, "TAPE")]
    for x, y, label in devices:
        cv.box3d(x, y, x + 24, y + 15, c((192, 192, 192)), c((255, 255, 255)), c((128, 128, 128)), c((0, 0, 0)))
        cv.rect(x + 3, y + 4, x + 21, y + 5, c((0, 0, 0)))
        cv.text(x + 3, y + 8, label, c((0, 0, 128)))
        cv.set(x + 21, y + 12, c((0, 255, 0)))
    # Cable: tower to the first device, then device to device, and the terminator.
    cable = c((0, 0, 0))
    cv.line(27, 60, 34, 60, cable, width=2)
    cv.line(34, 60, 34, 16, cable, width=2)
    cv.line(34, 16, 40, 16, cable, width=2)
    cv.line(34, 38, 40, 38, cable, width=2)
    cv.line(34, 60, 40, 60, cable, width=2)
    cv.rect(65, 58, 66, 62, c((255, 255, 0)))  # terminator on the last device
    cv.text(7, 4, "SCSI", c((255, 255, 255)))
    cv.text(5, 11, "CHAIN", c((255, 255, 0)))
    return cv, palette


# The 20 static colours of a Windows palette display, in their palette order.
SYSTEM_COLOURS = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (192, 220, 192), (166, 202, 240),
    (255, 251, 240), (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


# ---- Files -----------------------------------------------------------------------------

def stride(width, bits):
    return ((width * bits + 31) // 32) * 4


def dib_rows(cv, bits, transparent_index=0):
    """Pixel rows bottom-up, packed at `bits` per pixel."""
    out = b""
    for y in range(cv.h - 1, -1, -1):
        row = [transparent_index if p is None else p for p in cv.px[y]]
        data = bytearray()
        if bits == 4:
            for x in range(0, cv.w, 2):
                hi = row[x]
                lo = row[x + 1] if x + 1 < cv.w else 0
                data.append((hi << 4) | lo)
        elif bits == 8:
            data.extend(row)
        elif bits == 1:
            for x in range(0, cv.w, 8):
                byte = 0
                for k in range(8):
                    if x + k < cv.w and row[x + k]:
                        byte |= 0x80 >> k
                data.append(byte)
        data.extend(b"\0" * (stride(cv.w, bits) - len(data)))
        out += bytes(data)
    return out


def icon_image(cv):
    """One icon image: BITMAPINFOHEADER, 16 colours, XOR bits, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    colours = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in VGA)
    xor = dib_rows(cv, 4)
    mask = Canvas(cv.w, cv.h)
    mask.px = [[1 if p is None else 0 for p in row] for row in cv.px]
    return header + colours + xor + dib_rows(mask, 1)


def half_size(cv):
    """The 16 x 16 copy: each 2 x 2 block takes its most frequent colour."""
    small = Canvas(cv.w // 2, cv.h // 2)
    for y in range(small.h):
        for x in range(small.w):
            block = [cv.px[2 * y + dy][2 * x + dx] for dy in (0, 1) for dx in (0, 1)]
            opaque = [p for p in block if p is not None]
            if len(opaque) < 2:
                small.px[y][x] = None
                continue
            # Outlines matter most at this size: black wins a tie.
            small.px[y][x] = max(opaque, key=lambda p: (opaque.count(p), p == BLACK))
    return small


def write_ico(path, cv):
    images = [icon_image(cv), icon_image(half_size(cv))]
    sizes = [(cv.w, cv.h), (cv.w // 2, cv.h // 2)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (w, h), data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", w, h, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


def write_bmp(path, cv, palette):
    bits = dib_rows(cv, 8)
    header = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    colours = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + len(header) + len(colours)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(file_header + header + colours + bits)


def write_png(path, cv, palette, scale=4, background=(255, 0, 255)):
    rows = b""
    for y in range(cv.h * scale):
        row = bytearray(b"\0")
        for x in range(cv.w * scale):
            p = cv.px[y // scale][x // scale]
            row.extend(background if p is None else palette[p])
        rows += bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", cv.w * scale, cv.h * scale, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


ICONS = {
    "setup": icon_setup,
    "product": icon_product,
    "diskette": icon_diskette,
    "conditions": icon_conditions,
    "copy": icon_copy,
    "readinfo": icon_readinfo,
    "restart": icon_restart,
    "notdone": icon_notdone,
    "regcard": icon_regcard,
    "register": icon_register,
}


def main(argv):
    preview = None
    if len(argv) == 3 and argv[1] == "--preview":
        preview = argv[2]
        os.makedirs(preview, exist_ok=True)
    elif len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    for name, draw in ICONS.items():
        cv = draw()
        write_ico(os.path.join(HERE, name + ".ico"), cv)
        if preview:
            write_png(os.path.join(preview, name + ".png"), cv, VGA)
            write_png(os.path.join(preview, name + "16.png"), half_size(cv), VGA)
    cv, palette = billboard()
    write_bmp(os.path.join(HERE, "billboard.bmp"), cv, palette)
    if preview:
        write_png(os.path.join(preview, "billboard.png"), cv, palette)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
