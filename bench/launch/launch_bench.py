#!/usr/bin/env python3
"""Start-up benchmarks of the two programs against Chromium in app mode and
against WebKitGTK's own browser (MiniBrowser, the engine's floor).

  launch_bench.py BUILD_DIR OUT.json [--runs N]

maker:   launch of the maker to its form on screen, against Chromium --app and
         the engine's browser on the same page files served from 127.0.0.1.
runtime: launch of a hand-made bundle to the site's load event, against
         Chromium --app and the engine's browser on the same local page; then
         the proportional set size (Pss) of each whole process tree, read a
         fixed time after load.
first launch: the same on a heavier page, each start in a fresh home; the
         runtime's first start is followed by a second in the same home.
(Several apps at once: many_apps.py.)

The programs of a figure run on one private Xvfb display, one at a time, in
alternating order, each with a fresh home folder (and Chromium with a fresh
profile). One warm-up round is run first and not counted. Nothing is asserted;
the figures go to OUT.json.
"""

import argparse
import contextlib
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "gui"))
sys.path.insert(0, HERE)

import harness  # noqa: E402  (Xvfb)
import screen  # noqa: E402
import sites  # noqa: E402

CHROMIUM = "/usr/bin/chromium"
CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--no-first-run", "--disable-default-apps"]

# WebKitGTK's own browser: the engine alone, for the floor of what a shell
# around it can reach. It keeps its data under the XDG folders of the fresh
# home each start gets, as the runtime does.
ENGINE_BROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
# Drawn as our shell draws without a GPU (shell/gtk/run.cpp, window.cpp): no
# GL compositing, no DMA-BUF renderer. Its settings file cannot set the
# hardware acceleration policy, so the engine's variables say it.
ENGINE_ENV = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1", "WEBKIT_DISABLE_DMABUF_RENDERER": "1"}

# The maker page's buttons are filled with this colour; the form counts as
# shown once it appears in two bands (the Select Icon button, and the
# Preview/Create row below the icon picture).
BUTTON_RGB = 0x303841
BAND_GAP = 100
# Both windows open in the top left corner of the empty display.
GRAB_WIDTH, GRAB_HEIGHT = 640, 600
POLL_SECONDS = 0.02
START_TIMEOUT = 90.0
MEMORY_DELAY = 2.0


def closed_port_proxy_env():
    """Proxies pointing at a closed local port, so that nothing a program
    tries beyond 127.0.0.1 leaves the machine."""
    port = harness.free_port()
    proxy = f"http://127.0.0.1:{port}"
    return {"http_proxy": proxy, "https_proxy": proxy, "HTTP_PROXY": proxy, "HTTPS_PROXY": proxy,
            "ALL_PROXY": proxy, "all_proxy": proxy, "no_proxy": "127.0.0.1,localhost",
            "NO_PROXY": "127.0.0.1,localhost"}


# -- process trees ----------------------------------------------------------------

def _stat(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[1]), int(fields[3])  # ppid, session


def _all_pids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def tree(root):
    """`root` and all its descendants that are alive now."""
    children = {}
    for pid in _all_pids():
        with contextlib.suppress(OSError, ValueError, IndexError):
            ppid, _ = _stat(pid)
            children.setdefault(ppid, []).append(pid)
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def session_members(sid):
    members = []
    for pid in _all_pids():
        with contextlib.suppress(OSError, ValueError, IndexError):
            if _stat(pid)[1] == sid:
                members.append(pid)
    return members


def pss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def tree_pss_kib(root):
    total, counted = 0, 0
    for pid in tree(root):
        with contextlib.suppress(OSError):
            total += pss_kib(pid)
            counted += 1
    return total, counted


class Launch:
    """One program start in its own session, home folder and environment."""

    def __init__(self, argv, xvfb, extra_env, home=None):
        # A given home folder is the caller's to remove; a fresh one goes at stop().
        self.keep_home = home is not None
        self.home = home or tempfile.mkdtemp(prefix="vellmark-bench-home-")
        env = xvfb.env(HOME=self.home, XDG_RUNTIME_DIR=self.home, XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                       XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                       XDG_DATA_HOME=os.path.join(self.home, ".local", "share"), **extra_env)
        os.chmod(self.home, 0o700)
        self.start = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

    def stop(self):
        sid = self.process.pid
        with contextlib.suppress(ProcessLookupError):
            os.killpg(sid, signal.SIGKILL)
        # Children that left the process group still share the session.
        for pid in session_members(sid):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        self.process.wait()
        harness.wait_for(lambda: not session_members(sid), timeout=30, what="the process tree to end")
        if not self.keep_home:
            shutil.rmtree(self.home, ignore_errors=True)


