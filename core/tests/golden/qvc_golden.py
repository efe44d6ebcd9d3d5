#!/usr/bin/env python3
"""Independent reader and writer of configuration documents (.qvc).

Written from the file layout alone, without the C++ code, to check the C++
reader and writer against a second implementation:

  check FILE --key KEY
      unscrambles FILE, parses its body and compares it with GOLDEN.
  make FILE BODY --key KEY
      writes GOLDEN as a scrambled FILE the way the subset tool does (its size
      fields, code 22 stored as 2201) with an unknown section the reader must
      skip, and the plain body the C++ writer must produce into BODY.
  subset-check FILE --key KEY
      checks a FILE the subset tool saved from GOLDEN: its size fields, code
      22 stored as 2201, inputs in ascending id order, and GOLDEN otherwise.

Exit status 0 when all is well; a message on stderr otherwise.
"""

import argparse
import random
import struct
import sys

VERSION = 20
END_MARK = 0xFFFF
TAG_INPUTS, TAG_OUTPUTS, TAG_HARDWARE = 0, 1, 2

# The sample document of the C++ tests (ConfigSamples::Full).
GOLDEN = {
    "hardware": [
        {"kind": 1, "extended": False, "id": 1, "text": b"model 201",
         "tables": [[(10, 0, 0, 1.5, 0.0), (11, 0, 1, 2.5, 0.0)], [], [], [(30, 3, 0, 0.0, 0.0)]],
         "parameters": b"\x11" * 180},
        {"kind": 3, "extended": True, "id": 2, "text": b"",
         "tables": [[(12, 1, 2, 3.0, -4.0)], [], [], []],
         "parameters": b""},
    ],
    "inputs": [
        {"calibration": (False, [(0.0, [0.5, 1.0])]),
         "system": (True, [(0.0, [0.0, 1.0]), (100.0, [2.0])]),
         "code": 8, "connection": 1, "id": 10, "name": b"Oven K", "visible": 1,
         "reference": 0, "parameter": 1, "gain": 1.0},
        {"calibration": (False, []), "system": (False, []),
         "code": 22, "connection": 1, "id": 11, "name": b"Custom", "visible": 1,
         "reference": 0, "parameter": 1, "gain": 1.0},
        {"calibration": (False, []), "system": (False, []),
         "code": 2507, "connection": 1, "id": 12, "name": b"nul\x00name", "visible": 1,
         "reference": 0, "parameter": 1, "gain": 1.0},
    ],
    "polynomials": [
        ((2201, -200.0, 1300.0, [0.0, 39.45, 0.02]),
         (2201, -5000.0, 50000.0, [0.0, 0.025, -1e-7, 3e-12])),
    ],
    "outputs": [(0, 2, 30, 0xDEADBEEF), (1, 2, 31, 0xDEADBEEF)],
}


class Damaged(Exception):
    pass


# ---- scrambling chain: c[i] = p[i] ^ K[i % 96] ^ c[i-1], c[-1] = 0 ----

def scramble(plain, key):
    out = bytearray(len(plain))
    prev = 0
    for i, p in enumerate(plain):
        prev = p ^ key[i % len(key)] ^ prev
        out[i] = prev
    return bytes(out)


def unscramble(stored, key):
    out = bytearray(len(stored))
    prev = 0
    for i, c in enumerate(stored):
        out[i] = c ^ key[i % len(key)] ^ prev
        prev = c
    return bytes(out)


# ---- reading ----

class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise Damaged("body ends at %d inside a %r" % (self.pos, fmt))
        value = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return value[0] if len(value) == 1 else value

    def raw(self, n):
        if self.pos + n > len(self.data):
            raise Damaged("body ends at %d inside %d bytes" % (self.pos, n))
        value = self.data[self.pos:self.pos + n]
        self.pos += n
        return value

    def text(self):
        return self.raw(self.take("<I"))


def primary_of(code):
    return code // 100 if code > 100 else code


def read_calibration(r):
    logarithmic = r.take("<B") != 0
    segments = []
    for _ in range(r.take("<H")):
        bound = r.take("<d")
        n = r.take("<H")
        segments.append((bound, [r.take("<d") for _ in range(n)]))
    return (logarithmic, segments)


def read_input(r):
    rec = {"calibration": read_calibration(r), "system": read_calibration(r)}
    rec["code"] = r.take("<H")
    rec["connection"] = r.take("<H")
    rec["id"] = r.take("<H")
    rec["name"] = r.text()
    rec["visible"] = r.take("<B")
    rec["reference"] = r.take("<H")
    rec["parameter"] = r.take("<I")
    rec["gain"] = r.take("<d")
    return rec


