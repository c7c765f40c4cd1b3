#!/usr/bin/python3
"""Trains huecast's fine colour reconstruction and writes its coefficients.

For each mosaic phase (the parities of the picture row and column) a linear
filter over the RADIUS-neighbourhood of
photosites predicts the scene's R, G and B at the centre photosite. The
filters are fitted by least squares on the training photographs (both the
stored values and the same scenes in linear light), under the constraint
that a flat field comes back exactly and the same at every phase: each
filter's coefficients over the photosites of one kind add up to the same
share of that kind in the inverse of the mixing. They are then rounded to
integers at a fixed-point shift, the kind sums kept exact.

  train_demosaic.py OUTPUT.h      writes the C++ header of coefficients
  train_demosaic.py --evaluate    prints the CPSNR of the filters (in floating
                                  point) on the reporting pictures

Repeatable: fixed crops and seed (demosaic_set), one thread, a direct solve.
"""

import argparse
import sys

import numpy as np

import demosaic_set as ds

RADIUS = 5  # 11 x 11 photosites
TAPS = (2 * RADIUS + 1) ** 2
RIDGE = 1e-3  # per training pixel, keeps the normal equations well posed
COEFFICIENT_LIMIT = 32767  # each coefficient fits 16 bits
ACCUMULATOR_LIMIT = 2 ** 31 - 1


def padded(samples):
    return np.pad(samples.astype(np.int64), RADIUS, mode="reflect")


def windows(p):
    """HEIGHT x WIDTH x TAPS: every pixel's neighbourhood, row by row."""
    from numpy.lib.stride_tricks import sliding_window_view

    return sliding_window_view(p, (2 * RADIUS + 1, 2 * RADIUS + 1)).reshape(
        p.shape[0] - 2 * RADIUS, p.shape[1] - 2 * RADIUS, TAPS)


def kind_masks(phase):
    """4 x TAPS: which taps of a window at `phase` are of each kind."""
    y0, x0 = divmod(phase, 2)
    masks = np.zeros((4, TAPS))
    for dy in range(-RADIUS, RADIUS + 1):
        for dx in range(-RADIUS, RADIUS + 1):
            k = ds.kind_index(y0 + dy, x0 + dx)
            masks[k, (dy + RADIUS) * (2 * RADIUS + 1) + dx + RADIUS] = 1
    return masks


# The flat-field kind sums: 4 x 3, the minimum-norm S with S^T M / 4 = I.
KIND_SUMS = 4 * np.linalg.pinv(ds.MIXING.astype(np.float64)).T


def scenes(pictures):
    for label, _, picture in pictures:
        yield label, picture
        yield label + "-linear", ds.linear_light(picture)


def normal_equations(pictures):
    ata = np.zeros((4, TAPS, TAPS))
    atb = np.zeros((4, TAPS, 3))
    counts = np.zeros(4)
    b = ds.BORDER
    for _, scene in scenes(pictures):
        p = padded(ds.mosaic(scene))
        win = windows(p)[b:-b, b:-b].astype(np.float64)
        target = scene[b:-b, b:-b].astype(np.float64)
        for phase in range(4):
            y0, x0 = divmod(phase, 2)
            ys, xs = (y0 + b) % 2, (x0 + b) % 2  # the phase within the cut
            w = win[ys::2, xs::2].reshape(-1, TAPS)
            t = target[ys::2, xs::2].reshape(-1, 3)
            ata[phase] += w.T @ w
            atb[phase] += w.T @ t
            counts[phase] += len(w)
    return ata, atb, counts


def solve(ata, atb, count, phase):
    """The constrained least-squares filter, TAPS x 3."""
    masks = kind_masks(phase)
    n = TAPS + 4
    kkt = np.zeros((n, n))
    kkt[:TAPS, :TAPS] = ata + RIDGE * max(count, 1) * np.eye(TAPS)
    kkt[:TAPS, TAPS:] = masks.T
    kkt[TAPS:, :TAPS] = masks
    rhs = np.zeros((n, 3))
    rhs[:TAPS] = atb
    rhs[TAPS:] = KIND_SUMS
    return np.linalg.solve(kkt, rhs)[:TAPS]


