"""A site app does what a browser tab does: links and pop-ups that ask for a
new window, downloads, permissions, notifications and an unread count. The
real runtime on a local site; 127.0.0.1 is the app's site and localhost,
the same server under another name, is another site."""

import json
import os
import re
import shutil
import signal
import subprocess
import threading
import time
import unittest

import harness
from test_desktop import RunningApp, make_bundle

START = """<html><head><title>Start</title></head><body>
<a id="other" target="_blank">another site</a>
<a id="same" target="_blank" href="/same">the same site</a>
<button id="popup">sign in</button>
<button id="tab">read elsewhere</button>
<script>
const other = "http://localhost:" + location.port;
document.getElementById("other").href = other + "/elsewhere";
document.getElementById("popup").onclick =
    () => window.open(other + "/signin", "signin", "width=400,height=300");
document.getElementById("tab").onclick = () => window.open(other + "/elsewhere");
window.received = [];
window.addEventListener("message", (e) => window.received.push(e.data));
</script></body></html>"""
SIGN_IN = """<html><head><title>Sign in</title></head><body>sign in
<script>window.opener.postMessage("signed in", "*");</script></body></html>"""
PLAIN = "<html><head><title>Plain</title></head><body>plain</body></html>"


def fake_opener(folder):
    """An xdg-open that notes each address it is given: the default browser."""
    record = os.path.join(folder, "opened.txt")
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as out:
        out.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    os.chmod(script, 0o755)
    return record


def keys_without_shortcut(output):
    """The keys the page left alone and no shortcut of the window's took,
    from the trace: each key's line, then the window's answer to it."""
    trace = [line.split("`: ", 1) for line in output.splitlines() if line.startswith("window `")]
    keys = []
    for (window, said), (answered_by, answer) in zip(trace, trace[1:]):
        key = re.fullmatch(r"key (\S+) left by the page", said)
        if key and answered_by == window and answer == "no shortcut of the window's takes it":
            keys.append(key.group(1))
    return keys


def read_lines(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


class SiteAppCase(harness.SiteAppsFixture, unittest.TestCase):
    """One display, bus and local site per class; each test starts its own app."""

    PAGES = {"/": START, "/signin": SIGN_IN, "/same": PLAIN, "/elsewhere": PLAIN}
    BUS = True

    # A notification server and dock on the class's bus (cls.desktop), and
    # a window manager that guards the focus, as on a desktop.
    DESKTOP = False
    WINDOW_MANAGER = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.opened = fake_opener(cls.folder)
        cls.apps = 0
        if cls.DESKTOP:
            cls.desktop = harness.DesktopRecorder(cls.bus)
            cls.addClassCleanup(cls.desktop.close)
        if cls.WINDOW_MANAGER:
            harness.start_window_manager(cls)

    def start(self, path="/", arguments=(), **env):
        type(self).apps += 1
        name = "Tab " + "ABCDEFGHIJKLMNOP"[self.apps]
        app = make_bundle(self.folder, name, "com.vellmark.Tab" + str(self.apps), self.site.url + path)
        environment = {**self.bus.env(), "PATH": self.folder + os.pathsep + os.environ["PATH"],
                       "VELLMARK_DEBUG": "1", **env}
        running = RunningApp(self.xvfb, [app, *arguments], environment)
        self.addCleanup(running.close)
        self.title = name
        self.app = app
        self.last_env = environment
        return running

    def data_folder(self, app=None):
        """The site data folder of app number `app` (the next one to start by default)."""
        return os.path.join(self.xvfb.home, ".local", "share", "vellmark", "apps",
                            "com.vellmark.Tab" + str(app or self.apps + 1))

    def keep_settings(self, lines, files=None):
        """The next app's settings file (and the copies beside it) as the command writes them."""
        data = self.data_folder()
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "settings.ini"), "w") as f:
            f.write("[settings]\n" + "".join(line + "\n" for line in lines))
        for name, text in (files or {}).items():
            with open(os.path.join(data, name), "w") as f:
                f.write(text)

    def click_link(self, running, path):
        """As the user fetches a file: a click on a link to it."""
        running.driver.execute(
            "let link = document.getElementById('vm-link');"
            "if (!link) { link = document.createElement('a'); link.id = 'vm-link'; link.textContent = 'the file';"
            "  link.style = 'position: fixed; left: 0; top: 0; background: white'; document.body.append(link); }"
            "link.href = arguments[0];", path)
        running.driver.click("#vm-link")

    def windows(self, running):
        """The app's windows on show: the main one carries the app's title,
        those its pages opened their page's title before it."""
        return harness.windows_named(self.xvfb.display, "(.* \u2014 )?" + self.title, running.program.process.pid)


class NewWindows(SiteAppCase):
    def test_a_link_to_another_site_goes_to_the_default_browser(self):
        running = self.start()
        before = len(read_lines(self.opened))
        running.driver.click("#other")
        harness.wait_for(lambda: read_lines(self.opened)[before:], what="the opener")
        port = self.site.url.rsplit(":", 1)[1]
        self.assertEqual(read_lines(self.opened)[before:], [f"http://localhost:{port}/elsewhere"])
        harness.wait_for(lambda: f"new window http://localhost:{port}/elsewhere goes to the browser"
                         in running.program.output(), what="the window's decision", detail=running.program.output)
        self.assertEqual(len(running.driver.handles()), 1)
        self.assertNotIn("/elsewhere", self.site.requests)

    def test_a_link_to_the_same_site_opens_a_second_window_with_the_same_session(self):
        running = self.start()
        running.driver.execute("document.cookie = 'session=kept'")
        first = running.driver.call("GET", "/window")
        running.driver.click("#same")
        harness.wait_for(lambda: len(running.driver.handles()) == 2, what="a second window")
        second = next(h for h in running.driver.handles() if h != first)
        running.driver.switch_to(second)
        harness.wait_for(lambda: running.driver.execute("return location.pathname") == "/same", what="the page")
        self.assertEqual(running.driver.execute("return document.cookie"), "session=kept")
        shown = harness.wait_for(lambda: len(self.windows(running)) == 2 and self.windows(running),
                                 what="two windows on screen")
        # One app on the desktop: both windows carry its class.
        classes = {harness.xprop(self.xvfb.display, window, "WM_CLASS") .split("=", 1)[1] for window in shown}
        self.assertEqual(len(classes), 1, classes)

    def test_a_sign_in_pop_up_talks_to_its_opener_and_closes_itself(self):
        running = self.start()
        first = running.driver.call("GET", "/window")
        running.driver.click("#popup")
        harness.wait_for(lambda: running.driver.execute("return window.received") == ["signed in"],
                         what="the pop-up's message to its opener")
        self.assertEqual(len(running.driver.handles()), 2)
        popup = next(h for h in running.driver.handles() if h != first)
        running.driver.switch_to(popup)
        self.assertEqual(running.driver.execute("return location.host"), f"localhost:{self.site.url.rsplit(':', 1)[1]}")
        running.driver.execute("window.close()")
        harness.wait_for(lambda: len(self.windows(running)) == 1, what="the pop-up to close")
        running.driver.switch_to(first)
        self.assertEqual(running.driver.execute("return location.pathname"), "/")

    def test_a_scripted_window_to_another_site_without_a_pop_ups_features_goes_to_the_default_browser(self):
        running = self.start()
        before = len(read_lines(self.opened))
        running.driver.click("#tab")
        harness.wait_for(lambda: read_lines(self.opened)[before:], what="the opener")
        port = self.site.url.rsplit(":", 1)[1]
        self.assertEqual(read_lines(self.opened)[before:], [f"http://localhost:{port}/elsewhere"])
        harness.wait_for(lambda: len(running.driver.handles()) == 1, what="the app's window alone")
        self.assertNotIn("shown", [line.rsplit(": ", 1)[-1] for line in running.program.output().splitlines()])
        self.assertEqual(len(self.windows(running)), 1)

    def test_a_window_without_the_users_action_opens_nothing(self):
        running = self.start()
        before = len(read_lines(self.opened))
        running.driver.execute("setTimeout(() => { window.opens = [window.open('/same'),"
                               " window.open('http://localhost:' + location.port + '/elsewhere', 'x', 'width=300')];"
                               " }, 10)")
        # Each call is decided before it returns: the engine opens nothing
        # that no action of the user's asked for, and asks the program nothing.
        harness.wait_for(lambda: running.driver.execute("return window.opens && window.opens.length"),
                         what="the page's calls")
        self.assertEqual(len(running.driver.handles()), 1)
        self.assertEqual(read_lines(self.opened)[before:], [])
        self.assertEqual(len(self.windows(running)), 1)


