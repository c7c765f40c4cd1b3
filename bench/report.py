#!/usr/bin/python3
"""Turns the measurements of bench/run.sh into Markdown tables.

  report.py MACHINE PASSES_JSON BATCH_TXT CALLGRIND_TXT FORMATS_TXT SIZES_TXT

MACHINE: lines "key: value" about the machine; PASSES_JSON: Google
Benchmark's JSON output of passes_bench; BATCH_TXT: batch_run's lines;
CALLGRIND_TXT: lines "label instructions"; FORMATS_TXT: batch_run's lines
of the picture formats; SIZES_TXT: lines "label bytes", all PNG (or JPEG)
files of a run. Prints the machine, the passes, the whole-process table, the folder
runs and the picture formats beside the targets. Only reports: a missed
target is marked, not an error.
"""

import json
import sys

MIB = 1024

# label of the run, command line shown, io_floor label, instruction target,
# wall-time factor target (against the floor).
RUNS = [
    ("huecast", "huecast FRAME.IMG", "floor-huecast", 20_000_000, 4.0),
    ("greycast", "greycast FRAME.IMG", "floor-grey-full", 5_000_000, 1.5),
    ("greycast-small", "greycast -s FRAME.IMG", "floor-grey-small", 5_000_000, 1.5),
    ("wrapcast", "wrapcast FRAME.IMG", "floor-wrapcast", 2_500_000, 1.2),
]
RSS_TARGET_KIB = 4 * MIB

# One process per frame against one run of the whole batch into a folder:
# label of the per-frame runs, label of the folder run, command shown.
FOLDER_RUNS = [
    ("huecast", "huecast-folder", "huecast"),
    ("greycast", "greycast-folder", "greycast"),
    ("greycast-small", "greycast-small-folder", "greycast -s"),
    ("wrapcast", "wrapcast-folder", "wrapcast"),
]
FOLDER_SPEEDUP_TARGET = 2.0

# huecast --demosaic=fine against the classic run: label, classic label,
# shown, wall-time factor target.
FINE_RUNS = [
    ("huecast-fine", "huecast", "huecast --demosaic=fine FRAME.IMG", 3.0),
    ("huecast-fine-folder", "huecast-folder", "huecast --demosaic=fine --output-dir=DIR ...", 3.0),
]
FINE_INSTRUCTION_TARGET = 100_000_000

FORMAT_RSS_TARGET_KIB = 8 * MIB
PNG_RUN = "huecast-png"
PNG_BY_HAND = "huecast-bmp-then-convert"
PNG_TIME_TARGET = 0.5  # of the wall time by hand
PNG_SIZE_TARGET = 1.10  # of the size by hand
JPEG_RUN = "huecast-jpeg"
JPEG_FOLDER_RUN = "huecast-jpeg-folder"
JPEG_BY_HAND = "huecast-bmp-then-convert-jpeg"
BMP_RUN = "huecast-bmp"
JPEG_BMP_TARGET = 1.5  # of huecast's bitmap's wall time
JPEG_BY_HAND_TARGET = 0.25  # of the wall time by hand
BY_HAND = {PNG_BY_HAND: "huecast, then convert BMP PNG",
           JPEG_BY_HAND: "huecast, then convert BMP JPG",
           BMP_RUN: "huecast (BMP)",
           JPEG_FOLDER_RUN: "huecast --format=jpeg --output-dir (per frame)"}

PASS_NAMES = {
    "BM_huecast_row_decoding": "huecast row decoding (243 rows)",
    "BM_huecast_interpolation": "huecast interpolation with balance (records in memory)",
    "BM_huecast_interpolation_work_file": "huecast interpolation with balance (work file written)",
    "BM_huecast_levels": "huecast levels (records in memory)",
    "BM_huecast_output": "huecast output pass (records in memory, picture made)",
    "BM_huecast_output16": "huecast output pass with the 16-bit picture (records in memory)",
    "BM_colour_bitmap": "colour bitmap from the picture",
    "BM_colour_jpeg": "colour JPEG from the picture (quality 92, 4:4:4, optimised tables, metadata)",
    "BM_greycast_full": "greycast full size (picture and bitmap)",
    "BM_greycast_small": "greycast small (-s, picture and bitmap)",
    "BM_wrapcast_rewrap": "wrapcast re-wrap (in memory)",
}


