"""Decodes a raw scope capture image with numpy, from the sample-memory
layout table alone, and compares it with the program's decoded samples.

usage: numpy_capture_check.py IMAGE DECODED
DECODED: line 1 "mode t d" then per channel "code signed scale"; then one
line per channel: the count followed by the samples."""
import sys
import numpy as np

# mode -> (samples per channel from the image length, [(channel, offset in n, width, gated)])
LAYOUT = {
    0: (8, [(0, 0, 2, True), (1, 2, 2, True), (2, 4, 2, True), (3, 6, 2, True)]),
    1: (8, [(0, 0, 4, True), (2, 4, 2, True), (3, 6, 2, True)]),
    2: (8, [(0, 0, 4, True), (2, 4, 4, True)]),
    3: (2, [(0, 0, 2, False)]),
    4: (4, [(0, 0, 4, False)]),
    10: (16, [(0, 0, 4, True), (1, 4, 4, True), (2, 8, 4, True), (3, 12, 4, True)]),
}

image = np.fromfile(sys.argv[1], dtype=np.uint8)
lines = open(sys.argv[2]).read().split("\n")
head = lines[0].split()
mode, t, d = int(head[0]), int(head[1]), int(head[2])
chans = [(int(head[3 + 3 * k]), int(head[4 + 3 * k]), float(head[5 + 3 * k])) for k in range(4)]
per, regions = LAYOUT[mode]
n = len(image) // per
expected = [None] * 4
for ch, off, width, gated in regions:
    code, signed, scale = chans[ch]
    if gated and code == 0:
        continue
    region = image[off * n: off * n + n * width]
    kind = {2: ("<u2", "<i2"), 4: ("<u4", "<i4")}[width]
    raw = region.view(kind[0])
    shift = 0 if t == d else (t - d if t > d else t - d + n)
    raw = np.roll(raw, -shift)
    if ch in (2, 3) and 0 < code < 0x80:
        expected[ch] = raw.astype(np.int64).astype(np.int32).astype(np.int64)
    else:
        vals = raw.view(kind[1]).astype(np.float64) if signed else raw.astype(np.float64)
        expected[ch] = vals * scale

for ch in range(4):
    fields = lines[1 + ch].split()
    count = int(fields[0])
    got = np.array([float(x) for x in fields[1:]])
    exp = expected[ch]
    if exp is None:
        assert count == 0, f"channel {ch + 1}: {count} samples where none were expected"
        continue
    assert count == len(exp), f"channel {ch + 1}: {count} samples, numpy {len(exp)}"
    if not np.array_equal(got, exp.astype(np.float64)):
        i = int(np.argmax(got != exp))
        sys.exit(f"channel {ch + 1} sample {i}: program {got[i]!r}, numpy {exp[i]!r}")
print("numpy agrees")
