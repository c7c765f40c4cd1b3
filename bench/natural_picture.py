#!/usr/bin/python3
"""Writes natural-looking pictures as binary PPM (P6) files, deterministically.

The picture is a landscape of smooth multi-octave value noise: a sky whose
blue deepens towards the top, a horizon with hills whose outline is itself
noise, ground whose colour drifts between greens and browns, a few hard-edged
objects (stones, a post, a bright line) and fine texture everywhere, so that
a frame made from it has gradients, edges, dark and bright parts and colour,
as a photograph has.

  natural_picture.py [--seed N] [--size WxH] OUTPUT.ppm
      one picture (default 640x480, seed 1)
  natural_picture.py [--seed N] --batch COUNT DIRECTORY
      COUNT different 640x480 pictures natural-NNN.ppm, cut from one larger
      picture at different places

The same arguments always give the same bytes (no use of the random module,
only an integer hash).
"""

import argparse
import math
import os
import sys

MASK = 0xFFFFFFFF


def lattice(seed, ix, iy):
    """A value in [0, 1) for the lattice point (ix, iy), from an integer hash."""
    h = (ix * 0x27D4EB2D + iy * 0x165667B1 + seed * 0x9E3779B9) & MASK
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & MASK
    h ^= h >> 12
    h = (h * 0x297A2D39) & MASK
    h ^= h >> 15
    return h / 4294967296.0


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


class Octave:
    """Value noise on a square lattice of `cell` pixels, for rows of `width`."""

    def __init__(self, seed, cell, width, height):
        self.cell = cell
        self.seed = seed
        columns = width // cell + 2
        rows = height // cell + 2
        self.grid = [[lattice(seed, ix, iy) for ix in range(columns)] for iy in range(rows)]
        self.ix = [x // cell for x in range(width)]
        self.fx = [smooth((x % cell) / cell) for x in range(width)]

    def row(self, y):
        iy = y // self.cell
        fy = smooth((y % self.cell) / self.cell)
        top = self.grid[iy]
        bottom = self.grid[iy + 1]
        out = []
        for ix, fx in zip(self.ix, self.fx):
            a = top[ix] + (top[ix + 1] - top[ix]) * fx
            b = bottom[ix] + (bottom[ix + 1] - bottom[ix]) * fx
            out.append(a + (b - a) * fy)
        return out


def fbm_rows(seed, width, height, base_cell, octaves):
    """Yields rows of fractal noise in about [0, 1]: octaves of halving cell size."""
    layers = []
    amplitude = 1.0
    total = 0.0
    cell = base_cell
    for o in range(octaves):
        layers.append((Octave(seed * 31 + o, max(cell, 2), width, height), amplitude))
        total += amplitude
        amplitude *= 0.5
        cell //= 2
    for y in range(height):
        acc = [0.0] * width
        for layer, amp in layers:
            r = layer.row(y)
            acc = [s + amp * v for s, v in zip(acc, r)]
        yield [s / total for s in acc]


def clamp(v):
    return 0 if v < 0 else (255 if v > 255 else int(v))


def render(seed, width, height):
    """The picture as bytes of RGB triples, top row first."""
    horizon_noise = Octave(seed * 7 + 3, 128, width, 2)
    horizon_detail = Octave(seed * 7 + 4, 24, width, 2)
    hills = horizon_noise.row(0)
    detail = horizon_detail.row(0)
    horizon = [int(height * (0.30 + 0.22 * h + 0.04 * d)) for h, d in zip(hills, detail)]

    # Hard-edged objects: (centre x, centre y, radius, colour) stones.
    stones = []
    for i in range(6):
        cx = int(lattice(seed, 101, i) * width)
        cy = int(height * (0.62 + 0.33 * lattice(seed, 102, i)))
        radius = int(width * (0.03 + 0.06 * lattice(seed, 103, i)))
        shade = 70 + int(120 * lattice(seed, 104, i))
        stones.append((cx, cy, radius, (shade + 20, shade, shade - 25)))
    post_x = int(width * (0.2 + 0.6 * lattice(seed, 105, 0)))
    post_w = max(4, width // 60)
    line_y = int(height * 0.85)

    texture = fbm_rows(seed, width, height, 96, 5)
    hue = fbm_rows(seed + 1000, width, height, 192, 2)
    wet = fbm_rows(seed + 2000, width, height, 160, 2)
    out = bytearray()
    for y in range(height):
        t = next(texture)
        h = next(hue)
        w = next(wet)
        for x in range(width):
            n = t[x]
            if y < horizon[x]:
                # Sky: deep blue at the top, pale near the horizon, soft clouds.
                up = 1.0 - y / max(horizon[x], 1)
                cloud = max(0.0, n - 0.52) * 3.0
                r = 120 + 90 * (1 - up) + 160 * cloud
                g = 150 + 70 * (1 - up) + 150 * cloud
                b = 200 + 50 * (1 - up) + 60 * cloud
            else:
                # Ground: greens drifting into browns, darker where damp.
                mix = h[x]
                light = 0.35 + 0.9 * n
                damp = 0.6 + 0.5 * w[x]
                r = (60 + 120 * mix) * light * damp
                g = (110 + 40 * (1 - mix)) * light * damp
                b = (40 + 30 * mix) * light * damp
                depth = (y - horizon[x]) / max(height - horizon[x], 1)
                r *= 0.7 + 0.5 * depth
                g *= 0.7 + 0.5 * depth
                b *= 0.7 + 0.5 * depth
            for cx, cy, radius, colour in stones:
                dx = x - cx
                dy = (y - cy) * 1.6
                if dx * dx + dy * dy < radius * radius:
                    grain = 0.75 + 0.5 * n
                    r, g, b = colour[0] * grain, colour[1] * grain, colour[2] * grain
            if post_x <= x < post_x + post_w and y > horizon[post_x] - height // 6:
                r, g, b = 55 + 40 * n, 35 + 30 * n, 25 + 20 * n
            if abs(y - line_y - int(6 * math.sin(x / 37.0))) <= 1:
                r, g, b = 250, 245, 200
            out += bytes((clamp(r), clamp(g), clamp(b)))
    return bytes(out)


def write_ppm(path, width, height, pixels):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(pixels)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--size", default="640x480")
    parser.add_argument("--batch", type=int, metavar="COUNT")
    parser.add_argument("output")
    args = parser.parse_args(argv)
    width, height = (int(v) for v in args.size.lower().split("x"))
    if width < 16 or height < 16:
        parser.error("--size must be at least 16x16")

    if args.batch is None:
        write_ppm(args.output, width, height, render(args.seed, width, height))
        return 0

    # One larger picture; each batch picture is a window of it at its own place.
    big_w, big_h = width + width // 2, height + height // 2
    big = render(args.seed, big_w, big_h)
    os.makedirs(args.output, exist_ok=True)
    for i in range(args.batch):
        left = int(lattice(args.seed, 201, i) * (big_w - width))
        top = int(lattice(args.seed, 202, i) * (big_h - height))
        rows = bytearray()
        for y in range(top, top + height):
            start = 3 * (y * big_w + left)
            rows += big[start:start + 3 * width]
        write_ppm(os.path.join(args.output, "natural-%03d.ppm" % i), width, height, bytes(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
