#!/usr/bin/env python3
"""Several site apps open at once, each on a site of its own, as people run
their mail, chat, calendar, notes and music side by side: the Pss of every
process 3 s after the last load, for 1, 3, 5 and 10 apps, against Chromium
apps as they are installed (one browser profile, each app a window of it)
and against Chromium apps each with a profile of its own.

  many_apps.py BUILD_DIR [--counts 1,3,5,10] [--runs 3] [--out FILE.json]
               [--programs runtime,chromium-profile,chromium-profiles,one-host]
               [--runtime FILE] [--env NAME=VALUE ...]

Each app's site is a server of its own on 127.0.0.1 (a port each: an origin
each), serving a page of 2,000 table rows. At the largest count the Pss is
also broken down by kind of process. Nothing is asserted. The program
`one-host` is no product but a measure: the engine with every app in one
process (bench/host/one_host.cpp), each with its own context and data.
"""

import argparse
import collections
import contextlib
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "gui"))
sys.path.insert(0, HERE)

import harness  # noqa: E402  (Xvfb)
import launch_bench  # noqa: E402
import sites  # noqa: E402

SETTLE_S = 3.0
NAMES = ["Mail", "Chat", "Calendar", "Notes", "Music", "Tasks", "News", "Photos", "Docs", "Maps"]
PROGRAMS = ["runtime", "chromium-profile", "chromium-profiles"]
# Not a program users get: the engine hosting every app in one process
# (bench/host), for what that layout would save.
ONE_HOST = "one-host"


def rows_page(name):
    rows = "".join(f"<tr><td>{i}</td><td>{name} item {i}</td><td><a href='#r{i}'>open</a></td>"
                   f"<td>{i * 37 % 1000}</td></tr>" for i in range(2000))
    return (f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{name}</title>"
            "<style>body{font-family:sans-serif} td{padding:2px 6px}</style></head><body>"
            f"<h1>{name}</h1><table>{rows}</table>"
            "<script>addEventListener('load', function () { fetch('/loaded', {cache: 'no-store'}); });</script>"
            "</body></html>").encode()


class OwnSite(sites.LoadTimingSite):
    """One app's site: its page of rows, and the moments its load event reported."""

    def __init__(self, name):
        self.PAGE = rows_page(name)
        super().__init__()
        self.url += "/"

    def loaded_since(self, moment):
        return any(t >= moment for t in self.loads)


def process_kind(pid):
    """What a process of either program is, for the breakdown."""
    with open(f"/proc/{pid}/comm") as f:
        comm = f.read().strip()
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        # Chromium rewrites its command line into one string, spaces between.
        argv = f.read().replace(b"\0", b" ").split()
    for arg in argv:
        if arg.startswith(b"--type="):
            kind = arg[len(b"--type="):].decode()
            return "chromium " + kind
    if comm.startswith("chrom"):
        return "chromium browser"
    return {"VellmarkApp": "UI process", "one_host_bench": "UI process", "WebKitWebProces": "web process",
            "WebKitNetworkPr": "network process"}.get(comm, comm)


def private_kib(pid):
    total = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1])
    return total


def measure(roots):
    """Pss of every process under `roots`, in KiB, by kind: (total, {kind: [pss, private, count]})."""
    kinds = collections.defaultdict(lambda: [0, 0, 0])
    total = 0
    for root in roots:
        for pid in launch_bench.tree(root):
            with contextlib.suppress(OSError):
                pss = launch_bench.pss_kib(pid)
                entry = kinds[process_kind(pid)]
                entry[0] += pss
                entry[1] += private_kib(pid)
                entry[2] += 1
                total += pss
    return total, dict(kinds)


