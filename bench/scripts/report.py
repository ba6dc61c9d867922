#!/usr/bin/env python3
"""Turns the figures of one benchmark run into a summary on the terminal and
bench/README.md.

  report.py BUILD_DIR WORK_DIR README [--started TEXT] [--load-start TEXT]
                                      [--failed NAME ...]

WORK_DIR holds launch.json, reader.json and the copy of the shipped runtime
(VellmarkApp.template) taken when the run started; missing ones are reported
as not run.
"""

import argparse
import datetime
import json
import os
import platform
import subprocess

SIZE_TARGET = 150 * 1024
# Each figure's targets: the largest ratio of ours to a peer's median, by peer.
MAKER_START_TARGETS = {"chromium": 0.6}
RUNTIME_LAUNCH_TARGETS = {"chromium": 0.6, "engine": 0.7}
FIRST_LAUNCH_TARGETS = {"chromium": 0.6}
RUNTIME_MEMORY_TARGETS = {"engine": 1.0, "chromium": 0.6}
# Several apps at once: the largest ratio to each Chromium way of running apps, by number of apps.
MANY_APPS_TARGETS = {1: {"chromium-profile": 0.6}, 3: {"chromium-profiles": 0.6}, 10: {"chromium-profile": 1.0}}
MANY_APPS_PEERS = {"chromium-profile": "Chromium, one profile", "chromium-profiles": "Chromium, a profile per app"}
READER_TARGET_MB_S = 300
# The reader's own buffer is 8 KiB; a megabyte covers allocator noise.
READER_GROWTH_SLACK_KIB = 1024


def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except FileNotFoundError:
        return None


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown"


def verdict(ok):
    return "met" if ok else "**not met**"


PEERS = {"chromium": "Chromium", "engine": "the engine's own browser"}
SHORT = {"chromium": "Chromium", "engine": "engine"}


def seconds(value):
    return f"{value:.2f} s"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def samples(values, unit):
    return ", ".join(f"{v:.2f}" if unit == "s" else f"{v / 1024:.0f}" for v in values)


def sample_text(by_program, ours, unit):
    """Each program's samples, ours first, peers by their names."""
    return "; ".join(f"{ours if name == ours else PEERS.get(name, name)} {samples(values, unit)}"
                     for name, values in by_program.items())


def peer_row(figure, medians, ours, show, targets, note=""):
    """A table row and a summary line for a figure that compares `ours` with
    the peers in `medians` (Chromium, and the engine's browser where it ran).
    `show` formats a median; every peer that ran gets a ratio, and each of
    `targets` (peer: largest ratio) is judged on its own."""
    mine = medians[ours]
    ratios = {peer: mine / medians[peer] for peer in PEERS if medians.get(peer)}
    judged = {peer: ratios[peer] <= limit for peer, limit in targets.items() if peer in ratios}
    missing = [peer for peer in targets if peer not in ratios]
    ok = all(judged.values()) and not missing
    engine = show(medians["engine"]) if medians.get("engine") else "not run"
    ratio_text = "; ".join(f"{ratios[peer]:.2f} ({SHORT[peer]})" for peer in PEERS if peer in ratios)
    target_text = "; ".join(f"≤ {limit}× {PEERS[peer]}" for peer, limit in targets.items())
    if len(targets) > 1 and not ok:
        result = "; ".join(("met" if judged[peer] else "**not met**") + f" ({SHORT[peer]})" if peer in judged
                           else f"**not run** ({SHORT[peer]})" for peer in targets)
    else:
        result = verdict(ok) if not missing else "**not run**"
    row = (figure, show(mine), show(medians["chromium"]) + note, engine, ratio_text, target_text, result)
    peers = ", ".join(f"{SHORT[peer]} {show(medians[peer])} ({ratios[peer]:.2f}×)" for peer in PEERS if peer in ratios)
    line = f"{show(mine)}; {peers}; target {target_text}: {'met' if ok else 'NOT MET'}"
    return row, line


