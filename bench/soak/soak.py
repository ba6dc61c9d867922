"""Half an hour of use: site apps that keep working side by side, against
Chromium apps doing the same.

Each app runs on a site of its own (a server per app on 127.0.0.1: an origin
each) whose page keeps busy the way a web mail or chat page does: every second
a script allocates and drops about 8 MB and replaces a list of 200 items, and
every minute the page reloads. The page reports to its site after each round,
so the site knows every app still answers. Every ten minutes follow the same
three phases: five minutes busy, three minutes idle (the pages stop working,
as when nothing arrives) and two minutes busy with every window hidden
(unmapped, as a window in the background or on another desktop).

Every program named runs its apps at the same time as the others, on the same
display; the Pss of each program's processes is read at the given minutes (1,
10 and 30 by default), and at the last one broken down by kind of process.

    python3 bench/soak/soak.py <build-dir> [--minutes 1,10,30] [--apps 10]
        [--programs runtime,chromium-profile] [--env NAME=VALUE ...] [--out results.json]

Prints one line per reading and, at the end, a Markdown table.
"""

import argparse
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "launch"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "gui"))
import harness  # noqa: E402  (Xvfb)
import launch_bench  # noqa: E402
import many_apps  # noqa: E402

BUSY_PAGE = """<!doctype html><html><head><title>Busy</title></head><body>
<h1>Busy</h1><div id="area"></div>
<script>
const app = new URLSearchParams(location.search).get("app");
let round = Number(sessionStorage.getItem("round") || 0);
let idle = false;
function work() {
  if (!idle) {
    // Allocate about 8 MB and let it go, as a page that builds and drops data does.
    let junk = [];
    for (let i = 0; i < 2000; i++) junk.push(new Array(500).fill(i).map((x) => x * 2));
    junk = null;
    // Replace a part of the page.
    const area = document.getElementById("area");
    const list = document.createElement("ul");
    for (let i = 0; i < 200; i++) {
      const item = document.createElement("li");
      item.textContent = "message " + round + "." + i;
      list.appendChild(item);
    }
    area.replaceChildren(list);
  }
  round += 1;
  sessionStorage.setItem("round", round);
  fetch("/alive?app=" + app + "&round=" + round).then((r) => r.text()).then((t) => { idle = t === "idle"; })
    .catch(() => {});
}
setInterval(work, 1000);
setTimeout(() => location.reload(), 60000);
</script></body></html>"""

# Minutes into each ten: busy until 5, idle until 8, busy and hidden until 10.
CYCLE_MIN, IDLE_FROM, HIDDEN_FROM = 10, 5, 8


def phase(minutes):
    into = minutes % CYCLE_MIN
    if into < IDLE_FROM:
        return "busy"
    return "idle" if into < HIDDEN_FROM else "hidden"


class BusySites:
    """A server per app index, each its own origin, all noting when each
    app last reported and telling the pages whether to work."""

    def __init__(self, count):
        self.last_report = {}
        self.started = time.monotonic()
        soak = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path.startswith("/alive?"):
                    app = self.path.split("app=", 1)[1].split("&", 1)[0]
                    soak.last_report[app] = time.monotonic()
                    body = b"idle" if phase((time.monotonic() - soak.started) / 60) == "idle" else b"busy"
                    kind = "text/plain"
                else:
                    body, kind = BUSY_PAGE.encode(), "text/html; charset=utf-8"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass  # a page that reloads drops its requests under way

        self.servers = [Server(("127.0.0.1", 0), Handler) for _ in range(count)]
        self.urls = [f"http://127.0.0.1:{server.server_address[1]}/" for server in self.servers]
        for server in self.servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()

    def answering(self, apps, within_s=10.0):
        now = time.monotonic()
        return [app for app in apps if now - self.last_report.get(app, -1e9) <= within_s]

    def close(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()


def start_program(program, urls, build_dir, folder, xvfb, env):
    """The apps of one program, one per site; returns (launches, folders to remove)."""
    home = tempfile.mkdtemp(prefix="vellmark-soak-home-")
    shared_profile = os.path.join(home, "chromium-profile")
    launches, folders = [], [home]
    for index, url in enumerate(urls):
        address = f"{url}?app={program}.{index}"
        if program == "runtime":
            argv = [launch_bench.make_app(build_dir, folder, many_apps.NAMES[index], address)]
        elif program == "chromium-profile":
            argv = launch_bench.chromium_argv(address, shared_profile)
        else:
            argv = launch_bench.chromium_argv(address, os.path.join(home, f"chromium-{index}"))
        launches.append(launch_bench.Launch(argv, xvfb, env, home=home))
        if program == "chromium-profile" and index == 0:
            time.sleep(5)  # the later windows are handed to this browser; it must be up to take them
    return launches, folders


def apps_running(program, launches):
    """How many of a program's apps still run: each later Chromium window of
    one profile is the first browser's, whose launcher has ended."""
    if program == "chromium-profile":
        return len(launches) if launches[0].process.poll() is None else 0
    return sum(launch.process.poll() is None for launch in launches)


def shown_windows(xvfb):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=xvfb.env(),
                           capture_output=True, text=True)
    return found.stdout.split()