def start_apps(program, count, sites, build_dir, folder, xvfb, env, runtime):
    """Starts `count` apps of `program`, one per site; returns (launches, cleanup folders)."""
    home = tempfile.mkdtemp(prefix="vellmark-bench-home-")
    folders = [home]
    launches = []
    # Chromium's one profile, inside the home that goes with the group.
    shared_profile = os.path.join(home, "chromium-profile")
    if program == ONE_HOST:
        host = os.path.join(build_dir, "bench", "host", "one_host_bench")
        argv = [host, os.path.join(home, "apps"), *(site.url for site in sites[:count])]
        return [launch_bench.Launch(argv, xvfb, env, home=home)], folders
    for index in range(count):
        site = sites[index]
        if program == "runtime":
            app = launch_bench.make_app(build_dir, folder, NAMES[index], site.url)
            if runtime:
                shutil.copyfile(runtime, app)
            argv = [app]
        elif program == "chromium-profile":
            argv = launch_bench.chromium_argv(site.url, shared_profile)
        else:
            profile = tempfile.mkdtemp(prefix="vellmark-bench-chromium-")
            folders.append(profile)
            argv = launch_bench.chromium_argv(site.url, profile)
        launches.append(launch_bench.Launch(argv, xvfb, env, home=home))
        if program == "chromium-profile" and index == 0:
            # The later windows are handed to this browser; it must be up to take them.
            harness.wait_for(lambda: site.loaded_since(launches[0].start), timeout=launch_bench.START_TIMEOUT,
                             what="the first Chromium window's load")
    return launches, folders


def run_group(program, count, sites, build_dir, xvfb, env, runtime):
    folder = tempfile.mkdtemp(prefix="vellmark-bench-bundle-")
    launches, folders = [], [folder]
    try:
        start = time.monotonic()
        launches, more = start_apps(program, count, sites, build_dir, folder, xvfb, env, runtime)
        folders += more
        harness.wait_for(lambda: all(site.loaded_since(start) for site in sites[:count]),
                         timeout=launch_bench.START_TIMEOUT * 2, what=f"{count} {program} load events")
        time.sleep(SETTLE_S)
        return measure([launch.process.pid for launch in launches])
    finally:
        for launch in launches:
            launch.stop()
        for path in folders:
            shutil.rmtree(path, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("--counts", default="1,3,5,10")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--programs", default=",".join(PROGRAMS))
    parser.add_argument("--runtime", help="a runtime to put in the bundles instead of the build's")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the runtime")
    parser.add_argument("--out")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    counts = [int(c) for c in args.counts.split(",")]
    programs = args.programs.split(",")
    runtime_env = dict(item.split("=", 1) for item in args.env)
    proxy_env = launch_bench.closed_port_proxy_env()
    sites = [OwnSite(name) for name in NAMES[:max(counts)]]
    samples = {p: {c: [] for c in counts} for p in programs}
    breakdown = {}
    try:
        with harness.Xvfb() as xvfb:
            for count in counts:
                for counted, order in launch_bench.rounds(args.runs, programs):
                    for program in order:
                        env = {**proxy_env, **(runtime_env if program in ("runtime", ONE_HOST) else {})}
                        kib, kinds = run_group(program, count, sites, build_dir, xvfb, env, args.runtime)
                        if counted:
                            samples[program][count].append(kib)
                            if count == max(counts):
                                breakdown[program] = kinds
                        print(f"  {count:2d} apps  {program:17s} {kib / 1024:7.1f} MiB Pss"
                              f"{'' if counted else '  (warm-up)'}", flush=True)
    finally:
        for site in sites:
            site.close()
    medians = {p: {c: statistics.median(v) for c, v in by_count.items()} for p, by_count in samples.items()}
    result = {"runs": args.runs, "settle_s": SETTLE_S, "samples_kib": samples, "median_kib": medians,
              "breakdown_kib": breakdown}
    if args.out:
        with open(args.out, "w") as f:
            json.dump(result, f, indent=2)
    print("\n| Apps | " + " | ".join(programs) + " |\n" + "|---" * (len(programs) + 1) + "|")
    for count in counts:
        cells = [f"{medians[p][count] / 1024:.0f} MiB" for p in programs]
        print(f"| {count} | " + " | ".join(cells) + " |")
    for program, kinds in breakdown.items():
        print(f"\n{program} at {max(counts)} apps (Pss / private MiB, processes):")
        for kind, (pss, private, n) in sorted(kinds.items(), key=lambda item: -item[1][0]):
            print(f"- {kind}: {pss / 1024:.1f} / {private / 1024:.1f} in {n}")


if __name__ == "__main__":
    main()
