"""Drives the real programs as a user would: under Xvfb, through
WebKitWebDriver, with xdotool/xwininfo for window facts and small local
sites on 127.0.0.1."""

import contextlib
import faulthandler
import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

# ctest ends a suite after its time limit and says nothing about where it
# stood: a suite that overstays prints the stacks of all its threads and ends
# a minute before. ctest says the limit; benchmarks that use the harness run
# as long as they need.
if os.environ.get("VELLMARK_SUITE_SECONDS"):
    faulthandler.dump_traceback_later(int(os.environ["VELLMARK_SUITE_SECONDS"]) - 60, exit=True)

BUILD_DIR = os.environ.get("VELLMARK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
MAKER = os.path.abspath(os.path.join(BUILD_DIR, "Vellmark.app", "Contents", "MacOS", "Vellmark"))
# The vellmark command, in a folder of its own so no name in the bundle
# differs from another only by case.
COMMAND = os.path.abspath(os.path.join(BUILD_DIR, "Vellmark.app", "Contents", "Helpers", "vellmark"))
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


def is_main_page(href):
    """The maker's own page, served on its scheme; a preview or site page is not."""
    return href.startswith("vellmark:")


def wait_for(condition, timeout=60.0, interval=0.1, what="condition", detail=None):
    """Polls `condition` until it answers something true; on timeout fails
    with `what`, and what `detail()` tells (a program's output, say)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            told = f"\n{detail()}" if detail else ""
            raise AssertionError(f"timed out waiting for {what}{told}")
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


def keep_log(text, name):
    """With VELLMARK_TEST_LOGS naming a folder, what a driven program wrote
    is kept there, to follow a failure in a loop of runs afterwards."""
    folder = os.environ.get("VELLMARK_TEST_LOGS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"{name}-{os.getpid()}-{time.monotonic_ns()}.log"), "w") as log:
            log.write(text)


def end_process(process, timeout=10):
    """Ends a child we started: asks first, then kills; never waits longer
    than `timeout` for it to go."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def end_process_group(process, timeout=10):
    """end_process for a child started in a session of its own, with
    everything it started."""
    for number in (signal.SIGTERM, signal.SIGKILL):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, number)
        try:
            process.wait(timeout=timeout)
            return
        except subprocess.TimeoutExpired:
            continue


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
            end_process(self.process)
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
        # Tests that want a bus start their own. An address where no bus
        # listens, rather than none: without one, D-Bus would start a bus of
        # its own for the display wherever dbus-x11 happens to be installed.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.home, "no-session-bus")
        # GTK's own settings (the file chooser's) stay in memory: with no
        # bus, each write to dconf would fail and be tried again.
        env["GSETTINGS_BACKEND"] = "memory"
        env.update(extra)
        return env

    def __exit__(self, *exc):
        end_process(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


class Weston:
    """A private Wayland display for one test class: weston's headless
    back end. Has Xvfb's env() and home, so drivers and programs start on it
    alike."""

    SOCKET = "wayland-vellmark"

    def __enter__(self):
        self.home = tempfile.mkdtemp(prefix="vellmark-home-")
        # Wayland sockets live in the runtime folder, which must be private.
        self.runtime = tempfile.mkdtemp(prefix="vellmark-runtime-")
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + self.SOCKET, "--idle-time=0"],
            env={"PATH": os.environ["PATH"], "XDG_RUNTIME_DIR": self.runtime, "HOME": self.home},
            stdout=self.log, stderr=self.log, start_new_session=True)
        try:
            wait_for(lambda: self.process.poll() is None and os.path.exists(os.path.join(self.runtime, self.SOCKET)),
                     timeout=30, what="weston's socket")
        except BaseException:
            self.__exit__()
            raise
        return self

    def env(self, **extra):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.SOCKET, GDK_BACKEND="wayland",
                   NO_AT_BRIDGE="1", LIBGL_ALWAYS_SOFTWARE="1", GSETTINGS_BACKEND="memory",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.home, "no-session-bus"))
        env.update(extra)
        return env

    def __exit__(self, *exc):
        end_process_group(self.process)
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)


