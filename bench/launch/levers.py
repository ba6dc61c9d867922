#!/usr/bin/env python3
"""What each drawing lever does to the runtime: launch to load event and the
Pss of its process tree, per variant, in alternating rounds; then, for the
default, the Pss of each process and its largest mappings.

  levers.py BUILD_DIR [--runs N]

Nothing is asserted; the figures are printed as a Markdown table.
"""

import argparse
import collections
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

VARIANTS = [
    ("GPU compositing through software GL (VELLMARK_GPU=on)", {"VELLMARK_GPU": "on"}),
    ("default without a GPU: no GL compositing, no DMA-BUF renderer", {}),
    ("no GL compositing, DMA-BUF renderer allowed", {"WEBKIT_DISABLE_DMABUF_RENDERER": "0"}),
    ("no GL compositing, and GDK kept away from GL (GDK_GL=disable)", {"GDK_GL": "disable"}),
]


def mappings(pid, top=5):
    """The largest file mappings of a process by Pss, in KiB."""
    sizes, current = collections.Counter(), None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5:
                current = fields[5] if len(fields) >= 6 else "[anonymous]"
            elif fields[0] == "Pss:" and current:
                sizes[os.path.basename(current)] += int(fields[1])
    return sizes.most_common(top)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    proxy_env = launch_bench.closed_port_proxy_env()
    site = sites.LoadTimingSite()
    folder = tempfile.mkdtemp(prefix="vellmark-bench-bundle-")
    executable = launch_bench.make_bundle(os.path.abspath(args.build_dir), folder, site.url + "/")
    results = {name: ([], []) for name, _ in VARIANTS}
    try:
        with harness.Xvfb() as xvfb:
            for index in range(args.runs + 1):
                order = VARIANTS if index % 2 == 0 else list(reversed(VARIANTS))
                for name, env in order:
                    launch = launch_bench.Launch([executable], xvfb, {**proxy_env, **env})
                    try:
                        loaded = launch_bench.wait_loaded(site, launch, name)
                        time.sleep(max(0.0, loaded + launch_bench.MEMORY_DELAY - time.monotonic()))
                        kib, _ = launch_bench.tree_pss_kib(launch.process.pid)
                        if index == args.runs and not env:
                            print("\nDefault, per process (Pss MiB) and its largest mappings:")
                            for pid in launch_bench.tree(launch.process.pid):
                                with open(f"/proc/{pid}/comm") as comm:
                                    label = comm.read().strip()
                                top = ", ".join(f"{m} {k / 1024:.1f}" for m, k in mappings(pid))
                                print(f"- {label}: {launch_bench.pss_kib(pid) / 1024:.1f} ({top})")
                    finally:
                        launch.stop()
                    if index:
                        results[name][0].append(loaded - launch.start)
                        results[name][1].append(kib)
    finally:
        site.close()
        shutil.rmtree(folder, ignore_errors=True)
    print("\n| Variant | Launch to load (median) | Pss of the tree (median) |\n|---|---|---|")
    for name, (times, memory) in results.items():
        print(f"| {name} | {statistics.median(times):.2f} s | {statistics.median(memory) / 1024:.1f} MiB |")


if __name__ == "__main__":
    main()
