#!/usr/bin/python3
"""The Python module's speed: frame.colour() beside the C interface's
fc_colour_picture on the same frame (the fastest of several rounds, in
microseconds per call), and threads converting frames side by side, N =
min(8, CPUs this process may use), as frames per second against one thread.

Usage: python_bench.py BUILD_DIR FRAME.IMG [FRAMES.IMG...]
BUILD_DIR holds the module (python/) and bench/capi_colour_time. Targets:
colour() within 1.2 times the C call; N threads at least 0.6 N times one
thread's frames per second. Prints a Markdown table, with the CPUs the process kept busy during the
N-thread run: on a machine whose other work leaves fewer than N free, the
speed-up is bounded by those; exits 0 either way.
"""

import os
import resource
import subprocess
import sys
import threading
import time

CALLS = int(os.environ.get("CALLS", "20"))
ROUNDS = int(os.environ.get("ROUNDS", "7"))
OVERHEAD_TARGET = 1.2
SCALING_TARGET = 0.6
MOST_THREADS = 8


def fastest_colour(frame):
    best = None
    for _ in range(ROUNDS):
        start = time.perf_counter()
        for _ in range(CALLS):
            frame.colour()
        per_call = (time.perf_counter() - start) / CALLS * 1e6
        best = per_call if best is None else min(best, per_call)
    return best


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def frames_per_second(frames, threads, per_thread):
    """Frames converted per second by `threads` threads, each converting
    `per_thread` frames of the batch, and the CPUs the process kept busy
    meanwhile (CPU time over wall time: below `threads` when the machine's
    other work takes the rest)."""
    barrier = threading.Barrier(threads + 1)

    def work(i):
        barrier.wait()
        for k in range(per_thread):
            frames[(i + k) % len(frames)].colour(balance="auto")

    workers = [threading.Thread(target=work, args=(i,)) for i in range(threads)]
    for w in workers:
        w.start()
    barrier.wait()
    start, cpu = time.perf_counter(), cpu_seconds()
    for w in workers:
        w.join()
    wall = time.perf_counter() - start
    return threads * per_thread / wall, (cpu_seconds() - cpu) / wall


def main():
    build, paths = sys.argv[1], sys.argv[2:]
    sys.path.insert(0, os.path.join(build, "python"))
    import framecast

    c_time = float(subprocess.run(
        [os.path.join(build, "bench", "capi_colour_time"), paths[0], str(CALLS), str(ROUNDS)],
        check=True, capture_output=True, text=True).stdout)
    frame = framecast.open(paths[0])
    py_time = fastest_colour(frame)
    ratio = py_time / c_time

    frames = [framecast.open(p) for p in paths]
    n = min(MOST_THREADS, len(os.sched_getaffinity(0)))
    per_thread = max(4, CALLS // 2)
    one, _ = max(frames_per_second(frames, 1, per_thread) for _ in range(3))
    many, busy = max(frames_per_second(frames, n, per_thread) for _ in range(3))
    scaling = many / one

    def verdict(ok):
        return "met" if ok else "missed"

    print("| Measure | Value | Target |")
    print("|---|---|---|")
    print("| fc_colour_picture (C), µs per call | %.0f | |" % c_time)
    print("| frame.colour() (Python), µs per call | %.0f | |" % py_time)
    print("| Python / C | %.3f | ≤ %.1f: %s |" % (ratio, OVERHEAD_TARGET,
                                                  verdict(ratio <= OVERHEAD_TARGET)))
    print("| 1 thread, frames/s (colour, balance=\"auto\") | %.1f | |" % one)
    print("| %d threads, frames/s | %.1f | |" % (n, many))
    print("| CPUs busy during the %d-thread run | %.1f | |" % (n, busy))
    print("| speed-up with %d threads | %.2f (%.2f N) | ≥ %.1f N: %s |" % (
        n, scaling, scaling / n, SCALING_TARGET, verdict(scaling >= SCALING_TARGET * n)))


if __name__ == "__main__":
    main()