class SessionBus:
    """A private D-Bus session bus, as a desktop session has one."""

    def __enter__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.__exit__()
            raise RuntimeError("dbus-daemon did not start")
        return self

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def __exit__(self, *exc):
        end_process(self.process)
        self.process.stdout.close()


class DesktopRecorder:
    """The desktop's notification server and a dock on a test's session bus
    (tests/support/desktop_recorder.cpp): what it received, one JSON object
    per event, and a person's click on a notification."""

    def __init__(self, bus):
        self.events = []
        self.process = subprocess.Popen([os.path.join(BUILD_DIR, "test-tools", "vm_desktop_recorder")],
                                        env={**os.environ, **bus.env()}, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        try:
            wait_for(lambda: {"ready": True} in self.events, timeout=30, what="the notification server")
        except BaseException:
            self.close()
            raise

    def _read(self):
        for line in self.process.stdout:
            self.events.append(json.loads(line))

    def of_kind(self, kind):
        return [event[kind] for event in self.events if kind in event]

    def click(self, notification_id):
        self.process.stdin.write(f"click {notification_id}\n")
        self.process.stdin.flush()

    def query(self, bus_name, path):
        """Asks the launcher entry at `path` of `bus_name` for its count, as
        a dock started after the app does: its answer, as a signal's."""
        before = len(self.of_kind("query")) + len(self.of_kind("query_failed"))
        self.process.stdin.write(f"query {bus_name} {path}\n")
        self.process.stdin.flush()
        wait_for(lambda: len(self.of_kind("query")) + len(self.of_kind("query_failed")) > before,
                 timeout=30, what="the launcher entry's answer")
        failed = self.of_kind("query_failed")
        if failed:
            raise AssertionError(f"the query failed: {failed[-1]}")
        return self.of_kind("query")[-1]

    def close(self):
        end_process(self.process)
        self.process.stdin.close()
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

    def wait_all(self, timeout=30):
        """wait(), then until every process the program started (the web
        engine's, which may still write its stores) has ended too."""
        status = self.wait(timeout)

        def group_gone():
            try:
                os.killpg(self.process.pid, 0)
                return False
            except ProcessLookupError:
                return True
        wait_for(group_gone, timeout=timeout, what="the program's helper processes to end")
        return status

    def alive(self):
        """True while running; raises with its output once it has ended."""
        if self.process.poll() is None:
            return True
        raise AssertionError(f"the program ended with status {self.process.returncode}: {self.output()}")

    def kill(self):
        if not self._err.closed:
            keep_log(self._read(self._err), f"program-{self.process.pid}")
        if self.process.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self._out.close()
        self._err.close()


def in_mount_namespace(setup, folder, argv):
    """argv run in a mount namespace of its own after the shell commands
    `setup`, which see `folder` as $1: a read-only or full file system for
    one program, gone with it."""
    unshare = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        unshare.insert(1, "--map-root-user")
    return unshare + ["sh", "-euc", setup + '; shift; exec "$@"', "sh", folder] + argv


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
    return subprocess.run(["xdotool", "getwindowname", str(window)],
                          env={"DISPLAY": display, "PATH": os.environ["PATH"]},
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


def start_window_manager(fixture):
    """openbox on the fixture's display, for the class; answers once it
    manages the screen (it has set _NET_SUPPORTING_WM_CHECK on the root)."""
    fixture.manager = Program(["openbox", "--sm-disable"], fixture.xvfb.env())
    fixture.addClassCleanup(fixture.manager.kill)
    display = fixture.xvfb.display
    wait_for(lambda: fixture.manager.alive() and "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
        capture_output=True, text=True).stdout, what="the window manager")


def xdotool(display, *args):
    """Runs xdotool; answers what it printed."""
    return subprocess.run(["xdotool", *map(str, args)], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                          check=True, stdout=subprocess.PIPE, text=True).stdout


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
        # A caller gets nothing to quit if this fails: the driver, and the
        # program it started, end here.
        try:
            wait_for(self._ready, what="WebKitWebDriver")
            caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": binary, "args": []}}}}
            answer = self._call("POST", "/session", caps, timeout=60)
            self.session = answer["sessionId"]
        except BaseException:
            self._end_driver()
            raise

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

    # How WebDriver passes an element to a script and back.
    ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"

    def find(self, selector):
        element = self.call("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(element.values()))

    def click(self, selector):
        """Clicks the element's centre once hit testing finds the element
        there, as the driver's own check does: the driver refused such a click
        ("element not interactable") about once in forty runs of the about
        box's tests, with the button found there a moment later."""
        element = self.find(selector)
        wait_for(lambda: self.execute(
            "const e = arguments[0], r = e.getBoundingClientRect();"
            "const x = r.left + r.width / 2, y = r.top + r.height / 2;"
            # Out of view, the driver scrolls it in first.
            "if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return true;"
            "return document.elementsFromPoint(x, y).includes(e);",
            {self.ELEMENT_KEY: element}), timeout=10, what=f"{selector} under the pointer",
            detail=lambda: self.where(selector))
        try:
            self.call("POST", f"/element/{element}/click", {})
        except WebDriverError as error:
            seen = self.call("GET", f"/element/{element}/rect")
            raise WebDriverError(f"{error}\n{selector}: {self.where(selector)}; to the driver: {seen}") from None

    def where(self, selector):
        """What a click needs to know of an element: its box, whether it
        shows, the window's size and what lies at the box's centre."""
        return self.execute(
            "const e = document.querySelector(arguments[0]);"
            "if (e === null) return 'not in the document';"
            "const r = e.getBoundingClientRect(), s = getComputedStyle(e);"
            "const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
            "return {box: [r.left, r.top, r.width, r.height], window: [innerWidth, innerHeight],"
            "        scrolled: [scrollX, scrollY], page: [document.documentElement.scrollWidth,"
            "        document.documentElement.scrollHeight],"
            "        display: s.display, visibility: s.visibility, opacity: s.opacity,"
            "        at_centre: top === null ? null : top.outerHTML.slice(0, 120)};", selector)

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
        self._end_driver()

    def _end_driver(self):
        keep_log(self.output(), f"driver-{self.port}")
        end_process_group(self.driver)
        self.log.close()


class AttachedWebDriver(WebDriver):
    """A WebKitWebDriver session on a program that is already running, started
    with `attach_env`. The engine ends a session when the page's web process
    dies; this driver can open a new one on the same program afterwards,
    which a driver that started the program itself cannot."""

    def __init__(self, inspector_port):
        self.port = free_port()
        self.log = tempfile.TemporaryFile()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}",
                                        f"--target=127.0.0.1:{inspector_port}"],
                                       stdout=self.log, stderr=self.log, start_new_session=True)
        try:
            wait_for(self._ready, what="WebKitWebDriver")
            # The program may not listen yet.
            wait_for(self._try_session, what="a session on the running program")
        except BaseException:
            self._end_driver()
            raise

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

