#!/usr/bin/env python3
"""Two runtime executables side by side: launch to load event and the Pss of
the process tree, in alternating rounds on one display, so that a change can
be measured against the tree before it in the same run.

  compare.py BEFORE AFTER [--runs N] [--before-env NAME=VALUE ...]
                                         (BEFORE, AFTER: VellmarkApp files)

--before-env starts BEFORE with that variable set too: one executable can
be measured against itself with an engine setting turned off (the page's
sandbox: WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1).

With --maker, BEFORE and AFTER are two build folders instead, and each
round starts both makers and Chromium on each build's own page files (as
launch_bench.py does for one build), timing launch to form on screen. Each
build's page is read from the source tree its CMakeCache.txt names.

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
import screen  # noqa: E402
import sites  # noqa: E402


def source_dir_of(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    raise RuntimeError(f"no source folder named in {build_dir}/CMakeCache.txt")


def compare_makers(before, after, runs):
    proxy_env = launch_bench.closed_port_proxy_env()
    sites_open, programs = [], {}
    try:
        for label, build in (("before", before), ("after", after)):
            site = sites.MakerPageSite(source_dir_of(build), build)
            sites_open.append(site)
            programs.update(launch_bench.maker_programs(build, site, " " + label))
        times = {name: [] for name in programs}
        with harness.Xvfb() as xvfb:
            scr = screen.Screen(xvfb.display)
            try:
                for counted, order in launch_bench.rounds(runs, list(programs)):
                    for name in order:
                        seconds = launch_bench.time_form(programs[name], xvfb, scr, proxy_env)
                        if counted:
                            times[name].append(seconds)
                        print(f"  {name:16s} {seconds:6.3f} s{'' if counted else '  (warm-up)'}", flush=True)
            finally:
                scr.close()
    finally:
        for site in sites_open:
            site.close()
    medians = {name: statistics.median(values) for name, values in times.items()}
    print(f"\n| Maker | Launch to form (median of {runs}) | Chromium, same page (median) | Ratio |\n|---|---|---|---|")
    for label in ("before", "after"):
        maker, chromium = medians["maker " + label], medians["chromium " + label]
        print(f"| {label} | {maker:.2f} s | {chromium:.2f} s | {maker / chromium:.2f} |")
    for name, values in times.items():
        print(f"- {name} samples (s): " + ", ".join(f"{v:.2f}" for v in values))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--maker", action="store_true")
    parser.add_argument("--before-env", action="append", default=[], metavar="NAME=VALUE")
    args = parser.parse_args()
    if args.maker:
        compare_makers(os.path.abspath(args.before), os.path.abspath(args.after), args.runs)
        return
    proxy_env = launch_bench.closed_port_proxy_env()
    before_env = dict(setting.split("=", 1) for setting in args.before_env)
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
                    env = {**proxy_env, **before_env} if name == "before" else proxy_env
                    launch = launch_bench.Launch([programs[name]], xvfb, env)
                    try:
                        loaded = launch_bench.wait_loaded(site, launch, name)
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
