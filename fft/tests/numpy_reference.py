"""Reference spectra and Bode curves computed with numpy.

Reads cases from the input file and writes one result line per output
curve. Input, per case: a header line "spectrum WINDOW N FS" or
"bode WINDOW N FS" followed by one line of samples (N samples for a
spectrum, 8192 for a Bode pair: response then reference). Output, per
case: "spectrum" then the amplitudes; "bode" then gains, then phases.
"""
import sys

import numpy as np


def window(selector, n):
    k = np.arange(n, dtype=float)
    if selector == 2:
        return 0.5 * (1.0 - np.cos(2.0 * np.pi * k / n))
    if selector == 3:
        return 0.54 - 0.46 * np.cos(2.0 * np.pi * k / n)
    if selector == 4:
        b = k + 1
        if n % 2:
            return np.where(b <= (n + 1) // 2, 2.0 * b / (n + 1), 2.0 * (n - b + 1) / (n + 1))
        return np.where(b <= n // 2, 2.0 * (b - 1) / n, (2.0 * (n - b) + 1.0) / n)
    return np.ones(n)


def main(src, dst):
    lines = open(src).read().split("\n")
    out = []
    i = 0
    while i + 1 < len(lines) and lines[i]:
        kind, sel, n, fs = lines[i].split()
        sel, n = int(sel), int(n)
        x = np.array([float(v) for v in lines[i + 1].split()])
        i += 2
        if kind == "spectrum":
            X = np.fft.rfft(window(sel, n) * x)
            amp = np.abs(X[1:n // 2 + 1]) * 2.0 / n
            out.append(" ".join(repr(v) for v in amp))
        else:
            w = window(sel, 4096)
            X1 = np.fft.rfft(w * x[:4096])[1:2049] * 4.0 / n
            X2 = np.fft.rfft(w * x[4096:8192])[1:2049] * 4.0 / n
            gain = 20.0 * np.log10(np.abs(X1) / np.abs(X2))
            d = np.degrees(np.angle(X1) - np.angle(X2))
            d = np.where(d > 90.0, d - 360.0, d)
            out.append(" ".join(repr(v) for v in gain))
            out.append(" ".join(repr(v) for v in d))
    open(dst, "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
