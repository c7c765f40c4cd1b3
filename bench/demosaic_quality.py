#!/usr/bin/python3
"""The colour reconstructions' quality, measured as demosaicking papers do.

Each picture of the set (demosaic_set) is taken as the scene, mosaiced
through the sensor model by makeframe --ppm, rebuilt by the core
(demosaic_rows: the 241 image rows before the row stretch, balance and
saturation neutral, linear tone), fitted with one least-squares gain per
channel and compared with the scene on 8-bit values, a 4-pixel border left
out: PSNR per channel and CPSNR (of the three channels' mean squared error),
then the mean of the pictures' dB. "stored": the scene is the photograph's
8-bit sRGB values; "linear": the same decoded to linear light first.

Also the flat-field check: flat scenes through whole huecast runs (default
factors and saturation, -l0 -h4095 -G1, 8-bit PPM), the spread of each
channel over the picture away from its edges.

  demosaic_quality.py BUILD_DIR      prints the Markdown tables
"""

import os
import subprocess
import sys
import tempfile

import numpy as np

import demosaic_set as ds

METHODS = ("classic", "fine")
PROTOCOLS = ("stored", "linear")
FLAT_COLOURS = ((128, 128, 128), (200, 40, 30), (230, 120, 20), (30, 60, 200), (20, 20, 20),
                (60, 60, 60))
FLAT_LEVELS = ("-l0", "-h4095", "-G1")
FLAT_MARGIN = 8  # output pixels left out at each edge of a flat picture
STRETCH_ROWS = 3  # the row stretch repeats every 3 picture rows
FRAME_HEADER_BYTES = 5120
SENSOR_ROW_BYTES = 512


def frame_samples(frame_path):
    """The photosites under the picture's pixels (sensor rows 1..241, columns 2..501)."""
    data = np.fromfile(frame_path, dtype=np.uint8)[FRAME_HEADER_BYTES:]
    rows = data[2 * SENSOR_ROW_BYTES:SENSOR_ROW_BYTES * (ds.HEIGHT + 2)].reshape(ds.HEIGHT, SENSOR_ROW_BYTES)
    return rows[:, 2:2 + ds.WIDTH]


def make_frames(build, work, scenes):
    """Frame files of the scenes, by makeframe; checks the sensor model's mosaic."""
    makeframe = os.path.join(build, "tools", "makeframe")
    frames = []
    for n, scene in enumerate(scenes):
        ppm = os.path.join(work, f"scene{n}.ppm")
        frame = os.path.join(work, f"scene{n}.IMG")
        ds.write_ppm(ppm, scene)
        subprocess.run([makeframe, "--ppm", ppm, frame], check=True)
        if not np.array_equal(frame_samples(frame), ds.mosaic(scene)):
            sys.exit("makeframe's mosaic differs from the benchmark's sensor model")
        frames.append(frame)
    return frames


def reconstruct(build, method, frames, work):
    tool = os.path.join(build, "bench", "demosaic_rows")
    outputs = [f[:-4] + f".{method}.rows" for f in frames]
    args = [tool, method]
    for f, o in zip(frames, outputs):
        args += [f, o]
    subprocess.run(args, check=True)
    pictures = []
    for o in outputs:
        rows = np.fromfile(o, dtype="<i2").reshape(ds.HEIGHT, ds.WIDTH, 3)
        pictures.append(rows.astype(np.float64) / ds.COMPONENT_SCALE)
    return pictures


def quality_tables(build, work):
    pictures = ds.report_pictures()
    held = [(label + " (training)", src, pic) for label, src, pic in ds.training_pictures()
            if int(label.rsplit("-", 1)[1]) <= len(ds.REPORT_CROPS)]
    results = {}
    for group, set_ in (("reporting", pictures), ("training", held)):
        for protocol in PROTOCOLS:
            scenes = [p if protocol == "stored" else ds.linear_light(p) for _, _, p in set_]
            frames = make_frames(build, work, scenes)
            for method in METHODS:
                outs = reconstruct(build, method, frames, work)
                results[(group, protocol, method)] = [ds.psnr_of(o, s) for o, s in zip(outs, scenes)]
            for f in frames:
                os.remove(f)
    return pictures, held, results


