#!/usr/bin/python3
"""Turns the measurements of bench/run.sh into Markdown tables.

  report.py MACHINE PASSES_JSON BATCH_TXT CALLGRIND_TXT

MACHINE: lines "key: value" about the machine; PASSES_JSON: Google
Benchmark's JSON output of passes_bench; BATCH_TXT: batch_run's lines;
CALLGRIND_TXT: lines "label instructions". Prints the machine, the passes
and the whole-process table beside the targets. Only reports: a missed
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

PASS_NAMES = {
    "BM_huecast_row_decoding": "huecast row decoding (243 rows)",
    "BM_huecast_interpolation": "huecast interpolation with balance (records in memory)",
    "BM_huecast_interpolation_work_file": "huecast interpolation with balance (work file written)",
    "BM_huecast_levels": "huecast levels (records in memory)",
    "BM_huecast_output": "huecast output pass (records in memory, picture made)",
    "BM_huecast_output16": "huecast output pass with the 16-bit picture (records in memory)",
    "BM_colour_bitmap": "colour bitmap from the picture",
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


def mark(ok):
    return "met" if ok else "**missed**"


def millions(n):
    return "%.2f M" % (n / 1e6)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 1
    machine_path, passes_path, batch_path, callgrind_path = argv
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
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
