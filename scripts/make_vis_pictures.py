#!/usr/bin/env python3
"""Draws the picture catalogue of the sample plants: writes data/DATA/*.bmp (24-bit BMP,
magenta FF00FF transparent) and data/DATA/pictures.inf. Standard library only.

Run from anywhere: python3 scripts/make_vis_pictures.py
       python3 scripts/make_vis_pictures.py --check
With --check nothing is written to data/DATA: the catalogue is drawn twice into scratch
folders, and the run fails when the two drawings differ or differ from the files in
data/DATA (the output must be byte-stable, and the committed files up to date).
"""
import filecmp
import math
import os
import struct
import sys
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "DATA")
KEY = (255, 0, 255)  # transparent


class Img:
    def __init__(self, w, h, fill=KEY):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # x1, y1 exclusive
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c, t=1):
        self.rect(x0, y0, x1, y0 + t, c)
        self.rect(x0, y1 - t, x1, y1, c)
        self.rect(x0, y0, x0 + t, y1, c)
        self.rect(x1 - t, y0, x1, y1, c)

    def vgrad(self, x0, y0, x1, y1, c0, c1):
        for y in range(y0, y1):
            f = (y - y0) / max(1, y1 - y0 - 1)
            self.rect(x0, y, x1, y + 1, mix(c0, c1, f))

    def hgrad(self, x0, y0, x1, y1, c0, c1):
        for x in range(x0, x1):
            f = (x - x0) / max(1, x1 - x0 - 1)
            self.rect(x, y0, x + 1, y1, mix(c0, c1, f))

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r, t, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - t <= d <= r:
                    self.put(x, y, c)

    def poly(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, t=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            f = i / n
            x, y = x0 + (x1 - x0) * f, y0 + (y1 - y0) * f
            self.rect(int(x - t / 2 + 0.5), int(y - t / 2 + 0.5), int(x - t / 2 + 0.5) + t, int(y - t / 2 + 0.5) + t, c)

    def blit(self, src, x0, y0):
        for y in range(src.h):
            for x in range(src.w):
                c = src.px[y][x]
                if c != KEY:
                    self.put(x0 + x, y0 + y, c)

    def crop(self, x0, y0, x1, y1):
        out = Img(x1 - x0, y1 - y0)
        for y in range(y0, y1):
            out.px[y - y0] = list(self.px[y][x0:x1])
        return out


def mix(a, b, f):
    return tuple(int(round(a[i] + (b[i] - a[i]) * f)) for i in range(3))


def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c)


def strip(frames):
    w, h = frames[0].w, frames[0].h
    out = Img(w * len(frames), h)
    for k, f in enumerate(frames):
        for y in range(h):
            out.px[y][k * w:(k + 1) * w] = f.px[y]
    return out


