#!/usr/bin/env python3
"""Checks a joined.csv made with --union against Python's csv module.

Usage: union_check.py OUTPUT INPUT...
Every input is read with the csv module (decoded by its byte-order mark); the expected output is
the union of the headers in the order first seen (a name repeated in one header matched by its
occurrence), and each record's values under its own columns, the others empty, as
`mlr --icsv --ocsv unsparsify` gives it. Prints the first difference and exits 1 when they differ.
"""
import csv
import io
import sys


def decode(data):
    for mark, codec in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"),
                        (b"\xfe\xff", "utf-16-be")):
        if data.startswith(mark):
            return data[len(mark):].decode(codec)
    return data.decode("utf-8")


def records(path):
    with open(path, "rb") as f:
        return list(csv.reader(io.StringIO(decode(f.read()), newline="")))


def keys(header):
    seen = {}
    out = []
    for name in header:
        out.append((name, seen.get(name, 0)))
        seen[name] = seen.get(name, 0) + 1
    return out


def main():
    output, inputs = sys.argv[1], sys.argv[2:]
    files = [records(p) for p in inputs]
    union = []
    for rows in files:
        for key in keys(rows[0]) if rows else []:
            if key not in union:
                union.append(key)
    expected = [[name for name, _ in union]]
    for rows in files:
        if not rows:
            continue
        columns = [union.index(k) for k in keys(rows[0])]
        for row in rows[1:]:
            if row == []:
                continue
            out = [""] * len(union)
            for i, value in enumerate(row):
                out[columns[i]] = value
            expected.append(out)
    got = records(output)
    for i, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            print(f"record {i}: got {a!r}, expected {b!r}")
            return 1
    if len(got) != len(expected):
        print(f"got {len(got)} records, expected {len(expected)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
