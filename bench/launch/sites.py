"""Small HTTP servers on 127.0.0.1 for the launch benchmarks."""

import http.server
import mimetypes
import os
import sys
import threading
import time

# What the maker's shell provides to its page before any page script runs.
# Chromium gets the same shape so the page's start-up code runs to the end
# there too, instead of stopping at the first missing call.
PAGE_API_STUB = (
    "window.vellmark = window.vellmark || {\n"
    "  invoke: function () { return Promise.resolve(null); },\n"
    "  dialog: { open: function () { return Promise.resolve(null); } },\n"
    "  convertFileSrc: function (path) { return path; }\n"
    "};\n"
)


def _parse_page_assets(cmake_file, source_dir, build_dir):
    """The maker page's asset store, read from page_assets.cmake: asset path -> file."""
    page_dir = os.path.dirname(cmake_file)
    subst = {
        "${_vm_page_dir}": page_dir,
        "${_vm_npm_dir}": os.path.join(source_dir, "node_modules"),
        "${_vm_page_out}": os.path.join(build_dir, "generated", "page"),
        "${CMAKE_SOURCE_DIR}": source_dir,
    }
    files = {}
    with open(cmake_file) as f:
        for line in f:
            line = line.strip()
            if not (line.startswith('"/') and "=" in line and line.endswith('"')):
                continue
            asset, _, source = line.strip('"').partition("=")
            for key, value in subst.items():
                source = source.replace(key, value)
            files[asset] = source
    return files


class _QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # Every program is ended with SIGKILL, often with a connection still
        # open; only other failures are worth a trace.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class _Server:
    def __init__(self, handler):
        self.server = _QuietServer(("127.0.0.1", 0), handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class MakerPageSite(_Server):
    """Serves the maker page's files at the same paths as its asset store."""

    def __init__(self, source_dir, build_dir):
        files = _parse_page_assets(os.path.join(source_dir, "maker", "page", "page_assets.cmake"), source_dir,
                                   build_dir)
        missing = [path for path in files.values() if not os.path.isfile(path)]
        if missing:
            raise FileNotFoundError("maker page files missing: " + ", ".join(missing))
        bodies = {}
        for asset, path in files.items():
            with open(path, "rb") as f:
                body = f.read()
            if asset == "/app.js":
                body = PAGE_API_STUB.encode() + body
            bodies[asset] = (body, mimetypes.guess_type(path)[0] or "application/octet-stream")
        self.assets = sorted(bodies)

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                found = bodies.get(self.path.split("?")[0])
                if found is None:
                    self.send_error(404)
                    return
                body, kind = found
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(Handler)


class LoadTimingSite(_Server):
    """A plain page whose load handler fetches /loaded; the server notes the
    monotonic time of every such request."""

    PAGE = (b"<!DOCTYPE html><html><head><meta charset='utf-8'><title>Bench page</title>"
            b"<style>body{font-family:sans-serif;margin:2em}</style></head><body>"
            b"<h1>Bench page</h1><p>A small local page for launch timing.</p>"
            b"<script>addEventListener('load', function () { fetch('/loaded', {cache: 'no-store'}); });</script>"
            b"</body></html>")

    def __init__(self):
        self.loads = []
        self._lock = threading.Condition()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                if self.path.startswith("/loaded"):
                    with site._lock:
                        site.loads.append(time.monotonic())
                        site._lock.notify_all()
                    body, kind = b"ok", "text/plain"
                elif self.path == "/":
                    body, kind = site.PAGE, "text/html; charset=utf-8"
                else:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(Handler)

    def wait_load(self, after, timeout):
        """The first load time noted after `after`, or None on time-out."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                later = [t for t in self.loads if t >= after]
                if later:
                    return later[0]
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._lock.wait(left)


class HeavySite(LoadTimingSite):
    """A page that loads a few hundred kilobytes of script and style, each
    cacheable for an hour and each answered after a delay like that of a
    distant server, so that a kept HTTP cache shows in the launch time."""

    SCRIPT_BYTES = 300 * 1024
    STYLE_BYTES = 100 * 1024
    DELAY_S = 0.08

    PAGE = (b"<!DOCTYPE html><html><head><meta charset='utf-8'><title>Bench page</title>"
            b"<link rel='stylesheet' href='/style.css'><script src='/app.js'></script>"
            b"</head><body><h1>Bench page</h1>"
            b"<script>addEventListener('load', function () { fetch('/loaded', {cache: 'no-store'}); });</script>"
            b"</body></html>")

    def __init__(self):
        self.asset_requests = []
        # Real code and rules compress and parse like real ones; the bytes
        # only need to be valid and not trivially small.
        script = b"".join(b"var v%d = [%d, 'item %d', {k: %d}];\n" % (i, i, i, i) for i in range(20000))
        style = b"".join(b".c%d { margin: %dpx; color: #%06x; }\n" % (i, i % 40, i * 97 % 0xffffff)
                         for i in range(5000))
        assets = {"/app.js": (script[:self.SCRIPT_BYTES], "text/javascript"),
                  "/style.css": (style[:self.STYLE_BYTES], "text/css")}
        super().__init__()
        site, inner = self, self.server.RequestHandlerClass

        class Handler(inner):
            def do_GET(self):
                found = assets.get(self.path)
                if found is None:
                    return super().do_GET()
                site.asset_requests.append(self.path)
                time.sleep(site.DELAY_S)
                body, kind = found
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "public, max-age=3600")
                self.end_headers()
                self.wfile.write(body)

        self.server.RequestHandlerClass = Handler
