"""Drives the real programs as a user would: under Xvfb, through
WebKitWebDriver, with xdotool/xwininfo for window facts and small local
sites on 127.0.0.1."""

import contextlib
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

BUILD_DIR = os.environ.get("VELLMARK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
MAKER = os.path.abspath(os.path.join(BUILD_DIR, "Vellmark.app", "Contents", "MacOS", "Vellmark"))
RESOURCES = os.path.abspath(os.path.join(BUILD_DIR, "Vellmark.app", "Contents", "Resources"))
RUNTIME_TEMPLATE = os.path.join(RESOURCES, "assets", "VellmarkApp.template")


def build_version():
    """The program version the build was configured with."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as cache:
        return re.search(r"^VELLMARK_VERSION:STRING=(.*)$", cache.read(), re.M).group(1)


def entry_fields(path):
    """The keys of a Desktop Entry file."""
    with open(path, encoding="utf-8") as entry:
        return dict(line.rstrip("\n").split("=", 1) for line in entry if "=" in line)


def wait_for(condition, timeout=60.0, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def read_shared_file(stream):
    """The whole content of a file a running child writes to. pread leaves
    the offset that we share with the child alone: a seek would make the
    child write over what it wrote before."""
    fd = stream.fileno()
    chunks, offset = [], 0
    while True:
        chunk = os.pread(fd, 1 << 16, offset)
        if not chunk:
            return b"".join(chunks).decode(errors="replace")
        chunks.append(chunk)
        offset += len(chunk)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Xvfb:
    """A private X display for one test class."""

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        # -noreset: the server would otherwise reset whenever its last client
        # leaves, and a client connecting just then is refused.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.home = tempfile.mkdtemp(prefix="vellmark-home-")
        return self

    def env(self, **extra):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, HOME=self.home, XDG_RUNTIME_DIR=self.home,
                   NO_AT_BRIDGE="1", GDK_BACKEND="x11", LIBGL_ALWAYS_SOFTWARE="1")
        env.pop("WAYLAND_DISPLAY", None)
        # The programs are one process per app on a session bus: never meet
        # the user's own session (a running Vellmark there would take over).
        # Tests that want a bus start their own.
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.update(extra)
        return env

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class SessionBus:
    """A private D-Bus session bus, as a desktop session has one."""

    def __enter__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")
        return self

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()


class Program:
    """A program started directly, its output collected in files (a pipe
    nobody reads while it runs could fill up and stall it)."""

    def __init__(self, argv, env, cwd=None):
        self._out, self._err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        self.process = subprocess.Popen(argv, env=env, cwd=cwd, stdout=self._out, stderr=self._err,
                                        start_new_session=True)

    def _read(self, stream):
        return read_shared_file(stream)

    def output(self):
        """What the program has written to standard error so far."""
        return self._read(self._err)

    def wait(self, timeout=30):
        self.process.wait(timeout=timeout)
        self.stdout, self.stderr = self._read(self._out), self._read(self._err)
        return self.process.returncode

    def alive(self):
        """True while running; raises with its output once it has ended."""
        if self.process.poll() is None:
            return True
        raise AssertionError(f"the program ended with status {self.process.returncode}: {self.output()}")

    def kill(self):
        if self.process.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self._out.close()
        self._err.close()


# -- X window facts ---------------------------------------------------------

def windows_named(display, name, pid=None):
    argv = ["xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"]
    if pid:
        argv[2:2] = ["--pid", str(pid)]
    result = subprocess.run(argv, env={"DISPLAY": display, "PATH": os.environ["PATH"]}, capture_output=True, text=True)
    return [int(w) for w in result.stdout.split()]


def visible_windows(display, pid):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ".*"],
                            env={"DISPLAY": display, "PATH": os.environ["PATH"]}, capture_output=True, text=True)
    return [int(w) for w in result.stdout.split()]


def window_name(display, window):
    return subprocess.run(["xdotool", "getwindowname", str(window)], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                          capture_output=True, text=True).stdout.rstrip("\n")


def window_geometry(display, window):
    """(x, y, width, height) of a top-level window, from xwininfo."""
    out = subprocess.run(["xwininfo", "-id", str(window)], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                         capture_output=True, text=True).stdout
    facts = {}
    for line in out.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            facts[key.strip()] = value.strip()
    return (int(facts["Absolute upper-left X"]), int(facts["Absolute upper-left Y"]), int(facts["Width"]),
            int(facts["Height"]))


def size_hints(display, window):
    """The window's WM_NORMAL_HINTS as xprop prints them."""
    return subprocess.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"],
                          env={"DISPLAY": display, "PATH": os.environ["PATH"]}, capture_output=True, text=True).stdout


def xprop(display, window, name):
    """One property of a window as xprop prints it."""
    return subprocess.run(["xprop", "-id", str(window), name], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                          capture_output=True, text=True).stdout


def xdotool(display, *args):
    subprocess.run(["xdotool", *map(str, args)], env={"DISPLAY": display, "PATH": os.environ["PATH"]}, check=True)


# -- WebDriver ----------------------------------------------------------------

class WebDriverError(Exception):
    pass