def print_quality(pictures, held, results):
    print("### Colour reconstruction: CPSNR (dB)\n")
    print(f"Reporting pictures: {len(pictures)} crops of {len(ds.REPORTING)} photographs "
          f"({', '.join(ds.REPORTING)}), none of them used in training.\n")
    print("| picture | classic stored | fine stored | gain | classic linear | fine linear | gain |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for i, (label, _, _) in enumerate(pictures):
        cells = []
        for protocol in PROTOCOLS:
            c = results[("reporting", protocol, "classic")][i][3]
            f = results[("reporting", protocol, "fine")][i][3]
            cells += [f"{c:.2f}", f"{f:.2f}", f"{f - c:+.2f}"]
        print(f"| {label} | " + " | ".join(cells) + " |")
    for group, count in (("reporting", len(pictures)), ("training", len(held))):
        cells = []
        for protocol in PROTOCOLS:
            c = np.mean([r[3] for r in results[(group, protocol, "classic")]])
            f = np.mean([r[3] for r in results[(group, protocol, "fine")]])
            cells += [f"**{c:.2f}**", f"**{f:.2f}**", f"**{f - c:+.2f}**"]
        name = "mean" if group == "reporting" else "mean of the training photographs' fixed crops"
        print(f"| {name} ({count}) | " + " | ".join(cells) + " |")
    print()
    print("Per channel, mean PSNR (dB) over the reporting pictures:\n")
    print("| protocol | method | R | G | B |")
    print("|---|---|---:|---:|---:|")
    for protocol in PROTOCOLS:
        for method in METHODS:
            r = np.array(results[("reporting", protocol, method)])
            print(f"| {protocol} | {method} | {r[:, 0].mean():.2f} | {r[:, 1].mean():.2f} | "
                  f"{r[:, 2].mean():.2f} |")
    print()
    worse = [pictures[i][0] for i in range(len(pictures))
             if results[("reporting", "stored", "fine")][i][3]
             < results[("reporting", "stored", "classic")][i][3]]
    print("Pictures worse with fine than with classic (stored values): "
          + (", ".join(worse) if worse else "none") + "\n")


def read_picture(path):
    with ds.Image.open(path) as image:
        return np.asarray(image.convert("RGB"))


def spread(picture, period=1):
    """Per channel, the largest spread (maximum - minimum) among the picture rows
    of one place in each `period` rows, away from the edges."""
    inner = picture[FLAT_MARGIN:-FLAT_MARGIN, FLAT_MARGIN:-FLAT_MARGIN]
    worst = np.zeros(3, dtype=int)
    for first in range(period):
        rows = inner[(first - FLAT_MARGIN) % period::period].reshape(-1, 3)
        worst = np.maximum(worst, rows.max(axis=0) - rows.min(axis=0))
    return worst


def print_flat_fields(build, work):
    huecast = os.path.join(build, "huecast", "huecast")
    print("### Flat fields: spread of each channel (8-bit levels)\n")
    print("Default factors and saturation, " + " ".join(FLAT_LEVELS)
          + f", {FLAT_MARGIN} pixels left out at each edge; largest minus smallest value of R, G, B.\n")
    print("The row stretch blends each pair of image rows into three picture rows with\n"
          "truncated sixths, which alone puts the picture rows of a flat field up to 2 levels\n"
          "apart whatever the reconstruction; \"by kind of row\" compares the picture rows made\n"
          "the same way (rows 3k, 3k + 1 and 3k + 2 each on their own), so that what remains\n"
          "is the reconstruction's: its four mosaic phases.\n")
    print("| scene colour | classic, all rows | classic, by kind of row | fine, all rows "
          "| fine, by kind of row |")
    print("|---|---|---|---|---|")
    for colour in FLAT_COLOURS:
        scene = np.empty((ds.HEIGHT, ds.WIDTH, 3), dtype=np.uint8)
        scene[:] = colour
        frame = make_frames(build, work, [scene])[0]
        cells = []
        for method in METHODS:
            out = os.path.join(work, f"flat.{method}.ppm")
            subprocess.run([huecast, *FLAT_LEVELS, "--format=ppm", f"--demosaic={method}", frame, out],
                           check=True, stderr=subprocess.DEVNULL)
            p = read_picture(out).astype(int)
            cells.append(", ".join(str(int(v)) for v in spread(p)))
            cells.append(", ".join(str(int(v)) for v in spread(p, STRETCH_ROWS)))
        print(f"| {colour} | " + " | ".join(cells) + " |")
    print()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    ds.ensure_sources()
    with tempfile.TemporaryDirectory() as work:
        print_quality(*quality_tables(build, work))
        print_flat_fields(build, work)


if __name__ == "__main__":
    main()