class Answer:
    """A page of a LocalSite other than plain HTML: its bytes, type and
    headers; `cut_after` bytes of the body are sent and the connection is
    then dropped; `hold` (an Event) holds the rest of the body until set."""

    def __init__(self, body, content_type="application/octet-stream", headers=None, cut_after=None, hold=None):
        self.body = body if isinstance(body, bytes) else body.encode()
        self.content_type = content_type
        self.headers = headers or {}
        self.cut_after = cut_after
        self.hold = hold


class RecordingProxy:
    """A proxy on 127.0.0.1 that notes each request line and answers none:
    with hang_up it closes each connection at once (the address is
    unreachable), without it keeps them open until close() (a server that
    never answers). Nothing leaves the machine."""

    def __init__(self, hang_up):
        self.hang_up = hang_up
        self.requests, self.connections = [], []
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen()
        self.url = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            if self.hang_up:
                connection.settimeout(5)
            else:
                self.connections.append(connection)
            try:
                self.requests.append(connection.recv(4096).split(b"\r\n")[0].decode(errors="replace"))
            except OSError:
                if self.hang_up:
                    self.requests.append("")
            if self.hang_up:
                connection.close()

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()


class LocalSite:
    """An HTTP server on 127.0.0.1 that answers every path with `page` (or
    with `pages[path]`, HTML text or an Answer) and records the paths asked
    for. `before_answer`, when given, runs in the handler before each answer
    (to hold it, say). `port`: the port to listen on; any free one when 0."""

    PAGE = "<html><head><title>Local</title></head><body><h1 id='hello'>Hello</h1></body></html>"

    def __init__(self, page=PAGE, pages=None, before_answer=None, port=0):
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append(self.path)
                if before_answer:
                    before_answer(self)
                answer = (pages or {}).get(self.path.split("?")[0], page)
                if not isinstance(answer, Answer):
                    answer = Answer(answer, "text/html; charset=utf-8")
                self.send_response(200)
                self.send_header("Content-Type", answer.content_type)
                self.send_header("Content-Length", str(len(answer.body)))
                for name, value in answer.headers.items():
                    self.send_header(name, value)
                self.end_headers()
                if answer.hold:
                    self.wfile.write(answer.body[:1024])
                    self.wfile.flush()
                    answer.hold.wait(60)
                    self.wfile.write(answer.body[1024:])
                elif answer.cut_after is not None:
                    self.wfile.write(answer.body[:answer.cut_after])
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(socket.SHUT_RDWR)
                else:
                    self.wfile.write(answer.body)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                # A reader that went away (a page process ended, a load
                # replaced) is no fault of the site's.
                if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
                    super().handle_error(request, client_address)

        self.server = Server(("127.0.0.1", port), Handler)
        # The serving loop accepts only what select reported; a connection
        # that is gone by then must not leave it blocked in accept(), where
        # it could no longer see a shutdown.
        self.server.socket.setblocking(False)
        # Handler threads still reading a kept-alive connection are daemons;
        # closing never waits for them.
        self.server.block_on_close = False
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self._serving = threading.Thread(target=self.server.serve_forever, daemon=True)
        self._serving.start()

    def close(self):
        # shutdown() waits without a limit for the loop to see it: ask from a
        # thread of its own and wait here for a bounded time.
        threading.Thread(target=self.server.shutdown, daemon=True).start()
        self._serving.join(timeout=10)
        self.server.server_close()
        if self._serving.is_alive():
            raise AssertionError("the local site's serving loop did not end within 10 s")


