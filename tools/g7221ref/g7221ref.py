#!/usr/bin/env python3
"""Reference model of the transform encoder, written from the procedure notes and the table files only.

    tools/g7221ref/g7221ref.py [--out DIR]

It shares no code with the C++ library: a second, plain and slow implementation whose frames the
tests compare against byte for byte. It reads the tables from codecs/transform/tables, builds the
test inputs (cuts of the 16 kHz speech clips in tests/data/speech and synthetic signals) and
writes into tests/codecs/transform/data (or DIR):

    <case>.pcm                 the encoder input, 16-bit little-endian samples
    <case>.<mode>.<bits>.frames  the frames, each bits / 16 little-endian 16-bit words

for mode "part" (fill bits 0, analysis halving toward zero) and "std" (the standard's: fill bits
1, halving toward minus infinity), at 480 and 640 bits per frame. The input is the encoder
core's: the 3/4 scaling of the library export is not applied here.
"""
import argparse
import math
import os
import struct
import sys
import wave

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TABLES = os.path.join(ROOT, "codecs", "transform", "tables")


# ---- tables -------------------------------------------------------------------------------------

def numbers(name):
    out = []
    with open(os.path.join(TABLES, name + ".txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            out.append([int(w) for w in line.split()])
    return out


def flat(name):
    return [v for row in numbers(name) for v in row]


T = {}


def load_tables():
    for name in ["samples_to_rmlt_window", "anal_bias", "expected_bits_table", "vector_dimension",
                 "number_of_vectors", "max_bin", "step_size_inverse_table",
                 "standard_deviation_inverse_table", "int_dead_zone", "int_dead_zone_low_bits"]:
        T[name] = flat(name)
    T["core"] = numbers("dct_core_a")
    T["rot"] = [numbers(f"a_cos_msin_{k}") for k in (2, 4, 8, 16, 32)]
    diff = {}
    for region, index, bits, code in numbers("differential_region_power_codes"):
        diff[(region, index)] = (bits, code)
    T["diff"] = diff
    T["vq"] = []
    for c in range(7):
        T["vq"].append({row[0]: (row[1], row[2]) for row in numbers(f"mlt_sqvh_code_category_{c}")})


# ---- basic operators ----------------------------------------------------------------------------

def sat16(x):
    return max(-32768, min(32767, x))


def sat32(x):
    return max(-2**31, min(2**31 - 1, x))


def negate(a):
    return 32767 if a == -32768 else -a


def abs16(a):
    return 32767 if a == -32768 else abs(a)


def l_mac(acc, a, b):
    return sat32(acc + sat32(2 * a * b))


def rnd(acc):
    return sat32(acc + 0x8000) >> 16


def low16(x):
    x &= 0xFFFF
    return x - 0x10000 if x >= 0x8000 else x


def norm_s(a):
    if a == 0:
        return 0
    n = 0
    while a < 0x4000:
        a <<= 1
        n += 1
    return n


# ---- encoder ------------------------------------------------------------------------------------

class Build:
    def __init__(self, n, regions, sum_shift, comp, bias, window, halving_floor):
        self.n, self.regions, self.sum_shift, self.comp = n, regions, sum_shift, comp
        self.bias, self.window, self.halving_floor = bias, window, halving_floor


def window_frame(b, hist, x):
    n, h, w = b.n, b.n // 2, b.window
    v = [0] * n
    for i in range(h):
        v[i] = rnd(l_mac(l_mac(0, w[h - 1 - i], hist[h - 1 - i]), w[h + i], hist[h + i]))
        v[h + i] = rnd(l_mac(l_mac(0, w[n - 1 - i], x[i]), negate(w[i]), x[n - 1 - i]))
    return v


def mag_shift(b, v):
    m = max(abs16(a) for a in v)
    if m >= 14000:
        shift = 0
    else:
        t = m + 1 if m < 438 else m
        q = low16((t * 9587 * 2) >> 20)
        shift = 9 if norm_s(q) == 0 else norm_s(q) - 6
    s = sum(abs16(a) for a in v) >> b.sum_shift
    if m < s:
        shift -= 1
    return shift


def halve(x, floor):
    if floor:
        return x >> 1
    return int(x / 2)  # toward zero


def dct4(b, v, floor):
    n = b.n
    if b.bias:
        v = [sat16(a + c) for a, c in zip(v, b.bias)]
    stages = int(round(math.log2(n // 10)))
    for s in range(stages):
        span = n >> s
        out = [0] * n
        for base in range(0, n, span):
            for p in range(span // 2):
                a, c = v[base + 2 * p], v[base + 2 * p + 1]
                out[base + p] = halve(a + c, floor)
                out[base + span - 1 - p] = halve(a - c, floor)
        v = out
    out = [0] * n
    for base in range(0, n, 10):
        for k in range(10):
            acc = 0
            for i in range(10):
                acc = l_mac(acc, v[base + i], T["core"][i][k])
            out[base + k] = rnd(acc)
    v = out
    for r in range(stages):
        span = 20 << r
        table = T["rot"][r]
        out = [0] * n
        for base in range(0, n, span):
            lo = v[base:base + span // 2]
            hi = v[base + span // 2:base + span]
            for m in range(span // 4):
                e, o = 2 * m, 2 * m + 1
                ce, mse = table[e]
                co, mso = table[o]
                out[base + e] = rnd(l_mac(l_mac(0, ce, lo[e]), negate(mse), hi[e]))
                out[base + span - 1 - e] = rnd(l_mac(l_mac(0, mse, lo[e]), ce, hi[e]))
                out[base + o] = rnd(l_mac(l_mac(0, co, lo[o]), mso, hi[o]))
                out[base + span - 2 - e] = rnd(l_mac(l_mac(0, mso, lo[o]), negate(co), hi[o]))
        v = out
    return v


def envelope(b, mlt, shift):
    p = []
    for r in range(b.regions):
        s = 0
        for c in mlt[20 * r:20 * r + 20]:
            s = sat32(s + c * c)
        e = 0
        while s >= 65536:
            s >>= 1
            e += 1
        while s <= 32767 and e >= -15:
            s = sat32(s * 2)
            e -= 1
        s >>= 1
        if s >= 28963:
            e += 1
        p.append(e - 2 * shift + 11)
    for r in range(b.regions - 2, -1, -1):
        if p[r] < p[r + 1] - 11:
            p[r] = p[r + 1] - 11
    p[0] = max(-6, min(24, p[0]))
    for r in range(1, b.regions):
        p[r] = max(-15, min(24, p[r]))
    fields = [(p[0] + 7, 5)]
    for r in range(1, b.regions):
        d = max(p[r] - p[r - 1], -12)
        p[r] = p[r - 1] + d
        bits, code = T["diff"][(r, d + 12)]
        fields.append((code, bits))
    return p, fields


def categorize(b, p, avail):
    eb = T["expected_bits_table"]
    a = avail
    if a > b.comp:
        a = b.comp + (((a - b.comp) * 5) >> 3)
    clamp = lambda c: max(0, min(7, c))
    answer, delta = -32, 32
    while delta > 0:
        test = answer + delta
        if sum(eb[clamp((test - pr) >> 1)] for pr in p) >= a - 32:
            answer = test
        delta >>= 1
    offset = answer
    maxc = [clamp((offset - pr) >> 1) for pr in p]
    minc = list(maxc)
    mx = mn = sum(eb[c] for c in maxc)
    lst = [0] * 32
    pmax = pmin = 16
    rmax = rmin = 0
    for _ in range(15):
        if mx + mn <= 2 * a:
            cand = [(offset - p[r] - 2 * maxc[r], r) for r in range(b.regions) if maxc[r] > 0]
            if cand:
                best = min(v for v, _ in cand)
                rmax = min(r for v, r in cand if v == best)
            pmax -= 1
            lst[pmax] = rmax
            if cand:
                mx += eb[maxc[rmax] - 1] - eb[maxc[rmax]]
                maxc[rmax] -= 1
        else:
            cand = [(offset - p[r] - 2 * minc[r], r) for r in range(b.regions) if minc[r] < 7]
            if cand:
                best = max(v for v, _ in cand)
                rmin = max(r for v, r in cand if v == best)
            lst[pmin] = rmin
            pmin += 1
            if cand:
                mn += eb[minc[rmin] + 1] - eb[minc[rmin]]
                minc[rmin] += 1
    return maxc, lst[pmax:pmax + 15]


def categories_for(base, balance, cc):
    cats = list(base)
    for j in range(cc):
        cats[balance[j]] += 1
    return [max(0, min(7, c)) for c in cats]


def code_region(cat, idx, coefs):
    """The region's bits as a string of '0'/'1'."""
    if cat == 7:
        return ""
    dim, nv, mb = T["vector_dimension"][cat], T["number_of_vectors"][cat], T["max_bin"][cat]
    x = (T["step_size_inverse_table"][cat] * T["standard_deviation_inverse_table"][idx] + 4096) >> 13
    lowx, xq = x & 3, x >> 2
    out = []
    for v in range(nv):
        index, signs = 0, ""
        for c in coefs[v * dim:(v + 1) * dim]:
            k = abs16(c)
            corr = low16(2 * k * lowx)
            corr = low16(corr >> 1)
            corr = low16(corr + T["int_dead_zone_low_bits"][cat])
            corr = low16(corr >> 2)
            q = low16((k * xq + T["int_dead_zone"][cat] + corr) >> 13)
            if q != 0:
                signs += "1" if c > 0 else "0"
                q = min(q, mb)
            index = index * (mb + 1) + q
        bits, code = T["vq"][cat][index]
        out.append(format(code, "b").zfill(bits)[-bits:] + signs)
    return "".join(out)


class Encoder:
    def __init__(self, build, bits, standard):
        self.b, self.bits, self.standard = build, bits, standard
        self.hist = [0] * build.n

    def frame(self, x):
        b = self.b
        v = window_frame(b, self.hist, x)
        self.hist = list(x)
        shift = mag_shift(b, v)
        if shift > 0:
            v = [sat16(a << shift) for a in v]
        elif shift < 0:
            v = [a >> -shift for a in v]
        floor = self.standard or b.halving_floor
        mlt = dct4(b, v, floor)
        p, fields = envelope(b, mlt, shift)
        env_bits = sum(n for _, n in fields)
        avail = self.bits - env_bits - 4
        base, balance = categorize(b, p, avail)
        idx = [pr + 2 * shift + 24 for pr in p]
        for r in range(b.regions):
            n = (idx[r] - 39) >> 1
            if n > 0:
                for i in range(20 * r, 20 * r + 20):
                    mlt[i] = ((mlt[i] * 65536 + 32768) >> n) >> 16
                idx[r] -= 2 * n
        cc = 7
        cats = categories_for(base, balance, cc)
        codes = [code_region(cats[r], idx[r], mlt[20 * r:20 * r + 20]) for r in range(b.regions)]
        total = sum(len(c) for c in codes)
        def recode(new_cc):
            nonlocal cats, codes, total
            cats = categories_for(base, balance, new_cc)
            codes = [code_region(cats[r], idx[r], mlt[20 * r:20 * r + 20]) for r in range(b.regions)]
            total = sum(len(c) for c in codes)
        while total < avail and cc > 0:
            cc -= 1
            recode(cc)
        while total > avail and cc < 15:
            cc += 1
            recode(cc)
        stream = "".join(format(v, "b").zfill(n)[-n:] if n else "" for v, n in fields)
        stream += format(cc, "04b") + "".join(codes)
        stream = stream[:self.bits]
        stream += ("1" if self.standard else "0") * (self.bits - len(stream))
        words = [int(stream[i:i + 16], 2) for i in range(0, self.bits, 16)]
        return struct.pack("<%dH" % len(words), *words)


BUILD320 = None


def build320():
    return Build(320, 14, 7, 320, T["anal_bias"], T["samples_to_rmlt_window"], False)


# ---- inputs -------------------------------------------------------------------------------------

def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            sys.exit(f"{path}: need mono 16-bit")
        data = w.readframes(w.getnframes())
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def inputs_16k():
    speech = os.path.join(ROOT, "tests", "data", "speech")
    cases = {}
    s1 = read_wav(os.path.join(speech, "speech1_16k.wav"))
    s2 = read_wav(os.path.join(speech, "speech2_16k.wav"))
    cases["speech1_cut"] = s1[4000:4000 + 320 * 40]
    cases["speech2_cut"] = s2[8000:8000 + 320 * 40]
    fs = 16000
    cases["tone1k"] = [int(round(12000 * math.sin(2 * math.pi * 1000 * i / fs))) for i in range(320 * 10)]
    n = 320 * 25
    cases["sweep"] = [int(round(16000 * math.sin(2 * math.pi * (50 * i / fs + (7900 - 50) * i * i / (2 * n * fs)))))
                      for i in range(n)]
    cases["square"] = [32767 if (i // 40) % 2 == 0 else -32768 for i in range(320 * 8)]
    cases["silence"] = [0] * (320 * 3)
    imp = [0] * (320 * 6)
    for pos, val in ((0, 32767), (330, -32768), (700, 1), (1000, -1), (1500, 20000), (1919, 32767)):
        imp[pos] = val
    cases["impulses"] = imp
    return cases


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(ROOT, "tests", "codecs", "transform", "data"))
    args = ap.parse_args()
    load_tables()
    os.makedirs(args.out, exist_ok=True)
    b = build320()
    for name, pcm in inputs_16k().items():
        with open(os.path.join(args.out, name + ".pcm"), "wb") as f:
            f.write(struct.pack("<%dh" % len(pcm), *pcm))
        for mode in ("part", "std"):
            for bits in (480, 640):
                enc = Encoder(b, bits, mode == "std")
                frames = b"".join(enc.frame(pcm[i:i + b.n]) for i in range(0, len(pcm) - b.n + 1, b.n))
                with open(os.path.join(args.out, f"{name}.{mode}.{bits}.frames"), "wb") as f:
                    f.write(frames)
        print(name, file=sys.stderr)


if __name__ == "__main__":
    main()
