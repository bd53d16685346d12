#!/usr/bin/env python3
"""Finds the stretches of sound in a recording of the sink's monitor (raw 16-bit mono,
44100 Hz) and prints one line per stretch:

    <start s> <end s> <fundamental Hz> <gaps> <peak>

A stretch is sound between runs of exact silence of at least a second. The fundamental is
searched between 90 and 170 Hz over 0.2 s to 0.45 s into the stretch. Gaps are runs of 32
or more exact-zero samples within the first HOLD seconds of the stretch (HOLD given per
stretch on the command line: the sound was held that long), less its first 20 ms and its
last second, where the release fades through the last bits: a run of silence there is a
dropout.

    sound_regions.py RECORDING [HOLD...]
"""
import array
import sys

RATE = 44100
SILENCE = RATE  # a second of exact zeros parts two stretches
GAP = 32


def stretches(samples):
    found, start, zeros = [], None, 0
    for i, s in enumerate(samples):
        if s == 0:
            zeros += 1
            if start is not None and zeros >= SILENCE:
                found.append((start, i - zeros + 1))
                start = None
        else:
            if start is None:
                start = i
            zeros = 0
    if start is not None:
        found.append((start, len(samples) - zeros))
    return found


def fundamental(x, low=90.0, high=170.0):
    min_lag, max_lag = int(RATE / high), int(RATE / low) + 1
    n = len(x) - max_lag - 1
    if n <= 0:
        return 0.0
    r = {}
    for lag in range(min_lag - 1, max_lag + 2):
        r[lag] = sum(a * b for a, b in zip(x[:n], x[lag:lag + n]))
    best = max(range(min_lag, max_lag + 1), key=lambda lag: r[lag])
    den = r[best - 1] - 2 * r[best] + r[best + 1]
    shift = 0.5 * (r[best - 1] - r[best + 1]) / den if den else 0.0
    return RATE / (best + shift)


def gaps(x):
    count, run = 0, 0
    for s in x:
        run = run + 1 if s == 0 else 0
        if run == GAP:
            count += 1
    return count


def main():
    samples = array.array('h')
    with open(sys.argv[1], 'rb') as f:
        samples.frombytes(f.read())
    if sys.byteorder != 'little':
        samples.byteswap()
    holds = [float(h) for h in sys.argv[2:]]
    for k, (start, end) in enumerate(stretches(samples)):
        hold = holds[k] if k < len(holds) else 0.0
        window = samples[start + RATE // 5:start + RATE * 9 // 20]
        inside = samples[start + RATE // 50:min(end - RATE, start + int(hold * RATE))]
        peak = max(abs(s) for s in samples[start:end]) / 32768
        print(f"{start / RATE:.3f} {end / RATE:.3f} {fundamental(window):.2f} {gaps(inside)} {peak:.3f}")


if __name__ == '__main__':
    main()