class WebDriver:
    """A WebKitWebDriver session on a program started with automation on."""

    def __init__(self, xvfb, binary, extra_env=None):
        self.port = free_port()
        env = xvfb.env(VELLMARK_AUTOMATION="1", **(extra_env or {}))
        # The program inherits the driver's streams: keep them to read its lines.
        self.log = tempfile.TemporaryFile()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                       stdout=self.log, stderr=self.log, start_new_session=True)
        wait_for(self._ready, what="WebKitWebDriver")
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": binary, "args": []}}}}
        answer = self._call("POST", "/session", caps, timeout=60)
        self.session = answer["sessionId"]

    def _ready(self):
        try:
            self._call("GET", "/status", timeout=2)
            return True
        except (OSError, WebDriverError):
            return False

    def _call(self, method, path, body=None, timeout=30):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise WebDriverError(error.read().decode(errors="replace")) from None

    def call(self, method, path, body=None, timeout=30):
        return self._call(method, f"/session/{self.session}{path}", body, timeout)

    def execute(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def invoke(self, name, args=None):
        """window.vellmark.invoke from the page: ("resolved", value) or ("rejected", text)."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.vellmark.invoke(arguments[0], arguments[1]).then("
            "  (v) => done(['resolved', v]), (e) => done(['rejected', String(e)]));",
            name, args)

    def find(self, selector):
        element = self.call("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(element.values()))

    def click(self, selector):
        self.call("POST", f"/element/{self.find(selector)}/click", {})

    def type(self, selector, text):
        self.call("POST", f"/element/{self.find(selector)}/value", {"text": text})

    def clear(self, selector):
        self.call("POST", f"/element/{self.find(selector)}/clear", {})

    def keys(self, *actions):
        """Key actions: ("down", value) / ("up", value)."""
        steps = [{"type": "key" + kind.capitalize(), "value": value} for kind, value in actions]
        self.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": steps}]})
        self.call("DELETE", "/actions")

    def wait_ready(self):
        wait_for(lambda: self.execute("return document.readyState") == "complete", what="page load")

    def output(self):
        return read_shared_file(self.log)

    def handles(self):
        return self.call("GET", "/window/handles")

    def switch_to(self, handle):
        self.call("POST", "/window", {"handle": handle})

    def switch_to_page(self, predicate, what="window"):
        """Switches to the window whose location.href satisfies `predicate`."""
        def find():
            for handle in self.handles():
                self.switch_to(handle)
                with contextlib.suppress(WebDriverError):
                    if predicate(self.execute("return location.href")):
                        return handle
            return None
        return wait_for(find, what=what)

    def quit(self):
        with contextlib.suppress(Exception):
            self._call("DELETE", f"/session/{self.session}", timeout=10)
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.driver.pid, signal.SIGTERM)
        self.driver.wait()
        self.log.close()


class AttachedWebDriver(WebDriver):
    """A WebKitWebDriver session on a program that is already running, started
    with `attach_env`. The engine ends a session when the page's web process
    dies; this driver can open a new one on the same program afterwards,
    which a driver that started the program itself cannot."""

    def __init__(self, inspector_port):
        self.port = free_port()
        self.log = tempfile.TemporaryFile()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}", f"--target=127.0.0.1:{inspector_port}"],
                                       stdout=self.log, stderr=self.log, start_new_session=True)
        wait_for(self._ready, what="WebKitWebDriver")
        # The program may not listen yet.
        wait_for(self._try_session, what="a session on the running program")

    @staticmethod
    def attach_env(inspector_port):
        """What a program needs in its environment to be attached to."""
        return {"VELLMARK_AUTOMATION": "1", "WEBKIT_INSPECTOR_SERVER": f"127.0.0.1:{inspector_port}"}

    def _try_session(self):
        try:
            self.session = self._call("POST", "/session", {"capabilities": {}}, timeout=60)["sessionId"]
            return True
        except (OSError, WebDriverError, KeyError, TypeError):
            return False

    def new_session(self):
        """A fresh session, for after the page's web process died."""
        with contextlib.suppress(Exception):
            self._call("DELETE", f"/session/{self.session}", timeout=10)
        wait_for(self._try_session, what="a new session")


# -- Processes ------------------------------------------------------------------

def web_processes(pid):
    """The web engine's page processes of the program `pid`: its descendants
    named WebKitWebProcess (the engine may start them through a sandbox
    helper, so not only its children)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read()
            with open(f"/proc/{entry}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue  # ended while we looked
        # The name in the stat line may hold spaces and brackets: the
        # parent's id is the second field after its closing bracket.
        parent = int(fields[fields.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append((int(entry), name))
    found, waiting = [], [pid]
    while waiting:
        for child, name in children.get(waiting.pop(), []):
            # The kernel keeps 15 characters of a process's name.
            if name == "WebKitWebProcess"[:15]:
                found.append(child)
            waiting.append(child)
    return found


def kill_web_processes(pid):
    """Ends every page process of the program `pid` with SIGKILL, as the
    system's out-of-memory killer would; answers how many there were."""
    victims = wait_for(lambda: web_processes(pid), what="a web process")
    for victim in victims:
        with contextlib.suppress(ProcessLookupError):
            os.kill(victim, signal.SIGKILL)
    return len(victims)


# -- Local sites ----------------------------------------------------------------

class LocalSite:
    """An HTTP server on 127.0.0.1 that answers every path with `page` and
    records the paths asked for."""

    def __init__(self, page="<html><head><title>Local</title></head><body><h1 id='hello'>Hello</h1></body></html>",
                 pages=None):
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append(self.path)
                body = (pages or {}).get(self.path.split("?")[0], page).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self._serving = threading.Thread(target=self.server.serve_forever, daemon=True)
        self._serving.start()

    def close(self):
        # shutdown() waits for the serving loop to see it, forever if that
        # loop has already gone: a class cleanup must never hang a suite.
        if self._serving.is_alive():
            self.server.shutdown()
            self._serving.join(timeout=10)
        # Handler threads still reading a kept-alive connection are daemons;
        # closing does not wait for them.
        self.server.block_on_close = False
        self.server.server_close()