def many_apps_section(many, summary):
    """The table of several apps at once: ours and each Chromium way of running apps, by number of apps."""
    if not many:
        summary.append("several apps NOT RUN")
        return ["", "## Several apps at once", "", "Not run."]
    medians = {program: {int(count): kib for count, kib in by_count.items()}
               for program, by_count in many["median_kib"].items()}
    peers = [peer for peer in MANY_APPS_PEERS if peer in medians]
    lines = ["", "## Several apps at once", "",
             f"Pss of every process {many['settle_s']:.0f} s after the last app's load event, each app on a site of "
             f"its own; median of {many['runs']} runs.", "",
             "| Apps | Ours | " + " | ".join(MANY_APPS_PEERS[p] for p in peers) + " | Ratio | Target | Result |",
             "|---" * (len(peers) + 5) + "|"]
    for count in sorted(medians["runtime"]):
        mine = medians["runtime"][count]
        ratios = {peer: mine / medians[peer][count] for peer in peers if medians[peer].get(count)}
        targets = MANY_APPS_TARGETS.get(count, {})
        judged = {peer: ratios[peer] <= limit for peer, limit in targets.items() if peer in ratios}
        result = "; ".join(f"{verdict(ok)} ({MANY_APPS_PEERS[peer].split(', ')[1]})" for peer, ok in judged.items())
        target = "; ".join(f"≤ {limit}× {MANY_APPS_PEERS[peer]}" for peer, limit in targets.items())
        lines.append(f"| {count} | {mib(mine)} | " + " | ".join(mib(medians[p][count]) for p in peers) + " | " +
                     "; ".join(f"{ratios[p]:.2f} ({MANY_APPS_PEERS[p].split(', ')[1]})" for p in peers if p in ratios) +
                     f" | {target} | {result} |")
        summary.append(f"{count:2d} apps at once  {mib(mine)}; " + "; ".join(
            f"{MANY_APPS_PEERS[p]} {mib(medians[p][count])} ({ratios[p]:.2f}×)" for p in peers if p in ratios))
    lines += ["", "The largest count by kind of process (Pss / private MiB, processes), from the last run:"]
    for program, kinds in many.get("breakdown_kib", {}).items():
        parts = ", ".join(f"{kind} {pss / 1024:.0f} / {private / 1024:.0f} ({n})"
                          for kind, (pss, private, n) in sorted(kinds.items(), key=lambda item: -item[1][0]))
        lines.append(f"- {'ours' if program == 'runtime' else MANY_APPS_PEERS[program]}: {parts}")
    return lines


