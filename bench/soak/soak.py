"""Hours, not minutes: site apps that keep working for a long time.

One site app, and beside it ten more open at once, each on a local page that
keeps busy the way a web mail or chat page does: a script allocates and
frees, replaces a part of the page every second and reloads the page every
minute. The page reports to the site after each round of work, so the site
knows every app is still answering. The process-tree memory (Pss) is read at
the given minutes (1, 10, 20, 30 by default).

    python3 bench/soak/soak.py <build-dir> [--minutes 1,10,20,30] [--apps 10] [--out results.json]

Prints one line per reading and, at the end, a Markdown table to paste into
bench/README.md.
"""

import argparse
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "launch"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "gui"))
import harness  # noqa: E402  (Xvfb)
from launch_bench import Launch, make_app, tree_pss_kib  # noqa: E402

BUSY_PAGE = """<!doctype html><html><head><title>Busy</title></head><body>
<h1>Busy</h1><div id="area"></div>
<script>
const app = new URLSearchParams(location.search).get("app");
let round = Number(sessionStorage.getItem("round") || 0);
function work() {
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
  round += 1;
  sessionStorage.setItem("round", round);
  fetch("/alive?app=" + app + "&round=" + round).catch(() => {});
}
setInterval(work, 1000);
setTimeout(() => location.reload(), 60000);
</script></body></html>"""


class BusySite:
    """Serves the busy page and notes when each app last reported."""

    def __init__(self):
        self.last_report = {}
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path.startswith("/alive?"):
                    app = self.path.split("app=", 1)[1].split("&", 1)[0]
                    site.last_report[app] = time.monotonic()
                    body = b"ok"
                    kind = "text/plain"
                else:
                    body = BUSY_PAGE.encode()
                    kind = "text/html; charset=utf-8"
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

        self.server = Server(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def answering(self, apps, within_s=10.0):
        """The apps that reported within the last `within_s` seconds."""
        now = time.monotonic()
        return [app for app in apps if now - self.last_report.get(app, -1e9) <= within_s]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def group_pss_mib(launches):
    return sum(tree_pss_kib(launch.process.pid)[0] for launch in launches) / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--minutes", default="1,10,20,30")
    parser.add_argument("--apps", type=int, default=10)
    parser.add_argument("--out")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    marks = [float(m) for m in args.minutes.split(",")]

    folder = tempfile.mkdtemp(prefix="vellmark-soak-")
    site = BusySite()
    readings = []
    launches = []
    try:
        with harness.Xvfb() as xvfb:
            names = ["Single"] + [f"Group{chr(65 + i)}" for i in range(args.apps)]
            for name in names:
                app = make_app(build_dir, folder, name, f"{site.url}/?app={name}")
                launches.append(Launch([app], xvfb, {}))
            single, group = launches[:1], launches[1:]
            harness.wait_for(lambda: len(site.answering(names)) == len(names), timeout=180,
                             what="every app to report")
            started = time.monotonic()
            print(f"{len(names)} apps started and reporting", flush=True)
            for mark in marks:
                time.sleep(max(0.0, started + mark * 60 - time.monotonic()))
                alive = [launch.process.poll() is None for launch in launches]
                reading = {
                    "minute": mark,
                    "single_mib": round(group_pss_mib(single), 1),
                    "group_mib": round(group_pss_mib(group), 1),
                    "running": sum(alive),
                    "answering": len(site.answering(names)),
                }
                readings.append(reading)
                print(f"  {mark:4.0f} min: one app {reading['single_mib']:7.1f} MiB, {args.apps} apps "
                      f"{reading['group_mib']:7.1f} MiB, {reading['running']}/{len(names)} running, "
                      f"{reading['answering']}/{len(names)} answering", flush=True)
    finally:
        for launch in launches:
            launch.stop()
        site.close()
        shutil.rmtree(folder, ignore_errors=True)

    result = {"apps": args.apps, "readings": readings}
    if args.out:
        with open(args.out, "w") as out:
            json.dump(result, out, indent=2)
    print()
    print(f"| Minute | One app (Pss) | {args.apps} apps at once (Pss) | Running | Answering |")
    print("|---|---|---|---|---|")
    for r in readings:
        print(f"| {r['minute']:.0f} | {r['single_mib']:.1f} MiB | {r['group_mib']:.1f} MiB | "
              f"{r['running']}/{args.apps + 1} | {r['answering']}/{args.apps + 1} |")


if __name__ == "__main__":
    main()