def set_hidden(xvfb, windows, hidden):
    for window in windows:
        subprocess.run(["xdotool", "windowunmap" if hidden else "windowmap", window], env=xvfb.env(),
                       capture_output=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--minutes", default="1,10,30")
    parser.add_argument("--apps", type=int, default=10)
    parser.add_argument("--programs", default="runtime,chromium-profile")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the runtime")
    parser.add_argument("--out")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    marks = [float(m) for m in args.minutes.split(",")]
    programs = args.programs.split(",")
    runtime_env = dict(item.split("=", 1) for item in args.env)
    proxy_env = launch_bench.closed_port_proxy_env()

    folder = tempfile.mkdtemp(prefix="vellmark-soak-")
    sites = BusySites(args.apps)
    readings, groups, folders = [], {}, [folder]
    apps = [f"{program}.{index}" for program in programs for index in range(args.apps)]
    try:
        with harness.Xvfb() as xvfb:
            for program in programs:
                env = {**proxy_env, **(runtime_env if program == "runtime" else {})}
                groups[program], more = start_program(program, sites.urls, build_dir, folder, xvfb, env)
                folders += more
            harness.wait_for(lambda: len(sites.answering(apps)) == len(apps), timeout=300,
                             what="every app to report")
            sites.started = started = time.monotonic()
            print(f"{len(apps)} apps started and reporting", flush=True)
            hidden = []
            for mark in marks:
                while time.monotonic() < started + mark * 60:
                    now_hidden = phase((time.monotonic() - started) / 60) == "hidden"
                    if now_hidden and not hidden:
                        hidden = shown_windows(xvfb)
                        set_hidden(xvfb, hidden, True)
                    elif hidden and not now_hidden:
                        set_hidden(xvfb, hidden, False)
                        hidden = []
                    time.sleep(min(5.0, max(0.0, started + mark * 60 - time.monotonic())))
                reading = {"minute": mark, "phase": phase(mark), "programs": {}}
                for program, launches in groups.items():
                    kib, kinds = many_apps.measure([launch.process.pid for launch in launches])
                    names = [f"{program}.{index}" for index in range(args.apps)]
                    reading["programs"][program] = {
                        "pss_mib": round(kib / 1024, 1),
                        "running": apps_running(program, launches),
                        "answering": len(sites.answering(names, within_s=70.0)),
                        "by_kind_kib": kinds,
                    }
                readings.append(reading)
                print(f"  {mark:4.0f} min: " + "; ".join(
                    f"{p} {r['pss_mib']:7.1f} MiB, {r['running']} running, {r['answering']} answering"
                    for p, r in reading["programs"].items()), flush=True)
            set_hidden(xvfb, hidden, False)
    finally:
        for launches in groups.values():
            for launch in launches:
                launch.stop()
        sites.close()
        for path in folders:
            shutil.rmtree(path, ignore_errors=True)

    if args.out:
        with open(args.out, "w") as out:
            json.dump({"apps": args.apps, "env": runtime_env, "readings": readings}, out, indent=2)
    print("\n| Minute | " + " | ".join(f"{p} ({args.apps} apps)" for p in programs) + " | Running | Answering |")
    print("|---" * (len(programs) + 3) + "|")
    for r in readings:
        cells = [f"{r['programs'][p]['pss_mib']:.0f} MiB" for p in programs]
        running = sum(r["programs"][p]["running"] for p in programs)
        answering = sum(r["programs"][p]["answering"] for p in programs)
        print(f"| {r['minute']:.0f} | " + " | ".join(cells) + f" | {running}/{len(apps)} | {answering}/{len(apps)} |")
    last = readings[-1] if readings else None
    for program in programs if last else []:
        print(f"\n{program} at minute {last['minute']:.0f} (Pss / private MiB, processes):")
        kinds = last["programs"][program]["by_kind_kib"]
        for kind, (pss, private, n) in sorted(kinds.items(), key=lambda item: -item[1][0]):
            print(f"- {kind}: {pss / 1024:.1f} / {private / 1024:.1f} in {n}")


if __name__ == "__main__":
    main()