def form_shown(frame):
    rows = frame.rows_with(BUTTON_RGB, min_pixels=5)
    return any(b - a > BAND_GAP for a, b in zip(rows, rows[1:]))


def screen_empty(scr):
    return not scr.grab(GRAB_WIDTH, GRAB_HEIGHT).rows_with(BUTTON_RGB, min_pixels=5)


def wait_form(scr, launch, window=None):
    """Seconds from launch to the form on screen. With `window` (width,
    height), every top-level window shown at another size is set to it."""
    while True:
        seen = time.monotonic()
        if window:
            for shown, width, height in scr.top_windows():
                if (width, height) != window:
                    scr.resize(shown, *window)
        if form_shown(scr.grab(GRAB_WIDTH, GRAB_HEIGHT)):
            return seen - launch.start
        if launch.process.poll() is not None:
            raise RuntimeError(f"program ended with status {launch.process.returncode} before showing its form")
        if seen - launch.start > START_TIMEOUT:
            raise RuntimeError("form not shown in time")
        time.sleep(POLL_SECONDS)


def chromium_argv(url, profile, size=None):
    argv = [CHROMIUM, *CHROMIUM_FLAGS, f"--user-data-dir={profile}"]
    if size:
        argv.append(f"--window-size={size[0]},{size[1]}")
    return argv + [f"--app={url}"]


def engine_argv(url, private=False):
    """The engine's browser on `url` alone: given an address it loads no home
    page. `private` keeps all site data in memory, as the maker does."""
    return [ENGINE_BROWSER, *(["--private"] if private else []), url]


def rounds(runs, names):
    """Warm-up round first, then `runs` counted rounds; the order inside a
    round alternates so neither program always goes first."""
    for index in range(runs + 1):
        order = names if index % 2 == 0 else list(reversed(names))
        yield index > 0, order


# -- maker start ----------------------------------------------------------------

class EngineStart:
    """The engine's browser on the maker page: its own environment, and its
    window set to the size the others open at (it has no size option)."""

    def __init__(self, url, window):
        self.argv = engine_argv(url, private=True)
        self.window = window


def time_form(argv, xvfb, scr, proxy_env):
    """Seconds from starting `argv` (a list, a function of a fresh Chromium
    profile folder giving one, or an EngineStart) to the maker form on screen."""
    harness.wait_for(lambda: screen_empty(scr), timeout=30, what="an empty screen")
    profile = tempfile.mkdtemp(prefix="vellmark-bench-chromium-")
    engine = argv if isinstance(argv, EngineStart) else None
    if engine:
        launch = Launch(engine.argv, xvfb, {**proxy_env, **ENGINE_ENV})
    else:
        launch = Launch(argv(profile) if callable(argv) else argv, xvfb, proxy_env)
    try:
        return wait_form(scr, launch, engine.window if engine else None)
    finally:
        launch.stop()
        shutil.rmtree(profile, ignore_errors=True)


# The maker's window is 470 by 430 inside its frame, under a menu bar.
MAKER_WINDOW = (470, 455)


def maker_programs(build_dir, site, label="", engine=False):
    """The build's maker and Chromium (and with `engine` the engine's browser)
    on `site`'s copy of its page, by name."""
    maker = os.path.join(build_dir, "Vellmark.app", "Contents", "MacOS", "Vellmark")
    programs = {"maker" + label: [maker],
                "chromium" + label: lambda profile: chromium_argv(site.url + "/index.html", profile, MAKER_WINDOW)}
    if engine:
        programs["engine" + label] = EngineStart(site.url + "/index.html", MAKER_WINDOW)
    return programs


def bench_maker(build_dir, runs, xvfb, scr, proxy_env):
    site = sites.MakerPageSite(SOURCE_DIR, build_dir)
    programs = maker_programs(build_dir, site, engine=True)
    times = {name: [] for name in programs}
    try:
        for counted, order in rounds(runs, list(programs)):
            for name in order:
                seconds = time_form(programs[name], xvfb, scr, proxy_env)
                if counted:
                    times[name].append(seconds)
                print(f"  maker start  {name:9s} {seconds:7.3f} s{'' if counted else '  (warm-up)'}", flush=True)
    finally:
        site.close()
    return times