THOUSAND = """<html><head><title>Start</title></head><body>
<button id="same">the same site</button>
<button id="popups">sign-in pop-ups</button>
<button id="tabs">another site</button>
<script>
// One click's handler, a thousand windows asked for.
const other = "http://localhost:" + location.port;
const many = (open) => () => {
  window.opened = 0;
  for (let i = 0; i < 1000; i++) if (open(i)) window.opened++;
};
document.getElementById("same").onclick = many((i) => window.open("/same?" + i));
document.getElementById("popups").onclick =
    many((i) => window.open(other + "/signin?" + i, "w" + i, "width=300,height=200"));
document.getElementById("tabs").onclick = many((i) => window.open(other + "/elsewhere?" + i));
</script></body></html>"""


class OneWindowPerClick(SiteAppCase):
    """Every window.open in a click's handler carries the user's gesture;
    as in a browser, the click opens one window and the rest open nothing."""

    PAGES = {"/": THOUSAND, "/same": PLAIN, "/signin": PLAIN, "/elsewhere": PLAIN}

    def test_a_thousand_window_opens_in_one_click_open_one_window(self):
        # (button, the path asked for, windows of the app, addresses for the browser)
        cases = [("#same", "/same?", 2, 0), ("#popups", "/signin?", 2, 0), ("#tabs", "/elsewhere?", 1, 1)]
        for button, path, windows, browsed in cases:
            with self.subTest(button):
                running = self.start()
                before = len(read_lines(self.opened))
                began = time.monotonic()
                running.driver.click(button)
                self.assertEqual(harness.wait_for(lambda: running.driver.execute("return window.opened"),
                                                  what="the handler to end"), 1)
                if browsed:
                    harness.wait_for(lambda: read_lines(self.opened)[before:], what="the opener")
                harness.wait_for(lambda: len(self.windows(running)) == windows, what=f"{windows} windows",
                                 detail=running.program.output)
                # Every one of the thousand has the window's word on it.
                harness.wait_for(lambda: len(set(re.findall(re.escape(path) + r"(\d+)", running.program.output())))
                                 == 1000, what="a decision on each window", detail=running.program.output)
                self.assertEqual(len(self.windows(running)), windows)
                self.assertEqual(len(running.driver.handles()), windows)
                self.assertEqual(len(read_lines(self.opened)[before:]), browsed)
                self.assertLessEqual(len([r for r in self.site.requests if r.startswith(path)]), 1)
                # The app still answers at once and quits at once.
                self.assertLess(time.monotonic() - began, 30)
                quit_began = time.monotonic()
                self.assertEqual(running.end(signal.SIGTERM), 0)
                self.assertLess(time.monotonic() - quit_began, 10)


REPORT = bytes(range(256)) * 400  # 100 kB that no text decoder leaves alone


def attachment(filename_header, body=REPORT, **kwargs):
    return harness.Answer(body, "application/octet-stream",
                          {"Content-Disposition": "attachment; " + filename_header}, **kwargs)


class Downloads(SiteAppCase):
    HELD = threading.Event()
    PAGES = {
        "/": PLAIN,
        "/report": attachment('filename="report.pdf"'),
        "/held": attachment('filename="held.bin"', hold=HELD),
        "/dropped": attachment('filename="dropped.bin"', cut_after=5000),
        "/up": attachment('filename="../../x"'),
        "/hidden": attachment('filename=".bashrc"'),
        "/nul": attachment("filename*=UTF-8''evil%00name.txt"),
        "/long": attachment('filename="' + "l" * 300 + '.txt"'),
    }

    def setUp(self):
        self.downloads = os.path.join(self.xvfb.home, "Downloads")
        shutil.rmtree(self.downloads, ignore_errors=True)

    def saved(self):
        try:
            return sorted(os.listdir(self.downloads))
        except FileNotFoundError:
            return []

    def fetch(self, running, path):
        self.click_link(running, path)

    def test_a_download_is_saved_and_never_replaces_a_file(self):
        running = self.start()
        self.fetch(running, "/report")
        harness.wait_for(lambda: self.saved() == ["report.pdf"], what="the download")
        self.fetch(running, "/report")
        harness.wait_for(lambda: self.saved() == ["report (1).pdf", "report.pdf"], what="the second download")
        # The engine holds the name with an empty file before the whole one takes its place.
        harness.wait_for(lambda: "downloaded " + os.path.join(self.downloads, "report (1).pdf")
                         in running.program.output(), what="the second download to end")
        for name in self.saved():
            with open(os.path.join(self.downloads, name), "rb") as saved:
                self.assertEqual(saved.read(), REPORT, name)
        self.assertIn("downloaded " + os.path.join(self.downloads, "report (1).pdf"), running.program.output())

    def test_a_cancelled_or_broken_download_leaves_no_file(self):
        running = self.start()
        self.HELD.clear()
        self.addCleanup(self.HELD.set)
        self.fetch(running, "/held")
        # The engine holds the name and writes under one of its own until the
        # download is whole.
        harness.wait_for(lambda: "held.bin.wkdownload" in self.saved(), what="the download to start")
        harness.wait_for(lambda: "bar shown: download" in running.program.output(), what="the download's bar")
        window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, self.title), what="the window")[0]
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", "alt+c")  # the bar's Cancel
        harness.wait_for(lambda: "download cancelled held.bin" in running.program.output(), what="the cancel",
                         detail=running.program.output)
        self.HELD.set()
        harness.wait_for(lambda: self.saved() == [], what="the partial file to go")

        self.fetch(running, "/dropped")
        harness.wait_for(lambda: "/dropped" in self.site.requests, what="the broken download")
        harness.wait_for(lambda: "download failed dropped.bin" in running.program.output(), what="the failure",
                         detail=running.program.output)
        self.assertEqual(self.saved(), [])

    def test_a_hostile_name_stays_one_safe_name_in_downloads(self):
        running = self.start()
        home_before = set(os.listdir(self.xvfb.home))
        # (path, the name it is saved as, or None where the engine already
        # made its own of the suggestion)
        cases = [("/up", "x"), ("/hidden", "bashrc"), ("/nul", None), ("/long", "l" * 196 + ".txt")]
        for path, name in cases:
            with self.subTest(path):
                before = set(self.saved())
                self.fetch(running, path)
                # Whole: the engine's temporary name gone.
                new = harness.wait_for(lambda: set(self.saved()) - before and not any(
                    name.endswith(".wkdownload") for name in self.saved()) and set(self.saved()) - before,
                    what=f"the download of {path}")
                self.assertEqual(len(new), 1, new)
                saved = new.pop()
                if name:
                    self.assertEqual(saved, name)
                self.assertFalse(saved.startswith(".") or "\0" in saved or len(saved.encode()) > 200, saved)
                self.assertTrue(os.path.isfile(os.path.join(self.downloads, saved)))
        self.assertEqual(set(os.listdir(self.xvfb.home)) - home_before, {"Downloads"} - home_before)


STREAM = """<html><head><title>Files</title></head><body>files
<a id="link">a file</a>
<script>
// A download link clicked every 150 ms, with no user anywhere.
let n = 0;
const link = document.getElementById("link");
setInterval(() => { link.href = "/file?" + n++; link.click(); }, 150);
</script></body></html>"""


class DownloadsTheUserDidNotStart(SiteAppCase):
    """A script that clicks download links by itself gets its first file;
    then the site is asked once whether it may download several files, and
    nothing more is saved until the user allows it. The bars of many
    downloads keep to an area of bounded height."""

    PAGES = {"/": STREAM, "/file": attachment('filename="file.bin"')}

    def setUp(self):
        self.downloads = os.path.join(self.xvfb.home, "Downloads")
        shutil.rmtree(self.downloads, ignore_errors=True)

    def saved(self):
        try:
            return sorted(name for name in os.listdir(self.downloads) if not name.endswith(".wkdownload"))
        except FileNotFoundError:
            return []

    def test_a_script_downloading_files_is_asked_once_and_saves_nothing_more_until_allowed(self):
        running = self.start()
        question = "bar shown: asks: 127.0.0.1 wants to download several files"
        harness.wait_for(lambda: question in running.program.output(), what="the question",
                         detail=running.program.output)
        window = harness.wait_for(lambda: self.windows(running), what="the window")[0]
        height = harness.window_geometry(self.xvfb.display, window)[3]
        asked = len([r for r in self.site.requests if r.startswith("/file?")])
        harness.wait_for(lambda: len([r for r in self.site.requests if r.startswith("/file?")]) >= asked + 6,
                         what="more of the script's clicks")
        self.assertEqual(self.saved(), ["file.bin"])
        self.assertEqual(running.program.output().count("bar shown: asks: "), 1)

        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", "alt+a")
        harness.wait_for(lambda: len(self.saved()) >= 12, what="the files the site may now download",
                         detail=running.program.output)
        data = os.path.join(self.xvfb.home, ".local", "share", "vellmark", "apps", "com.vellmark.Tab" + str(self.apps))
        with open(os.path.join(data, "permissions.ini")) as kept:
            self.assertIn("downloads=allow", kept.read().splitlines())
        # A bar each, in an area that scrolls: the window keeps its size and
        # asks for no more than a screen.
        self.assertEqual(harness.window_geometry(self.xvfb.display, window)[3], height)
        hints = harness.size_hints(self.xvfb.display, window)
        minimum = [line for line in hints.splitlines() if "minimum size" in line]
        if minimum:
            self.assertLess(int(minimum[0].rsplit(" ", 1)[1]), 768, hints)