def read_hardware(r):
    stored = r.take("<H")
    extended = stored // 10 == 1
    rec = {"kind": stored % 10, "extended": extended, "id": r.take("<H"), "text": r.text(), "tables": []}
    for _ in range(4):
        table = []
        for _ in range(r.take("<I")):
            key, channel, sub, value = r.take("<HHHd")
            second = r.take("<d") if extended else 0.0
            table.append((key, channel, sub, value, second))
        rec["tables"].append(table)
    rec["parameters"] = r.text()
    return rec


def read_half(r):
    code, start, end = r.take("<Idd")
    n = r.take("<I")
    return (code, start, end, [r.take("<d") for _ in range(n)])


def read_polynomial(r):
    return (read_half(r), read_half(r))


def read_output(r):
    return r.take("<HHHI")


def read_records(r, read_one, sizes=None):
    records = []
    for _ in range(r.take("<I")):
        size = r.take("<I")  # size field: not used by readers
        records.append(read_one(r))
        if sizes is not None:
            sizes.append(size)
    return records


def parse_body(body, sizes=None):
    """sizes, when given, collects each kind's size fields."""
    def kept(kind):
        return None if sizes is None else sizes.setdefault(kind, [])

    r = Reader(body)
    doc = {"hardware": [], "inputs": [], "polynomials": [], "outputs": []}
    version = r.take("<B")
    if version != VERSION:
        raise Damaged("version %d" % version)
    tag = r.take("<H")
    while tag != END_MARK:
        if tag == TAG_INPUTS:
            doc["inputs"] = read_records(r, read_input, kept("input"))
            if any(primary_of(i["code"]) in (22, 25) for i in doc["inputs"]):
                doc["polynomials"] = read_records(r, read_polynomial, kept("polynomial"))
        elif tag == TAG_OUTPUTS:
            doc["outputs"] = read_records(r, read_output, kept("output"))
        elif tag == TAG_HARDWARE:
            doc["hardware"] = read_records(r, read_hardware, kept("hardware"))
        else:
            for _ in range(r.take("<I")):
                r.raw(r.take("<I"))
        tag = r.take("<H")
    counted = r.pos
    stored = r.take("<I")
    if stored != counted:
        raise Damaged("stored length %d, counted %d" % (stored, counted))
    if r.pos != len(body):
        raise Damaged("%d bytes after the body" % (len(body) - r.pos))
    return doc


# ---- writing ----

def pack_calibration(cal):
    logarithmic, segments = cal
    out = struct.pack("<BH", 1 if logarithmic else 0, len(segments))
    for bound, coefficients in segments:
        out += struct.pack("<dH", bound, len(coefficients))
        out += b"".join(struct.pack("<d", c) for c in coefficients)
    return out


def pack_input(rec, code):
    return (pack_calibration(rec["calibration"]) + pack_calibration(rec["system"]) +
            struct.pack("<HHHI", code, rec["connection"], rec["id"], len(rec["name"])) + rec["name"] +
            struct.pack("<BHId", rec["visible"], rec["reference"], rec["parameter"], rec["gain"]))


def pack_hardware(rec):
    stored = rec["kind"] + (10 if rec["extended"] else 0)
    out = struct.pack("<HHI", stored, rec["id"], len(rec["text"])) + rec["text"]
    for table in rec["tables"]:
        out += struct.pack("<I", len(table))
        for key, channel, sub, value, second in table:
            out += struct.pack("<HHHd", key, channel, sub, value)
            if rec["extended"]:
                out += struct.pack("<d", second)
    return out + struct.pack("<I", len(rec["parameters"])) + rec["parameters"]


def pack_polynomial(rec):
    out = b""
    for code, start, end, coefficients in rec:
        out += struct.pack("<IddI", code, start, end, len(coefficients))
        out += b"".join(struct.pack("<d", c) for c in coefficients)
    return out


def pack_output(rec):
    return struct.pack("<HHHI", *rec)


def subset_tool_sizes(kind, rec):
    """The size fields the subset tool writes, which are not record lengths."""
    if kind == "hardware":
        n = sum(len(t) for t in rec["tables"])
        return len(rec["text"]) + 28 + 8 * (3 * n + (1 if rec["extended"] else 0)) + len(rec["parameters"])
    if kind == "input":
        def first_segment_part(cal):
            segments = cal[1]
            if not segments:
                return 0
            k = len(segments[0][1])
            return sum(10 + 8 * k for _ in segments)
        return len(rec["name"]) + 29 + first_segment_part(rec["calibration"]) + first_segment_part(rec["system"])
    return {"polynomial": 80, "output": 12}[kind]