# -- runtime launch and memory ----------------------------------------------------

def make_bundle(build_dir, folder, url, name="Bench", runtime=None):
    """A bundle with the build's runtime, or with the `runtime` file given."""
    template = runtime or os.path.join(build_dir, "Vellmark.app", "Contents", "Resources", "assets",
                                       "VellmarkApp.template")
    contents = os.path.join(folder, name + ".app", "Contents")
    os.makedirs(os.path.join(contents, "MacOS"))
    os.makedirs(os.path.join(contents, "Resources"))
    executable = os.path.join(contents, "MacOS", "VellmarkApp")
    shutil.copyfile(template, executable)
    os.chmod(executable, 0o755)
    with open(os.path.join(contents, "Resources", "config.json"), "w") as f:
        json.dump({"url": url, "title": name}, f)
    return executable


PLIST = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>{}</string></dict></plist>\n")


def make_app(build_dir, folder, name, url):
    """A bundle with an identity of its own, as Create writes it: its own
    data folder and its own process."""
    executable = make_bundle(build_dir, folder, url, name)
    with open(os.path.join(os.path.dirname(os.path.dirname(executable)), "Info.plist"), "w") as f:
        f.write(PLIST.format("com.vellmark." + name))
    return executable


SITE_PROGRAMS = ["runtime", "chromium", "engine"]


def wait_loaded(site, launch, what):
    """The moment of the load event of `site` after `launch` started; raises
    when none comes within START_TIMEOUT."""
    loaded = site.wait_load(launch.start, START_TIMEOUT)
    if loaded is None:
        raise RuntimeError(f"{what}: no load event within {START_TIMEOUT:.0f} s "
                           f"(exit status {launch.process.poll()})")
    return loaded


def site_launch(name, executable, url, xvfb, proxy_env, profile, home=None):
    """Starts `name` of SITE_PROGRAMS on `url`: the runtime's `executable`,
    Chromium with the fresh `profile` folder, or the engine's browser."""
    if name == "runtime":
        return Launch([executable], xvfb, proxy_env, home=home)
    if name == "chromium":
        return Launch(chromium_argv(url, profile), xvfb, proxy_env, home=home)
    return Launch(engine_argv(url), xvfb, {**proxy_env, **ENGINE_ENV}, home=home)


def bench_runtime(build_dir, runs, xvfb, proxy_env):
    site = sites.LoadTimingSite()
    folder = tempfile.mkdtemp(prefix="vellmark-bench-bundle-")
    executable = make_bundle(build_dir, folder, site.url + "/")
    times = {name: [] for name in SITE_PROGRAMS}
    memory = {name: [] for name in SITE_PROGRAMS}
    processes = {name: [] for name in SITE_PROGRAMS}
    try:
        for counted, order in rounds(runs, SITE_PROGRAMS):
            for name in order:
                profile = tempfile.mkdtemp(prefix="vellmark-bench-chromium-")
                launch = site_launch(name, executable, site.url + "/", xvfb, proxy_env, profile)
                try:
                    loaded = wait_loaded(site, launch, name)
                    seconds = loaded - launch.start
                    time.sleep(max(0.0, loaded + MEMORY_DELAY - time.monotonic()))
                    kib, count = tree_pss_kib(launch.process.pid)
                finally:
                    launch.stop()
                    shutil.rmtree(profile, ignore_errors=True)
                if counted:
                    times[name].append(seconds)
                    memory[name].append(kib)
                    processes[name].append(count)
                print(f"  runtime      {name:9s} {seconds:7.3f} s  {kib / 1024:7.1f} MiB Pss in {count} processes"
                      f"{'' if counted else '  (warm-up)'}", flush=True)
    finally:
        site.close()
        shutil.rmtree(folder, ignore_errors=True)
    return times, memory, processes


# -- warm data folder ---------------------------------------------------------------

# Time after the load event for the engine to write its cache entries before
# the first start is ended.
CACHE_SETTLE_S = 1.5


def time_heavy_start(site, start, what, settle=0.0):
    """Seconds from `start()` (a Launch) to the load event of `site` (a
    HeavySite), and how many of its scripts and styles were fetched; the
    process tree is ended `settle` seconds after the load event."""
    before = len(site.asset_requests)
    launch = start()
    try:
        seconds = wait_loaded(site, launch, what) - launch.start
        time.sleep(settle)
    finally:
        launch.stop()
    return seconds, len(site.asset_requests) - before