def train(pictures):
    ata, atb, counts = normal_equations(pictures)
    filters = np.zeros((4, TAPS, 3))
    for phase in range(4):
        filters[phase] = solve(ata[phase], atb[phase], counts[phase], phase)
    return filters, counts


def quantise(filters):
    """Integer coefficients in component units at the largest shift that fits."""
    scale = ds.COMPONENT_SCALE
    for shift in range(16, 0, -1):
        q = np.rint(filters * scale * 2 ** shift).astype(np.int64)
        # Keep every kind sum exact: the largest coefficient of each kind takes the rest.
        for phase in range(4):
            masks = kind_masks(phase)
            for j in range(4):
                taps = np.nonzero(masks[j])[0]
                want = np.rint(KIND_SUMS[j] * scale * 2 ** shift).astype(np.int64)
                for c in range(3):
                    have = q[phase, taps, c].sum()
                    big = taps[np.argmax(abs(q[phase, taps, c]))]
                    q[phase, big, c] += want[c] - have
        worst = 255 * abs(q).sum(axis=1).max() + 2 ** (shift - 1)
        if abs(q).max() <= COEFFICIENT_LIMIT and worst <= ACCUMULATOR_LIMIT:
            return q, shift
    raise SystemExit("no shift fits")


def apply_float(filters, samples):
    win = windows(padded(samples)).astype(np.float64)
    out = np.zeros(samples.shape + (3,))
    for phase in range(4):
        y0, x0 = divmod(phase, 2)
        out[y0::2, x0::2] = win[y0::2, x0::2] @ filters[phase]
    return np.clip(out, 0, None)


def evaluate(filters):
    results = {"stored": [], "linear": []}
    for label, _, picture in ds.report_pictures():
        for protocol, scene in (("stored", picture), ("linear", ds.linear_light(picture))):
            out = apply_float(filters, ds.mosaic(scene))
            results[protocol].append(ds.psnr_of(out, scene)[3])
    for protocol, values in results.items():
        print(f"{protocol}: mean CPSNR {np.mean(values):.2f} dB, worst {min(values):.2f}")


HEADER = """\
// Generated by bench/train_demosaic.py from the training photographs; not
// edited by hand. The fine reconstruction's filters: for each mosaic phase
// (2 x picture-row parity + picture-column parity) and each of R, G, B, the
// {taps} x {taps} coefficients over the photosites around the centre, row by
// row, in components per sample step at a shift of kFineShift bits.
#pragma once

#include <cstdint>

namespace framecast::huecast {{

inline constexpr int kFineRadius = {radius};
inline constexpr int kFineShift = {shift};
inline constexpr int kFineTaps = (2 * kFineRadius + 1) * (2 * kFineRadius + 1);

// [phase][channel R, G, B][tap], a row of photosites a line
// clang-format off
inline constexpr int16_t kFineFilters[4][3][kFineTaps] = {{
{body}
}};
// clang-format on

}}  // namespace framecast::huecast
"""


def write_header(path, q, shift):
    lines = []
    side = 2 * RADIUS + 1
    for phase in range(4):
        lines.append("    {")
        for c in range(3):
            values = q[phase, :, c]
            rows = [", ".join(str(int(v)) for v in values[r * side:(r + 1) * side])
                    for r in range(side)]
            lines.append("        {" + ",\n         ".join(rows) + "},")
        lines.append("    },")
    text = HEADER.format(taps=side, radius=RADIUS, shift=shift, body="\n".join(lines))
    with open(path, "w") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?")
    parser.add_argument("--evaluate", action="store_true")
    args = parser.parse_args()
    ds.ensure_sources()
    filters, counts = train(ds.training_pictures())
    print("training pixels:", int(counts.sum()), file=sys.stderr)
    if args.evaluate:
        evaluate(filters)
    if args.output:
        q, shift = quantise(filters)
        write_header(args.output, q, shift)
        print(f"wrote {args.output}: shift {shift}", file=sys.stderr)


if __name__ == "__main__":
    main()
