#!/usr/bin/env python3
"""Where a start goes: the moments each process of a program is started and
first reaches the display, and when it first puts a file of each kind in
place (written under a temporary name, then renamed), up to the form on
screen (maker) or the site's load event (runtime), against Chromium in app
mode on the same page.

  phases.py BUILD_DIR [--runs N]

Each start runs under `strace -f -e trace=execve,connect,rename…` (seccomp filtered,
so only those calls are slowed), in the same alternating rounds as
launch_bench.py. Prints the median moment of each phase in seconds after
launch; nothing is written or asserted.
"""

import argparse
import contextlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import launch_bench as lb  # noqa: E402
import harness  # noqa: E402
import screen  # noqa: E402
import sites  # noqa: E402

LINE = re.compile(r"(\d+) (\d+\.\d+) (execve|connect|rename|renameat|renameat2)\((.*)")


def phases(trace_path, start):
    """First moment of each phase, in seconds after `start` (wall clock)."""
    found = {}
    display_pids = {}
    first_pid = None
    for line in open(trace_path, errors="replace"):
        m = LINE.match(line)
        if not m or "= -1" in line:
            continue
        pid, at, call, args = int(m.group(1)), float(m.group(2)) - start, m.group(3), m.group(4)
        if first_pid is None:
            first_pid = pid
        if call == "execve":
            program = os.path.basename(args.split('"')[1])
            kind = re.search(r'"--type=([a-z-]+)"', args)
            name = f"{program} {kind.group(1)}" if kind else program
            display_pids.setdefault(pid, name)
            found.setdefault(f"{name} started", at)
        elif call.startswith("rename"):
            # Files are written under a temporary name and renamed into place:
            # the first of each kind (a launcher entry, an icon, kept settings).
            target = args.split('"')[-2] if args.count('"') >= 4 else ""
            kind = os.path.splitext(target)[1] or os.path.basename(target)
            found.setdefault(f"first {kind} file written", at)
        elif "X11-unix" in args:
            name = "program" if pid == first_pid else display_pids.get(pid, "child")
            found.setdefault(f"{name} reached the display", at)
    return found


def traced(argv, trace_path):
    return ["strace", "-f", "-ttt", "-v", "-s", "64", "--seccomp-bpf",
            "-e", "trace=execve,connect,rename,renameat,renameat2", "-o", trace_path] + argv


def run(build_dir, runs):
    maker = os.path.join(build_dir, "Vellmark.app", "Contents", "MacOS", "Vellmark")
    proxy = lb.closed_port_proxy_env()
    work = tempfile.mkdtemp(prefix="vellmark-phases-")
    trace = os.path.join(work, "trace")
    results = {}

    def measure(label, argv, wait):
        start = time.time()
        launch = lb.Launch(traced(argv, trace), xvfb, proxy)
        try:
            end = wait(launch)
        finally:
            # strace detaches and writes out what it holds on SIGTERM; killed
            # outright it loses its last lines, on a busy machine all of them.
            launch.process.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                launch.process.wait(timeout=10)
            launch.stop()
        found = phases(trace, start)
        found["end"] = end
        return found

    with harness.Xvfb() as xvfb:
        scr = screen.Screen(xvfb.display)
        maker_site = sites.MakerPageSite(lb.SOURCE_DIR, build_dir)
        load_site = sites.LoadTimingSite()
        bundle = lb.make_bundle(build_dir, work, load_site.url + "/")
        try:
            for counted, order in lb.rounds(runs, ["maker", "maker chromium", "runtime", "runtime chromium"]):
                for label in order:
                    profile = tempfile.mkdtemp(prefix="vellmark-phases-chromium-")
                    try:
                        if label.startswith("maker"):
                            harness.wait_for(lambda: lb.screen_empty(scr), timeout=30, what="an empty screen")
                            argv = [maker] if label == "maker" else lb.chromium_argv(
                                maker_site.url + "/index.html", profile, (470, 455))
                            found = measure(label, argv, lambda launch: lb.wait_form(scr, launch))
                        else:
                            argv = [bundle] if label == "runtime" else lb.chromium_argv(load_site.url + "/", profile)
                            found = measure(label, argv, lambda launch: load_site.wait_load(
                                launch.start, lb.START_TIMEOUT) - launch.start)
                    finally:
                        shutil.rmtree(profile, ignore_errors=True)
                    if counted:
                        for phase, at in found.items():
                            results.setdefault(label, {}).setdefault(phase, []).append(at)
                    print(f"  {label:17s} end {found['end']:.3f} s{'' if counted else '  (warm-up)'}", flush=True)
        finally:
            maker_site.close()
            load_site.close()
            scr.close()
            shutil.rmtree(work, ignore_errors=True)
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    results = run(os.path.abspath(args.build_dir), args.runs)
    for label, found in results.items():
        print(f"\n{label}")
        # Phases seen in every counted run, in the order they happen.
        rows = [(statistics.median(v), phase) for phase, v in found.items() if len(v) == args.runs]
        for at, phase in sorted(rows):
            print(f"  {at:6.3f} s  {phase}")


if __name__ == "__main__":
    main()