FETCHING = """<html><head><title>Notebook</title></head><body>
<button id="fetch">Download the results</button>
<a id="same" target="_blank" href="/same">the same site</a>
<script>
// As a notebook server does: a blank window, then pointed at the file.
document.getElementById("fetch").onclick = () => { const w = window.open(""); w.location = "/big"; };
</script></body></html>"""
BIG = bytes(range(256)) * 8000  # 2 MB


class DownloadsOutliveTheirWindow(SiteAppCase):
    """A download belongs to the app, not to a window: a window opened only
    to fetch a file gives way to the window that opened it, a closing window
    hands its download to one that stays, and the last window or a quit asks
    before a running download is lost. The server holds the body after its
    first kilobyte until the test lets it go."""

    BODY = threading.Event()
    PAGES = {"/": FETCHING, "/same": PLAIN, "/big": attachment('filename="big.bin"', body=BIG, hold=BODY)}

    def setUp(self):
        self.downloads = os.path.join(self.xvfb.home, "Downloads")
        shutil.rmtree(self.downloads, ignore_errors=True)
        self.BODY.clear()
        self.addCleanup(self.BODY.set)

    def saved(self):
        try:
            return sorted(os.listdir(self.downloads))
        except FileNotFoundError:
            return []

    def traced(self, running, text, after=0):
        return harness.wait_for(lambda: text in running.program.output()[after:], what=repr(text),
                                detail=running.program.output)

    def key(self, window, keys):
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", keys)

    def running_download(self, running):
        """Starts the download in the app's one window; answers that window."""
        window = harness.wait_for(lambda: self.windows(running), what="the window")[0]
        self.click_link(running, "/big")
        harness.wait_for(lambda: "big.bin.wkdownload" in self.saved(), what="the download to start")
        self.traced(running, "bar shown: download")
        return window

    def complete(self, running):
        self.BODY.set()
        harness.wait_for(lambda: self.saved() == ["big.bin"], what="the whole file", detail=running.program.output)
        with open(os.path.join(self.downloads, "big.bin"), "rb") as saved:
            self.assertEqual(saved.read(), BIG)

    def test_a_blank_window_that_fetches_a_file_closes_and_its_opener_shows_the_download(self):
        running = self.start()
        running.driver.click("#fetch")
        self.traced(running, "closes: its first page became a download")
        harness.wait_for(lambda: "big.bin.wkdownload" in self.saved(), what="the download to go on")
        output = running.program.output()
        popup = output.split("closes: its first page became a download")[0].rsplit("window `", 1)[1].split("`")[0]
        opener = popup.rsplit("-", 1)[0]
        self.assertIn(f"window `{opener}`: bar shown: download", output)
        # Never on screen, not even for a moment.
        self.assertNotIn(f"window `{popup}`: shown", output)
        harness.wait_for(lambda: len(running.driver.handles()) == 1, what="the blank window to go")
        self.assertEqual(len(self.windows(running)), 1)
        self.complete(running)

    def test_a_closing_window_hands_its_running_download_to_one_that_stays(self):
        running = self.start()
        first = harness.wait_for(lambda: self.windows(running), what="the window")
        main = running.driver.call("GET", "/window")
        running.driver.click("#same")
        second = harness.wait_for(lambda: set(self.windows(running)) - set(first), what="a second window").pop()
        running.driver.switch_to(next(h for h in running.driver.handles() if h != main))
        harness.wait_for(lambda: running.driver.execute("return location.pathname") == "/same", what="its page")
        running.driver.execute("location.href = '/big'")
        harness.wait_for(lambda: "big.bin.wkdownload" in self.saved(), what="the download to start")
        self.traced(running, "bar shown: download")
        before = len(running.program.output())
        self.key(second, "ctrl+w")
        harness.wait_for(lambda: self.windows(running) == first, what="the second window to close")
        self.traced(running, "download of big.bin taken over from", before)
        self.traced(running, "bar shown: download", before)
        self.assertNotIn("download cancelled", running.program.output())
        self.complete(running)

    def test_quitting_or_closing_the_last_window_asks_before_a_running_download_is_lost(self):
        for how in ("ctrl+q", "ctrl+w"):
            with self.subTest(how):
                self.BODY.clear()
                shutil.rmtree(self.downloads, ignore_errors=True)
                running = self.start()
                window = self.running_download(running)
                before = len(running.program.output())
                self.key(window, how)
                self.traced(running, "asks: Cancel the download of big.bin?", before)
                self.traced(running, "bar shown: download question", before)
                self.key(window, "alt+k")  # Keep Downloading
                self.traced(running, "the user keeps the download of big.bin", before)
                self.assertTrue(running.program.alive())
                self.assertEqual(self.windows(running), [window])
                self.complete(running)
                # Nothing runs any more: nothing to ask.
                self.key(window, how)
                self.assertEqual(running.program.wait(timeout=60), 0)
                self.assertEqual(running.program.output().count("asks: "), 1)

    def test_cancelling_each_running_download_quits_and_leaves_no_partial_file(self):
        running = self.start()
        window = self.running_download(running)
        self.click_link(running, "/big")
        harness.wait_for(lambda: "big (1).bin.wkdownload" in self.saved(), what="the second download to start")
        before = len(running.program.output())
        self.key(window, "ctrl+q")
        # One question for each, one after the other.
        for name in ("big.bin", "big (1).bin"):
            with self.subTest(name):
                self.traced(running, f"asks: Cancel the download of {name}?", before)
                self.traced(running, "bar shown: download question", before)
                before = len(running.program.output())
                self.key(window, "alt+d")  # Cancel Download
                self.traced(running, f"the user cancels the download of {name}", before)
        self.assertEqual(running.program.wait(timeout=60), 0)
        harness.wait_for(lambda: self.saved() == [], what="the partial files to go")

    def test_the_session_ending_asks_nothing(self):
        running = self.start()
        self.running_download(running)
        self.assertEqual(running.end(signal.SIGTERM), 0)
        self.assertNotIn("asks: ", running.program.stderr)


ASKING = """<html><head><title>Inbox</title></head><body>inbox
<button id="ask">Turn on notifications</button>
<script>
window.clicked = [];
window.answer = null;
// The engine asks only when the user's own action asked.
document.getElementById("ask").onclick =
    () => Notification.requestPermission().then((answer) => { window.answer = answer; });
function show(title, body) {
  const shown = new Notification(title, {body: body});
  shown.onclick = () => window.clicked.push(title);
}
// As a webmail does before each new mail's notification: it asks again,
// with no click of the user's.
async function mail(title, body) {
  window.reasked = await Notification.requestPermission();
  if (window.reasked === "granted") show(title, body);
  return window.reasked;
}
// What the page's first script learns.
window.first = {permission: Notification.permission};
navigator.permissions.query({name: "notifications"}).then((state) => { window.first.query = state.state; });
</script></body></html>"""