def read_batch(path):
    runs = {}
    with open(path) as f:
        for line in f:
            fields = dict(item.split("=", 1) for item in line.split())
            runs[fields["label"]] = fields
    return runs


def read_instructions(path):
    counts = {}
    with open(path) as f:
        for line in f:
            label, count = line.split()
            counts[label] = int(count)
    return counts


def read_sizes(path):
    sizes = {}
    with open(path) as f:
        for line in f:
            label, size = line.split()
            sizes[label] = int(size)
    return sizes


def mark(ok):
    return "met" if ok else "**missed**"


def millions(n):
    return "%.2f M" % (n / 1e6)


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 1
    machine_path, passes_path, batch_path, callgrind_path, formats_path, sizes_path = argv
    with open(passes_path) as f:
        passes = json.load(f)
    batch = read_batch(batch_path)
    instructions = read_instructions(callgrind_path)
    any_run = next(iter(batch.values()))

    print("### Machine\n")
    with open(machine_path) as f:
        for line in f:
            key, _, value = line.strip().partition(":")
            if value:
                print("- %s: %s" % (key.strip(), value.strip()))
    print()

    print("### Passes (Google Benchmark, one iteration = one frame)\n")
    print("| pass | time per frame | throughput |")
    print("| --- | ---: | ---: |")
    for b in passes["benchmarks"]:
        name = PASS_NAMES.get(b["name"], b["name"])
        unit = b.get("time_unit", "ns")
        if "bytes_per_second" in b:
            rate = "%.0f MB/s" % (b["bytes_per_second"] / 1e6)
        elif "items_per_second" in b:
            rate = "%.0f k rows/s" % (b["items_per_second"] / 1e3)
        else:
            rate = ""
        print("| %s | %.0f %s | %s |" % (name, b["real_time"], "µs" if unit == "us" else unit, rate))
    print()

    print("### Whole process, default run (batch of %s frames, median of %s rounds)\n"
          % (any_run["frames"], any_run["rounds"]))
    print("| run | instructions | target | peak RSS | target | wall per frame | I/O floor "
          "| ratio | target |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    for label, shown, floor, instruction_target, factor in RUNS:
        run = batch[label]
        floor_run = batch[floor]
        count = instructions[label]
        rss = int(run["peak_rss_kib"])
        wall = float(run["median_us"])
        floor_wall = float(floor_run["median_us"])
        ratio = wall / floor_wall
        print("| `%s` | %s | <= %s %s | %.2f MiB | < 4 MiB %s | %.0f µs | %.0f µs | %.2fx | "
              "<= %.1fx %s |" % (shown, millions(count), millions(instruction_target),
                                 mark(count <= instruction_target), rss / MIB,
                                 mark(rss < RSS_TARGET_KIB), wall, floor_wall, ratio, factor,
                                 mark(ratio <= factor)))
    print()
    print("I/O floor runs: " + "; ".join(
        "%s %s instructions, %.2f MiB" % (floor, millions(instructions[floor]),
                                          int(batch[floor]["peak_rss_kib"]) / MIB)
        for _, _, floor, _, _ in RUNS) + ".")
    print("Wall spread (min..max per frame over the rounds): " + "; ".join(
        "%s %.0f..%.0f µs" % (label, float(batch[label]["min_us"]), float(batch[label]["max_us"]))
        for label in batch) + ".")
    print("A child's peak RSS cannot be below the timing driver's own, %.2f MiB."
          % (int(any_run["parent_rss_kib"]) / MIB))
    print()
    print_folder_runs(batch)
    print_fine_runs(batch, instructions)
    print_formats(read_batch(formats_path), read_sizes(sizes_path))
    return 0


def print_folder_runs(batch):
    print("### Several frames a run (`--output-dir`) against one process per frame\n")
    print("| run | one process per frame | one run into a folder | frames per second, "
          "ratio | target | peak RSS |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for single, folder, shown in FOLDER_RUNS:
        one = float(batch[single]["median_us"])
        many = float(batch[folder]["median_us"])
        speedup = one / many
        print("| `%s` | %.0f µs | %.0f µs | %.1fx | >= %.0fx %s | %.2f MiB |"
              % (shown, one, many, speedup, FOLDER_SPEEDUP_TARGET,
                 mark(speedup >= FOLDER_SPEEDUP_TARGET), int(batch[folder]["peak_rss_kib"]) / MIB))
    print()
    print("Both run on one CPU, so the ratio of frames per second is also the ratio per core.")
    print()


def print_fine_runs(batch, instructions):
    print("### The fine reconstruction against the classic one (wall time per frame)\n")
    print("| run | wall per frame | classic | ratio | target | peak RSS |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for label, classic, shown, factor in FINE_RUNS:
        wall = float(batch[label]["median_us"])
        base = float(batch[classic]["median_us"])
        print("| `%s` | %.0f µs | %.0f µs | %.2fx | <= %.1fx %s | %.2f MiB |"
              % (shown, wall, base, wall / base, factor, mark(wall / base <= factor),
                 int(batch[label]["peak_rss_kib"]) / MIB))
    count = instructions["huecast-fine"]
    print()
    print("Instructions of one `huecast --demosaic=fine` run: %s (classic %s; target <= %s, %s)."
          % (millions(count), millions(instructions["huecast"]),
             millions(FINE_INSTRUCTION_TARGET), mark(count <= FINE_INSTRUCTION_TARGET)))
    print()


def print_formats(formats, sizes):
    any_run = next(iter(formats.values()))
    print("### Picture formats (batch of %s frames, median of %s rounds)\n"
          % (any_run["frames"], any_run["rounds"]))
    print("| run | wall per frame | peak RSS | target |")
    print("| --- | ---: | ---: | ---: |")
    for label, run in formats.items():
        rss = int(run["peak_rss_kib"])
        shown = BY_HAND.get(label, label.replace("-", " --format=", 1))
        target = "< 8 MiB " + mark(rss < FORMAT_RSS_TARGET_KIB) \
            if label not in BY_HAND or label == JPEG_FOLDER_RUN else "-"
        print("| `%s` | %.0f µs | %.2f MiB | %s |" % (shown, float(run["median_us"]), rss / MIB,
                                                    target))
    print()
    png = float(formats[PNG_RUN]["median_us"])
    by_hand = float(formats[PNG_BY_HAND]["median_us"])
    size_ratio = sizes[PNG_RUN] / sizes[PNG_BY_HAND]
    frames = int(any_run["frames"])
    print("`huecast --format=png` against `huecast` then `convert` of the bitmap: "
          "%.0f µs against %.0f µs a frame, %.2fx of the time (target <= %.1fx, %s); "
          "%.0f against %.0f bytes a file, %.3fx of the size (target <= %.2fx, %s)."
          % (png, by_hand, png / by_hand, PNG_TIME_TARGET, mark(png / by_hand <= PNG_TIME_TARGET),
             sizes[PNG_RUN] / frames, sizes[PNG_BY_HAND] / frames, size_ratio, PNG_SIZE_TARGET,
             mark(size_ratio <= PNG_SIZE_TARGET)))
    print()
    jpeg = float(formats[JPEG_RUN]["median_us"])
    bmp = float(formats[BMP_RUN]["median_us"])
    jpeg_by_hand = float(formats[JPEG_BY_HAND]["median_us"])
    print("`huecast --format=jpeg`: %.0f µs a frame against %.0f µs for huecast's bitmap, "
          "%.2fx (target <= %.1fx, %s), and against %.0f µs for `huecast` then `convert` to "
          "JPEG, %.2fx (target <= %.2fx, %s); %.0f bytes a file against %.0f by hand."
          % (jpeg, bmp, jpeg / bmp, JPEG_BMP_TARGET, mark(jpeg / bmp <= JPEG_BMP_TARGET),
             jpeg_by_hand, jpeg / jpeg_by_hand, JPEG_BY_HAND_TARGET,
             mark(jpeg / jpeg_by_hand <= JPEG_BY_HAND_TARGET),
             sizes[JPEG_RUN] / frames, sizes[JPEG_BY_HAND] / frames))
    folder = float(formats[JPEG_FOLDER_RUN]["median_us"])
    print()
    print("The whole batch in one run into a folder: %.0f µs a frame, %.2fx of `huecast` then "
          "`convert` (%s)." % (folder, folder / jpeg_by_hand,
                              mark(folder / jpeg_by_hand <= JPEG_BY_HAND_TARGET)))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
