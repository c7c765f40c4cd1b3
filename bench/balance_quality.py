#!/usr/bin/python3
"""The automatic balance's error, measured as colour-constancy work does.

Each picture of the demosaicking set (demosaic_set: the reporting pictures
and the training photographs' fixed crops) is cast with known illuminant
gains (warm, cool, green, magenta), mosaiced by makeframe --ppm, and
huecast --balance=auto chooses its factors, with the classic and the fine
reconstruction. A grey of the scene reaches the components as the cast's
gains (the components of a flat grey v are 16 v each), so the neutral axis
after balance is the gains times the chosen factors; its angle to R = G = B
is the error. Printed: the median and 95th percentile over all pictures and
casts.

The same is computed for other estimators from the literature on the fine
reconstruction's components (demosaic_rows, balance neutral) with the
balance's own choice of counted pixels, to compare them with grey world.

  balance_quality.py BUILD_DIR      prints the Markdown table
"""

import os
import re
import subprocess
import sys
import tempfile

import numpy as np

import demosaic_set as ds

CASTS = {"warm": (1.0, 0.78, 0.52), "cool": (0.66, 0.84, 1.0), "green": (0.72, 1.0, 0.68),
         "magenta": (1.0, 0.68, 0.92)}
BALANCE_LINE = re.compile(rb"huecast: balance -r(\d+) -g(\d+) -b(\d+)")
SAMPLE_TOP = 255  # a photosite at it is clipped and its pixels don't count
NEARLY_BLACK_GREEN = 255  # green components at or below it don't count
FRAME_HEADER_BYTES = 5120
ROW_BYTES = 512


def angle(a, b):
    a = np.asarray(a, float) / np.linalg.norm(a)
    b = np.asarray(b, float) / np.linalg.norm(b)
    return float(np.degrees(np.arccos(np.clip((a * b).sum(), -1.0, 1.0))))


def cast_frames(build, work):
    pictures = ds.report_pictures() + [
        p for p in ds.training_pictures() if int(p[0].rsplit("-", 1)[1]) <= len(ds.REPORT_CROPS)]
    frames = []
    for label, _, picture in pictures:
        for name, gains in CASTS.items():
            scene = np.clip(np.floor(picture * np.array(gains) + 0.5), 0, 255).astype(np.uint8)
            ppm = os.path.join(work, f"{label}-{name}.ppm")
            frame = ppm[:-4] + ".IMG"
            ds.write_ppm(ppm, scene)
            subprocess.run([os.path.join(build, "tools", "makeframe"), "--ppm", ppm, frame],
                           check=True)
            os.remove(ppm)
            frames.append((frame, np.array(gains)))
    return frames


def program_errors(build, frames, method):
    huecast = os.path.join(build, "huecast", "huecast")
    errors = []
    for frame, gains in frames:
        run = subprocess.run([huecast, "--balance=auto", f"--demosaic={method}", frame,
                              frame[:-4] + ".BMP"], check=True, stderr=subprocess.PIPE)
        factors = np.array([int(v) for v in BALANCE_LINE.match(run.stderr).groups()])
        errors.append(angle(gains * factors, (1, 1, 1)))
    return errors


def counted(frame, components):
    """The pixels the balance counts: no clipped photosite among the five it is
    made from, green above nearly black."""
    data = np.fromfile(frame, dtype=np.uint8)[FRAME_HEADER_BYTES:]
    s = data[ROW_BYTES:ROW_BYTES * 244].reshape(243, ROW_BYTES).astype(int)  # sensor rows 0..242
    around = (s[1:242, 2:502], s[1:242, 1:501], s[1:242, 3:503], s[0:241, 2:502], s[2:243, 2:502])
    clipped = np.zeros(components.shape[:2], dtype=bool)
    for a in around:
        clipped |= a >= SAMPLE_TOP
    return ~clipped & (components[..., 1] > NEARLY_BLACK_GREEN)


def shades_of_grey(p):
    return lambda c: (c ** p).mean(axis=0) ** (1.0 / p)


def grey_edge(p):
    def estimate(components, mask):
        out = []
        for ch in range(3):
            gy, gx = np.gradient(components[..., ch])
            out.append((np.hypot(gx, gy)[mask] ** p).mean() ** (1.0 / p))
        return np.array(out)
    return estimate


def bright_pixels(share):
    def estimate(c):
        total = c.sum(axis=1)
        return c[total >= np.quantile(total, 1 - share)].mean(axis=0)
    return estimate


ESTIMATORS = {
    "grey world (mean)": lambda c: c.mean(axis=0),
    "shades of grey, p = 6": shades_of_grey(6),
    "shades of grey, p = 8": shades_of_grey(8),
    "bright pixels, top 2 %": bright_pixels(0.02),
    "bright pixels, top 5 %": bright_pixels(0.05),
}
EDGE_ESTIMATORS = {"grey edge, p = 1": grey_edge(1), "grey edge, p = 6": grey_edge(6)}


def estimator_errors(build, frames):
    tool = os.path.join(build, "bench", "demosaic_rows")
    args = [tool, "fine"]
    for frame, _ in frames:
        args += [frame, frame[:-4] + ".rows"]
    subprocess.run(args, check=True)
    errors = {name: [] for name in list(ESTIMATORS) + list(EDGE_ESTIMATORS)}
    for frame, gains in frames:
        c = np.fromfile(frame[:-4] + ".rows", dtype="<i2").reshape(ds.HEIGHT, ds.WIDTH, 3)
        c = c.astype(np.float64)
        mask = counted(frame, c)
        for name, estimate in ESTIMATORS.items():
            errors[name].append(angle(estimate(c[mask]), gains))
        for name, estimate in EDGE_ESTIMATORS.items():
            errors[name].append(angle(estimate(c, mask), gains))
    return errors


def row(name, errors):
    return f"| {name} | {np.median(errors):.2f}° | {np.percentile(errors, 95):.2f}° |"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    ds.ensure_sources()
    with tempfile.TemporaryDirectory() as work:
        frames = cast_frames(build, work)
        print("### Automatic balance: angular error of the neutral axis\n")
        print(f"{len(frames)} frames: {len(frames) // len(CASTS)} pictures, each cast "
              + ", ".join(f"{n} {g}" for n, g in CASTS.items()) + " (gains of R, G, B).\n")
        print("| estimator | median | 95th percentile |")
        print("|---|---:|---:|")
        for method in ("classic", "fine"):
            print(row(f"`huecast --balance=auto --demosaic={method}` (grey world)",
                      program_errors(build, frames, method)))
        for name, errors in estimator_errors(build, frames).items():
            print(row(f"{name}, on the fine reconstruction", errors))
        print()


if __name__ == "__main__":
    main()