def bench_warm_launch(build_dir, runs, xvfb, proxy_env):
    """The same app started twice in one home folder: the first start fills
    its data folder, the second finds the site's scripts and styles in its
    HTTP cache. Each round uses a new home. In the same rounds Chromium and
    the engine's browser each start once on the same page in a fresh home
    (Chromium with a fresh profile): the peers of the first start."""
    site = sites.HeavySite()
    folder = tempfile.mkdtemp(prefix="vellmark-bench-bundle-")
    executable = make_bundle(build_dir, folder, site.url + "/")
    times = {"first": [], "second": []}
    fetched = {"first": [], "second": []}
    peers = {name: [] for name in SITE_PROGRAMS if name != "runtime"}
    peers_fetched = {name: [] for name in peers}
    try:
        for counted, order in rounds(runs, SITE_PROGRAMS):
            for program in order:
                if program == "runtime":
                    home = tempfile.mkdtemp(prefix="vellmark-bench-home-")
                    try:
                        for name in ("first", "second"):
                            seconds, assets = time_heavy_start(
                                site, lambda: Launch([executable], xvfb, proxy_env, home=home), f"{name} start",
                                CACHE_SETTLE_S)
                            if counted:
                                times[name].append(seconds)
                                fetched[name].append(assets)
                            print(f"  warm launch  {name:9s} {seconds:7.3f} s  {assets} assets fetched"
                                  f"{'' if counted else '  (warm-up)'}", flush=True)
                    finally:
                        shutil.rmtree(home, ignore_errors=True)
                    continue
                profile = tempfile.mkdtemp(prefix="vellmark-bench-chromium-")
                try:
                    seconds, assets = time_heavy_start(
                        site, lambda: site_launch(program, executable, site.url + "/", xvfb, proxy_env, profile),
                        f"{program} first start")
                finally:
                    shutil.rmtree(profile, ignore_errors=True)
                if counted:
                    peers[program].append(seconds)
                    peers_fetched[program].append(assets)
                print(f"  first launch {program:9s} {seconds:7.3f} s  {assets} assets fetched"
                      f"{'' if counted else '  (warm-up)'}", flush=True)
    finally:
        site.close()
        shutil.rmtree(folder, ignore_errors=True)
    return times, fetched, peers, peers_fetched


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("out")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    for program in (CHROMIUM, ENGINE_BROWSER):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing (scripts/deps.sh installs it)")

    proxy_env = closed_port_proxy_env()
    result = {"runs": args.runs}
    with harness.Xvfb() as xvfb:
        scr = screen.Screen(xvfb.display)
        try:
            print("maker start (launch to form on screen)", flush=True)
            maker = bench_maker(build_dir, args.runs, xvfb, scr, proxy_env)
            print("runtime launch (launch to load event) and memory", flush=True)
            times, memory, processes = bench_runtime(build_dir, args.runs, xvfb, proxy_env)
            print("runtime launch with a warm data folder (second start against first), and the first launch "
                  "against its peers", flush=True)
            warm, fetched, peers, peers_fetched = bench_warm_launch(build_dir, args.runs, xvfb, proxy_env)
        finally:
            scr.close()

    result["maker_start"] = {
        "samples_s": maker, "median_s": {k: statistics.median(v) for k, v in maker.items()}}
    result["runtime_launch"] = {
        "samples_s": times, "median_s": {k: statistics.median(v) for k, v in times.items()}}
    result["runtime_memory"] = {
        "samples_kib": memory, "median_kib": {k: statistics.median(v) for k, v in memory.items()},
        "processes": processes, "delay_s": MEMORY_DELAY}
    result["warm_launch"] = {
        "samples_s": warm, "median_s": {k: statistics.median(v) for k, v in warm.items()},
        "assets_fetched": fetched, "asset_delay_s": sites.HeavySite.DELAY_S}
    first = {"runtime": warm["first"], **peers}
    result["first_launch"] = {
        "samples_s": first, "median_s": {k: statistics.median(v) for k, v in first.items()},
        "assets_fetched": {"runtime": fetched["first"], **peers_fetched}}
    with open(args.out, "w") as f:
        json.dump(result, f, indent=2)


if __name__ == "__main__":
    main()
