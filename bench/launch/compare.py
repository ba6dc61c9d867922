#!/usr/bin/env python3
"""Two runtime executables side by side: launch to load event and the Pss of
the process tree, in alternating rounds on one display, so that a change can
be measured against the tree before it in the same run.

  compare.py BEFORE AFTER [--runs N]     (BEFORE, AFTER: VellmarkApp files)

Nothing is asserted; the medians and their ratio are printed as a Markdown
table.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "gui"))
sys.path.insert(0, HERE)

import harness  # noqa: E402
import launch_bench  # noqa: E402
import sites  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    proxy_env = launch_bench.closed_port_proxy_env()
    site = sites.LoadTimingSite()
    folder = tempfile.mkdtemp(prefix="vellmark-bench-compare-")
    programs = {"before": launch_bench.make_bundle(None, folder, site.url + "/", "Before", args.before),
                "after": launch_bench.make_bundle(None, folder, site.url + "/", "After", args.after)}
    results = {name: ([], []) for name in programs}
    try:
        with harness.Xvfb() as xvfb:
            for counted, order in launch_bench.rounds(args.runs, list(programs)):
                for name in order:
                    # A fresh home each time: every launch is a first launch.
                    launch = launch_bench.Launch([programs[name]], xvfb, proxy_env)
                    try:
                        loaded = site.wait_load(launch.start, launch_bench.START_TIMEOUT)
                        if loaded is None:
                            raise RuntimeError(f"{name}: no load event")
                        time.sleep(max(0.0, loaded + launch_bench.MEMORY_DELAY - time.monotonic()))
                        kib, _ = launch_bench.tree_pss_kib(launch.process.pid)
                    finally:
                        launch.stop()
                    if counted:
                        results[name][0].append(loaded - launch.start)
                        results[name][1].append(kib)
                    print(f"  {name:6s} {loaded - launch.start:6.3f} s {kib / 1024:7.1f} MiB"
                          f"{'' if counted else '  (warm-up)'}", flush=True)
    finally:
        site.close()
        shutil.rmtree(folder, ignore_errors=True)
    medians = {name: (statistics.median(t), statistics.median(m) / 1024) for name, (t, m) in results.items()}
    print(f"\n| Runtime | Launch to load (median of {args.runs}) | Pss of the tree (median) |\n|---|---|---|")
    for name, (seconds, mib) in medians.items():
        print(f"| {name} | {seconds:.3f} s | {mib:.1f} MiB |")
    print(f"| after / before | {medians['after'][0] / medians['before'][0]:.2f}x | "
          f"{medians['after'][1] / medians['before'][1]:.2f}x |")


if __name__ == "__main__":
    main()