def section(tag, records):
    """records: (size field, record bytes) pairs."""
    out = b"" if tag is None else struct.pack("<H", tag)
    out += struct.pack("<I", len(records))
    for size, data in records:
        out += struct.pack("<I", size) + data
    return out


def build_body(doc, subset_form):
    def sized(kind, rec, data):
        return (subset_tool_sizes(kind, rec) if subset_form else len(data), data)

    body = struct.pack("<B", VERSION)
    if doc["hardware"]:
        body += section(TAG_HARDWARE, [sized("hardware", h, pack_hardware(h)) for h in doc["hardware"]])
    if subset_form:
        body += section(5, [(3, b"abc"), (7, b"defghij")])  # unknown: skipped by its sizes
    if doc["inputs"]:
        def code(i):
            return 2201 if subset_form and i["code"] == 22 else i["code"]
        body += section(TAG_INPUTS, [sized("input", i, pack_input(i, code(i))) for i in doc["inputs"]])
        if any(primary_of(i["code"]) in (22, 25) for i in doc["inputs"]):
            body += section(None, [sized("polynomial", p, pack_polynomial(p)) for p in doc["polynomials"]])
    if doc["outputs"]:
        body += section(TAG_OUTPUTS, [sized("output", o, pack_output(o)) for o in doc["outputs"]])
    body += struct.pack("<H", END_MARK)
    return body + struct.pack("<I", len(body))


# ---- commands ----

def read_plain(path, key):
    with open(path, "rb") as f:
        plain = unscramble(f.read(), key)
    if len(plain) < 4:
        raise Damaged("shorter than the prefix")
    if plain[2:4] != b"\x00\x00":
        raise Damaged("prefix above 32767")
    return plain


def check(path, key):
    doc = parse_body(read_plain(path, key)[4:])
    for kind in GOLDEN:
        if doc[kind] != GOLDEN[kind]:
            raise Damaged("%s differ:\n  read     %r\n  expected %r" % (kind, doc[kind], GOLDEN[kind]))
    # The writer's own form must parse back into the same document.
    if parse_body(build_body(doc, False)) != doc:
        raise Damaged("own round trip differs")


def subset_check(path, key):
    plain = read_plain(path, key)
    sizes = {}
    doc = parse_body(plain[4:], sizes)
    if any(i["code"] == 22 for i in doc["inputs"]):
        raise Damaged("an input still carries code 22")
    ids = [i["id"] for i in doc["inputs"]]
    if ids != sorted(ids):
        raise Damaged("inputs not in id order: %r" % ids)
    for kind, records in (("hardware", doc["hardware"]), ("input", doc["inputs"]),
                          ("polynomial", doc["polynomials"]), ("output", doc["outputs"])):
        expected = [subset_tool_sizes(kind, rec) for rec in records]
        if sizes.get(kind, []) != expected:
            raise Damaged("%s size fields %r, expected %r" % (kind, sizes.get(kind), expected))
    golden = dict(GOLDEN, inputs=sorted((dict(i, code=2201 if i["code"] == 22 else i["code"])
                                         for i in GOLDEN["inputs"]), key=lambda i: i["id"]))
    for kind in golden:
        if doc[kind] != golden[kind]:
            raise Damaged("%s differ:\n  read     %r\n  expected %r" % (kind, doc[kind], golden[kind]))


def make(path, body_path, key):
    body = build_body(GOLDEN, True)
    parsed = parse_body(body)
    parsed_inputs = [dict(i, code=22 if i["code"] == 2201 else i["code"]) for i in parsed["inputs"]]
    if parsed_inputs != GOLDEN["inputs"]:
        raise Damaged("own subset-form body does not parse back")
    prefix = struct.pack("<I", random.randrange(32768))
    with open(path, "wb") as f:
        f.write(scramble(prefix + body, key))
    with open(body_path, "wb") as f:
        f.write(build_body(GOLDEN, False))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["check", "make", "subset-check"])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    key = args.key.encode("ascii")
    if len(key) != 96:
        print("the key has %d characters, not 96" % len(key), file=sys.stderr)
        return 2
    try:
        if args.command == "check":
            check(args.files[0], key)
        elif args.command == "subset-check":
            subset_check(args.files[0], key)
        else:
            make(args.files[0], args.files[1], key)
    except Damaged as e:
        print("qvc_golden: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