# -- Class fixtures ---------------------------------------------------------
# Mixed into a unittest.TestCase, ahead of it; a class that needs more calls
# super().setUpClass() first. Each thing is made in setUpClass with its
# clean-up registered at once, so a set-up that fails half-way still frees
# what it made (tearDownClass would not run then).

class DisplayFixture:
    """A test class's own X display (cls.xvfb) or, with WAYLAND, its own
    headless Wayland compositor (cls.weston); with BUS, a session bus of its
    own too."""

    BUS = False
    WAYLAND = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.WAYLAND:
            cls.weston = cls.enterClassContext(Weston())
        else:
            cls.xvfb = cls.enterClassContext(Xvfb())
        if cls.BUS:
            cls.bus = cls.enterClassContext(SessionBus())


class SiteFixture(DisplayFixture):
    """DisplayFixture and a local site answering PAGES (or PAGE everywhere else)."""

    PAGE = LocalSite.PAGE
    PAGES = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.site = LocalSite(page=cls.PAGE, pages=cls.PAGES)
        cls.addClassCleanup(cls.site.close)


class SiteAppsFixture(SiteFixture):
    """SiteFixture and a folder for the bundles of the site apps the class starts."""

    PAGE = "<html><head><title>Site</title></head><body>site</body></html>"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="vellmark-apps-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)


class MakerFixture(DisplayFixture):
    """DisplayFixture and one maker for the class, started under WebDriver
    (cls.driver) with its page loaded. Listed ahead of SiteFixture in a
    class's bases, it starts the maker once the site is there."""

    MAKER_ENV = {}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.driver = WebDriver(cls.xvfb, MAKER, cls.maker_env())
        cls.addClassCleanup(cls.driver.quit)
        cls.driver.wait_ready()

    @classmethod
    def maker_env(cls):
        """What the maker's environment adds to the display's. Runs once the
        rest of the class's set-up is there, so a class whose maker needs
        more (a proxy to name) makes it here."""
        return dict(cls.MAKER_ENV)
