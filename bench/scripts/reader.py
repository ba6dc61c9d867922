#!/usr/bin/env python3
"""Throughput and peak memory of the config.json reader.

  reader.py BUILD_DIR OUT.json

Writes two config.json files of the same shape as reader_bench's own (one
huge ignored member between "url" and "title"): 1 GiB and 16 MiB. Runs
reader_bench on each (five reads, median) and compares the peak resident
sizes: a streaming reader peaks at the same size for both. As a peer in the
same run, `cat FILE > /dev/null` gives the raw read rate of the same 1 GiB
file from the page cache.
"""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BIG = 1 << 30
SMALL = 16 << 20
RUNS = 5


def chunk():
    piece = ("The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ "
             "abcdefghijklmnopqrstuvwxyz. Caf\u00e9 \u20ac 5 \\\"quoted\\\" \\u00e9\\n "
             "https://example.com/path/to/resource?query=value&other=1 ").encode()
    out = bytearray()
    while len(out) < (1 << 20):
        out += piece
    return bytes(out)


def write_config(path, size):
    head = b'{\n  "url": "https://example.com/",\n  "icon": "'
    tail = b'",\n  "title": "Bench"\n}\n'
    block = chunk()
    written = len(head) + len(tail)
    with open(path, "wb") as f:
        f.write(head)
        while written + len(block) <= size:
            f.write(block)
            written += len(block)
        f.write(b"x" * (size - written))
        f.write(tail)


def run_reader(reader, path):
    out = subprocess.run([reader, path], capture_output=True, text=True, check=True).stdout
    rate = re.search(r"^median throughput: (\d+(?:\.\d+)?) MB/s$", out, re.M)
    peak = re.search(r"^peak RSS: (\d+) kB$", out, re.M)
    if not rate or not peak:
        raise RuntimeError("unexpected reader_bench output:\n" + out)
    runs = [float(x) for x in re.findall(r"^run \d+: (\d+(?:\.\d+)?) MB/s$", out, re.M)]
    return float(rate.group(1)), int(peak.group(1)), runs


def raw_read_rate(path, size):
    rates = []
    for _ in range(RUNS):
        start = time.monotonic()
        with open(os.devnull, "wb") as sink:
            subprocess.run(["cat", path], stdout=sink, check=True)
        rates.append(size / 1e6 / (time.monotonic() - start))
    return statistics.median(rates), rates


def main():
    build_dir, out_path = sys.argv[1], sys.argv[2]
    reader = os.path.join(build_dir, "bench", "reader", "reader_bench")
    folder = tempfile.mkdtemp(prefix="vellmark-reader-bench-")
    try:
        big, small = os.path.join(folder, "big", "config.json"), os.path.join(folder, "small", "config.json")
        for path, size in ((big, BIG), (small, SMALL)):
            os.makedirs(os.path.dirname(path))
            write_config(path, size)
        # Same order for both reads of the big file: the reader first, then cat.
        rate, peak_big, runs = run_reader(reader, big)
        raw, raw_runs = raw_read_rate(big, BIG)
        _, peak_small, _ = run_reader(reader, small)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    result = {"file_bytes": BIG, "small_file_bytes": SMALL, "median_mb_s": rate, "runs_mb_s": runs,
              "peak_rss_kib": peak_big, "small_peak_rss_kib": peak_small, "raw_read_median_mb_s": raw,
              "raw_read_runs_mb_s": raw_runs}
    with open(out_path, "w") as f:
        json.dump(result, f, indent=2)
    print(f"  reader: {rate:.0f} MB/s (cat: {raw:.0f} MB/s), peak RSS {peak_big} kB on 1 GiB, "
          f"{peak_small} kB on 16 MiB", flush=True)


if __name__ == "__main__":
    main()
