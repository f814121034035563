#!/usr/bin/env python3
"""Checks a joined.csv made record by record against Python's own RFC 4180 reader.

Usage: rfc4180_check.py vertical|horizontal [--header-once] [--source-column] [--pad]
                        OUTPUT INPUT...
Every input is read with the csv module (comma delimiter, decoded by its byte-order mark), the
expected records are built from them as the join should, and the output is read the same way.
Prints the first difference and exits 1 when they differ.
"""
import argparse
import csv
import io
import os
import sys


def decode(data):
    for mark, codec in ((b"\xff\xfe\x00\x00", "utf-32-le"), (b"\x00\x00\xfe\xff", "utf-32-be"),
                        (b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"),
                        (b"\xfe\xff", "utf-16-be")):
        if data.startswith(mark):
            return data[len(mark):].decode(codec)
    return data.decode("utf-8")


def records(path):
    with open(path, "rb") as f:
        text = decode(f.read())
    return list(csv.reader(io.StringIO(text, newline="")))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("direction", choices=["vertical", "horizontal"])
    parser.add_argument("--header-once", action="store_true")
    parser.add_argument("--source-column", action="store_true")
    parser.add_argument("--pad", action="store_true")
    parser.add_argument("output")
    parser.add_argument("inputs", nargs="+")
    args = parser.parse_args()

    files = [records(path) for path in args.inputs]
    expected = []
    if args.direction == "vertical":
        kept_header = False
        for path, recs in zip(args.inputs, files):
            if not recs:
                continue
            name = os.path.basename(path)
            for j, rec in enumerate(recs):
                if args.header_once and j == 0:
                    if kept_header:
                        continue
                    kept_header = True
                    expected.append((["file"] if args.source_column else []) + rec)
                    continue
                expected.append(([name] if args.source_column else []) + rec)
    else:
        # A blank line is one empty cell of its row.
        files = [[rec or [""] for rec in recs] or [[""]] for recs in files]
        for j in range(max(len(recs) for recs in files)):
            row = []
            for recs in files:
                if j < len(recs):
                    row += recs[j]
                elif args.pad:
                    row += [""] * len(recs[0])
            expected.append(row)

    actual = records(args.output)
    for j, (want, got) in enumerate(zip(expected, actual)):
        if want != got:
            print(f"record {j}: expected {want!r}, got {got!r}")
            return 1
    if len(expected) != len(actual):
        print(f"expected {len(expected)} records, got {len(actual)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
