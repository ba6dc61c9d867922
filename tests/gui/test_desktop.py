"""Generated apps on the desktop: site data kept per app, one process per
app, their own window class and icon, and the launcher entry that Create
writes and a moved bundle brings up to date."""

import contextlib
import fcntl
import glob
import os
import re
import shutil
import signal
import sqlite3
import stat
import struct
import subprocess
import tempfile
import unittest
import zlib

import harness
from test_create import TOAST_RECORDER
from test_runtime import write_config

SITE = "<html><head><title>Site</title></head><body>site</body></html>"
PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleExecutable</key><string>VellmarkApp</string>
<key>CFBundleIdentifier</key><string>{identifier}</string>
</dict></plist>
"""


def solid_png(side, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * side for _ in range(side))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def icns(elements):
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in elements)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def make_bundle(folder, name, identifier, url, icon=None):
    """<folder>/<name>.app as Create lays it out, with the runtime in it."""
    contents = os.path.join(folder, name + ".app", "Contents")
    os.makedirs(os.path.join(contents, "MacOS"))
    with open(os.path.join(contents, "Info.plist"), "w") as plist:
        plist.write(PLIST.format(identifier=identifier))
    write_config(os.path.join(contents, "Resources", "config.json"), url, name)
    if icon:
        with open(os.path.join(contents, "Resources", "icon.icns"), "wb") as out:
            out.write(icon)
    executable = os.path.join(contents, "MacOS", "VellmarkApp")
    shutil.copy2(harness.RUNTIME_TEMPLATE, executable)
    return executable


xprop = harness.xprop


def window_class(display, window):
    """The class half of WM_CLASS, which launchers match StartupWMClass to."""
    line = xprop(display, window, "WM_CLASS")
    return line.split("=", 1)[1].split(",")[1].strip().strip('"')


entry_fields = harness.entry_fields


def quit_window(display, window, program):
    harness.xdotool(display, "windowfocus", "--sync", window)
    harness.xdotool(display, "key", "ctrl+q")
    return program.wait(timeout=60)


class SiteDataKept(harness.SiteAppsFixture, unittest.TestCase):
    """Cookies and storage survive a quit and a new start of the same app,
    and stay out of other apps."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.mail = make_bundle(cls.folder, "Mail", "com.vellmark.Mail", cls.site.url + "/")
        cls.other = make_bundle(cls.folder, "Other", "com.vellmark.Other", cls.site.url + "/")

    def session(self, executable, title, script):
        """Runs `script` in the app's page, then quits the app as a user
        would (a killed engine may not have written everything yet). The
        WebDriver session ends only once the app and its engine have ended:
        ending the session kills a browser that still runs, and the app goes
        on writing for a moment after its window has gone."""
        driver = harness.WebDriver(self.xvfb, executable)
        try:
            harness.wait_for(lambda: driver.execute("return location.protocol") == "http:", what="the site")
            answer = driver.execute(script)
            window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, title), what="the window")[0]
            harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
            harness.xdotool(self.xvfb.display, "key", "ctrl+q")
            harness.wait_for(lambda: not harness.windows_named(self.xvfb.display, title), what="the window to go")
            folder = data_folder(self.xvfb.home, "com.vellmark." + title)
            harness.wait_for(lambda: lock_is_free(folder), what="the app and its engine to end")
            return answer
        finally:
            driver.quit()

    def test_a_second_launch_sees_the_first_ones_data_and_other_apps_do_not(self):
        read = "return [document.cookie, localStorage.getItem('signed-in')]"
        self.assertEqual(self.session(self.mail, "Mail", read), ["", None])
        self.session(self.mail, "Mail", "document.cookie = 'session=abc; max-age=86400';"
                                "localStorage.setItem('signed-in', 'yes'); return null")
        self.assertEqual(self.session(self.mail, "Mail", read), ["session=abc", "yes"])
        self.assertEqual(self.session(self.other, "Other", read), ["", None])

        apps = os.path.join(self.xvfb.home, ".local", "share", "vellmark", "apps")
        self.assertEqual(sorted(os.listdir(apps)), ["com.vellmark.Mail", "com.vellmark.Other"])
        self.assertTrue(os.path.isfile(os.path.join(apps, "com.vellmark.Mail", "cookies.sqlite")))
        self.assertTrue(os.path.isdir(os.path.join(self.xvfb.home, ".cache", "vellmark", "apps", "com.vellmark.Mail")))

    def test_session_cookies_are_kept_for_the_user_alone_and_never_through_a_link(self):
        site = SignInSite()
        self.addCleanup(site.close)
        for case in ("a file of its own", "a link in its place"):
            with self.subTest(case):
                app_id = "com.vellmark.Kept" + ("Link" if "link" in case else "File")
                app = make_bundle(self.folder, "Kept " + case.split()[1].capitalize(), app_id, site.url + "/")
                path = session_cookies_file(self.xvfb.home, app_id)
                target = os.path.join(self.folder, app_id + "-elsewhere")
                if "link" in case:
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(target, "w") as out:
                        out.write("the user's own file\n")
                    os.symlink(target, path)
                running, _ = site.start(self.xvfb, app)
                site.sign_in(running)
                wait_for_line(running, KEPT_ONE)
                self.assertEqual(running.end(signal.SIGTERM), 0)
                facts = os.lstat(path)
                self.assertTrue(stat.S_ISREG(facts.st_mode), case)
                self.assertEqual(stat.S_IMODE(facts.st_mode), 0o600, case)
                if "link" in case:
                    with open(target) as kept:
                        self.assertEqual(kept.read(), "the user's own file\n")
                    self.assertIn(f"Site data in {os.path.dirname(path)}: session-cookies.txt is a link; "
                                  "it is not followed", running.program.stderr)
                again, cookie = site.start(self.xvfb, app)
                self.assertEqual(again.end(signal.SIGTERM), 0)
                self.assertEqual(cookie, site.COOKIE, case)

    def test_without_a_session_bus_a_second_start_leaves_the_store_alone(self):
        first = harness.Program([self.mail], self.xvfb.env())
        self.addCleanup(first.kill)
        window = harness.wait_for(lambda: first.alive() and harness.windows_named(self.xvfb.display, "Mail"),
                                  timeout=90, what="the first window")[0]
        second = harness.Program([self.mail], self.xvfb.env())
        self.addCleanup(second.kill)
        self.assertEqual(second.wait(timeout=60), 0, second.stderr)
        self.assertIn("already running", second.stderr)
        self.assertEqual(harness.windows_named(self.xvfb.display, "Mail"), [window])
        self.assertEqual(quit_window(self.xvfb.display, window, first), 0)


