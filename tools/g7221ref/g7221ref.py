#!/usr/bin/env python3
"""Reference model of the transform encoder and decoder, written from the procedure notes and the table files only.

    tools/g7221ref/g7221ref.py [--out DIR]

It shares no code with the C++ library: a second, plain and slow implementation whose frames the
tests compare against byte for byte. It reads the tables from codecs/transform/tables, builds the
test inputs (cuts of the 16 kHz speech clips in tests/data/speech and synthetic signals) and
writes into tests/codecs/transform/data (or DIR):

    <case>.pcm                    the encoder input, 16-bit little-endian samples (cases named
                                  *_8k are 8 kHz inputs of the 160-sample build, frames at 160,
                                  240 and 320 bits in mode "part")
    <case>.<mode>.<bits>.frames   the frames, each bits / 16 little-endian 16-bit words
    <case>.<mode>.<bits>.decoded  those frames decoded (speech cuts, tone and sweep)
    hand_<what>.<bits>.frames     hand-built frame sequences that reach every decoder path
    hand_<what>.<bits>.<mode>.decoded  their decoded samples, in that mode's frame checks

for mode "part" (fill bits 0, analysis halving toward zero) and "std" (the standard's: fill bits
1, halving toward minus infinity), at 480 and 640 bits per frame. The input is the encoder
core's: the 3/4 scaling of the library export is not applied here. The decoder checks the fill
bits in mode "std" only (our frames fill with 0).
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
    for name in ["rmlt_to_samples_window", "dither", "syn_bias_7khz", "max_bin_plus_one_inverse",
                 "int_region_standard_deviation_table", "noise_fill_factor"]:
        T[name] = flat(name)
    T["core_s"] = numbers("dct_core_s")
    T["rot_s"] = [numbers(f"s_cos_msin_{k}") for k in (2, 4, 8, 16, 32)]
    T["centroid"] = numbers("mlt_quant_centroid")
    env_tree = {}
    for region, node, zero, one in numbers("differential_region_power_decoder_tree"):
        env_tree.setdefault(region, []).append((zero, one))
    T["env_tree"] = env_tree
    T["vq_tree"] = [[tuple(row) for row in numbers(f"mlt_decoder_tree_category_{c}")] for c in range(7)]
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


def build320():
    return Build(320, 14, 7, 320, T["anal_bias"], T["samples_to_rmlt_window"], False)


def build160():
    """The 160-sample build: 8 regions, sum shift 6, no bias, halving toward minus infinity."""
    window = [math.floor(18318 * math.sin(math.pi * (n + 0.5) / 320)) for n in range(160)]
    return Build(160, 8, 6, 160, None, window, True)


# ---- decoder ------------------------------------------------------------------------------------

def add(a, b):
    return sat16(a + b)


def mult(a, b):
    return sat16((a * b) >> 15)


def shl16(a, n):
    return sat16(a << n)


def l_shl(acc, n):
    return sat32(acc * (1 << n))


def synthesis(y):
    n = 320
    v = list(y)
    t = 0
    for s in range(5):
        span = n >> s
        out = [0] * n
        for base in range(0, n, span):
            for p in range(span // 2):
                a, b = v[base + 2 * p], v[base + 2 * p + 1]
                if s == 0:
                    lo = (add(a, T["dither"][t]) + b) >> 1
                    hi = (add(a, T["dither"][t + 1]) - b) >> 1
                    t += 2
                else:
                    lo, hi = add(a, b), add(a, negate(b))
                out[base + p] = lo
                out[base + span - 1 - p] = hi
        v = out
    out = [0] * n
    for base in range(0, n, 10):
        for k in range(10):
            acc = 0
            for i in range(10):
                acc = l_mac(acc, v[base + i], T["core_s"][i][k])
            out[base + k] = rnd(acc)
    v = out
    for r in range(5):
        span = 20 << r
        table = T["rot_s"][r]
        out = [0] * n
        for base in range(0, n, span):
            lo = v[base:base + span // 2]
            hi = v[base + span // 2:base + span]
            for m in range(span // 4):
                e, o = 2 * m, 2 * m + 1
                ce, mse = table[e]
                co, mso = table[o]
                out[base + e] = rnd(l_shl(l_mac(l_mac(0, ce, lo[e]), negate(mse), hi[e]), 1))
                out[base + span - 1 - e] = rnd(l_shl(l_mac(l_mac(0, mse, lo[e]), ce, hi[e]), 1))
                out[base + o] = rnd(l_shl(l_mac(l_mac(0, co, lo[o]), mso, hi[o]), 1))
                out[base + span - 2 - e] = rnd(l_shl(l_mac(l_mac(0, mso, lo[o]), negate(co), hi[o]), 1))
        v = out
    return [add(a, b) for a, b in zip(v, T["syn_bias_7khz"])]


class Decoder:
    """The 320-sample decoder. std_check: any 0 among the left-over bits is a frame error."""

    def __init__(self, bits, std_check):
        self.bits, self.std_check = bits, std_check
        self.old = [0] * 160
        self.seeds = [1, 1, 1, 1]
        self.oldcoef = [0] * 320
        self.old_shift = 0
        self.last_error = False

    def rand(self):
        s = self.seeds
        t = low16(s[0] + s[3])
        if t < 0:
            t = add(t, 1)
        self.seeds = [t, s[0], s[1], s[2]]
        return t

    def parse(self, data):
        """(error, coefficients, dshift); the seeds advance with the noise drawn."""
        B = self.bits
        words = struct.unpack("<%dH" % (B // 16), data)
        stream = "".join(format(w, "016b") for w in words)
        pos = [0]

        def bit():
            i = pos[0]
            pos[0] += 1
            return int(stream[i]) if i < B else 0

        def left():
            return B - pos[0]

        p = [0] * 14
        p[0] = int("".join(str(bit()) for _ in range(5)), 2) - 7
        error = False
        for r in range(1, 14):
            tree, node, d = T["env_tree"][r], 0, None
            for _ in range(23):
                v = tree[node][bit()]
                if v <= 0:
                    d = -v
                    break
                node = v
            if d is None:
                error = True
                d = 12
            p[r] = p[r - 1] + d - 12
        if any(x < -15 or x > 24 for x in p):
            error = True
        cc = int("".join(str(bit()) for _ in range(4)), 2)
        if error or left() < 0:
            return True, None, 0
        total, mx = 0, 0
        for x in p:
            total = sat16(total + T["int_region_standard_deviation_table"][x + 24])
            mx = max(mx, x + 24)
        i = 9
        while i >= 0 and (total >= 8 or mx > 28):
            i -= 1
            total >>= 1
            mx -= 2
        dshift = i
        base, balance = categorize(build320(), p, left())
        cats = categories_for(base, balance, cc)
        coefs = [0] * 320
        out_of_bits = False
        for r in range(14):
            sd = T["int_region_standard_deviation_table"][p[r] + 24 + 2 * dshift]
            cat = cats[r]
            if cat < 7 and not out_of_bits:
                dim, mb = T["vector_dimension"][cat], T["max_bin"][cat]
                at = 20 * r
                for _ in range(T["number_of_vectors"][cat]):
                    node, index = 0, None
                    while True:
                        if left() <= 0:
                            break
                        v = T["vq_tree"][cat][node][bit()]
                        if v <= 0:
                            index = -v
                            break
                        node = v
                    if index is None:
                        out_of_bits = True
                        break
                    k = [0] * dim
                    q = index
                    for j in range(dim - 1, -1, -1):
                        nq = mult(q, T["max_bin_plus_one_inverse"][cat])
                        k[j] = q - nq * (mb + 1)
                        q = nq
                    nsb = sum(1 for x in k if x)
                    if left() < nsb:
                        out_of_bits = True
                        break
                    signs = [bit() for _ in range(nsb)]
                    for j in range(dim):
                        y = low16((sd * T["centroid"][cat][k[j]]) >> 12)
                        if y != 0:
                            if signs.pop(0) == 0:
                                y = negate(y)
                        coefs[at] = y
                        at += 1
                if out_of_bits:
                    for rr in range(r, 14):
                        cats[rr] = 7
                    for i2 in range(20 * r, 20 * r + 20):
                        coefs[i2] = 0
            cat = cats[r]
            if cat >= 5:
                a = mult(sd, T["noise_fill_factor"][cat - 5])
                for half in range(2):
                    rw = self.rand()
                    for i2 in range(20 * r + 10 * half, 20 * r + 10 * half + 10):
                        if cat == 7 or coefs[i2] == 0:
                            coefs[i2] = a if rw & 1 else negate(a)
                            rw >>= 1
        if out_of_bits:
            pos[0] += 1
        if left() > 0:
            if self.std_check:
                while left() > 0:
                    if bit() == 0:
                        error = True
        elif cc < 15 and left() < 0:
            error = True
        return error, coefs, dshift

    def frame(self, data):
        error, coefs, dshift = self.parse(data)
        self.last_error = error
        if error:
            coefs, dshift = self.oldcoef, self.old_shift
            self.oldcoef, self.old_shift = [0] * 320, 0
        else:
            self.oldcoef, self.old_shift = coefs, dshift
        y = synthesis(coefs)
        if dshift > 0:
            y = [a >> dshift for a in y]
        elif dshift < 0:
            y = [shl16(a, -dshift) for a in y]
        ws = T["rmlt_to_samples_window"]
        out = [0] * 320
        for i in range(160):
            out[i] = rnd(l_shl(l_mac(l_mac(0, ws[i], y[159 - i]), ws[319 - i], self.old[i]), 2))
            out[160 + i] = rnd(l_shl(l_mac(l_mac(0, ws[160 + i], y[i]), negate(ws[159 - i]), self.old[159 - i]), 2))
        self.old = y[160:]
        return out


def digits(index, cat):
    dim, mb = T["vector_dimension"][cat], T["max_bin"][cat]
    k = []
    for _ in range(dim):
        k.append(index % (mb + 1))
        index //= mb + 1
    return k[::-1]


def build_frame(bits, p, cc, pick, fill="1", check=True, fit=False, reserve=0,
                sign=lambda r, v, j: (r + v + j) % 3 != 0):
    """A frame from chosen power indices, control and vector indices (pick(r, cat, v) -> index).

    fit: start every vector at index 0 and take the picked index only while the codes still fit
    the available bits less `reserve`, so the frame passes every check."""
    stream = format(p[0] + 7, "05b")
    for r in range(1, 14):
        nb, code = T["diff"][(r, p[r] - p[r - 1] + 12)]
        stream += format(code, "b").zfill(nb)[-nb:]
    avail = bits - len(stream) - 4
    stream += format(cc, "04b")
    info = {"cats": None, "coded": 0, "avail": avail}
    if check:
        base, balance = categorize(build320(), p, avail)
        cats = categories_for(base, balance, cc)
        info["cats"] = cats
        slots = [(r, v) for r in range(14) if cats[r] < 7 for v in range(T["number_of_vectors"][cats[r]])]

        def cost(r, index):
            return T["vq"][cats[r]][index][0] + sum(1 for x in digits(index, cats[r]) if x)

        chosen = {}
        for r, v in slots:
            chosen[(r, v)] = 0 if fit else pick(r, cats[r], v)
        if fit:
            total = sum(cost(r, 0) for r, v in slots)
            for r, v in slots:
                index = pick(r, cats[r], v)
                if total + cost(r, index) - cost(r, 0) <= avail - reserve:
                    total += cost(r, index) - cost(r, 0)
                    chosen[(r, v)] = index
        body = ""
        for r, v in slots:
            index = chosen[(r, v)]
            nb, code = T["vq"][cats[r]][index]
            nz = sum(1 for x in digits(index, cats[r]) if x)
            body += format(code, "b").zfill(nb)[-nb:] + "".join("1" if sign(r, v, j) else "0" for j in range(nz))
        info["coded"] = len(body)
        stream += body
    stream = stream[:bits]
    stream += fill * (bits - len(stream))
    words = [int(stream[i:i + 16], 2) for i in range(0, bits, 16)]
    return struct.pack("<%dH" % len(words), *words), info


# ---- inputs -------------------------------------------------------------------------------------

def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            sys.exit(f"{path}: need mono 16-bit")
        data = w.readframes(w.getnframes())
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def signals(rate, frame, tag):
    """Speech cuts of both clips at `rate`, a 1 kHz tone, a sweep to 100 Hz below Nyquist, silence."""
    speech = os.path.join(ROOT, "tests", "data", "speech")
    k = rate // 8000
    cases = {}
    for clip, start in ((1, 2000), (2, 4000)):
        pcm = read_wav(os.path.join(speech, f"speech{clip}_{rate // 1000}k.wav"))
        cases[f"speech{clip}{tag}_cut"] = pcm[start * k:start * k + frame * 40]
    cases["tone1k" + tag] = [int(round(12000 * math.sin(2 * math.pi * 1000 * i / rate))) for i in range(frame * 10)]
    n, top = frame * 25, rate // 2 - 100
    cases["sweep" + tag] = [int(round(16000 * math.sin(2 * math.pi * (50 * i / rate + (top - 50) * i * i / (2 * n * rate)))))
                            for i in range(n)]
    cases["silence" + tag] = [0] * (frame * 3)
    return cases


def inputs_16k():
    cases = signals(16000, 320, "")
    cases["square"] = [32767 if (i // 40) % 2 == 0 else -32768 for i in range(320 * 8)]
    imp = [0] * (320 * 6)
    for pos, val in ((0, 32767), (330, -32768), (700, 1), (1000, -1), (1500, 20000), (1919, 32767)):
        imp[pos] = val
    cases["impulses"] = imp
    return cases


def pcm_bytes(samples):
    return struct.pack("<%dh" % len(samples), *samples)


def hand_cases():
    """Hand-built frame sequences (640 bits unless named) that reach every decoder path."""
    import random
    rng = random.Random(7221)
    rand_pick = lambda r, cat, v: rng.randrange(len(T["vq"][cat]))
    longest = lambda r, cat, v: max(T["vq"][cat], key=lambda i: T["vq"][cat][i][0])
    loudest = lambda r, cat, v: len(T["vq"][cat]) - 1
    slope = [12, 10, 8, 6, 3, 0, -3, -6, -9, -12, -15, -15, -15, -15]
    flat20 = [20] * 14
    cases = {}

    frames, cats = [], set()
    for cc in (15, 12, 8, 15):
        f, info = build_frame(640, slope, cc, rand_pick, fit=True)
        frames.append(f)
        cats |= set(info["cats"])
    assert {5, 6, 7} <= cats, cats
    cases["hand_noise"] = (640, frames)

    good, _ = build_frame(640, slope, 6, rand_pick, fit=True)
    cut, info = build_frame(640, flat20, 15, longest)
    assert info["coded"] > info["avail"], info
    cases["hand_cut15"] = (640, [good, cut, good])

    e1, _ = build_frame(640, [24, 12, 0, -12, -1, 10, 21, 9, -3, -15, -4, -15, -15, -15], 5, rand_pick, fit=True)
    e2, _ = build_frame(640, [-6, 5, 16, 24, 12, 1, -10, -15, -4, 7, 18, 6, -6, -15], 9, rand_pick, fit=True)
    cases["hand_envelope"] = (640, [e1, e2])

    bad, _ = build_frame(640, [24, 35] + [24] * 12, 0, None, check=False)
    cases["hand_badindex"] = (640, [good, bad, good])

    short, info = build_frame(640, flat20, 3, longest)
    assert info["coded"] > info["avail"], info
    cases["hand_fewbits"] = (640, [good, short, short, good])

    zero, info = build_frame(640, slope, 15, rand_pick, fill="0", fit=True, reserve=40)
    assert info["coded"] < info["avail"], info
    cases["hand_zerofill"] = (640, [good, zero, good])

    loud, _ = build_frame(960, [24] * 14, 15, loudest, sign=lambda r, v, j: True)
    cases["hand_saturation"] = (960, [loud, loud])
    cases["hand_single"] = (320, single_coefficient_frames())
    return cases


def single_coefficient_frames():
    """320-bit frames that each hold one coded coefficient (several positions, signs and sizes), each
    after a quiet frame, for measuring a decoder's synthesis formula: every other region's level
    is low enough that its noise amplitude is 0."""
    def envelope(region, level):
        p = [-15] * 14
        p[region] = level
        for r in range(region - 1, -1, -1):
            p[r] = max(p[r], p[r + 1] - 11)
        p[0] = max(p[0], -6)
        for r in range(1, 14):
            p[r] = max(p[r], p[r - 1] - 12)
        return p

    quiet, _ = build_frame(320, envelope(0, -6), 0, lambda r, cat, v: 0, fit=True)
    frames = []
    for k in (0, 1, 19, 20, 37, 100, 159, 160, 221, 279):
        for level, digit, positive in ((24, 1, True), (24, 4, False), (10, 1, False), (10, 2, True)):
            region, at = divmod(k, 20)

            def pick(r, cat, v):
                dim, mb = T["vector_dimension"][cat], T["max_bin"][cat]
                if r != region or v != at // dim:
                    return 0
                return min(digit, mb) * (mb + 1) ** (dim - 1 - at % dim)

            frame, info = build_frame(320, envelope(region, level), 0, pick, fit=True,
                                      sign=lambda r, v, j: positive)
            assert info["cats"][region] < 5 and info["coded"] <= info["avail"], (k, info)
            frames += [quiet, frame]
    frames.append(quiet)
    return frames


def inputs_8k():
    return signals(8000, 160, "_8k")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(ROOT, "tests", "codecs", "transform", "data"))
    args = ap.parse_args()
    load_tables()
    os.makedirs(args.out, exist_ok=True)
    out = lambda name: os.path.join(args.out, name)
    b = build320()
    decoded_cases = ("speech1_cut", "speech2_cut", "tone1k", "sweep")
    for name, pcm in inputs_16k().items():
        with open(out(name + ".pcm"), "wb") as f:
            f.write(pcm_bytes(pcm))
        for mode in ("part", "std"):
            for bits in (480, 640):
                enc = Encoder(b, bits, mode == "std")
                frames = [enc.frame(pcm[i:i + b.n]) for i in range(0, len(pcm) - b.n + 1, b.n)]
                with open(out(f"{name}.{mode}.{bits}.frames"), "wb") as f:
                    f.write(b"".join(frames))
                if name in decoded_cases:
                    dec = Decoder(bits, mode == "std")
                    with open(out(f"{name}.{mode}.{bits}.decoded"), "wb") as f:
                        f.write(b"".join(pcm_bytes(dec.frame(fr)) for fr in frames))
        print(name, file=sys.stderr)
    b = build160()
    for name, pcm in inputs_8k().items():
        with open(out(name + ".pcm"), "wb") as f:
            f.write(pcm_bytes(pcm))
        for bits in (160, 240, 320):
            enc = Encoder(b, bits, False)
            frames = [enc.frame(pcm[i:i + b.n]) for i in range(0, len(pcm) - b.n + 1, b.n)]
            with open(out(f"{name}.part.{bits}.frames"), "wb") as f:
                f.write(b"".join(frames))
        print(name, file=sys.stderr)
    for name, (bits, frames) in hand_cases().items():
        with open(out(f"{name}.{bits}.frames"), "wb") as f:
            f.write(b"".join(frames))
        for mode in ("part", "std"):
            dec = Decoder(bits, mode == "std")
            samples, errors = [], []
            for fr in frames:
                samples += dec.frame(fr)
                errors.append(dec.last_error)
            if name == "hand_saturation":
                assert 32767 in samples or -32768 in samples
            with open(out(f"{name}.{bits}.{mode}.decoded"), "wb") as f:
                f.write(pcm_bytes(samples))
            print(name, mode, "frame errors", errors, file=sys.stderr)


if __name__ == "__main__":
    main()
