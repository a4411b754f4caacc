#!/usr/bin/env python3
"""Draws the timing diagrams of the manual's standard function block page: writes
docs/images/<block>.png. Standard library only (PNG through zlib), with a built-in pixel
font, so the output is the same bytes on every run.

Run from anywhere: python3 scripts/make_doc_pictures.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "images")

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GRID = (222, 226, 232)
AXIS = (120, 120, 120)
TRACE = (0, 90, 170)
OUTPUT = (180, 40, 30)
NOTE = (90, 90, 90)
FILL = (214, 232, 250)
FILL_OUT = (250, 220, 214)

# 5 x 7 pixel font, one string of 7 rows of 5 columns per glyph ('#' = ink).
FONT = {
    "A": ".###.#...##...#######...##...##...#",
    "B": "####.#...##...#####.#...##...#####.",
    "C": ".####.....#....#....#....#.....####",
    "D": "####.#...##...##...##...##...#####.",
    "E": "######....#....####.#....#....#####",
    "F": "######....#....####.#....#....#....",
    "G": ".####.....#....#..###...##...#.####",
    "H": "#...##...##...#######...##...##...#",
    "I": ".###...#....#....#....#....#...###.",
    "J": "..###...#....#....#....##...#.###..",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#",
    "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##...##...##...##...#",
    "N": "#...###..##.#.##..###...##...##...#",
    "O": ".###.#...##...##...##...##...#.###.",
    "P": "####.#...##...#####.#....#....#....",
    "Q": ".###.#...##...##...##.#.##..#..##.#",
    "R": "####.#...##...#####.#.#..#..#.#...#",
    "S": ".#####....#.....###.....#....#####.",
    "T": "#####..#....#....#....#....#....#..",
    "U": "#...##...##...##...##...##...#.###.",
    "V": "#...##...##...#.#.#..#.#...#....#..",
    "W": "#...##...##...##.#.##.#.###.###...#",
    "X": "#...##...#.#.#...#...#.#.#...##...#",
    "Y": "#...##...#.#.#...#....#....#....#..",
    "Z": "#####....#...#...#...#...#....#####",
    "0": ".###.#...##..###.#.###..##...#.###.",
    "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#...#...#...#...#####",
    "3": "#####...#...#.....#.....##...#.###.",
    "4": "...#...##..#.#.#..#.#####...#....#.",
    "5": "######....####.....#....##...#.###.",
    "6": "..##..#...#....####.#...##...#.###.",
    "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.",
    "9": ".###.#...##...#.####....#...#..##..",
    "_": "..............................#####",
    "-": "...............#####...............",
    "=": "..........#####.....#####..........",
    ".": "..........................##...##..",
    ":": "......##...##........##...##.......",
    "#": ".#.#.#####.#.#..#.#..#.#.#####.#.#.",
    "(": "...#...#...#....#....#.....#.....#.",
    ")": ".#.....#.....#....#....#...#...#...",
    "<": "...#...#...#...#.....#.....#.....#.",
    ">": ".#.....#.....#.....#...#...#...#...",
    "+": ".......#....#..#####..#....#.......",
    " ": "." * 35,
}
assert all(len(g) == 35 for g in FONT.values())


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[WHITE] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # x1, y1 exclusive
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def hline(self, x0, x1, y, c, t=2):
        if x1 < x0:
            x0, x1 = x1, x0
        self.rect(x0, y, x1 + 1, y + t, c)

    def vline(self, x, y0, y1, c, t=2):
        if y1 < y0:
            y0, y1 = y1, y0
        self.rect(x, y0, x + t, y1 + 1, c)

    def dashed_v(self, x, y0, y1, c):
        for y in range(y0, y1):
            if (y // 3) % 2 == 0:
                self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, t=2):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i // n
            y = y0 + (y1 - y0) * i // n
            self.rect(x, y, x + t, y + t, c)

    def text(self, x, y, s, c, scale=2):
        for ch in s.upper():
            g = FONT.get(ch, FONT[" "])
            for r in range(7):
                for col in range(5):
                    if g[r * 5 + col] == "#":
                        self.rect(x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale, c)
            x += 6 * scale

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def text_width(s, scale=2):
    return len(s) * 6 * scale


LEFT = 92  # label column
UNIT = 28  # pixels per time unit
ROW_BOOL = 44
ROW_VALUE = 74


class Diagram:
    """Rows of signals over time 0..units. A bool row is a list of (start, end) intervals in
    which the signal is TRUE. A value row is a list of (t, v) points joined by lines (ramps)
    or, for steps, held until the next point."""

    def __init__(self, units, rows, marks=(), notes=()):
        self.units = units
        self.rows = rows
        self.marks = marks  # (t, label) dashed vertical lines with a label at the bottom
        self.notes = notes  # (row index, t0, t1, text): a span arrow inside a row

    def draw(self, path):
        heights = [ROW_BOOL if r[1] == "bool" else ROW_VALUE for r in self.rows]
        w = LEFT + self.units * UNIT + 24
        h = 12 + sum(heights) + 34
        cv = Canvas(w, h)
        x_of = lambda t: LEFT + int(round(t * UNIT))
        # time grid
        for t in range(self.units + 1):
            cv.dashed_v(x_of(t), 8, h - 30, GRID)
        y = 12
        tops = []
        for (label, kind, data, *opt), rh in zip(self.rows, heights):
            tops.append(y)
            is_out = opt and opt[0] == "out"
            colour = OUTPUT if is_out else TRACE
            fill = FILL_OUT if is_out else FILL
            cv.text(8, y + rh // 2 - 7, label, BLACK)
            base = y + rh - 10
            if kind == "bool":
                top = y + 10
                level = [(0, False)]
                for a, b in data:
                    level.append((a, True))
                    level.append((b, False))
                for a, b in data:
                    cv.rect(x_of(a), top, x_of(b), base, fill)
                xs = x_of(0)
                state = False
                for t, v in sorted(level[1:]):
                    xt = x_of(t)
                    cv.hline(xs, xt, top if state else base, colour)
                    if v != state:
                        cv.vline(xt, top, base, colour)
                    xs, state = xt, v
                cv.hline(xs, x_of(self.units), top if state else base, colour)
            else:
                style = opt[1] if len(opt) > 1 else "ramp"
                vmax = opt[2] if len(opt) > 2 else max(v for _, v in data) or 1
                vmin = min(0, min(v for _, v in data))
                span = vmax - vmin or 1
                top = y + 16
                yv = lambda v: base - int(round((v - vmin) * (base - top) / span))
                cv.hline(x_of(0), x_of(self.units), yv(0), AXIS, 1)
                pts = list(data) + [(self.units, data[-1][1])]
                for (t0, v0), (t1, v1) in zip(pts, pts[1:]):
                    if style == "step":
                        cv.hline(x_of(t0), x_of(t1), yv(v0), colour)
                        if v1 != v0 and t1 < self.units:
                            cv.vline(x_of(t1), yv(v0), yv(v1), colour)
                        if x_of(t1) - x_of(t0) >= 16 and t0 < self.units:
                            s = str(v0)
                            cv.text(x_of(t0) + 4, yv(v0) - 18 if v0 >= 0 else yv(v0) + 6, s, NOTE, 1 if len(s) > 2 else 2)
                    else:
                        if t1 == t0:
                            cv.vline(x_of(t0), yv(v0), yv(v1), colour)
                        else:
                            cv.line(x_of(t0), yv(v0), x_of(t1), yv(v1), colour)
                if style == "ramp" and len(opt) > 3:
                    for x in range(x_of(0), x_of(self.units), 6):
                        cv.rect(x, yv(vmax), x + 3, yv(vmax) + 1, AXIS)
                    cv.text(x_of(self.units) + 4 - text_width(opt[3], 1), yv(vmax) - 11, opt[3], NOTE, 1)
            y += rh
        for idx, t0, t1, s in self.notes:
            ny = tops[idx] + 4
            x0, x1 = x_of(t0), x_of(t1)
            cv.hline(x0, x1, ny + 6, NOTE, 1)
            cv.vline(x0, ny + 2, ny + 10, NOTE, 1)
            cv.vline(x1, ny + 2, ny + 10, NOTE, 1)
            tw = text_width(s, 1)
            cv.rect((x0 + x1 - tw) // 2 - 2, ny + 2, (x0 + x1 + tw) // 2 + 2, ny + 11, WHITE)
            cv.text((x0 + x1 - tw) // 2, ny + 3, s, NOTE, 1)
        for t, s in self.marks:
            cv.dashed_v(x_of(t) + 1, 8, h - 30, AXIS)
            cv.text(x_of(t) - text_width(s, 1) // 2, h - 24, s, NOTE, 1)
        cv.hline(LEFT, x_of(self.units), h - 30, AXIS, 1)
        cv.text(x_of(self.units) - text_width("T") - 2, h - 18, "T", NOTE)
        cv.save(path)


def diagrams():
    PT = 3
    d = {}
    d["ton"] = Diagram(
        14,
        [
            ("IN", "bool", [(1, 3), (5, 11)]),
            ("Q", "bool", [(8, 11)], "out"),
            ("ET", "value", [(0, 0), (1, 0), (3, 2), (3, 0), (5, 0), (8, PT), (11, PT), (11, 0)], "out", "ramp", PT, "PT"),
        ],
        notes=[(1, 5, 8, "PT")],
    )
    d["tof"] = Diagram(
        14,
        [
            ("IN", "bool", [(1, 3), (4, 6)]),
            ("Q", "bool", [(1, 9)], "out"),
            ("ET", "value", [(0, 0), (3, 0), (4, 1), (4, 0), (6, 0), (9, PT), (13, PT)], "out", "ramp", PT, "PT"),
        ],
        notes=[(1, 6, 9, "PT")],
    )
    d["tp"] = Diagram(
        16,
        [
            ("IN", "bool", [(1, 2), (5, 10), (12, 13), (13.5, 14)]),
            ("Q", "bool", [(1, 4), (5, 8), (12, 15)], "out"),
            ("ET", "value", [(0, 0), (1, 0), (4, PT), (4, 0), (5, 0), (8, PT), (10, PT), (10, 0), (12, 0), (15, PT), (15, 0)], "out", "ramp", PT, "PT"),
        ],
        notes=[(1, 1, 4, "PT"), (1, 5, 8, "PT"), (1, 12, 15, "PT")],
    )
    d["ctu"] = Diagram(
        14,
        [
            ("CU", "bool", [(1, 2), (3, 4), (5, 6), (7, 8), (11, 12)]),
            ("R", "bool", [(9, 10)]),
            ("CV", "value", [(0, 0), (1, 1), (3, 2), (5, 3), (7, 4), (9, 0), (11, 1)], "out", "step"),
            ("Q", "bool", [(5, 9)], "out"),
        ],
        marks=[(5, "CV >= PV (PV = 3)")],
    )
    d["ctd"] = Diagram(
        14,
        [
            ("CD", "bool", [(3, 4), (5, 6), (7, 8), (11, 12)]),
            ("LD", "bool", [(1, 2), (9, 10)]),
            ("CV", "value", [(0, 0), (1, 3), (3, 2), (5, 1), (7, 0), (9, 3), (11, 2)], "out", "step"),
            ("Q", "bool", [(0, 1), (7, 9)], "out"),
        ],
        marks=[(7, "CV <= 0")],
    )
    d["ctud"] = Diagram(
        16,
        [
            ("CU", "bool", [(1, 2), (3, 4), (5, 6)]),
            ("CD", "bool", [(8, 9), (10, 11), (12, 13)]),
            ("R", "bool", [(14, 15)]),
            ("LD", "bool", []),
            ("CV", "value", [(0, 0), (1, 1), (3, 2), (5, 3), (8, 2), (10, 1), (12, 0)], "out", "step"),
            ("QU", "bool", [(3, 10)], "out"),
            ("QD", "bool", [(0, 1), (12, 16)], "out"),
        ],
        marks=[(3, "CV >= PV (PV = 2)"), (12, "CV <= 0")],
    )
    d["r_trig"] = Diagram(
        12,
        [
            ("CLK", "bool", [(1, 5), (8, 10)]),
            ("Q", "bool", [(1, 2), (8, 9)], "out"),
        ],
        notes=[(1, 1, 2, "1 CYCLE")],
    )
    d["f_trig"] = Diagram(
        12,
        [
            ("CLK", "bool", [(1, 5), (8, 10)]),
            ("Q", "bool", [(5, 6), (10, 11)], "out"),
        ],
        notes=[(1, 5, 6, "1 CYCLE")],
    )
    d["sr"] = Diagram(
        14,
        [
            ("S1", "bool", [(1, 2), (6, 9)]),
            ("R", "bool", [(4, 5), (7, 11)]),
            ("Q1", "bool", [(1, 4), (6, 9)], "out"),
        ],
        marks=[(7, "S1 AND R: SET WINS")],
    )
    d["rs"] = Diagram(
        14,
        [
            ("S", "bool", [(1, 2), (6, 9)]),
            ("R1", "bool", [(4, 5), (7, 11)]),
            ("Q1", "bool", [(1, 4), (6, 7)], "out"),
        ],
        marks=[(7, "S AND R1: RESET WINS")],
    )
    d["rtc"] = Diagram(
        14,
        [
            ("IN", "bool", [(2, 10)]),
            ("Q", "bool", [(2, 10)], "out"),
            ("CDT", "value", [(0, 4), (2, 4), (10, 12), (10, 4)], "out", "ramp", 12),
        ],
        marks=[(2, "START AT PDT")],
    )
    return d


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, dia in sorted(diagrams().items()):
        dia.draw(os.path.join(OUT, name + ".png"))


if __name__ == "__main__":
    main()