def size_sections(path):
    try:
        out = subprocess.run(["size", "-A", path], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    sections = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0].startswith(".") and parts[1].isdigit():
            sections.append((parts[0], int(parts[1])))
    return sorted(sections, key=lambda s: -s[1])[:4]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("work_dir")
    parser.add_argument("readme")
    now = datetime.datetime.now(datetime.timezone.utc)
    parser.add_argument("--started", default=now.strftime("%Y-%m-%d %H:%M UTC"))
    parser.add_argument("--load-start", default="")
    parser.add_argument("--tree", default="")
    parser.add_argument("--failed", action="append", default=[])
    args = parser.parse_args()

    launch = load(os.path.join(args.work_dir, "launch.json"))
    many = load(os.path.join(args.work_dir, "many_apps.json"))
    reader = load(os.path.join(args.work_dir, "reader.json"))
    template = os.path.join(args.work_dir, "VellmarkApp.template")
    size = os.path.getsize(template) if os.path.isfile(template) else None

    repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build_name = os.path.relpath(os.path.abspath(args.build_dir), repo)
    if build_name.startswith(".."):
        build_name = os.path.abspath(args.build_dir)

    with open("/proc/loadavg") as f:
        load_end = " ".join(f.read().split()[:3])
    nproc = os.cpu_count()
    busy = any(float(text.split()[0]) >= 1.0 for text in (args.load_start, load_end) if text)

    rows, details = [], []
    summary = []

    if launch:
        runs = launch["runs"]
        maker = launch["maker_start"]
        row, line = peer_row("Maker start: launch to form on screen", maker["median_s"], "maker", seconds,
                             MAKER_START_TARGETS)
        rows.append(row)
        summary.append("maker start      " + line)
        details.append("- Maker start samples (s): " + sample_text(maker["samples_s"], "maker", "s"))

        runtime = launch["runtime_launch"]
        row, line = peer_row("Runtime launch: launch to the site's load event", runtime["median_s"], "runtime",
                             seconds, RUNTIME_LAUNCH_TARGETS)
        rows.append(row)
        summary.append("runtime launch   " + line)
        details.append("- Runtime launch samples (s): " + sample_text(runtime["samples_s"], "runtime", "s"))

        first = launch.get("first_launch")
        if first:
            row, line = peer_row("First launch in a fresh home: launch to the load event of a page with 400 KB of "
                                 "script and style", first["median_s"], "runtime", seconds, FIRST_LAUNCH_TARGETS)
            rows.append(row)
            summary.append("first launch     " + line)
            details.append("- First launch samples (s): " + sample_text(first["samples_s"], "runtime", "s") +
                           "; scripts and styles fetched per start: " +
                           ", ".join(f"{PEERS.get(name, name)} {fetched}"
                                     for name, fetched in first["assets_fetched"].items()))

        mem = launch["runtime_memory"]
        row, line = peer_row(f"Runtime memory: Pss of the process tree {mem['delay_s']:.0f} s after load",
                             mem["median_kib"], "runtime", mib, RUNTIME_MEMORY_TARGETS)
        rows.append(row)
        summary.append("runtime memory   " + line)
        details.append("- Runtime memory samples (MiB): " + "; ".join(
            f"{PEERS.get(name, name)} {samples(values, 'kib')} in up to {max(mem['processes'][name])} processes"
            for name, values in mem["samples_kib"].items()))

        warm = launch.get("warm_launch")
        if warm:
            w = warm["median_s"]
            ratio = w["second"] / w["first"]
            rows.append(("Runtime launch with a warm data folder: second start against the first",
                         seconds(w["second"]), seconds(w["first"]) + " (first start)", "", f"{ratio:.2f}",
                         "faster than the first", verdict(ratio < 1.0)))
            summary.append(f"warm launch      {w['second']:.2f} s vs first start {w['first']:.2f} s: {ratio:.2f}×")
            details.append(f"- Warm launch samples (s): first {samples(warm['samples_s']['first'], 's')}; second "
                           f"{samples(warm['samples_s']['second'], 's')}; assets fetched per start: first "
                           f"{warm['assets_fetched']['first']}, second {warm['assets_fetched']['second']}")
    else:
        runs = None
        rows.append(("Maker start, runtime launch and memory", "not run", "", "", "", "", "**not run**"))
        summary.append("launch benchmarks NOT RUN")

    if reader:
        growth = reader["peak_rss_kib"] - reader["small_peak_rss_kib"]
        ok_rate = reader["median_mb_s"] >= READER_TARGET_MB_S
        ok_flat = growth <= READER_GROWTH_SLACK_KIB
        raw_ratio = reader["median_mb_s"] / reader["raw_read_median_mb_s"]
        rows.append(("Reader throughput on a 1 GiB config.json", f"{reader['median_mb_s']:.0f} MB/s",
                     f"{reader['raw_read_median_mb_s']:.0f} MB/s (`cat`)", "", f"{raw_ratio:.2f}",
                     f"≥ {READER_TARGET_MB_S} MB/s", verdict(ok_rate)))
        rows.append(("Reader peak memory: 1 GiB file against 16 MiB file", f"{reader['peak_rss_kib']} kB",
                     f"{reader['small_peak_rss_kib']} kB (16 MiB file)", "", f"{growth:+d} kB",
                     "does not grow with the file", verdict(ok_flat)))
        summary.append(f"reader           {reader['median_mb_s']:.0f} MB/s (target ≥ {READER_TARGET_MB_S}) "
                       f"{'met' if ok_rate else 'NOT MET'}; peak RSS {reader['peak_rss_kib']} kB on 1 GiB vs "
                       f"{reader['small_peak_rss_kib']} kB on 16 MiB {'met' if ok_flat else 'NOT MET'}")
        details.append(f"- Reader samples (MB/s): {', '.join(f'{v:.0f}' for v in reader['runs_mb_s'])}; "
                       f"`cat` {', '.join(f'{v:.0f}' for v in reader['raw_read_runs_mb_s'])}")
    else:
        rows.append(("Reader throughput and peak memory", "not run", "", "", "", "", "**not run**"))
        summary.append("reader benchmark NOT RUN")

    if size is not None:
        ok = size <= SIZE_TARGET
        rows.append(("Runtime executable as shipped (`assets/VellmarkApp.template`)", f"{size} bytes", "", "", "",
                     f"≤ {SIZE_TARGET} bytes (150 KB)", verdict(ok)))
        summary.append(f"runtime size     {size} bytes (target ≤ {SIZE_TARGET}) {'met' if ok else 'NOT MET'}")
        sections = size_sections(template)
        if sections:
            details.append("- Largest sections of the shipped runtime: " +
                           ", ".join(f"`{name}` {value} bytes" for name, value in sections))
    else:
        rows.append(("Runtime executable size", "not built", "", "", "", "", "**not run**"))
        summary.append("runtime size NOT MEASURED (no VellmarkApp.template)")

    for name in args.failed:
        summary.append(f"{name} FAILED (see the output above)")

    lines = [
        "# Benchmarks",
        "",
        "`make bench` (or `bench/run.sh <build-dir>`) runs every benchmark here and rewrites this file.",
        "Each timing is the median of several runs; where a peer runs in the same session the ratio is",
        "ours divided by the peer's. Nothing here asserts: a target that is not met is reported as such.",
        "",
        "## Latest results",
        "",
        f"- Date: {args.started}",
        f"- Machine: {nproc} CPUs, {cpu_model()}, {platform.system()} {platform.release()}",
        f"- Build: `{build_name}`, tree at commit {args.tree or 'unknown'}",
        f"- Load average (1, 5, 15 min): {args.load_start or 'unknown'} at the start, {load_end} at the end",
    ]
    if runs:
        lines.append(f"- Launch benchmarks: {runs} counted runs of each program after one warm-up run")
    if busy:
        lines += ["", "The machine was shared with other builds and test runs during this run, so the timings",
                  "are noisier and slower than on an idle machine; both sides of each ratio ran under the same",
                  "load, interleaved."]
    lines += [
        "",
        "| Figure | Ours (median) | Peer (median) | Engine's own browser (median) | Ratio | Target | Result |",
        "|---|---|---|---|---|---|---|",
    ]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    lines += ["", *details]
    lines += many_apps_section(many, summary)
    if launch:
        lines += ["", "The engine's own browser does not take part in the warm launch, which compares the runtime",
                  "with itself. The runtime's first-launch samples are the first starts of the warm-launch rounds."]
    if args.failed:
        lines += ["", "Failed in this run: " + ", ".join(args.failed) + "."]
    create_readme = os.path.join(os.path.dirname(os.path.abspath(args.readme)), "create", "README.md")
    if os.path.isfile(create_readme):
        lines += ["", "The Create benchmark (bundle build time, icon quality, bundle size) writes its own results:",
                  "[create/README.md](create/README.md)."]
    lines += ["", "What each drawing lever does to a site app's launch and memory, and where its memory sits:",
              "[levers.md](levers.md)."]
    soak_readme = os.path.join(os.path.dirname(os.path.abspath(args.readme)), "soak", "README.md")
    if os.path.isfile(soak_readme):
        lines += ["", "Ten site apps kept busy for half an hour beside ten Chromium apps (run by hand, not by "
                  "`make bench`):",
                  "[soak/README.md](soak/README.md)."]
    lines += ["", METHOD]
    with open(args.readme, "w") as f:
        f.write("\n".join(lines).rstrip() + "\n")

    print("\nsummary")
    for line in summary:
        print("  " + line)