def data_folder(home, app_id):
    return os.path.join(home, ".local", "share", "vellmark", "apps", app_id)


def lock_is_free(folder):
    with open(os.path.join(folder, "instance.lock")) as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        return True


def live_processes_in_group(group):
    """The processes of a process group that have not ended (zombies left out)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] not in "ZX":
            found.append(int(pid))
    return found


class SignInSite:
    """A site on 127.0.0.1 that signs in as a webmail does: its sign-in page
    sets one session cookie (no Expires, no Max-Age, HttpOnly). It notes the
    Cookie header of every request, so a test sees whether a start's very
    first request came signed in."""

    COOKIE = "sid=s3cret"
    PAGE = "<html><head><title>Site</title></head><body><a id='sign-in' href='/sign-in'>Sign in</a></body></html>"

    def __init__(self):
        self.seen = []
        sign_in = harness.Answer(self.PAGE, "text/html; charset=utf-8",
                                 headers={"Set-Cookie": self.COOKIE + "; Path=/; HttpOnly"})
        self.site = harness.LocalSite(page=self.PAGE, pages={"/sign-in": sign_in}, before_answer=lambda handler:
                                      self.seen.append((handler.path, handler.headers.get("Cookie"))))
        self.url = self.site.url

    def close(self):
        self.site.close()

    def sign_in(self, running):
        running.driver.click("#sign-in")
        harness.wait_for(lambda: running.driver.execute(
            "return location.pathname === '/sign-in' && document.readyState === 'complete'"), what="the sign-in page")

    def start(self, xvfb, app):
        """The app started anew, and the Cookie header of its first request."""
        mark = len(self.seen)
        running = RunningApp(xvfb, [app], {"VELLMARK_DEBUG": "1"})
        return running, next(cookie for path, cookie in self.seen[mark:] if path == "/")


def wait_for_line(running, line):
    """Until the program has said `line` (a trace line under VELLMARK_DEBUG)."""
    harness.wait_for(lambda: line in running.program.output().splitlines(), what=repr(line),
                     detail=running.program.output)


def session_cookies_file(home, app_id):
    return os.path.join(data_folder(home, app_id), "session-cookies.txt")


KEPT_ONE = "window `main`: session cookies kept: 1"


class RunningApp:
    """A site app started directly, with a WebDriver session attached, so
    the test owns its process (to signal it and read its status)."""

    def __init__(self, xvfb, argv, extra_env=None):
        port = harness.free_port()
        env = xvfb.env(**harness.AttachedWebDriver.attach_env(port), **(extra_env or {}))
        self.program = harness.Program(argv, env)
        try:
            self.driver = harness.AttachedWebDriver(port)
            harness.wait_for(lambda: self.program.alive() and self.driver.execute(
                "return location.protocol === 'http:' && document.readyState === 'complete'"), what="the site")
        except BaseException:
            self.close()
            raise

    def end(self, number, helpers=True):
        """Sends the signal; answers the exit status once the program and,
        with `helpers`, every process it started have ended. The engine's
        network process outlives the program for a moment while it writes
        its stores: a test that touches them must wait for it, or the
        clean-up's kill races its last writes (a store damaged by the test
        was seen rewritten valid by such a write)."""
        os.kill(self.program.process.pid, number)
        status = self.program.wait_all(timeout=60) if helpers else self.program.wait(timeout=60)
        self.close()
        return status

    def close(self):
        if getattr(self, "driver", None):
            self.driver.quit()
            self.driver = None
        self.program.kill()


class LookingAfterARunningApp(harness.SiteAppsFixture, unittest.TestCase):
    """vellmark remove and update leave a running app alone, whether it holds
    its name on the session bus or, without a bus, its lock; once it has
    quit, remove takes it."""

    BUS = True

    def vellmark(self, env, *args):
        return subprocess.run([harness.COMMAND, *args], env=env, capture_output=True, text=True, timeout=120)

    def test_refused_while_it_runs(self):
        for on_bus in (True, False):
            with self.subTest(on_bus=on_bus):
                extra = self.bus.env() if on_bus else {}
                env = self.xvfb.env(**extra)
                name = "Busy On Bus" if on_bus else "Busy Alone"
                made = self.vellmark(env, "create", name, self.site.url + "/")
                self.assertEqual(made.returncode, 0, made.stderr)
                bundle = made.stdout.strip()
                runtime = os.path.join(bundle, "Contents", "MacOS", "VellmarkApp")
                # An earlier version's runtime as far as update can tell, so
                # there is something to update.
                with open(runtime, "rb") as f:
                    data = bytearray(f.read())
                end = data.index(b"\0", data.index(b"VellmarkApp runtime version "))
                data[end - 1] = ord("7") if data[end - 1] != ord("7") else ord("8")
                with open(runtime, "wb") as f:
                    f.write(data)
                running = RunningApp(self.xvfb, [runtime], extra)
                try:
                    for args in (["remove", name, "--yes"], ["update", name]):
                        ran = self.vellmark(env, *args)
                        self.assertEqual((ran.returncode, ran.stderr), (1, name + " is running; quit it first\n"), args)
                    self.assertTrue(os.path.isdir(bundle))
                finally:
                    self.assertEqual(running.end(signal.SIGTERM), 0)
                ran = self.vellmark(env, "remove", name, "--yes")
                self.assertEqual((ran.returncode, ran.stderr), (0, ""))
                self.assertFalse(os.path.exists(bundle))


class FilesInTheDataFolder(harness.SiteAppsFixture, unittest.TestCase):
    """What sits where the app keeps its small files may be anything: a link
    to a user's document, a FIFO, an endless device. The app starts, shows
    its site, ends on SIGTERM, and never writes into what a link names."""

    def test_the_app_starts_and_ends_whatever_sits_in_its_files_place(self):
        document = os.path.join(self.folder, "document.txt")
        with open(document, "wb") as out:
            out.write(os.urandom(3893))
        with open(document, "rb") as f:
            kept = f.read()
        cases = [
            # (what, the file, how it is put there, a line the app says)
            ("the lock a link to a document", "instance.lock", lambda path: os.symlink(document, path),
             "instance.lock cannot be used (a symbolic link, not followed); the app runs without its lock"),
            ("the lock a FIFO", "instance.lock", os.mkfifo,
             "instance.lock cannot be used (not a regular file); the app runs without its lock"),
            ("the window state a FIFO", "window.ini", os.mkfifo, "window.ini cannot be read: not a regular file"),
            ("the permissions a FIFO", "permissions.ini", os.mkfifo,
             "permissions.ini cannot be read: not a regular file"),
            ("the window state a link to endless zeros", "window.ini", lambda path: os.symlink("/dev/zero", path),
             "window.ini is a link; it is not followed"),
            ("the session cookies a FIFO", "session-cookies.txt", os.mkfifo,
             "session-cookies.txt cannot be read: not a regular file"),
        ]
        for number, (what, name, plant, said) in enumerate(cases):
            with self.subTest(what):
                app_id = f"com.vellmark.Odd{number}"
                app = make_bundle(self.folder, f"Odd {number}", app_id, self.site.url + "/")
                folder = data_folder(self.xvfb.home, app_id)
                os.makedirs(folder)
                plant(os.path.join(folder, name))
                running = RunningApp(self.xvfb, [app])
                self.assertEqual(running.end(signal.SIGTERM), 0)
                self.assertIn(f"Site data in {folder}: {said}", running.program.stderr)
                with open(document, "rb") as f:
                    self.assertEqual(f.read(), kept)


class SessionEnds(harness.SiteAppsFixture, unittest.TestCase):
    """However a desktop session ends a site app, what the site wrote just
    before is there at the next launch, and that launch starts normally, even
    straight after the end, while the engine may still be writing. A log-out,
    `kill` or a closed terminal quits as Quit does, with status 0. A site that
    signs in with a session cookie finds the user signed in at the next start
    however the app ended (after SIGKILL, once the write a change brings has
    landed): the same cookie, still a session cookie (never in the engine's
    own store) and still hidden from the page's scripts. A damaged file of
    them is set aside with one line and the app starts signed out."""

    # (signal, exit status)
    ENDS = [(signal.SIGTERM, 0), (signal.SIGINT, 0), (signal.SIGHUP, 0), (signal.SIGKILL, -signal.SIGKILL)]
    # (store, script that writes `value`, script that reads it back)
    STORES = [
        ("cookie", "document.cookie = 'kept=' + arguments[0] + '; max-age=86400'",
         "return document.cookie.split('; ').find((c) => c.startsWith('kept=')) || null"),
        ("local storage", "localStorage.setItem('kept', arguments[0])",
         "const v = localStorage.getItem('kept'); return v === null ? null : 'kept=' + v"),
    ]
    # Where the engine keeps each store in an app's data folder, and how it
    # writes the value there: SQLite files with their write-ahead logs.
    ON_DISK = {"cookie": ("cookies.sqlite*", "utf-8"),
               "local storage": (os.path.join("localstorage", "*"), "utf-16-le")}

    def quit_with_keys(self, running, title):
        window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, title), what="the window")[0]
        status = quit_window(self.xvfb.display, window, running.program)
        running.program.wait_all(timeout=60)
        running.close()
        return status

    # (how it ends, whether the test waits for the write first, exit status)
    SIGN_IN_ENDS = [
        ("Ctrl+Q", quit_with_keys, False, 0),
        ("SIGTERM", lambda self, running, title: running.end(signal.SIGTERM), False, 0),
        ("SIGKILL", lambda self, running, title: running.end(signal.SIGKILL), True, -signal.SIGKILL),
    ]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sign_in_site = SignInSite()
        cls.addClassCleanup(cls.sign_in_site.close)

    def test_a_session_sign_in_survives_every_end(self):
        site = self.sign_in_site
        for number, (how, end, wait_for_write, status) in enumerate(self.SIGN_IN_ENDS):
            with self.subTest(how):
                app_id = f"com.vellmark.Signed{number}"
                title = f"Signed {chr(65 + number)}"
                app = make_bundle(self.folder, title, app_id, site.url + "/")
                running, cookie = site.start(self.xvfb, app)
                self.assertIsNone(cookie)
                site.sign_in(running)
                if wait_for_write:
                    wait_for_line(running, KEPT_ONE)
                self.assertEqual(end(self, running, title), status, running.program.stderr)

                again, cookie = site.start(self.xvfb, app)
                self.assertEqual(cookie, site.COOKIE)
                # Not by luck: the first load waited for the cookie to be back.
                said = again.program.output().splitlines()
                self.assertLess(said.index("window `main`: session cookies back"),
                                said.index(f"window `main`: load {site.url}/"), said)
                self.assertEqual(again.driver.execute("return document.cookie"), "")
                self.assertEqual(again.end(signal.SIGTERM), 0, again.program.stderr)
                # Put back as a session cookie: the engine kept it out of its store.
                store = sqlite3.connect(f"file:{data_folder(self.xvfb.home, app_id)}/cookies.sqlite?mode=ro", uri=True)
                try:
                    self.assertEqual(store.execute("SELECT name FROM moz_cookies WHERE name = 'sid'").fetchall(), [])
                finally:
                    store.close()

    def test_a_damaged_file_is_set_aside_and_the_app_starts_signed_out(self):
        site = self.sign_in_site
        app_id = "com.vellmark.SignedDamaged"
        app = make_bundle(self.folder, "Signed Damaged", app_id, site.url + "/")
        path = session_cookies_file(self.xvfb.home, app_id)
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as out:
            out.write("vellmark-session-cookies 1\n127.0.0.1\t/\tsid\ts3cret\n")
        running, cookie = site.start(self.xvfb, app)
        self.assertIsNone(cookie)
        self.assertEqual(running.end(signal.SIGTERM), 0)
        said = [line for line in running.program.stderr.splitlines() if self.xvfb.home in line]
        self.assertEqual(said, [f"Site data in {os.path.dirname(path)} was damaged: session-cookies.txt is set aside "
                                "as session-cookies.txt.damaged (line 2 is not a cookie)"])
        self.assertTrue(os.path.isfile(path + ".damaged"))

    def test_what_the_site_wrote_survives_every_end(self):
        for number, status in self.ENDS:
            with self.subTest(signal.Signals(number).name):
                name = "Ended By " + signal.Signals(number).name[3:].capitalize()
                app = make_bundle(self.folder, name, "com.vellmark.Ended" + str(number), self.site.url + "/")
                value = "written-before-" + signal.Signals(number).name
                running = RunningApp(self.xvfb, [app])
                for _, write, _ in self.STORES:
                    running.driver.execute(write, value)
                # After a kill nothing of the program is left to wait for the
                # engine's writes; the test waits for them instead, until
                # the engine's files hold the value.
                killed = number == signal.SIGKILL
                if killed:
                    folder = data_folder(self.xvfb.home, "com.vellmark.Ended" + str(number))
                    for store, (files, encoding) in self.ON_DISK.items():
                        harness.wait_for(lambda: files_hold(os.path.join(folder, files), value.encode(encoding)),
                                         what=f"the {store} in the engine's files")
                group = running.program.process.pid
                self.assertEqual(running.end(number, helpers=killed), status, running.program.stderr)
                if not killed:
                    # The lock first: if it is free while a helper still
                    # runs, a new start could open stores still being written.
                    free = lock_is_free(data_folder(self.xvfb.home, "com.vellmark.Ended" + str(number)))
                    self.assertFalse(free and live_processes_in_group(group), "lock freed before the engine ended")

                again = RunningApp(self.xvfb, [app])
                read = {store: again.driver.execute(script) for store, _, script in self.STORES}
                self.assertEqual(again.end(signal.SIGTERM), 0, again.program.stderr)
                self.assertEqual(read, {store: "kept=" + value for store, _, _ in self.STORES})


def files_hold(pattern, data):
    """Whether a file that `pattern` matches holds `data`."""
    for path in glob.glob(pattern):
        with contextlib.suppress(OSError), open(path, "rb") as f:
            if data in f.read():
                return True
    return False


def names_under(folder):
    """The names of everything in a folder and its subfolders."""
    return {name for _, folders, files in os.walk(folder) for name in folders + files}


class DamagedSiteData(harness.SiteAppsFixture, unittest.TestCase):
    """A site app whose data folder or launcher entry is damaged, or whose
    folders take no writes, still starts and shows its site, says so in one
    line naming the place, and never deletes what it finds: a damaged store
    is set aside. A store set aside makes way for one that keeps what the
    site writes from then on."""

    def garbage(path):
        def damage(places):
            with open(path.format(**places), "wb") as out:
                out.write(b"this is no database " * 50)
        return damage

    def cut(path, size):
        def damage(places):
            with open(path.format(**places), "r+b") as out:
                out.truncate(size)
        return damage

    def folder_in_place_of(path):
        def damage(places):
            os.remove(path.format(**places))
            os.makedirs(path.format(**places))
        return damage

    READ_ONLY = 'mount --bind "$1" "$1"; mount -o remount,bind,ro "$1"'
    FULL = 'mount -t tmpfs -o size=64k tmpfs "$1"; cat /dev/zero > "$1/filler" 2>/dev/null || true'
    STORE_SET_ASIDE = "Site data in {data} was damaged: {file} is set aside as {file}.damaged"

    # (case, damage after a first session, (mount setup, folder) or None, the lines said)
    CASES = [
        ("garbage cookie store", garbage("{data}/cookies.sqlite"), None,
         [STORE_SET_ASIDE.replace("{file}", "cookies.sqlite")]),
        ("cookie store cut short", cut("{data}/cookies.sqlite", 1000), None,
         [STORE_SET_ASIDE.replace("{file}", "cookies.sqlite")]),
        ("garbage local storage", garbage("{data}/localstorage/{origin}.localstorage"), None,
         [STORE_SET_ASIDE.replace("{file}", "{origin}.localstorage")]),
        ("garbage permissions file", garbage("{data}/permissions.ini"), None,
         ["Site data in {data} was damaged: permissions.ini is set aside as permissions.ini.damaged "
          "(line 1 is not a key=value line of a group)"]),
        ("garbage window state", garbage("{data}/window.ini"), None,
         ["Site data in {data} was damaged: window.ini is set aside as window.ini.damaged "
          "(line 1 is not a key=value line of a group)"]),
        ("data folder not writable", None, (READ_ONLY, "{data}"),
         ["Site data in {data} cannot be kept: Read-only file system"]),
        ("disk full", None, (FULL, "{data}"), ["Site data in {data} cannot be kept: No space left on device"]),
        # The entry is derived from the bundle alone: it is written anew.
        ("garbage launcher entry", garbage("{entry}"), None, []),
        ("a folder in place of the launcher entry", folder_in_place_of("{entry}"), None,
         ["Failed to register the app with the desktop: cannot replace {entry}: Is a directory"]),
        ("launcher folder not writable", garbage("{entry}"), (READ_ONLY, "{applications}"),
         ["Failed to register the app with the desktop: cannot write in {applications}: Read-only file system"]),
    ]

    def said(self, program):
        """The lines that name a place in the home folder."""
        return [line for line in program.stderr.splitlines() if self.xvfb.home in line]

    def test_the_site_shows_whatever_state_its_folders_are_in(self):
        write = ("document.cookie = 'kept=' + arguments[0] + '; max-age=86400';"
                 "localStorage.setItem('kept', arguments[0])")
        read = "return [document.cookie, localStorage.getItem('kept')]"
        applications = os.path.join(self.xvfb.home, ".local", "share", "applications")
        for number, (case, damage, mount, lines) in enumerate(self.CASES):
            with self.subTest(case):
                app_id = f"com.vellmark.Damaged{number}"
                app = make_bundle(self.folder, f"Damaged {chr(65 + number)}", app_id, self.site.url + "/")
                places = {"data": data_folder(self.xvfb.home, app_id), "applications": applications,
                          "entry": os.path.join(applications, app_id + ".desktop"),
                          "origin": "http_127.0.0.1_" + self.site.url.rsplit(":", 1)[1]}
                first = RunningApp(self.xvfb, [app])
                first.driver.execute(write, "first")
                self.assertEqual(first.end(signal.SIGTERM), 0, first.program.stderr)
                if damage:
                    damage(places)

                argv = harness.in_mount_namespace(mount[0], mount[1].format(**places), [app]) if mount else [app]
                damaged = RunningApp(self.xvfb, argv)
                self.assertEqual(damaged.driver.execute("return document.body.textContent"), "site")
                damaged.driver.execute(write, "second")
                self.assertEqual(damaged.end(signal.SIGTERM), 0)
                self.assertEqual(self.said(damaged.program), [line.format(**places) for line in lines],
                                 damaged.program.stderr)
                # Nothing of the user's is gone: what was set aside is there
                # under its new name.
                after = names_under(places["data"])
                moved = [re.search(r" is set aside as (\S+)", line.format(**places)) for line in lines]
                moved = [(None, found.group(1)) for found in moved if found]
                self.assertLessEqual({new for _, new in moved}, after)

                again = RunningApp(self.xvfb, [app])
                kept = again.driver.execute(read)
                self.assertEqual(again.end(signal.SIGTERM), 0)
                if not mount:
                    self.assertEqual(kept, ["kept=second", "second"])
                    # What was set aside is dealt with; a folder in the
                    # entry's place stays for the user to look at.
                    self.assertEqual(self.said(again.program),
                                     [line.format(**places) for line in lines if "set aside" not in line])


class OneProcessPerApp(harness.SiteAppsFixture, unittest.TestCase):
    """On a desktop session bus: a second start shows the first window and
    ends; each app has a window class and icon of its own."""

    BUS = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        picture = icns([(b"icp4", solid_png(16, (200, 30, 40))), (b"ic07", solid_png(128, (200, 30, 40)))])
        cls.mail = make_bundle(cls.folder, "Mail", "com.vellmark.Mail", cls.site.url + "/", picture)
        cls.news = make_bundle(cls.folder, "News", "com.vellmark.News", cls.site.url + "/", picture)
        cls.programs = []
        cls.addClassCleanup(cls.kill_programs)

    @classmethod
    def kill_programs(cls):
        for program in cls.programs:
            program.kill()

    def start(self, argv, title):
        program = harness.Program(argv, self.xvfb.env(**self.bus.env()))
        self.programs.append(program)
        window = harness.wait_for(lambda: program.alive() and harness.windows_named(self.xvfb.display, title),
                                  timeout=90, what=f"window {title!r}")
        return program, window[0]

    def assert_second_start_shows_the_first(self, argv, title, window):
        second = harness.Program(argv, self.xvfb.env(**self.bus.env()))
        self.addCleanup(second.kill)
        self.assertEqual(second.wait(timeout=60), 0, second.stderr)
        self.assertEqual(harness.windows_named(self.xvfb.display, title), [window])

    def test_site_apps(self):
        mail, mail_window = self.start([self.mail], "Mail")
        news, news_window = self.start([self.news], "News")
        self.assert_second_start_shows_the_first([self.mail], "Mail", mail_window)
        self.assertIsNone(mail.process.poll())

        classes = {window_class(self.xvfb.display, w) for w in (mail_window, news_window)}
        self.assertEqual(len(classes), 2, classes)
        entries = os.path.join(self.xvfb.home, ".local", "share", "applications")
        self.assertEqual({fields["StartupWMClass"] for fields in map(entry_fields, glob.glob(entries + "/*.desktop"))
                          if fields["Name"] in ("Mail", "News")}, classes)
        for window in (mail_window, news_window):
            self.assertIn("Icon (16 x 16)", xprop(self.xvfb.display, window, "_NET_WM_ICON"))
            self.assertIn("Icon (128 x 128)", xprop(self.xvfb.display, window, "_NET_WM_ICON"))
        self.assertEqual(quit_window(self.xvfb.display, mail_window, mail), 0)
        self.assertEqual(quit_window(self.xvfb.display, news_window, news), 0)

    def test_an_app_without_an_icon_file_still_starts(self):
        plain = make_bundle(self.folder, "Plain", "com.vellmark.Plain", self.site.url + "/")
        program, window = self.start([plain], "Plain")
        self.assertNotIn("Icon (", xprop(self.xvfb.display, window, "_NET_WM_ICON"))
        self.assertEqual(quit_window(self.xvfb.display, window, program), 0)

    def test_the_maker(self):
        maker, window = self.start([harness.MAKER], "Vellmark")
        self.assertIn("Icon (", xprop(self.xvfb.display, window, "_NET_WM_ICON"))
        self.assertEqual(window_class(self.xvfb.display, window), "app.vellmark.Vellmark")
        self.assert_second_start_shows_the_first([harness.MAKER], "Vellmark", window)
        self.assertEqual(quit_window(self.xvfb.display, window, maker), 0)


class LauncherEntry(harness.MakerFixture, harness.SiteFixture, unittest.TestCase):
    """Create registers the new app with the desktop under a home folder whose
    path needs quoting; the entry starts it, follows it when it moves and
    hides once it is gone."""

    PAGE = SITE

    @classmethod
    def maker_env(cls):
        # Inside the display's home, which goes with it.
        cls.home = os.path.join(cls.xvfb.home, "Jo's \"home\" $HOME 100%")
        os.makedirs(cls.home)
        cls.env = cls.xvfb.env(HOME=cls.home)
        return {"HOME": cls.home}

    def create(self, name, address):
        driver = self.driver
        driver.switch_to_page(harness.is_main_page, "the main window")
        seen = driver.execute(TOAST_RECORDER)
        for selector, text in (("#app_name_input", name), ("#app_url_input", address)):
            driver.clear(selector)
            driver.type(selector, text)
        driver.click("#app_create_button")
        return harness.wait_for(lambda: driver.execute(
            "const t = window.seenToasts[arguments[0]]; return t ? t.textContent : null;", seen),
            timeout=120, what="a toast after Create")

    def launch(self, entry):
        """Starts the entry as a desktop would: GLib reads Exec by the rules."""
        # The app inherits gio's streams: files, so that nothing waits for it to close them.
        with tempfile.TemporaryFile() as errors:
            status = subprocess.run(["gio", "launch", entry], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=errors, timeout=60).returncode
            errors.seek(0)
            return status, errors.read().decode(errors="replace")

    def test_create_registers_the_app_and_the_entry_follows_the_bundle(self):
        self.assertEqual(self.create("Mail Box", self.site.url + "/box"),
                         "App created successfully in your Downloads folder")
        data = os.path.join(self.home, ".local", "share")
        entries = glob.glob(os.path.join(data, "applications", "*.desktop"))
        self.assertEqual(len(entries), 1, entries)
        entry = entries[0]
        fields = entry_fields(entry)
        bundle = os.path.join(self.home, "Downloads", "Mail Box.app")
        runtime = os.path.join(bundle, "Contents", "MacOS", "VellmarkApp")
        self.assertEqual((fields["Name"], fields["Comment"], fields["TryExec"]),
                         ("Mail Box", self.site.url + "/box", runtime))
        self.assertEqual(os.path.basename(entry), fields["StartupWMClass"] + ".desktop")
        for side in (128, 256, 512):
            icon = os.path.join(data, "icons", "hicolor", f"{side}x{side}", "apps", fields["Icon"] + ".png")
            with open(icon, "rb") as png:
                self.assertEqual(struct.unpack(">II", png.read(24)[16:24]), (side, side), icon)
        validate = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((validate.returncode, validate.stdout + validate.stderr), (0, ""))

        # Started through its entry.
        self.site.requests.clear()
        self.assertEqual(self.launch(entry), (0, ""))
        window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Mail Box"), timeout=90,
                                  what="the app started from its entry")[0]
        harness.wait_for(lambda: "/box" in self.site.requests, what="the site")
        self.quit_through_keys(window)
        # A start at login, which must follow the bundle too.
        turned_on = subprocess.run([harness.COMMAND, "set", "Mail Box", "start-at-login", "on"], env=self.env,
                                   capture_output=True, text=True, timeout=60)
        self.assertEqual(turned_on.returncode, 0, turned_on.stderr)
        autostart = os.path.join(self.home, ".config", "autostart", os.path.basename(entry))
        self.assertEqual(entry_fields(autostart)["TryExec"], runtime)

        # Moved, then started by hand: the entry names the new place.
        moved = os.path.join(self.home, "Apps folder")
        os.makedirs(moved)
        shutil.move(bundle, moved)
        runtime = os.path.join(moved, "Mail Box.app", "Contents", "MacOS", "VellmarkApp")
        program = harness.Program([runtime], self.env)
        self.addCleanup(program.kill)
        window = harness.wait_for(lambda: program.alive() and harness.windows_named(self.xvfb.display, "Mail Box"),
                                  timeout=90, what="the moved app")[0]
        # Looked after beside the site's first load, so a moment after the window shows.
        harness.wait_for(lambda: entry_fields(entry)["TryExec"] == runtime, what="the entry to name the new place")
        harness.wait_for(lambda: entry_fields(autostart)["TryExec"] == runtime, what="the start at login to follow")
        validate = subprocess.run(["desktop-file-validate", autostart], capture_output=True, text=True)
        self.assertEqual((validate.returncode, validate.stdout + validate.stderr), (0, ""))
        self.assertEqual(quit_window(self.xvfb.display, window, program), 0)
        self.assertEqual(self.launch(entry), (0, ""))
        window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Mail Box"), timeout=90,
                                  what="the moved app started from its entry")[0]
        self.quit_through_keys(window)

        # Deleted: the entry's TryExec hides it.
        shutil.rmtree(os.path.join(moved, "Mail Box.app"))
        self.assertNotEqual(self.launch(entry)[0], 0)

    def quit_through_keys(self, window):
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", "ctrl+q")
        harness.wait_for(lambda: not harness.windows_named(self.xvfb.display, "Mail Box"), what="the app to end")


if __name__ == "__main__":
    unittest.main()