def save(img, name):
    row = (img.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(img.h - 1, -1, -1):
        line = bytearray()
        for r, g, b in img.px[y]:
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    head = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, img.w, img.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(head + info + data)


# ------------------------------------------------------------------------------------------
# Colours

GRASS = (104, 164, 76)
GRASS2 = (92, 150, 66)
ASPHALT = (78, 80, 86)
CURB = (176, 176, 170)
WHITE = (240, 240, 236)
BLACK = (24, 24, 26)
STEEL = (150, 158, 168)
STEEL_D = (96, 102, 112)
WATER = (56, 128, 214)
WATER_D = (36, 96, 176)
RED = (222, 40, 36)
GREEN = (40, 190, 70)
YELLOW = (248, 200, 30)


# ------------------------------------------------------------------------------------------
# Shared controls

def lamp_frames():
    """Indicator lamp 16x16: off, green, yellow, red."""
    out = []
    for on in (None, GREEN, YELLOW, RED):
        f = Img(16, 16)
        f.disc(8, 8, 7.5, (60, 60, 64))
        f.disc(8, 8, 6, shade(on, 0.75) if on else (110, 110, 104))
        f.disc(8, 8, 4.5, on if on else (128, 128, 120))
        f.disc(6, 6, 1.6, mix(on, WHITE, 0.7) if on else (160, 160, 150))
        out.append(f)
    return out


def button_frames(cap):
    """Push button 24x24: released, pressed."""
    out = []
    for pressed in (False, True):
        f = Img(24, 24)
        f.rect(0, 0, 24, 24, (70, 72, 78))
        f.rect(1, 1, 23, 23, (120, 124, 132))
        f.frame(1, 1, 23, 23, (160, 164, 172))
        r = 8 if not pressed else 7.2
        f.disc(12, 12, 9.5, (40, 40, 44))
        f.disc(12, 12 + (1 if pressed else 0), r, shade(cap, 0.7 if pressed else 1.0))
        if not pressed:
            f.disc(10, 9, 3, mix(cap, WHITE, 0.55))
        out.append(f)
    return out


def switch_frames():
    """Toggle switch 24x24: off (lever left), on (lever right)."""
    out = []
    for on in (False, True):
        f = Img(24, 24)
        f.rect(0, 0, 24, 24, (70, 72, 78))
        f.rect(1, 1, 23, 23, (120, 124, 132))
        f.rect(4, 9, 20, 15, BLACK)
        f.disc(12, 12, 4, STEEL_D)
        x = 18 if on else 6
        f.line(12, 12, x, 5, STEEL, 3)
        f.disc(x, 5, 2.6, RED if on else (200, 200, 200))
        out.append(f)
    return out


def digit_frames():
    """Seven-segment digit 18x28: 0..9, then blank."""
    segs = {0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc",
            7: "abc", 8: "abcdefg", 9: "abcdfg", 10: ""}
    on, off = (255, 60, 40), (70, 24, 20)
    out = []
    for d in range(11):
        f = Img(18, 28)
        f.rect(0, 0, 18, 28, (20, 12, 12))
        geo = {"a": (4, 2, 14, 5), "g": (4, 12, 14, 15), "d": (4, 23, 14, 26),
               "f": (2, 4, 5, 13), "b": (13, 4, 16, 13), "e": (2, 15, 5, 24), "c": (13, 15, 16, 24)}
        for s, (x0, y0, x1, y1) in geo.items():
            f.rect(x0, y0, x1, y1, on if s in segs[d] else off)
        out.append(f)
    return out


# ------------------------------------------------------------------------------------------
# Traffic light crossing

def crossing_background():
    w, h = 400, 320
    img = Img(w, h, GRASS)
    for y in range(0, h, 8):
        for x in range((y // 8) % 2 * 8, w, 16):
            img.rect(x, y, x + 8, y + 8, GRASS2)
    # roads: main road horizontal (y 130..190), side road vertical (x 170..230)
    img.rect(0, 126, w, 194, CURB)
    img.rect(166, 0, 234, h, CURB)
    img.rect(0, 130, w, 190, ASPHALT)
    img.rect(170, 0, 230, h, ASPHALT)
    # centre lines (dashed), not inside the junction
    for x in range(0, w, 24):
        if not 160 <= x <= 234:
            img.rect(x, 159, x + 12, 161, WHITE)
    for y in range(0, h, 24):
        if not 120 <= y <= 194:
            img.rect(199, y, 201, y + 12, WHITE)
    # stop lines: eastbound traffic (lower lane) before x 166, southbound (left lane) before y 126
    img.rect(156, 161, 160, 190, WHITE)
    img.rect(170, 116, 199, 120, WHITE)
    # zebra crossing on the side road below the junction
    for x in range(172, 230, 8):
        img.rect(x, 204, x + 5, 220, WHITE)
    # a house in the top-left corner, trees elsewhere
    img.rect(24, 30, 124, 100, (214, 190, 150))
    img.poly([(16, 32), (74, 4), (132, 32)], (164, 60, 44))
    img.rect(36, 50, 56, 70, (120, 170, 220))
    img.rect(92, 50, 112, 70, (120, 170, 220))
    img.rect(64, 70, 84, 100, (110, 70, 40))
    # control box in the top-right corner
    img.rect(258, 6, 394, 124, (60, 62, 68))
    img.rect(260, 8, 392, 122, (196, 198, 204))
    img.frame(260, 8, 392, 122, (236, 236, 240))
    for cx, cy in ((40, 250), (96, 286), (300, 262), (362, 236), (372, 296)):
        img.disc(cx + 3, cy + 4, 16, (60, 100, 50))
        img.disc(cx, cy, 16, (44, 120, 52))
        img.disc(cx - 5, cy - 5, 7, (70, 150, 70))
    # address plates beside one light of each road, a line per lamp
    label_plate(img, 92, 194, 140, 238)
    label_plate(img, 254, 196, 302, 240)
    return img


def traffic_light_frames():
    """Traffic light 16x40: dark, red, red+yellow, green, yellow."""
    states = [(), ("r",), ("r", "y"), ("g",), ("y",)]
    out = []
    for st in states:
        f = Img(16, 40)
        f.rect(1, 0, 15, 40, (36, 36, 38))
        f.frame(1, 0, 15, 40, (70, 70, 74))
        for key, cy, col in (("r", 7, RED), ("y", 20, YELLOW), ("g", 33, GREEN)):
            f.disc(8, cy, 5.5, BLACK)
            if key in st:
                f.disc(8, cy, 4.5, col)
                f.disc(7, cy - 1.5, 1.5, mix(col, WHITE, 0.7))
            else:
                f.disc(8, cy, 4.5, shade(col, 0.3))
        out.append(f)
    return out


def car(w, h, body, facing):
    """Car seen from above; facing 'right' or 'down'."""
    f = Img(w, h)
    if facing == "right":
        f.rect(2, 1, w - 2, h - 1, body)
        f.rect(1, 3, w - 1, h - 3, body)
        f.rect(w - 12, 3, w - 7, h - 3, (150, 200, 235))   # windscreen
        f.rect(4, 3, 8, h - 3, (130, 180, 215))            # rear window
        f.rect(9, 3, w - 13, h - 3, shade(body, 0.8))      # roof
        f.rect(w - 3, 2, w - 1, 5, (255, 250, 190))
        f.rect(w - 3, h - 5, w - 1, h - 2, (255, 250, 190))
        for x in (5, w - 9):
            f.rect(x, 0, x + 5, 1, BLACK)
            f.rect(x, h - 1, x + 5, h, BLACK)
    else:
        f.rect(1, 2, w - 1, h - 2, body)
        f.rect(3, 1, w - 3, h - 1, body)
        f.rect(3, h - 12, w - 3, h - 7, (150, 200, 235))
        f.rect(3, 4, w - 3, 8, (130, 180, 215))
        f.rect(3, 9, w - 3, h - 13, shade(body, 0.8))
        f.rect(2, h - 3, 5, h - 1, (255, 250, 190))
        f.rect(w - 5, h - 3, w - 2, h - 1, (255, 250, 190))
        for y in (5, h - 9):
            f.rect(0, y, 1, y + 5, BLACK)
            f.rect(w - 1, y, w, y + 5, BLACK)
    return f


# ------------------------------------------------------------------------------------------
# Tank

def tank_background():
    w, h = 450, 300
    img = Img(w, h)
    img.vgrad(0, 0, w, 250, (206, 216, 226), (232, 236, 240))
    img.rect(0, 250, w, h, (150, 146, 136))
    for x in range(0, w, 20):
        img.rect(x, 250, x + 1, h, (130, 126, 118))
    # supply pipe from the left at y 40..50 to the inflow valve and down into the tank
    img.rect(0, 38, 122, 52, STEEL_D)
    img.rect(0, 40, 120, 50, STEEL)
    img.rect(108, 38, 122, 78, STEEL_D)
    img.rect(110, 40, 120, 78, STEEL)
    # drain pipe from the tank bottom (x 140..150) down and to the right
    img.rect(138, 224, 152, 262, STEEL_D)
    img.rect(140, 224, 150, 260, STEEL)
    img.rect(138, 248, 300, 262, STEEL_D)
    img.rect(140, 250, 300, 260, STEEL)
    # collecting basin on the right
    img.rect(300, 240, 370, 290, (90, 96, 104))
    img.rect(304, 244, 366, 286, (60, 100, 150))
    # tank legs
    for x in (96, 186):
        img.rect(x, 222, x + 8, 250, STEEL_D)
    panel(img, 302, 40, 446, 236)
    return img


def tank_frames():
    """Tank 110x160 with the liquid level in 11 steps (0 empty .. 10 full)."""
    out = []
    for level in range(11):
        f = Img(110, 160)
        f.rect(0, 8, 110, 160, STEEL_D)
        f.disc(55, 10, 10, STEEL_D)
        f.rect(4, 12, 106, 156, (220, 228, 236))
        f.hgrad(4, 12, 20, 156, (196, 204, 214), (230, 236, 242))
        inner_top, inner_bottom = 16, 152
        fill = int((inner_bottom - inner_top) * level / 10)
        if fill:
            f.hgrad(6, inner_bottom - fill, 104, inner_bottom, WATER_D, WATER)
            f.rect(6, inner_bottom - fill, 104, inner_bottom - fill + 2, (130, 180, 240))
        for k in range(1, 10):  # scale
            y = inner_bottom - int((inner_bottom - inner_top) * k / 10)
            f.rect(90, y, 104 if k == 5 else 98, y + 1, BLACK)
        f.frame(0, 8, 110, 160, (60, 64, 72), 2)
        out.append(f)
    return out


def valve_frames():
    """Valve 30x22 on a vertical pipe: closed (red), open (green)."""
    out = []
    for open_ in (False, True):
        f = Img(30, 22)
        col = GREEN if open_ else RED
        f.poly([(3, 3), (15, 11), (3, 19)], col)
        f.poly([(27, 3), (15, 11), (27, 19)], col)
        f.line(3, 3, 3, 19, BLACK)
        f.line(27, 3, 27, 19, BLACK)
        f.line(3, 3, 27, 19, BLACK)
        f.line(3, 19, 27, 3, BLACK)
        f.rect(13, 0, 17, 11, BLACK)
        f.rect(8, 0, 22, 2, BLACK)
        out.append(f)
    return out


def stream_frames():
    """Falling water 8x40: none, flowing."""
    a = Img(8, 40)
    b = Img(8, 40)
    b.rect(1, 0, 7, 40, WATER)
    for y in range(0, 40, 6):
        b.rect(2, y, 4, y + 3, (140, 190, 250))
    return [a, b]


def level_switch_frames():
    """Level switch 22x14: dry (grey), wet (blue)."""
    out = []
    for wet in (False, True):
        f = Img(22, 14)
        f.rect(0, 3, 10, 11, STEEL_D)
        f.rect(10, 5, 22, 9, STEEL)
        f.disc(18, 7, 5, WATER if wet else (190, 190, 190))
        f.ring(18, 7, 5, 1, BLACK)
        out.append(f)
    return out


def mixer_frames():
    """Agitator 40x130 seen from the side in 4 rotation steps."""
    out = []
    for k in range(4):
        f = Img(40, 130)
        f.rect(8, 0, 32, 12, (70, 74, 84))       # motor
        f.rect(10, 2, 30, 10, (110, 116, 128))
        f.rect(18, 12, 22, 122, (50, 54, 60))    # shaft
        for y, phase in ((78, 0.0), (118, math.pi / 2)):
            dx = int(round(17 * math.cos(k * math.pi / 4 + phase)))
            if abs(dx) < 2:
                f.rect(17, y - 3, 23, y + 3, (60, 64, 72))
            else:
                f.line(20 - dx, y, 20 + dx, y, (60, 64, 72), 5)
                f.line(20 - dx, y - 1, 20 + dx, y - 1, (150, 156, 166), 1)
        out.append(f)
    return out


# ------------------------------------------------------------------------------------------
# Garage door

def garage_background():
    w, h = 480, 270
    img = Img(w, h)
    img.vgrad(0, 0, w, 200, (150, 196, 236), (214, 232, 246))
    img.rect(0, 200, w, h, (120, 120, 116))
    img.rect(0, 236, w, h, (96, 150, 72))
    # building
    img.rect(40, 40, 300, 236, (178, 84, 58))
    for y in range(40, 236, 8):
        off = 0 if (y // 8) % 2 else 10
        img.rect(40, y, 300, y + 1, (150, 150, 140))
        for x in range(40 + off, 300, 20):
            img.rect(x, y, x + 1, y + 8, (150, 150, 140))
    img.poly([(28, 42), (170, 0), (312, 42)], (90, 60, 50))
    img.rect(28, 40, 312, 46, (70, 46, 38))
    # opening (dark garage inside) x 90..250, y 106..236
    img.rect(86, 102, 254, 236, (210, 206, 196))
    img.rect(90, 106, 250, 236, (40, 40, 44))
    img.rect(100, 190, 240, 236, (56, 56, 60))
    # drive way
    img.poly([(90, 236), (250, 236), (290, 270), (50, 270)], (140, 140, 136))
    # control box on a post
    img.rect(406, 250, 414, 270, (70, 70, 76))
    img.rect(342, 56, 478, 252, (60, 62, 68))
    img.rect(344, 58, 476, 250, (196, 198, 204))
    img.frame(344, 58, 476, 250, (236, 236, 240))
    # address plates: motor, warning light, limit switches, light barrier
    label_plate(img, 190, 47, 283, 81)
    label_plate(img, 40, 88, 88, 102)
    label_plate(img, 278, 86, 326, 102)
    label_plate(img, 278, 216, 326, 232)
    label_plate(img, 28, 207, 76, 223)
    return img


def door_frames():
    """Sectional door panel 160x130."""
    f = Img(160, 130)
    f.rect(0, 0, 160, 130, (232, 228, 216))
    for y in range(0, 130, 26):
        f.rect(0, y, 160, y + 2, (170, 166, 156))
        f.rect(0, y + 2, 160, y + 4, (250, 248, 240))
    for x in range(10, 160, 30):
        for y in range(8, 130, 26):
            f.rect(x, y, x + 20, y + 12, (220, 216, 204))
            f.frame(x, y, x + 20, y + 12, (196, 192, 180))
    f.rect(70, 116, 90, 120, (120, 120, 120))
    return [f]


def motor_frames():
    """Door motor 36x28: stopped, opening (up arrow), closing (down arrow)."""
    out = []
    for state in ("stop", "up", "down"):
        f = Img(36, 28)
        f.rect(0, 0, 36, 28, (60, 64, 72))
        f.rect(2, 2, 34, 26, (104, 110, 122))
        f.disc(11, 14, 8, (70, 74, 84))
        f.disc(11, 14, 3, STEEL)
        if state == "up":
            f.poly([(27, 5), (33, 14), (21, 14)], GREEN)
            f.rect(25, 14, 29, 23, GREEN)
        elif state == "down":
            f.poly([(27, 23), (33, 14), (21, 14)], YELLOW)
            f.rect(25, 5, 29, 14, YELLOW)
        else:
            f.rect(22, 11, 32, 17, (150, 150, 150))
        out.append(f)
    return out


def limit_frames():
    """Limit switch 20x20: released, actuated (red tip)."""
    out = []
    for hit in (False, True):
        f = Img(20, 20)
        f.rect(2, 8, 18, 20, (54, 58, 66))
        f.rect(4, 10, 16, 18, (200, 170, 40))
        tip = RED if hit else (200, 200, 200)
        if hit:
            f.line(10, 9, 17, 4, STEEL_D, 2)
            f.disc(17, 4, 3, tip)
        else:
            f.line(10, 9, 13, 1, STEEL_D, 2)
            f.disc(13, 2, 3, tip)
        out.append(f)
    return out


def beam_frames():
    """Light barrier beam 160x6: free (faint), broken (red)."""
    a = Img(160, 6)
    for x in range(0, 160, 8):
        a.rect(x, 2, x + 4, 4, (255, 120, 120))
    b = Img(160, 6)
    b.rect(0, 1, 160, 5, RED)
    return [a, b]


def eye_frames():
    """Light barrier sender/receiver post 10x24."""
    f = Img(10, 24)
    f.rect(0, 0, 10, 24, (50, 50, 56))
    f.disc(5, 6, 3, RED)
    return [f]


def ball_frames():
    """Something in the doorway 40x40: nothing, a ball."""
    a = Img(40, 40)
    b = Img(40, 40)
    b.disc(20, 22, 15, (230, 70, 40))
    b.ring(20, 22, 15, 2, (140, 30, 20))
    b.line(6, 22, 34, 22, WHITE, 2)
    b.disc(15, 15, 4, (250, 170, 150))
    return [a, b]

# ------------------------------------------------------------------------------------------
# Press with two-hand control

FRAME_BLUE = (60, 90, 140)
FRAME_BLUE_D = (40, 60, 100)


def hazard(img, x0, y0, x1, y1):
    """Yellow and black warning stripes."""
    for y in range(y0, y1):
        for x in range(x0, x1):
            img.put(x, y, YELLOW if ((x + y) // 6) % 2 else BLACK)


def label_plate(img, x0, y0, x1, y1):
    """A small light sign behind an address label out on the plant."""
    img.rect(x0, y0, x1, y1, (60, 62, 68))
    img.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, (236, 236, 228))


def panel(img, x0, y0, x1, y1):
    img.rect(x0, y0, x1, y1, (60, 62, 68))
    img.rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, (196, 198, 204))
    img.frame(x0 + 2, y0 + 2, x1 - 2, y1 - 2, (236, 236, 240))


def press_background():
    w, h = 420, 300
    img = Img(w, h)
    img.vgrad(0, 0, w, 262, (206, 214, 222), (234, 236, 240))
    img.rect(0, 262, w, h, (128, 128, 124))
    for x in range(0, w, 24):
        img.rect(x, 262, x + 1, h, (110, 110, 106))
    # two columns
    for x in (30, 210):
        img.rect(x, 20, x + 20, 264, STEEL_D)
        img.rect(x + 3, 20, x + 17, 264, STEEL)
        img.rect(x + 5, 20, x + 7, 264, (190, 196, 204))
    # table with the lower die, and the base
    img.rect(40, 200, 220, 232, FRAME_BLUE)
    img.frame(40, 200, 220, 232, FRAME_BLUE_D, 2)
    hazard(img, 44, 222, 216, 230)
    img.rect(20, 232, 240, 264, FRAME_BLUE_D)
    img.rect(24, 236, 236, 260, FRAME_BLUE)
    # crossbeam and cylinder (the cylinder's rod comes out below the beam)
    img.rect(20, 20, 240, 60, FRAME_BLUE)
    img.frame(20, 20, 240, 60, FRAME_BLUE_D, 2)
    img.rect(100, 0, 160, 22, (70, 74, 84))
    img.rect(104, 2, 156, 20, (120, 126, 138))
    img.hgrad(104, 2, 130, 20, (100, 106, 118), (150, 156, 166))
    panel(img, 272, 6, 416, 294)
    return img


def ram_frames():
    """Ram 100x120: piston rod, upper tool plate and punch."""
    f = Img(100, 120)
    f.rect(42, 0, 58, 92, STEEL_D)
    f.rect(44, 0, 56, 92, (200, 206, 214))
    f.rect(0, 90, 100, 112, (90, 96, 108))
    f.frame(0, 90, 100, 112, (50, 54, 62), 2)
    f.rect(4, 94, 96, 98, (130, 136, 148))
    f.rect(30, 112, 70, 120, (60, 64, 72))
    f.rect(32, 112, 68, 118, STEEL)
    return [f]


def workpiece_frames():
    """Sheet metal 80x16 on the table: flat, stamped."""
    out = []
    for stamped in (False, True):
        f = Img(80, 16)
        col, dark = (196, 160, 60), (140, 110, 40)
        if stamped:
            f.rect(0, 12, 80, 16, col)
            f.rect(0, 12, 80, 13, dark)
            f.rect(20, 2, 60, 16, col)
            f.frame(20, 2, 60, 16, dark)
        else:
            f.rect(0, 8, 80, 16, col)
            f.rect(0, 8, 80, 9, mix(col, WHITE, 0.5))
            f.frame(0, 8, 80, 16, dark)
        out.append(f)
    return out


def hand_button_frames():
    """Two-hand control button 36x36: released, held (black mushroom in a yellow housing)."""
    out = []
    for held in (False, True):
        f = Img(36, 36)
        f.rect(0, 0, 36, 36, (60, 60, 64))
        f.rect(2, 2, 34, 34, YELLOW)
        f.frame(2, 2, 34, 34, shade(YELLOW, 0.7))
        f.disc(18, 18, 14, (90, 90, 90))
        r = 11 if not held else 10
        f.disc(18, 18 + (1 if held else 0), r, (30, 30, 34) if not held else (10, 10, 12))
        if held:
            f.ring(18, 19, 13.5, 2, GREEN)
        else:
            f.disc(14, 14, 3, (90, 90, 96))
        out.append(f)
    return out


def estop_frames():
    """Emergency stop 40x40: released, pressed in (locked)."""
    out = []
    for pressed in (False, True):
        f = Img(40, 40)
        f.disc(20, 20, 19.5, (60, 60, 64))
        f.disc(20, 20, 18, YELLOW)
        f.disc(20, 20, 12.5, (60, 20, 20))
        col = RED if not pressed else shade(RED, 0.65)
        f.disc(20, 20 + (1 if pressed else 0), 11 if not pressed else 9.5, col)
        if not pressed:
            f.disc(16, 16, 3.5, mix(RED, WHITE, 0.5))
        out.append(f)
    return out


# ------------------------------------------------------------------------------------------
# Heated batch mixer

def pipe_h(img, x0, x1, y):
    """Horizontal pipe, 10 pixels thick, top edge at y."""
    img.rect(x0, y - 2, x1, y + 12, STEEL_D)
    img.rect(x0, y, x1, y + 10, STEEL)
    img.rect(x0, y + 2, x1, y + 4, (190, 196, 204))


def pipe_v(img, x, y0, y1):
    """Vertical pipe, 10 pixels thick, left edge at x."""
    img.rect(x - 2, y0, x + 12, y1, STEEL_D)
    img.rect(x, y0, x + 10, y1, STEEL)
    img.rect(x + 2, y0, x + 4, y1, (190, 196, 204))


def reactor_background():
    w, h = 460, 320
    img = Img(w, h)
    img.vgrad(0, 0, w, 290, (206, 216, 226), (232, 236, 240))
    img.rect(0, 290, w, h, (150, 146, 136))
    for x in range(0, w, 20):
        img.rect(x, 290, x + 1, h, (130, 126, 118))
    # ingredient A from the left, ingredient B from the back on the right
    pipe_h(img, 0, 130, 40)
    pipe_v(img, 120, 38, 100)
    pipe_h(img, 170, 316, 40)
    pipe_v(img, 170, 38, 100)
    img.rect(4, 14, 36, 36, (60, 100, 170))
    img.rect(290, 14, 314, 36, (170, 110, 40))
    # drain from the tank bottom to the product tank on the right
    pipe_v(img, 150, 240, 290)
    pipe_h(img, 150, 300, 280)
    img.rect(296, 262, 376, 312, (90, 96, 104))
    img.rect(300, 266, 372, 308, (150, 120, 60))
    for x in (106, 196):
        img.rect(x, 248, x + 8, 290, STEEL_D)
    # thermometer scale beside the gauge: 20..120 degrees, a mark every 10
    img.rect(276, 96, 310, 232, (240, 240, 236))
    img.frame(276, 96, 310, 232, (120, 120, 120))
    for k in range(11):
        y = 216 - k * 11
        img.rect(300 if k % 5 else 296, y, 308, y + 1, BLACK)
    panel(img, 316, 56, 456, 316)
    return img


def heater_frames():
    """Heating coil 80x14: cold, glowing."""
    out = []
    for on in (False, True):
        f = Img(80, 14)
        col = (230, 90, 30) if on else (90, 90, 96)
        hot = (255, 200, 80) if on else (140, 140, 146)
        for x in range(4, 76, 8):
            f.ring(x + 4, 7, 5.5, 2, col)
        f.rect(0, 6, 80, 8, col)
        for x in range(4, 76, 8):
            f.put(x + 4, 2, hot)
        out.append(f)
    return out


def thermometer_frames():
    """Thermometer column 14x130 in 11 steps: 20, 30 .. 120 degrees (and more)."""
    out = []
    for k in range(11):
        f = Img(14, 130)
        f.rect(4, 0, 10, 120, (220, 224, 230))
        f.frame(3, 0, 11, 120, (90, 90, 96))
        f.disc(7, 122, 6.5, (90, 90, 96))
        f.disc(7, 122, 5.5, RED)
        top = 118 - 11 * k
        f.rect(5, top, 9, 121, RED)
        out.append(f)
    return out


# ------------------------------------------------------------------------------------------
# Bottle filling line

GLASS = (150, 200, 170)
JUICE = (236, 150, 30)


def bottling_background():
    w, h = 460, 300
    img = Img(w, h)
    img.vgrad(0, 0, w, 250, (214, 220, 210), (238, 240, 234))
    img.rect(0, 250, w, h, (140, 136, 128))
    for x in range(0, w, 30):
        img.rect(x, 250, x + 1, h, (120, 116, 108))
    # conveyor: belt top at y 200, from x 0 to 380, on legs
    img.rect(0, 200, 384, 216, (44, 44, 48))
    img.rect(0, 202, 384, 204, (80, 80, 86))
    for x in range(6, 384, 18):
        img.disc(x, 209, 4, STEEL_D)
        img.disc(x, 209, 1.5, STEEL)
    for x in (20, 180, 360):
        img.rect(x, 216, x + 8, 252, STEEL_D)
    # filler: storage tank with its pipe down to the nozzle above the third slot (x 160)
    img.rect(110, 10, 210, 70, STEEL_D)
    img.rect(114, 14, 206, 66, (200, 206, 214))
    img.rect(116, 40, 204, 64, JUICE)
    img.rect(116, 40, 204, 42, mix(JUICE, WHITE, 0.5))
    img.rect(155, 70, 165, 112, STEEL_D)
    img.rect(157, 70, 163, 112, STEEL)
    img.rect(152, 116, 168, 124, STEEL_D)
    img.poly([(154, 124), (166, 124), (162, 132), (158, 132)], STEEL_D)
    # the crate stands on a pallet at the end of the belt
    img.rect(384, 250, 456, 256, (150, 110, 60))
    panel(img, 300, 4, 456, 150)
    return img


def bottle_frames():
    """Bottle 20x56: none, empty, half, full with a cap, overflowing."""
    out = [Img(20, 56)]
    for state in ("empty", "half", "full", "over"):
        f = Img(20, 56)
        f.rect(2, 18, 18, 56, GLASS)
        f.poly([(2, 19), (7, 8), (13, 8), (18, 19)], GLASS)
        f.rect(7, 0, 13, 9, GLASS)
        level = {"empty": 56, "half": 38, "full": 14, "over": 14}[state]
        if level < 56:
            f.rect(3, max(level, 19), 17, 55, JUICE)
            if level < 19:
                f.poly([(3, 19), (8, 10), (12, 10), (17, 19)], JUICE)
        f.frame(2, 18, 18, 56, shade(GLASS, 0.6))
        f.rect(4, 24, 6, 50, mix(GLASS, WHITE, 0.6))
        if state == "full":
            f.rect(6, 0, 14, 4, RED)
        if state == "over":
            f.rect(7, 0, 13, 9, JUICE)
            for x, y in ((0, 30), (19, 36), (1, 44), (18, 50)):
                f.rect(x, y, x + 2, y + 5, JUICE)
        out.append(f)
    return out


def crate_frames():
    """Crate 72x60 seen from the side with 0..6 bottles in it (two rows of three)."""
    out = []
    for n in range(7):
        f = Img(72, 60)
        for k in range(n):
            x = 6 + (k % 3) * 22 + (4 if k >= 3 else 0)
            y = 6 if k >= 3 else 10
            f.rect(x + 2, y + 14, x + 16, y + 44, shade(GLASS, 0.8 if k >= 3 else 1.0))
            f.rect(x + 6, y, x + 12, y + 14, shade(GLASS, 0.8 if k >= 3 else 1.0))
            f.rect(x + 3, y + 14, x + 15, y + 44, shade(JUICE, 0.8 if k >= 3 else 1.0))
            f.rect(x + 5, y - 2, x + 13, y + 2, RED)
        f.rect(0, 34, 72, 60, (40, 110, 200))
        f.frame(0, 34, 72, 60, (20, 70, 140), 2)
        for x in (12, 36, 60):
            f.rect(x - 6, 40, x + 6, 52, (30, 90, 170))
        out.append(f)
    return out


def sensor_frames():
    """Light barrier head 14x18 on its bracket: free (dark), interrupted (LED on)."""
    out = []
    for on in (False, True):
        f = Img(14, 18)
        f.rect(0, 0, 14, 18, (50, 50, 56))
        f.rect(2, 2, 12, 10, (90, 90, 96))
        f.disc(7, 6, 3, YELLOW if on else (70, 60, 30))
        f.rect(5, 10, 9, 18, (70, 70, 76))
        out.append(f)
    return out


# ------------------------------------------------------------------------------------------
# Car park

FONT5x7 = {  # rows top to bottom, 5 bits each
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
}


def text5x7(img, x, y, text, c, scale=2):
    for ch in text:
        for r, bits in enumerate(FONT5x7[ch]):
            for k, b in enumerate(bits):
                if b == "1":
                    img.rect(x + k * scale, y + r * scale, x + (k + 1) * scale, y + (r + 1) * scale, c)
        x += 6 * scale


def car_park_background():
    w, h = 480, 320
    img = Img(w, h, GRASS)
    for y in range(0, h, 8):
        for x in range((y // 8) % 2 * 8, w, 16):
            img.rect(x, y, x + 8, y + 8, GRASS2)
    # the deck with five bays
    img.rect(20, 16, 330, 150, CURB)
    img.rect(24, 20, 326, 146, ASPHALT)
    for k in range(6):
        x = 40 + k * 50
        img.rect(x, 30, x + 2, 100, WHITE)
    img.rect(40, 30, 292, 32, WHITE)
    # ramp from the lanes up to the deck
    img.rect(290, 146, 336, 274, CURB)
    img.rect(294, 146, 332, 270, ASPHALT)
    for y in range(150, 270, 12):
        img.rect(310, y, 316, y + 6, (200, 200, 190))
    # entry lane (y 176..206, to the right) and exit lane (y 226..256, to the left)
    img.rect(0, 172, 296, 260, CURB)
    img.rect(0, 176, 294, 256, ASPHALT)
    for x in range(0, 280, 24):
        img.rect(x, 215, x + 12, 217, WHITE)
    img.poly([(60, 186), (76, 191), (60, 196)], WHITE)
    img.poly([(76, 236), (60, 241), (76, 246)], WHITE)
    # induction loops before the barriers
    for x0, y0 in ((104, 180), (158, 230)):
        img.frame(x0, y0, x0 + 46, y0 + 22, (120, 120, 130), 2)
    # barrier housings
    for y in (164, 258):
        img.rect(148, y, 160, y + 12, (220, 200, 40))
        img.frame(148, y, 160, y + 12, (90, 80, 20))
    panel(img, 346, 8, 476, 312)
    return img


def barrier_frames():
    """Barrier arm seen from above, 8x40 over the lane: down (across) to up (6 frames)."""
    out = []
    for k in range(6):
        f = Img(8, 40)
        length = int(round(38 * (1 - k / 5)))
        for y in range(0, length):
            f.rect(1, y, 7, y + 1, RED if (y // 6) % 2 == 0 else WHITE)
        if length:
            f.frame(1, 0, 7, length, (90, 30, 30))
        out.append(f)
    return out


def barrier_frames_up():
    """The exit barrier: the same arm hinged at its lower end."""
    out = []
    for f in barrier_frames():
        g = Img(f.w, f.h)
        for y in range(f.h):
            g.px[y] = list(f.px[f.h - 1 - y])
        out.append(g)
    return out


def car_left(w, h, body):
    f = car(w, h, body, "right")
    g = Img(w, h)
    for y in range(h):
        g.px[y] = list(reversed(f.px[y]))
    return g


def bay_frames():
    """A bay seen from above: empty, or a car in one of three colours (16x32)."""
    return [Img(16, 32)] + [car(16, 32, c, "down") for c in ((40, 90, 200), (200, 50, 40), (40, 150, 80))]


def full_sign_frames():
    """Sign 64x26 with FULL: dark, lit red."""
    out = []
    for on in (False, True):
        f = Img(64, 26)
        f.rect(0, 0, 64, 26, (30, 30, 34))
        f.frame(0, 0, 64, 26, (90, 90, 96))
        text5x7(f, 9, 6, "FULL", (255, 50, 40) if on else (70, 50, 50))
        out.append(f)
    return out


# ------------------------------------------------------------------------------------------
# Star-delta motor starter

COPPER = (190, 110, 50)


def starter_background():
    w, h = 440, 300
    img = Img(w, h)
    img.vgrad(0, 0, w, 300, (210, 214, 218), (236, 238, 240))
    # control cabinet with its mounting plate
    img.rect(8, 8, 262, 292, (120, 124, 132))
    img.rect(14, 14, 256, 286, (226, 222, 206))
    # supply L1 L2 L3 along the top, down into K1 and the overload relay
    for k, c in enumerate(((120, 80, 40), (30, 30, 30), (130, 130, 130))):
        y = 26 + k * 6
        img.rect(20, y, 250, y + 3, c)
    for k in range(3):
        x = 56 + k * 12
        img.rect(x, 44, x + 3, 60, BLACK)
        img.rect(x, 130, x + 3, 150, BLACK)           # K1 to the overload relay
        img.rect(x + 100, 130, x + 103, 150, BLACK)   # overload relay to the motor cable
    img.rect(56, 148, 183, 151, BLACK)
    # cable to the motor terminal box
    img.rect(150, 146, 290, 152, (40, 40, 44))
    img.rect(284, 146, 290, 206, (40, 40, 44))
    img.rect(150, 236, 290, 240, (40, 40, 44))
    img.rect(56, 230, 59, 240, BLACK)
    img.rect(156, 230, 159, 240, BLACK)
    img.rect(56, 238, 159, 241, BLACK)
    # DIN rails
    for y in (58, 158):
        img.rect(20, y + 28, 250, y + 36, STEEL)
        img.rect(20, y + 30, 250, y + 34, STEEL_D)
    # motor base
    img.rect(292, 262, 430, 272, (80, 80, 86))
    panel(img, 270, 8, 436, 140)
    return img


def contactor_frames():
    """Contactor 60x70: released, pulled in (green flag, contacts closed)."""
    out = []
    for on in (False, True):
        f = Img(60, 70)
        f.rect(0, 0, 60, 70, (60, 62, 68))
        f.rect(2, 2, 58, 68, (110, 114, 122))
        for k in range(3):
            x = 14 + k * 12
            f.rect(x - 2, 8, x + 5, 14, COPPER)
            f.rect(x - 2, 56, x + 5, 62, COPPER)
            if on:
                f.rect(x, 14, x + 3, 56, (230, 230, 220))
            else:
                f.rect(x, 14, x + 3, 30, (230, 230, 220))
                f.rect(x, 40, x + 3, 56, (230, 230, 220))
        f.rect(18, 30, 42, 40, GREEN if on else (70, 70, 70))
        f.frame(18, 30, 42, 40, BLACK)
        out.append(f)
    return out


def overload_frames():
    """Overload relay 60x70: ready (green), tripped (red flag)."""
    out = []
    for tripped in (False, True):
        f = Img(60, 70)
        f.rect(0, 0, 60, 70, (60, 62, 68))
        f.rect(2, 2, 58, 68, (84, 88, 96))
        for k in range(3):
            x = 14 + k * 12
            f.rect(x - 2, 56, x + 5, 62, COPPER)
        f.rect(10, 10, 50, 22, (40, 40, 44))
        f.rect(12, 12, 48 if not tripped else 48, 20, GREEN if not tripped else RED)
        f.disc(30, 38, 9, (200, 200, 200))
        f.disc(30, 38, 6, BLUE_BTN if not tripped else RED)
        out.append(f)
    return out


BLUE_BTN = (40, 90, 200)


def motor3_frames():
    """Motor 130x90 seen from the side with its fan in 4 rotation steps."""
    out = []
    for k in range(4):
        f = Img(130, 90)
        f.rect(0, 10, 100, 84, (60, 90, 140))
        for y in range(14, 82, 6):
            f.rect(4, y, 96, y + 2, (44, 70, 112))
        f.rect(20, 0, 56, 12, (50, 78, 124))       # terminal box
        f.rect(100, 20, 112, 74, (60, 64, 72))     # end shield
        f.rect(112, 42, 130, 52, STEEL)            # shaft
        f.disc(121, 47, 14, (50, 50, 54))          # fan wheel on the shaft end
        for b in range(3):
            a = k * math.pi / 6 + b * 2 * math.pi / 3
            f.line(121, 47, 121 + 12 * math.cos(a), 47 + 12 * math.sin(a), YELLOW, 3)
        f.disc(121, 47, 3, STEEL)
        out.append(f)
    return out


def draw_all():
    os.makedirs(OUT, exist_ok=True)
    entries = []

    def add(alias, name, frames):
        save(strip(frames), name)
        entries.append(f"{alias}={name},FF00FF,{len(frames)}")

    add("LAMP", "lamp.bmp", lamp_frames())
    add("BUTTONG", "button_green.bmp", button_frames(GREEN))
    add("BUTTONR", "button_red.bmp", button_frames(RED))
    add("BUTTONY", "button_yellow.bmp", button_frames(YELLOW))
    add("SWITCH", "switch.bmp", switch_frames())
    add("DIGIT", "digit.bmp", digit_frames())

    add("CROSSING", "crossing.bmp", [crossing_background()])
    add("TLIGHT", "traffic_light.bmp", traffic_light_frames())
    add("CARRIGHT", "car_right.bmp", [car(32, 16, (40, 90, 200), "right")])
    add("CARDOWN", "car_down.bmp", [car(16, 32, (200, 50, 40), "down")])

    add("TANKBG", "tank_plant.bmp", [tank_background()])
    add("TANK", "tank.bmp", tank_frames())
    add("VALVE", "valve.bmp", valve_frames())
    add("STREAM", "stream.bmp", stream_frames())
    add("LEVELSW", "level_switch.bmp", level_switch_frames())
    add("MIXER", "mixer.bmp", mixer_frames())

    garage = garage_background()
    add("GARAGE", "garage.bmp", [garage])
    add("GARAGETOP", "garage_top.bmp", [garage.crop(86, 0, 254, 106)])
    add("DOOR", "garage_door.bmp", door_frames())
    add("DOORMOTOR", "door_motor.bmp", motor_frames())
    add("LIMIT", "limit_switch.bmp", limit_frames())
    add("BEAM", "light_beam.bmp", beam_frames())
    add("EYE", "light_eye.bmp", eye_frames())
    add("BALL", "ball.bmp", ball_frames())

    press = press_background()
    add("PRESS", "press.bmp", [press])
    add("PRESSTOP", "press_top.bmp", [press.crop(20, 0, 240, 60)])
    add("RAM", "press_ram.bmp", ram_frames())
    add("WORKPIECE", "workpiece.bmp", workpiece_frames())
    add("HANDBTN", "hand_button.bmp", hand_button_frames())
    add("ESTOP", "emergency_stop.bmp", estop_frames())

    add("REACTOR", "reactor_plant.bmp", [reactor_background()])
    add("HEATER", "heater.bmp", heater_frames())
    add("THERMO", "thermometer.bmp", thermometer_frames())

    add("BOTTLING", "bottling_plant.bmp", [bottling_background()])
    add("BOTTLE", "bottle.bmp", bottle_frames())
    add("CRATE", "crate.bmp", crate_frames())
    add("SENSOR", "sensor.bmp", sensor_frames())

    add("CARPARK", "car_park.bmp", [car_park_background()])
    add("BARRIER", "barrier.bmp", barrier_frames())
    add("BARRIER2", "barrier_exit.bmp", barrier_frames_up())
    add("CARIN", "car_in.bmp", [Img(32, 16), car(32, 16, (40, 150, 80), "right")])
    add("CAROUT", "car_out.bmp", [Img(32, 16), car_left(32, 16, (230, 170, 30))])
    add("BAY", "bay.bmp", bay_frames())
    add("FULLSIGN", "full_sign.bmp", full_sign_frames())

    add("STARTER", "starter_cabinet.bmp", [starter_background()])
    add("CONTACTOR", "contactor.bmp", contactor_frames())
    add("OVERLOAD", "overload_relay.bmp", overload_frames())
    add("MOTOR3", "motor.bmp", motor3_frames())

    with open(os.path.join(OUT, "pictures.inf"), "w", newline="\r\n") as f:
        f.write("; Picture catalogue of the sample plants: ALIAS=file,transparent colour (BBGGRR hex),frames\n")
        f.write("; Generated by scripts/make_vis_pictures.py\n")
        f.write("[ALIASES]\n")
        for e in entries:
            f.write(e + "\n")


def check():
    global OUT
    committed = OUT
    runs = []
    with tempfile.TemporaryDirectory() as scratch:
        for k in range(2):
            OUT = os.path.join(scratch, str(k))
            draw_all()
            runs.append(OUT)
        names = sorted(os.listdir(runs[0]))
        bad = [n for n in names if not filecmp.cmp(os.path.join(runs[0], n), os.path.join(runs[1], n), shallow=False)]
        for n in bad:
            print(f"not byte-stable: {n}")
        stale = [n for n in names if not os.path.exists(os.path.join(committed, n))
                 or not filecmp.cmp(os.path.join(runs[0], n), os.path.join(committed, n), shallow=False)]
        for n in stale:
            print(f"data/DATA/{n} differs from what the script draws (run it and commit the result)")
    print(f"{len(names)} files drawn twice: {len(bad)} unstable, {len(stale)} out of date")
    return 1 if bad or stale else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        sys.exit(check())
    if sys.argv[1:]:
        sys.exit(__doc__)
    draw_all()