METHOD = """## How each figure is taken

**Maker start** (`launch/launch_bench.py`). The maker, `chromium --app=` and the engine's own browser on the
same page take turns on one private Xvfb display (1280×1024×24). Chromium and the engine's browser get the maker
page's files, exactly as the maker's asset store lists them in `maker/page/page_assets.cmake`, from a server on
127.0.0.1; its `app.js` starts with a small stand-in for the page-side API (`window.vellmark`) that the maker's
shell injects, so the page's start-up code runs to the end in all three. Chromium's window is 470×455, the
maker's window with its menu bar. The engine's browser has no window-size option: the benchmark sets its window
to 470×455 (`XResizeWindow`) as soon as it is shown, and its toolbar takes the place of the menu bar; it runs
with `--private`, since the maker keeps no site data either. The clock starts just before the program is started
and stops at the first screen grab that shows the form: the buttons' fill colour `#303841` in two bands more
than 100 pixels apart, that is the Select Icon button and, below the icon picture, the Preview and Create
buttons. The screen is read every 20 ms with `XGetImage` on the root window (libX11 through Python's ctypes),
which costs far less per look than starting ImageMagick's `import`, so polling takes little CPU from the program
under test; the same check serves every program.

**Runtime launch and memory** (`launch/launch_bench.py`). A hand-made bundle, `Bench.app` with the shipped
`VellmarkApp.template` as `Contents/MacOS/VellmarkApp` and a `config.json` of `{"url": "http://127.0.0.1:<port>/",
"title": "Bench"}`, against `chromium --app=` and the engine's own browser on the same address. The page's load
handler fetches `/loaded`; the server notes the time, and the figure is that time minus the moment the program
was started. Two seconds after the load event the proportional set size (`Pss` in `/proc/<pid>/smaps_rollup`) is
summed over the program's process and all its descendants (for the runtime and the engine's browser their web
and network processes, for Chromium its zygotes, renderers, GPU and utility processes).

**Several apps at once** (`launch/many_apps.py`). 1, 3, 5 and 10 apps, each on a site of its own (a server per
app on 127.0.0.1, a port each, so an origin each) serving a page of 2,000 table rows whose load handler fetches
`/loaded`. Ours: bundles with identities of their own (`Mail`, `Chat`, `Calendar`, ...: each its own process and
data folder) started one right after another in one home folder. Chromium as installed apps run: one profile,
the first `chromium --app=` started and loaded, then one more `--app=` window of the same profile per app (each
hands its window to the running browser, which adds a renderer). And Chromium with a `--user-data-dir` of its own
per app, each a browser of its own. Three seconds after the last load event the Pss of every process of every app
is summed. The breakdown names each process by its kind: ours by its name, Chromium's by its `--type=`.

**Warm launch** (`launch/launch_bench.py`). The same hand-made bundle on a page that loads a 300 KB script and a
100 KB style sheet, each served with `Cache-Control: public, max-age=3600` after an 80 ms delay like that of a
distant server. Each round starts the app twice in one new home folder: the first start fills its data folder
under `~/.local/share/vellmark/apps/` and `~/.cache/vellmark/apps/`, is given 1.5 s after its load event to write
its cache, and is ended; the second start is timed the same way, launch to load event. The figure compares the
two, and the number of script and style requests each start made shows whether the cache served them.

**First launch in a fresh home** (`launch/launch_bench.py`). In the warm-launch rounds, Chromium and the engine's
own browser each start once on the same page, each in a fresh home (Chromium with a fresh profile), timed the
same way, launch to load event; the runtime's figure is its first start in those rounds.

All launch benchmarks: Chromium runs as `/usr/bin/chromium --no-sandbox --disable-gpu
--disable-background-networking --disable-component-update --disable-sync --no-first-run --disable-default-apps
--user-data-dir=<fresh folder>`, not headless, so every program draws a real window. The engine's own browser is
WebKitGTK's MiniBrowser from the same `libwebkit2gtk-4.1-0` package our programs link against:
`/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser <address>` (with `--private` for the maker page only), so it
loads the address given and no home page. It draws as our shell draws where there is no GPU (as under Xvfb):
without GL compositing and without the DMA-BUF renderer, set through `WEBKIT_DISABLE_COMPOSITING_MODE=1` and
`WEBKIT_DISABLE_DMABUF_RENDERER=1` since it has no option for the hardware acceleration policy. It keeps its site
data and cache under the fresh home's `~/.local/share/webkitgtk-4.1/MiniBrowser` and
`~/.cache/webkitgtk-4.1/MiniBrowser`, as the runtime keeps its own under the fresh home. Its toolbar loads
nothing; like Chromium, but unlike the runtime, it asks the server for `/favicon.ico` after the load event. Every
start gets a fresh home folder, and all proxy variables point at a closed port on 127.0.0.1 (with 127.0.0.1
exempt), so nothing leaves the machine. Each round runs every program of a figure one after the other, the order
reversed every other round; the first round is a warm-up and is not counted. Every process tree is ended before
the next start.

**Reader** (`scripts/reader.py`). `reader/reader_bench` reads a 1 GiB `config.json` (one huge member that the
reader skips, in the same shape as the file `reader_bench` writes itself) five times and reports the median
throughput and its peak resident size. It also reads a 16 MiB file of the same shape: a reader that streams the
file through its fixed buffer peaks at the same size for both. `cat` reading the same 1 GiB file from the page
cache in the same run gives the raw rate for comparison.

**Size**. The byte size of `Vellmark.app/Contents/Resources/assets/VellmarkApp.template`, the runtime executable
that the maker copies into every bundle."""


if __name__ == "__main__":
    main()