class PermissionsAndNotifications(SiteAppCase):
    PAGES = {"/": ASKING, "/report": attachment('filename="report.pdf"')}

    DESKTOP = True

    def answer(self, running, key):
        """Waits for the question's bar and answers it from the keyboard."""
        harness.wait_for(lambda: "bar shown: asks: " in running.program.output() and
                         "wants to show notifications" in running.program.output(), what="the question")
        window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, self.title), what="the window")[0]
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", key)

    def ask(self, running, key):
        """Asks as the page's button does and answers from the keyboard."""
        running.driver.click("#ask")
        self.answer(running, key)
        return harness.wait_for(lambda: running.driver.execute("return window.answer"), what="the page's answer")

    def test_allowed_notifications_are_the_apps_own_and_the_answer_is_kept(self):
        running = self.start()
        app_id = "com.vellmark.Tab" + str(self.apps)
        self.assertEqual(running.driver.execute("return Notification.permission"), "default")
        self.assertEqual(self.ask(running, "alt+a"), "granted")

        running.driver.execute("show('New mail', 'From Jo')")
        shown = harness.wait_for(lambda: [n for n in self.desktop.of_kind("notify") if n["summary"] == "New mail"],
                                 what="the notification")[0]
        self.assertEqual((shown["app_name"], shown["body"], shown["desktop_entry"], shown["icon"]),
                         (self.title, "From Jo", app_id, app_id))
        self.desktop.click(shown["id"])
        harness.wait_for(lambda: running.driver.execute("return window.clicked") == ["New mail"],
                         what="the page to hear of the click")
        # A site that asks again before each mail, with no click of the
        # user's, has the answer at once in the same run too (the engine
        # alone would say "denied").
        self.assertEqual(running.driver.execute_async("mail('Same run', 'From Al').then(arguments[0])"), "granted")
        harness.wait_for(lambda: [n for n in self.desktop.of_kind("notify") if n["summary"] == "Same run"],
                         what="the same run's next notification")
        self.assertEqual(running.end(signal.SIGTERM), 0)

        # The next launch knows the answer from the page's first script on,
        # and a site that asks again before each mail is answered at once.
        again = RunningApp(self.xvfb, [running.program.process.args[0]], self.last_env)
        self.addCleanup(again.close)
        self.assertEqual(again.driver.execute("return Notification.permission"), "granted")
        harness.wait_for(lambda: again.driver.execute("return window.first") ==
                         {"permission": "granted", "query": "granted"}, what="the first script's answers")
        self.assertEqual(again.driver.execute_async("mail('Second mail', 'From Al').then(arguments[0])"), "granted")
        harness.wait_for(lambda: [n for n in self.desktop.of_kind("notify") if n["summary"] == "Second mail"],
                         what="the second mail's notification")
        self.assertNotIn("wants to", again.program.output())

    def test_a_blocked_site_is_denied_now_and_later(self):
        running = self.start()
        self.assertEqual(self.ask(running, "alt+b"), "denied")
        self.assertEqual(running.end(signal.SIGTERM), 0)
        again = RunningApp(self.xvfb, [running.program.process.args[0]], self.last_env)
        self.addCleanup(again.close)
        # Asking again is answered at once, with no question in the window.
        again.driver.click("#ask")
        self.assertEqual(harness.wait_for(lambda: again.driver.execute("return window.answer"), what="the answer"),
                         "denied")
        self.assertEqual(again.driver.execute("return Notification.permission"), "denied")
        harness.wait_for(lambda: again.driver.execute("return window.first") ==
                         {"permission": "denied", "query": "denied"}, what="the first script's answers")
        self.assertEqual(again.driver.execute_async("mail('Blocked mail', '').then(arguments[0])"), "denied")
        self.assertNotIn("wants to", again.program.output())

    def test_a_finished_download_is_told_when_the_window_is_not_active(self):
        running = self.start()
        # Another window takes the focus, as when the user works elsewhere.
        other = harness.Program(["xmessage", "elsewhere"], self.xvfb.env())
        self.addCleanup(other.kill)
        elsewhere = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "xmessage"), what="xmessage")[0]
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", elsewhere)
        running.driver.execute("location.href = '/report'")
        harness.wait_for(lambda: [n for n in self.desktop.of_kind("notify") if n["summary"] == "Downloaded report.pdf"],
                         what="the notification")

    def test_the_unread_count_in_the_title_reaches_the_dock(self):
        running = self.start()
        app_id = "com.vellmark.Tab" + str(self.apps)
        entry = f"application://{app_id}.desktop"
        for title, count, visible in [("(5) Inbox", 5, True), ("Inbox (7) - Mail", 7, True), ("Inbox", 0, False)]:
            with self.subTest(title):
                running.driver.execute("document.title = arguments[0]", title)
                harness.wait_for(lambda: {"uri": entry, "count": count, "visible": visible, "urgent": False}
                                 in self.desktop.of_kind("launcher"), what=f"the count of {title!r}")
        self.assertEqual(harness.window_name(self.xvfb.display, self.windows(running)[0]), self.title)


class NotificationFlood(SiteAppCase):
    """A site allowed to notify sends thousands a second: a few a second
    reach the desktop, standard error says once that the rest are dropped,
    and once the flood is over the next one is shown."""

    PAGES = {"/": ASKING}

    DESKTOP = True

    def test_a_flood_of_notifications_reaches_the_desktop_a_few_a_second(self):
        running = self.start()
        running.driver.click("#ask")
        harness.wait_for(lambda: "wants to show notifications" in running.program.output(), what="the question")
        window = harness.wait_for(lambda: self.windows(running), what="the window")[0]
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", "alt+a")
        self.assertEqual(harness.wait_for(lambda: running.driver.execute("return window.answer"), what="the answer"),
                         "granted")
        began = time.monotonic()
        running.driver.execute(
            "let sent = 0; const flood = setInterval(() => {"
            "  for (let i = 0; i < 250; i++) new Notification('flood ' + sent++);"
            "  if (sent >= 5000) { clearInterval(flood); window.flooded = true; }"
            "}, 100);")
        harness.wait_for(lambda: running.driver.execute("return window.flooded === true"), what="the flood to end")
        seconds = time.monotonic() - began

        def flood():
            return [n for n in self.desktop.of_kind("notify") if n["summary"].startswith("flood ")]

        # The window's word on each of the 5000, shown or not; then the
        # desktop has every one shown.
        def shown():
            return len(re.findall(r"notification site-\d+: flood \d+$", running.program.output(), re.M))

        harness.wait_for(lambda: shown() + running.program.output().count("notification not shown: too fast")
                         + running.program.output().count("come too fast") == 5000,
                         what="a decision on each notification")
        decided = time.monotonic()
        harness.wait_for(lambda: len(flood()) == shown(), what="the desktop to have the ones shown")

        self.assertGreaterEqual(len(flood()), 1)
        self.assertLessEqual(len(flood()), 3 * (seconds + 1), f"{len(flood())} in {seconds:.1f} s")
        self.assertEqual(running.program.output().count("come too fast"), 1, running.program.output())
        # The rate looks a second back: a second after the last decision,
        # the flood is over for it.
        time.sleep(max(0.0, decided + 1 - time.monotonic()))
        running.driver.execute("show('After the flood', '')")
        harness.wait_for(lambda: [n for n in self.desktop.of_kind("notify") if n["summary"] == "After the flood"],
                         what="the next notification")


INBOX = """<html><head><title>(3) Inbox</title></head><body>inbox
<script>
function badge(call) {
  return call().then(() => "done", (error) => error.name);
}
function flood(changes) {
  const channel = new MessageChannel();
  let count = 0;
  channel.port1.onmessage = () => {
    document.title = "(" + (++count) + ") Inbox";
    if (count < changes) channel.port2.postMessage(null);
  };
  channel.port2.postMessage(null);
}
</script></body></html>"""


class UnreadCount(SiteAppCase):
    """What docks are told of unread items: the count as the user reads it,
    not each flicker of the title, and the site's own badge where it sets one."""

    PAGES = {"/inbox": INBOX}

    DESKTOP = True

    def start_inbox(self):
        """The app on its inbox, once docks have its count of 3: the count
        and whatever docks hear from then on."""
        running = self.start("/inbox")
        app_id = "com.vellmark.Tab" + str(self.apps)
        self.app_id, self.entry = app_id, f"application://{app_id}.desktop"
        harness.wait_for(lambda: self.told()[-1:] == [self.badge(3)], what="the count of the inbox",
                         detail=running.program.output)
        self.told_before = len(self.desktop.of_kind("launcher"))
        return running

    def told(self):
        """What docks heard from this app."""
        return [event for event in self.desktop.of_kind("launcher") if event["uri"] == self.entry]

    def told_since_start(self):
        return [event for event in self.desktop.of_kind("launcher")[self.told_before:] if event["uri"] == self.entry]

    def badge(self, count, urgent=False):
        return {"uri": self.entry, "count": count, "visible": count > 0, "urgent": urgent}

    def wait_told(self, badge, running):
        harness.wait_for(lambda: self.told()[-1:] == [badge], what=f"docks to be told {badge}",
                         detail=running.program.output)

    def traced(self, running, line, after=0):
        """Waits for the app's trace line; answers where it ends."""
        def found():
            at = running.program.output().find(line, after)
            return at + len(line) if at >= 0 else None
        return harness.wait_for(found, what=repr(line), detail=running.program.output)

    def query(self):
        return self.desktop.query(self.app_id, "/" + self.app_id.replace(".", "/"))

    def test_a_reload_does_not_drop_the_count(self):
        running = self.start_inbox()
        after = len(running.program.output())
        running.driver.execute("location.reload()")
        finished = self.traced(running, "finished " + self.site.url + "/inbox", after)
        # The reload emptied the title on its way.
        self.assertIn("unread title without a count: waits for the page to load",
                      running.program.output()[after:finished])
        # Docks hear from the app in order: had it dropped the count to 0,
        # that would come before the 4.
        running.driver.execute("document.title = '(4) Inbox'")
        self.wait_told(self.badge(4), running)
        self.assertEqual(self.told_since_start(), [self.badge(4)])

    def test_a_title_without_a_count_clears_it_only_once_it_has_stood(self):
        running = self.start_inbox()
        # A compose page, and back to the inbox with one more: no 0 between.
        # The page is opened a while after the count was told, as a person
        # would, so that no gap between two signals could hide a 0 either.
        # (The engine passes on only the last title a task sets.)
        after = len(running.program.output())
        running.driver.execute("setTimeout(() => { document.title = 'Compose'; }, 400)")
        self.traced(running, "unread title without a count: held", after)
        running.driver.execute("document.title = '(6) Inbox'")
        self.wait_told(self.badge(6), running)
        self.assertEqual(self.told_since_start(), [self.badge(6)])
        # A settings page the user stays on.
        after = len(running.program.output())
        running.driver.execute("document.title = 'Settings'")
        held = self.traced(running, "unread title without a count: held", after)
        self.traced(running, "unread count none", held)
        self.wait_told(self.badge(0), running)
        self.assertEqual(self.told_since_start(), [self.badge(6), self.badge(0)])

    def test_a_flood_of_titles_reaches_docks_a_few_times_a_second(self):
        running = self.start_inbox()
        began = time.monotonic()
        # Each change in a task of its own, as a chat's script makes them.
        running.driver.execute("flood(5000)")
        self.wait_told(self.badge(5000), running)
        seconds = time.monotonic() - began
        told = self.told_since_start()
        # One at once, then one at most each quarter of a second.
        self.assertLessEqual(len(told), 2 + seconds * 4, f"{len(told)} in {seconds:.1f} s")
        self.assertTrue(all(badge["visible"] for badge in told), told)

    def test_the_sites_own_badge_sets_the_count_and_titles_no_longer_do(self):
        running = self.start_inbox()
        driver = running.driver
        self.assertEqual(driver.execute("return typeof navigator.setAppBadge + ' ' + typeof navigator.clearAppBadge"),
                         "function function")
        self.assertEqual(driver.execute_async("badge(() => navigator.setAppBadge(7)).then(arguments[0])"), "done")
        self.wait_told(self.badge(7), running)
        after = len(running.program.output())
        driver.execute("document.title = '(2) Inbox'")
        self.traced(running, "unread title with the count 2: left alone, the site sets its own badge", after)
        self.assertEqual(self.query(), self.badge(7))
        # Refused as the engine's own methods refuse: nothing reaches docks.
        for wrong in ("-1", "NaN", "'many'", "Infinity"):
            with self.subTest(wrong):
                refused = driver.execute_async(f"badge(() => navigator.setAppBadge({wrong})).then(arguments[0])")
                self.assertEqual(refused, "TypeError")
        # Without a number, a mark; then cleared.
        self.assertEqual(driver.execute_async("badge(() => navigator.setAppBadge()).then(arguments[0])"), "done")
        self.wait_told(self.badge(0, urgent=True), running)
        self.assertEqual(driver.execute_async("badge(() => navigator.clearAppBadge()).then(arguments[0])"), "done")
        self.wait_told(self.badge(0), running)
        self.assertEqual(self.told_since_start(), [self.badge(7), self.badge(0, urgent=True), self.badge(0)])
        self.assertEqual(self.query(), self.badge(0))

    def test_a_dock_that_starts_later_asks_for_the_count(self):
        running = self.start_inbox()
        self.assertEqual(self.query(), self.badge(3))
        running.driver.execute("document.title = '(12) Inbox'")
        self.wait_told(self.badge(12), running)
        self.assertEqual(self.query(), self.badge(12))


class MadeAppsCommand(SiteAppCase):
    """What vellmark list says of an app while it runs and once it has quit."""

    def listed_state(self, app_id):
        listed = subprocess.run([harness.COMMAND, "list", "--json"], env={**self.last_env, "HOME": self.xvfb.home},
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        return {app["id"]: app for app in json.loads(listed.stdout)}[app_id]["state"]

    def test_a_running_app_is_listed_as_running(self):
        running = self.start()
        app_id = "com.vellmark.Tab" + str(self.apps)
        self.assertEqual(self.listed_state(app_id), "running")
        self.assertEqual(running.end(signal.SIGTERM), 0)
        self.assertEqual(self.listed_state(app_id), "ok")


FRUIT = """<html><head><title>Fruit</title></head><body>
<p>""" + " ".join(["apple"] * 12) + """</p>
<a id="next" href="/second">the second page</a>
<textarea id="words" rows="3" cols="40"></textarea>
<script>
window.ownFind = 0;
if (location.search === "?own-find") {
  document.addEventListener("keydown", (e) => {
    if (e.ctrlKey && e.key === "f") { e.preventDefault(); window.ownFind += 1; }
  });
}
</script></body></html>"""
SECOND = "<html><head><title>Second</title></head><body>second</body></html>"
# A webmail's layout: folders and a tool bar around a frame that shows the
# message opened.
MAILBOX = """<html><head><title>Mailbox</title></head><body>
<div id="toolbar"><a id="open" href="/message" target="reader">a message</a>
<a id="settings" href="/second">Settings</a></div>
<iframe name="reader" src="/empty" width="400" height="200"></iframe>
</body></html>"""
MESSAGE = """<html><head><title>Message</title></head><body>a message
<textarea id="reply"></textarea></body></html>"""


class KeysAndWindow(SiteAppCase):
    """A browser's keys for what the page leaves alone, and a window that
    opens as it was left."""

    PAGES = {"/": FRUIT, "/second": SECOND, "/mailbox": MAILBOX, "/message": MESSAGE, "/empty": PLAIN}

    def focus(self, running):
        window = harness.wait_for(lambda: self.windows(running), what="the window")[0]
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        return window

    def key(self, running, *keys):
        self.focus(running)
        for key in keys:
            harness.xdotool(self.xvfb.display, "key", key)

    def traced(self, running, line):
        return harness.wait_for(lambda: line in running.program.output(), what=repr(line))

    def shows(self, running, status):
        """Waits until the find bar's latest status is `status`."""
        def latest():
            found = [line for line in running.program.output().splitlines() if ": find: " in line]
            return found and found[-1].endswith(": find: " + status)
        harness.wait_for(latest, what=f"the find bar to show {status!r}")

    def test_find_shows_where_it_is_and_esc_closes_it(self):
        running = self.start()
        self.key(running, "ctrl+f")
        self.traced(running, "find bar open")
        harness.xdotool(self.xvfb.display, "type", "apple")
        self.shows(running, "1 of 12")
        self.key(running, "Return")
        self.shows(running, "2 of 12")
        self.key(running, "Return")
        self.shows(running, "3 of 12")
        self.key(running, "shift+Return")
        self.shows(running, "2 of 12")
        harness.xdotool(self.xvfb.display, "type", "zzz")
        self.shows(running, "No matches")
        self.key(running, "Escape")
        self.traced(running, "find bar closed")

    def test_a_page_that_answers_ctrl_f_itself_keeps_it(self):
        running = self.start("/?own-find")
        self.key(running, "ctrl+f")
        harness.wait_for(lambda: running.driver.execute("return window.ownFind") == 1, what="the page's own find")
        # The page answers keys in order: once the next one comes back, its
        # answer to Ctrl+F is in.
        self.key(running, "shift")
        self.traced(running, "key Shift_L left by the page")
        self.assertNotIn("find bar open", running.program.output())

    def test_zoom_is_kept_for_the_next_launch(self):
        running = self.start()
        self.assertEqual(running.driver.execute("return innerWidth"), 1024)
        self.key(running, "ctrl+plus")
        harness.wait_for(lambda: running.driver.execute("return innerWidth") < 1000, what="the page to zoom")
        zoomed = running.driver.execute("return innerWidth")
        self.assertEqual(running.end(signal.SIGTERM), 0)
        again = RunningApp(self.xvfb, [running.program.process.args[0]], self.last_env)
        self.addCleanup(again.close)
        self.assertEqual(again.driver.execute("return innerWidth"), zoomed)
        self.key(again, "ctrl+0")
        harness.wait_for(lambda: again.driver.execute("return innerWidth") == 1024, what="the zoom to reset")

    def test_history_keys_and_reload(self):
        running = self.start()
        running.driver.click("#next")
        harness.wait_for(lambda: running.driver.execute("return location.pathname") == "/second", what="the link")
        self.key(running, "alt+Left")
        harness.wait_for(lambda: running.driver.execute("return location.pathname") == "/", what="back")
        self.key(running, "alt+Right")
        harness.wait_for(lambda: running.driver.execute("return location.pathname") == "/second", what="forward")
        asked = self.site.requests.count("/second")
        self.key(running, "F5")
        harness.wait_for(lambda: self.site.requests.count("/second") == asked + 1, what="the reload's request")
        self.key(running, "ctrl+r")
        harness.wait_for(lambda: self.site.requests.count("/second") == asked + 2, what="the second reload")

    def test_history_keys_go_as_the_engine_goes_from_any_frame(self):
        running = self.start("/mailbox")
        driver = running.driver
        reader = "document.querySelector('iframe').contentWindow"
        driver.click("#open")
        harness.wait_for(lambda: driver.execute(f"return {reader}.location.pathname") == "/message",
                         what="the message in its frame")
        driver.click("#settings")
        harness.wait_for(lambda: driver.execute("return location.pathname") == "/second", what="the settings")

        # Back is the whole mailbox again, with the message in its frame.
        self.key(running, "alt+Left")
        harness.wait_for(lambda: driver.execute("return location.pathname") == "/mailbox", what="back")
        harness.wait_for(lambda: driver.execute(f"return {reader}.location.pathname") == "/message",
                         what="the message in its frame again")
        self.assertTrue(driver.execute("return !!document.getElementById('toolbar')"))

        # With the focus in a frame, the key goes back all the same.
        driver.execute("location.assign('/mailbox?again')")
        harness.wait_for(lambda: driver.execute("return location.search") == "?again", what="the mailbox again")
        driver.execute(f"{reader}.focus()")
        self.assertTrue(driver.execute("return document.activeElement === document.querySelector('iframe')"))
        self.key(running, "alt+Left")
        harness.wait_for(lambda: driver.execute("return location.search") == "", what="back from the frame")
        self.assertEqual(driver.execute(f"return {reader}.location.pathname"), "/message")

    def test_ctrl_p_prints_through_the_print_dialog(self):
        running = self.start()
        self.key(running, "ctrl+p")
        dialog = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Print"), what="the print dialog")[0]
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", dialog)
        harness.xdotool(self.xvfb.display, "key", "Escape")
        harness.wait_for(lambda: not harness.windows_named(self.xvfb.display, "Print"), what="the dialog to close")
        self.assertEqual(running.driver.execute("return document.title"), "Fruit")

    def test_a_misspelled_word_gets_the_spell_checkers_guesses(self):
        # The user's language, as the desktop session sets it.
        running = self.start(LANGUAGE="en_US")
        running.driver.click("#words")
        harness.xdotool(self.xvfb.display, "type", "This is speling ")
        harness.wait_for(lambda: running.driver.execute("return document.getElementById('words').value")
                         == "This is speling ", what="the typed text")
        # A right click on the misspelled word opens the engine's menu with
        # its guesses: the field's place on the page, the page's at the
        # bottom of the window.
        left, top, page_height = running.driver.execute(
            "const r = document.getElementById('words').getBoundingClientRect(); return [r.left, r.top, innerHeight]")
        x, y, _, height = harness.window_geometry(self.xvfb.display, self.focus(running))
        harness.xdotool(self.xvfb.display, "mousemove", int(x + left + 75), int(y + height - page_height + top + 10))
        harness.xdotool(self.xvfb.display, "click", "3")
        self.traced(running, "spelling guesses: ")
        guesses = running.program.output().split("spelling guesses: ", 1)[1].splitlines()[0].split(", ")
        self.assertIn("spelling", guesses)
        self.key(running, "Escape")


class NotificationClicks(SiteAppCase):
    """Under a window manager that guards the focus, as desktops do: a click
    on a notification brings its window to the front, from behind another
    window or minimised."""

    PAGES = {"/": ASKING}

    DESKTOP = True
    WINDOW_MANAGER = True

    def test_a_click_brings_the_window_to_the_front(self):
        running = self.start()
        origin = self.site.url.rstrip("/")
        data = os.path.join(self.xvfb.home, ".local", "share", "vellmark", "apps", "com.vellmark.Tab" + str(self.apps))
        # Allowed in an earlier run.
        with open(os.path.join(data, "permissions.ini"), "w") as kept:
            kept.write(f"[{origin}]\nnotifications=allow\n")
        running.end(signal.SIGTERM)
        running = RunningApp(self.xvfb, [running.program.process.args[0]], self.last_env)
        self.addCleanup(running.close)
        window = harness.wait_for(lambda: self.windows(running), what="the window")[0]
        display = self.xvfb.display
        other = harness.Program(["xmessage", "-geometry", "1200x1000+0+0", "elsewhere"], self.xvfb.env())
        self.addCleanup(other.kill)
        elsewhere = harness.wait_for(lambda: harness.windows_named(display, "xmessage"), what="xmessage")[0]

        def active():
            # No window is active for a moment while the focus moves: xdotool
            # then fails, and the wait goes on.
            return subprocess.run(["xdotool", "getactivewindow"], env=self.xvfb.env(), capture_output=True,
                                  text=True).stdout.strip()

        for hide, title in [(lambda: harness.xdotool(display, "windowactivate", "--sync", elsewhere), "Behind"),
                            (lambda: harness.xdotool(display, "windowminimize", "--sync", window), "Minimised")]:
            with self.subTest(title):
                hide()
                harness.wait_for(lambda: active() != str(window), what="another window in front")
                running.driver.execute("mail(arguments[0], '')", title)
                shown = harness.wait_for(lambda: [n for n in self.desktop.of_kind("notify") if n["summary"] == title],
                                         what="the notification")[0]
                self.desktop.click(shown["id"])
                harness.wait_for(lambda: active() == str(window), what="the window in front")
                self.assertNotIn("HIDDEN", harness.xprop(display, window, "_NET_WM_STATE"))
                harness.wait_for(lambda: running.driver.execute("return window.clicked").count(title) == 1,
                                 what="the page to hear of the click")


NOTEBOOK = """<html><head><title>Notebook</title></head><body>
<textarea id="cell" rows="10" cols="60"></textarea>
<a id="another" href="/" target="_blank">another notebook</a>
<script>
let unsaved = false;
document.getElementById("cell").addEventListener("input", () => {
  if (!unsaved) fetch("/typed");
  unsaved = true;
});
addEventListener("beforeunload", (event) => {
  if (unsaved) { event.preventDefault(); event.returnValue = ""; }
});
</script></body></html>"""


class UnsavedWork(SiteAppCase):
    """A page with unsaved work is asked before its window closes or the app
    quits, as a tab is; the user's Stay keeps it. Driven without automation,
    which would answer the page's question itself."""

    PAGES = {"/": NOTEBOOK, "/typed": PLAIN}

    WINDOW_MANAGER = True

    def open_app(self):
        type(self).apps += 1
        self.title = name = "Notes " + "ABCDEFGHIJKLMNOP"[self.apps]
        app = make_bundle(self.folder, name, "com.vellmark.Notes" + str(self.apps), self.site.url + "/")
        program = harness.Program([app], self.xvfb.env(**self.bus.env(), VELLMARK_DEBUG="1"))
        self.addCleanup(program.kill)
        harness.wait_for(lambda: program.alive() and f"finished {self.site.url}/" in program.output(),
                         what="the page", detail=program.output)
        window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, name), what="the window")[0]
        harness.xdotool(self.xvfb.display, "windowactivate", "--sync", window)
        return program, window

    def type_something(self, window):
        typed = self.site.requests.count("/typed")
        display = self.xvfb.display
        harness.xdotool(display, "windowactivate", "--sync", window)
        # Into the text field, below the menu bar, as the user clicks there.
        harness.xdotool(display, "mousemove", "--window", window, 60, 60, "click", 1)
        harness.xdotool(display, "type", "half a mail")
        harness.wait_for(lambda: self.site.requests.count("/typed") > typed, what="the page to take the text")

    def close(self, how, window):
        display = self.xvfb.display
        if how == "close button":
            subprocess.run(["wmctrl", "-i", "-c", str(window)], env=self.xvfb.env(), check=True)
        else:
            harness.xdotool(display, "windowactivate", "--sync", window)
            harness.xdotool(display, "key", how)

    def answer(self, program, key, told):
        question = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Leave this page\\?"),
                                    what="the page's question", detail=program.output)[0]
        harness.xdotool(self.xvfb.display, "windowactivate", "--sync", question)
        harness.xdotool(self.xvfb.display, "key", key)
        harness.wait_for(lambda: told in program.output(), what=told, detail=program.output)

    def test_stay_keeps_the_work_and_leave_lets_it_go(self):
        for how in ("ctrl+w", "ctrl+q", "close button"):
            with self.subTest(how):
                program, window = self.open_app()
                self.type_something(window)
                self.close(how, window)
                self.answer(program, "alt+s", "the user stays on the page")
                self.assertTrue(program.alive())
                self.assertEqual(harness.windows_named(self.xvfb.display, self.title), [window])
                self.close(how, window)
                self.answer(program, "alt+l", "the user leaves the page")
                self.assertEqual(program.wait(timeout=60), 0)

    def test_quit_asks_a_window_the_page_opened_before_its_opener(self):
        program, window = self.open_app()
        display = self.xvfb.display
        # From the cell to the link, as a keyboard user opens a second notebook.
        harness.xdotool(display, "mousemove", "--window", window, 60, 60, "click", 1)
        harness.xdotool(display, "key", "Tab", "Return")
        second = harness.wait_for(lambda: [w for w in harness.windows_named(display, ".* \u2014 " + self.title)],
                                  what="the second notebook", detail=program.output)[0]
        harness.wait_for(lambda: "finished" in program.output().split("opened by", 1)[-1], what="its page")
        self.type_something(second)
        self.close("ctrl+q", window)
        self.answer(program, "alt+s", "the user stays on the page")
        self.assertTrue(program.alive())
        self.assertEqual(harness.windows_named(display, ".* \u2014 " + self.title), [second])
        self.close("ctrl+q", window)
        self.answer(program, "alt+l", "the user leaves the page")
        self.assertEqual(program.wait(timeout=60), 0)

    def test_nothing_to_lose_closes_at_once_and_the_session_ending_asks_nothing(self):
        program, window = self.open_app()
        self.close("ctrl+w", window)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertNotIn("asks before leaving", program.stderr)

        program, window = self.open_app()
        self.type_something(window)
        os.kill(program.process.pid, signal.SIGTERM)
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertNotIn("asks before leaving", program.stderr)


WORKBENCH = """<html><head><title>Workbench</title></head><body>
<a id="open" target="_blank" href="/notebook">a notebook</a>
<textarea id="words" rows="3" cols="40"></textarea>
<p>apple apple</p>
<div id="zone" style="width:500px;height:200px;background:#ddd">attachments</div>
<script>
window.dropped = null;
const zone = document.getElementById("zone");
zone.addEventListener("dragover", (e) => e.preventDefault());
zone.addEventListener("drop", (e) => {
  e.preventDefault();
  window.dropped = {types: [...e.dataTransfer.types], files: [...e.dataTransfer.files].map((f) => f.name)};
});
</script></body></html>"""
NOTEBOOK_PAGE = "<html><head><title>Untitled.ipynb</title></head><body>a notebook</body></html>"


class DesktopWindows(SiteAppCase):
    """Under a window manager, as on a desktop: what the menus, the window
    switcher and a file manager's drag show a user of a site app."""

    PAGES = {"/": WORKBENCH, "/notebook": NOTEBOOK_PAGE}

    WINDOW_MANAGER = True

    def main_window(self, running):
        return harness.wait_for(lambda: harness.windows_named(self.xvfb.display, self.title,
                                                              running.program.process.pid), what="the window")[0]

    def activate(self, window):
        harness.xdotool(self.xvfb.display, "windowactivate", "--sync", window)

    def open_notebook(self, running):
        first = running.driver.call("GET", "/window")
        running.driver.click("#open")
        harness.wait_for(lambda: len(running.driver.handles()) == 2, what="the notebook's window")
        running.driver.switch_to(next(h for h in running.driver.handles() if h != first))
        return first

    def test_opened_windows_are_told_apart_by_their_page_and_open_at_the_apps_zoom(self):
        running = self.start()
        main = self.main_window(running)
        self.activate(main)
        harness.xdotool(self.xvfb.display, "key", "ctrl+plus")
        harness.wait_for(lambda: running.driver.execute("return innerWidth") < 1000, what="the zoom")
        zoomed = running.driver.execute("return devicePixelRatio * innerWidth / document.documentElement.clientWidth")
        self.open_notebook(running)

        def switcher(name):
            return harness.windows_named(self.xvfb.display, name, running.program.process.pid)
        harness.wait_for(lambda: switcher("Untitled.ipynb \u2014 " + self.title), what="the notebook's title")
        running.driver.execute("document.title = 'Analysis.ipynb'")
        harness.wait_for(lambda: switcher("Analysis.ipynb \u2014 " + self.title), what="the new title")
        # The main window keeps the name it was given.
        self.assertEqual(harness.window_name(self.xvfb.display, main), self.title)
        harness.wait_for(lambda: running.driver.execute("return document.readyState") == "complete", what="the page")
        self.assertAlmostEqual(
            running.driver.execute("return devicePixelRatio * innerWidth / document.documentElement.clientWidth"),
            zoomed, places=2)
        self.assertIn("zoom", running.program.output())
        self.assertLess(running.driver.execute("return innerWidth"), 1000)

    def test_keys_of_the_page_hide_nothing_and_a_new_start_shows_every_window(self):
        running = self.start()
        self.open_notebook(running)
        shown = harness.wait_for(lambda: len(self.windows(running)) == 2 and self.windows(running),
                                 what="both windows")
        for window in shown:
            self.activate(window)
            before = len(running.program.output())
            harness.xdotool(self.xvfb.display, "key", "ctrl+h", "ctrl+m", "ctrl+alt+h")
            harness.wait_for(lambda: sorted(key for key in keys_without_shortcut(running.program.output()[before:])
                                            if len(key) == 1) == ["h", "h", "m"],
                             what="the window's word on each key", detail=running.program.output)
        self.assertEqual(sorted(self.windows(running)), sorted(shown))
        for window in shown:
            harness.xdotool(self.xvfb.display, "windowminimize", "--sync", window)
        harness.wait_for(lambda: not self.windows(running), what="both minimised")
        again = harness.Program([running.program.process.args[0]], self.xvfb.env(**self.last_env))
        self.addCleanup(again.kill)
        self.assertEqual(again.wait(timeout=60), 0, again.stderr)
        harness.wait_for(lambda: sorted(self.windows(running)) == sorted(shown), what="every window back")

    def test_the_menus_carry_the_browsers_items_under_the_apps_name(self):
        running = self.start()
        self.activate(self.main_window(running))
        # F10 opens the first menu, the app's own; Edit is two to the right,
        # and Find… is its last item.
        harness.xdotool(self.xvfb.display, "key", "F10")
        harness.xdotool(self.xvfb.display, "key", "Right", "Right", "Up", "Return")
        harness.wait_for(lambda: "find bar open" in running.program.output(), what="Find from the menu")

    def test_esc_in_the_find_bar_gives_the_typing_back(self):
        running = self.start()
        self.activate(self.main_window(running))
        running.driver.click("#words")
        harness.xdotool(self.xvfb.display, "type", "half ")
        harness.xdotool(self.xvfb.display, "key", "ctrl+f")
        harness.wait_for(lambda: "find bar open" in running.program.output(), what="the find bar")
        # Ctrl+A in the find bar selects its own text, which the next word
        # then replaces.
        harness.xdotool(self.xvfb.display, "type", "zzz")
        harness.wait_for(lambda: ": find: No matches" in running.program.output(), what="no matches")
        harness.xdotool(self.xvfb.display, "key", "ctrl+a")
        harness.xdotool(self.xvfb.display, "type", "apple")
        harness.wait_for(lambda: ": find: 1 of 2" in running.program.output(), what="the matches")
        harness.xdotool(self.xvfb.display, "key", "Escape")
        harness.wait_for(lambda: "find bar closed" in running.program.output(), what="the find bar to close")
        harness.xdotool(self.xvfb.display, "type", "a mail")
        harness.wait_for(lambda: running.driver.execute("return document.getElementById('words').value")
                         == "half a mail", what="the typing to go on in the field")

    def test_printing_to_a_file_proposes_the_pages_title_in_documents(self):
        documents = os.path.join(self.xvfb.home, "Papers")
        os.makedirs(documents, exist_ok=True)
        os.makedirs(os.path.join(self.xvfb.home, ".config"), exist_ok=True)
        with open(os.path.join(self.xvfb.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOCUMENTS_DIR="$HOME/Papers"\n')
        self.addCleanup(os.remove, os.path.join(self.xvfb.home, ".config", "user-dirs.dirs"))
        running = self.start()
        running.driver.execute("document.title = 'Q3/Q4: figures'")
        self.activate(self.main_window(running))
        harness.xdotool(self.xvfb.display, "key", "ctrl+p")
        dialog = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Print"), what="the print dialog")[0]
        self.activate(dialog)
        # The only printer here is the file; chosen, Enter prints.
        harness.xdotool(self.xvfb.display, "key", "Down")
        time.sleep(0.5)
        harness.xdotool(self.xvfb.display, "key", "Return")
        printed = os.path.join(documents, "Q3_Q4_ figures.pdf")
        harness.wait_for(lambda: os.path.exists(printed) and os.path.getsize(printed) > 0, what="the printed file",
                         detail=running.program.output)
        with open(printed, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")

    def test_a_normal_start_says_nothing_on_standard_error(self):
        type(self).apps += 1
        name = "Quiet " + "ABCDEFGHIJKLMNOP"[self.apps]
        app = make_bundle(self.folder, name, "com.vellmark.Quiet" + str(self.apps), self.site.url + "/")
        program = harness.Program([app], self.xvfb.env(**self.bus.env()))
        self.addCleanup(program.kill)
        window = harness.wait_for(lambda: program.alive() and harness.windows_named(self.xvfb.display, name),
                                  what="the window")[0]
        harness.wait_for(lambda: self.site.requests.count("/") > 0, what="the site")
        time.sleep(1)
        harness.xdotool(self.xvfb.display, "windowactivate", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", "ctrl+q")
        self.assertEqual(program.wait(timeout=60), 0)
        self.assertEqual(program.stderr, "")

    def test_a_dropped_file_is_the_pages(self):
        attachment = os.path.join(self.folder, "minutes.txt")
        with open(attachment, "w") as f:
            f.write("the minutes\n")
        source = harness.Program([os.path.join(harness.BUILD_DIR, "test-tools", "vm_file_drag_source"), attachment],
                                 self.xvfb.env())
        self.addCleanup(source.kill)
        source_window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Drag source"),
                                         what="the file manager")[0]
        running = self.start()
        window = self.main_window(running)
        harness.xdotool(self.xvfb.display, "windowmove", "--sync", window, 0, 0)
        harness.xdotool(self.xvfb.display, "windowmove", "--sync", source_window, 1100, 600)
        page_top = harness.window_geometry(self.xvfb.display, window)[3] - running.driver.execute("return innerHeight")

        def drag_to(below):
            """Onto the drop zone, or `below` pixels below its top."""
            left, top = running.driver.execute(
                "const r = document.getElementById('zone').getBoundingClientRect(); return [r.left, r.top]")
            self.activate(source_window)
            harness.xdotool(self.xvfb.display, "mousemove", 1150, 650, "mousedown", 1)
            x, y = int(left) + 40, page_top + int(top) + below
            for step in range(1, 11):
                harness.xdotool(self.xvfb.display, "mousemove", 1150 + (x - 1150) * step // 10,
                                650 + (y - 650) * step // 10)
                time.sleep(0.05)
            time.sleep(0.3)
            harness.xdotool(self.xvfb.display, "mouseup", 1)

        drag_to(40)
        dropped = harness.wait_for(lambda: running.driver.execute("return window.dropped"),
                                   what="the page to take the file", detail=running.program.output)
        self.assertIn("text/uri-list", dropped["types"])
        # The engine hands the page File objects only for some drag sources;
        # when it does, they are the file dropped.
        self.assertIn(dropped["files"], ([], ["minutes.txt"]))
        # Dropped where the page takes nothing, the file is not opened in
        # place of the site.
        drag_to(260)
        harness.wait_for(lambda: "not opened here: file://" in running.program.output(), what="the refusal")
        self.assertEqual(running.driver.execute("return location.pathname"), "/")
        self.assertEqual(running.driver.execute("return window.dropped"), dropped)


def descendants(pid):
    """Every process under `pid`, from the kernel's list of children."""
    found, waiting = [], [pid]
    while waiting:
        parent = waiting.pop()
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as f:
                children = [int(child) for child in f.read().split()]
        except OSError:
            continue
        found += children
        waiting += children
    return found


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


UPLOAD = """<html><head><title>Upload</title></head><body>
<input id="file" type="file">
<script>
document.getElementById("file").onchange = (event) => {
  const reader = new FileReader();
  reader.onload = () => fetch("/got?" + encodeURIComponent(reader.result));
  reader.readAsText(event.target.files[0]);
};
</script></body></html>"""


class Sandbox(SiteAppCase):
    """The page's process runs shut in by the engine's sandbox: a flaw a page
    exploited there would find none of the user's files, while a file the
    user picks still reaches the page."""

    PAGES = {"/": START, "/upload": UPLOAD}

    def test_a_file_the_user_picks_reaches_the_page(self):
        attachment = os.path.join(self.xvfb.home, "minutes.txt")
        with open(attachment, "w") as f:
            f.write("the minutes")
        type(self).apps += 1
        name = "Upload " + "ABCDEFGHIJKLMNOP"[self.apps]
        app = make_bundle(self.folder, name, "com.vellmark.Upload" + str(self.apps), self.site.url + "/upload")
        # Without automation, which would open no file chooser.
        program = harness.Program([app], self.xvfb.env(**self.bus.env()))
        self.addCleanup(program.kill)
        display = self.xvfb.display
        window = harness.wait_for(lambda: program.alive() and harness.windows_named(display, name),
                                  what="the window")[0]
        harness.wait_for(lambda: "/upload" in self.site.requests, what="the page")
        harness.xdotool(display, "windowfocus", "--sync", window)
        # The keyboard's way to the field and its chooser.
        harness.xdotool(display, "key", "Tab", "space")
        chooser = harness.wait_for(lambda: harness.windows_named(display, "Select File.*"), what="the chooser")[0]
        harness.xdotool(display, "windowfocus", "--sync", chooser)
        harness.xdotool(display, "key", "ctrl+l")
        harness.xdotool(display, "type", attachment)
        # The first Return may only take the typed path into the location field.
        for _ in range(3):
            harness.xdotool(display, "key", "Return")
            try:
                harness.wait_for(lambda: not harness.windows_named(display, "Select File.*"), timeout=3,
                                 what="the chooser to close")
                break
            except AssertionError:
                continue
        harness.wait_for(lambda: "/got?the%20minutes" in self.site.requests, what="the file's text at the site",
                         detail=lambda: str(self.site.requests))

    def test_the_pages_process_sees_none_of_the_users_files(self):
        secret = os.path.join(self.xvfb.home, "secret.txt")
        keys = os.path.join(self.xvfb.home, ".ssh")
        os.makedirs(keys, exist_ok=True)
        for path in (secret, os.path.join(keys, "id_ed25519")):
            with open(path, "w") as f:
                f.write("not for the page\n")
        running = self.start()
        self.assertEqual(running.driver.execute("return document.title"), "Start")
        pages = harness.wait_for(lambda: [pid for pid in descendants(running.program.process.pid)
                                          if command_name(pid).startswith("WebKitWebProces")],
                                 what="the page's process")
        for pid in pages:
            root = f"/proc/{pid}/root"
            # The process's own view of the file system, as the kernel shows it.
            self.assertTrue(os.path.isdir(root + "/usr"), pid)
            self.assertFalse(os.path.exists(root + secret), pid)
            self.assertFalse(os.path.exists(root + keys), pid)
        self.assertNotIn("outside the engine's sandbox", running.program.output())
        # The program itself still reads them.
        self.assertTrue(os.path.exists(secret))


class WindowKeptAsLeft(SiteAppCase):
    """Under a window manager, as on a desktop: the size and the maximised
    state of the window come back at the next launch."""

    PAGES = {"/": PLAIN}

    WINDOW_MANAGER = True

    def window(self, running):
        return harness.wait_for(lambda: self.windows(running), what="the window")[0]

    def relaunch(self, running):
        self.assertEqual(running.end(signal.SIGTERM), 0)
        again = RunningApp(self.xvfb, [running.program.process.args[0]], self.last_env)
        self.addCleanup(again.close)
        return again

    def test_the_size_and_the_maximised_state_come_back(self):
        running = self.start()
        window = self.window(running)
        harness.xdotool(self.xvfb.display, "windowsize", "--sync", window, 700, 500)
        harness.wait_for(lambda: running.driver.execute("return innerWidth") == 700, what="the new size")
        height = running.driver.execute("return innerHeight")

        again = self.relaunch(running)
        harness.wait_for(lambda: again.driver.execute("return [innerWidth, innerHeight]") == [700, height],
                         what="the kept size")

        subprocess.run(["wmctrl", "-i", "-r", str(self.window(again)), "-b", "add,maximized_vert,maximized_horz"],
                       env=self.xvfb.env(), check=True)
        harness.wait_for(lambda: "MAXIMIZED_HORZ" in harness.xprop(self.xvfb.display, self.window(again),
                                                                   "_NET_WM_STATE"), what="maximised")
        third = self.relaunch(again)
        harness.wait_for(lambda: "MAXIMIZED_HORZ" in harness.xprop(self.xvfb.display, self.window(third),
                                                                   "_NET_WM_STATE"), what="maximised again")
        subprocess.run(["wmctrl", "-i", "-r", str(self.window(third)), "-b", "remove,maximized_vert,maximized_horz"],
                       env=self.xvfb.env(), check=True)
        harness.wait_for(lambda: third.driver.execute("return innerWidth") == 700, what="the kept size under it")


if __name__ == "__main__":
    unittest.main()
