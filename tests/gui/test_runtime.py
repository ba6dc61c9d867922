"""The site-app runtime as a generated bundle runs it: a copy of the runtime in
a hand-made bundle folder, started directly or through WebKitWebDriver."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness


def write_config(path, url, title):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(json.dumps({"url": url, "title": title}, ensure_ascii=False).encode("utf-8"))


def make_bundle(folder, name="My Site"):
    """<folder>/<name>.app with the runtime copied into Contents/MacOS and an
    empty Contents/Resources; answers (executable, config.json path)."""
    contents = os.path.join(folder, name + ".app", "Contents")
    os.makedirs(os.path.join(contents, "MacOS"))
    os.makedirs(os.path.join(contents, "Resources"))
    executable = os.path.join(contents, "MacOS", "VellmarkApp")
    shutil.copy2(harness.RUNTIME_TEMPLATE, executable)
    return executable, os.path.join(contents, "Resources", "config.json")


class MapWatch:
    """Records every top-level window mapped on a display while it runs."""

    def __init__(self, display):
        self.display = display
        self.log = tempfile.TemporaryFile()
        self._start()
        # A root property change proves xev listens before anything else starts.
        harness.wait_for(self._listening, what="xev to listen")

    def _start(self):
        # Line-buffered: xev writes to a file, and a kill would lose a full buffer.
        self.process = subprocess.Popen(["stdbuf", "-oL", "xev", "-root",
                                         "-event", "substructure", "-event", "property"],
                                        env={"DISPLAY": self.display, "PATH": os.environ["PATH"]},
                                        stdout=self.log, stderr=subprocess.DEVNULL)

    def _listening(self):
        if self.process.poll() is not None:
            self._start()  # it could not connect this time: try again
            return False
        subprocess.run(["xprop", "-root", "-f", "_VELLMARK_PROBE", "8s", "-set", "_VELLMARK_PROBE", "ready"],
                       env={"DISPLAY": self.display, "PATH": os.environ["PATH"]}, check=True)
        return "PropertyNotify" in self.output()

    def output(self):
        return harness.read_shared_file(self.log)

    def stop(self):
        """Answers how many windows were mapped; safe to call again."""
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        return self.output().count("MapNotify")

    def close(self):
        self.stop()
        self.log.close()


def managed_windows(display):
    """The top-level windows on show that a window manager would manage:
    viewable children of the root that are not override-redirect."""
    env = {"DISPLAY": display, "PATH": os.environ["PATH"]}
    tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
    shown = []
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.MULTILINE):
        facts = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
        if "Map State: IsViewable" in facts and "Override Redirect State: no" in facts:
            shown.append(int(window, 16))
    return shown


class BrokenConfigs(harness.DisplayFixture, unittest.TestCase):
    """A configuration that cannot be read stops the runtime with status 101:
    a line on standard error, and the same text in a dialog titled with the
    bundle's name, since a launcher shows no terminal. No site window."""

    FOLDER = object()
    FIFO = object()
    LINK = object()
    VALID = '{"url": "http://127.0.0.1:9/", "title": "Never Shown"}'.encode()

    CASES = [
        # (what, config.json content, the whole standard error stream)
        ("missing file", None, "Failed to open config.json: No such file or directory\n"),
        ("folder in its place", FOLDER, "Failed to open config.json: Is a directory\n"),
        # Neither waits at the open nor reads what a link names.
        ("FIFO in its place", FIFO, "Failed to open config.json: not a regular file\n"),
        ("link to a valid config elsewhere", LINK, "Failed to open config.json: a symbolic link, not followed\n"),
        ("empty file", b"", "Failed to parse config.json: EOF while parsing a value at line 1 column 0\n"),
        ("only whitespace", b"  \n\t\n", "Failed to parse config.json: EOF while parsing a value at line 3 column 0\n"),
        ("byte-order mark", b"\xef\xbb\xbf" + VALID,
         "Failed to parse config.json: expected value at line 1 column 1\n"),
        ("not JSON", b"url = http://127.0.0.1:9/", "Failed to parse config.json: expected value at line 1 column 1\n"),
        ("title missing", b'{"url": "http://127.0.0.1:9/"}',
         "Failed to parse config.json: missing field `title` at line 1 column 30\n"),
        ("url not a text", b'{"url": 9, "title": "T"}',
         "Failed to parse config.json: invalid type: integer `9`, expected a string at line 1 column 9\n"),
        ("cut short", VALID[:20], "Failed to parse config.json: EOF while parsing a string at line 1 column 20\n"),
        # Read, but not for a window: a local file, a title no app is made
        # with (one of 17 MiB ended the program with an X error).
        ("a local file", b'{"url": "file:///etc/passwd", "title": "T"}',
         "Failed to parse config.json: the address is not an http or https address\n"),
        ("a long title", b'{"url": "http://127.0.0.1:9/", "title": "' + b"x" * (100 << 10) + b'"}',
         "Failed to parse config.json: the title is longer than 50 characters\n"),
        ("a huge file", b'{"url": "http://127.0.0.1:9/", "title": "' + b"x" * (17 << 20) + b'"}',
         "Failed to open config.json: larger than 1048576 bytes\n"),
    ]

    def message_for(self, what):
        return next(message for case, _, message in self.CASES if case == what)

    def broken_bundle(self, folder, content):
        executable, config = make_bundle(folder)
        if content is self.FOLDER:
            os.makedirs(config)
        elif content is self.FIFO:
            os.mkfifo(config)
        elif content is self.LINK:
            elsewhere = os.path.join(folder, "elsewhere.json")
            with open(elsewhere, "wb") as file:
                file.write(self.VALID)
            os.symlink(elsewhere, config)
        elif content is not None:
            with open(config, "wb") as file:
                file.write(content)
        return executable

    def assert_stops(self, argv, message):
        watch = MapWatch(self.xvfb.display)
        self.addCleanup(watch.close)
        program = harness.Program(argv, self.xvfb.env())
        self.addCleanup(program.kill)
        display = self.xvfb.display
        dialog = harness.wait_for(lambda: program.alive() and harness.windows_named(display, "My Site"),
                                  timeout=60, what="the error dialog")[0]
        self.assertEqual(program.output(), message)
        self.assertIsNone(program.process.poll(), "the program waits for the dialog")
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", dialog)
        harness.xdotool(self.xvfb.display, "key", "Return")
        status = program.wait()
        self.assertEqual((status, program.stderr, program.stdout), (101, message, ""))
        self.assertEqual(watch.stop(), 1, "the dialog is the only window")

    def test_unreadable_configs_stop_with_101_a_message_and_a_dialog(self):
        for what, content, message in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                self.assert_stops([self.broken_bundle(folder, content)], message)

    def test_a_command_line_it_cannot_read_stops_it_the_same_way(self):
        # GTK's own options among them: GTK never sees the command line.
        for arguments, problem in [(["--display=:9999"], "unknown option --display=:9999"),
                                   (["--at-login", "--help"], "unknown option --help"),
                                   (["http://127.0.0.1:9/a", "http://127.0.0.1:9/b"],
                                    "one address at a time is opened")]:
            with self.subTest(arguments), tempfile.TemporaryDirectory() as folder:
                self.assert_stops([self.broken_bundle(folder, self.VALID), *arguments],
                                  "Failed to read the command line: " + problem + "\n")

    def test_without_a_display_only_the_line(self):
        with tempfile.TemporaryDirectory() as folder:
            executable = self.broken_bundle(folder, b"")
            program = harness.Program([executable], self.xvfb.env(DISPLAY=":9999"))
            self.addCleanup(program.kill)
            self.assertEqual((program.wait(), program.stderr), (101, self.message_for("empty file")))


SITE_PAGE = """<html><head><title>Other</title></head><body>
<script>
  addEventListener('load', () => setTimeout(() => { document.title = 'Changed by the site'; }, 50));
</script>
</body></html>"""

TITLE = "Café Ünïcode 日本"


def tricky_query(site_url):
    """A query for the configured address, and the same query as the web
    view's address parser writes it. Were the address ever put into a script
    with one kind of character unescaped, one of the first three parts would
    end its string literal and lead the window somewhere else, a trace that
    outlives the page; the line feed would break such a literal outright.
    The address parser drops it."""
    def slipped_in(n):
        return f"location.replace(`{site_url}/slipped-in-{n}`);//"
    given = (f"?d=');{slipped_in(1)}&e=\");{slipped_in(2)}&f=\\\");{slipped_in(3)}"
             "&a='x'&b=\"y\"&c=\\z&g=1\n2")
    loaded = (f"?d=%27);{slipped_in(1)}&e=%22);{slipped_in(2)}&f=\\%22);{slipped_in(3)}"
              "&a=%27x%27&b=%22y%22&c=\\z&g=12")
    return given, loaded


class SiteWindow(harness.SiteAppsFixture, unittest.TestCase):
    """One bundle on a local site, driven through WebKitWebDriver with the
    bundle's own executable as the browser."""

    PAGES = {"/p": SITE_PAGE}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        executable, config = make_bundle(cls.folder)
        given, cls.loaded = tricky_query(cls.site.url)
        write_config(config, cls.site.url + "/p" + given, TITLE)
        # VELLMARK_DEBUG: the trace says what the window decided.
        cls.driver = harness.WebDriver(cls.xvfb, executable, {"VELLMARK_DEBUG": "1"})
        cls.addClassCleanup(cls.driver.quit)
        harness.wait_for(lambda: cls.driver.execute("return location.protocol") == "http:", what="the site")
        cls.driver.wait_ready()
        # Found by what it is, not by its title, which the tests look at.
        cls.window = harness.wait_for(lambda: managed_windows(cls.xvfb.display), what="the window")[0]

    def test_the_configured_address_loads_exactly_and_runs_nothing_else(self):
        self.assertEqual(self.site.requests, ["/p" + self.loaded])
        self.assertEqual(self.driver.execute("return location.href"), self.site.url + "/p" + self.loaded)
        # The site's page is the only entry: no start page comes before it.
        self.assertEqual(self.driver.execute("return history.length"), 1)
        # The site gets none of the shell's page-side interface.
        self.assertEqual(self.driver.execute("return typeof window.vellmark"), "undefined")

    def test_the_window_keeps_the_configured_title(self):
        self.assertEqual(harness.window_name(self.xvfb.display, self.window), TITLE)
        harness.wait_for(lambda: self.driver.execute("return document.title") == "Changed by the site",
                         what="the site's own title change")
        harness.wait_for(lambda: "`main`: name kept, not the title Changed by the site" in self.driver.output(),
                         what="the window to pass the title by", detail=self.driver.output)
        self.assertEqual(harness.window_name(self.xvfb.display, self.window), TITLE)
        self.assertEqual(harness.windows_named(self.xvfb.display, "Other"), [])
        self.assertEqual(harness.windows_named(self.xvfb.display, "Changed by the site"), [])

    def test_one_resizable_window_with_a_1024_by_768_page(self):
        self.assertEqual(managed_windows(self.xvfb.display), [self.window])
        self.assertEqual(self.driver.execute("return [innerWidth, innerHeight]"), [1024, 768])
        self.assertNotIn("maximum size", harness.size_hints(self.xvfb.display, self.window))
        _, _, width, height = harness.window_geometry(self.xvfb.display, self.window)
        try:
            harness.xdotool(self.xvfb.display, "windowsize", "--sync", self.window, width - 200, height - 100)
            harness.wait_for(lambda: self.driver.execute("return [innerWidth, innerHeight]") == [824, 668],
                             what="the page to follow the window's new size")
        finally:
            harness.xdotool(self.xvfb.display, "windowsize", "--sync", self.window, width, height)
            harness.wait_for(lambda: self.driver.execute("return innerWidth") == 1024, what="the old size")

    def test_a_new_window_the_user_did_not_ask_for_opens_nothing(self):
        # Links and pop-ups the user does ask for: test_site_tab.
        href = self.driver.execute("return location.href")
        watch = MapWatch(self.xvfb.display)
        self.addCleanup(watch.close)
        # Decided before the call returns: the engine opens nothing that no
        # action of the user's asked for, and asks the program nothing.
        self.assertIs(self.driver.execute("return window.open('/popup') === null"), True)
        self.assertEqual(watch.stop(), 0, "no window may appear")
        self.assertEqual(self.driver.execute("return location.href"), href)
        self.assertEqual(len(self.driver.handles()), 1)
        self.assertEqual(managed_windows(self.xvfb.display), [self.window])
        self.assertNotIn("/popup", self.site.requests)


WEBGL_PAGE = """<html><head><title>Canvas</title></head><body>
<canvas id="c" width="64" height="64"></canvas>
<script>
  // Each context draws a known colour and reads it back from the drawing buffer.
  function drawn(kind) {
    const gl = document.createElement('canvas').getContext(kind, {preserveDrawingBuffer: true});
    if (!gl) return null;
    gl.clearColor(1.0, 0.5, 0.0, 1.0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const pixel = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    return Array.from(pixel);
  }
  window.webglResults = {webgl: drawn('webgl'), webgl2: drawn('webgl2')};
</script>
</body></html>"""


class WebGL(harness.SiteAppsFixture, unittest.TestCase):
    """Sites keep WebGL, whichever way the windows are drawn."""

    PAGES = {"/gl": WEBGL_PAGE}

    def test_webgl_contexts_exist_and_draw(self):
        executable, config = make_bundle(self.folder)
        write_config(config, self.site.url + "/gl", "Canvas")
        # This machine has no GPU: the default is drawing without GL
        # compositing; "on" forces compositing for comparison.
        for gpu in ("auto", "on"):
            with self.subTest(gpu=gpu):
                driver = harness.WebDriver(self.xvfb, executable, {"VELLMARK_GPU": gpu})
                try:
                    harness.wait_for(lambda: driver.execute("return location.pathname") == "/gl", what="the page")
                    driver.wait_ready()
                    self.assertEqual(driver.execute("return window.webglResults"),
                                     {"webgl": [255, 128, 0, 255], "webgl2": [255, 128, 0, 255]})
                finally:
                    driver.quit()


class StartAndEnd(harness.SiteFixture, unittest.TestCase):
    """Started directly, as a user would: where the configuration is looked
    for, what arguments do, and how the program ends."""

    def setUp(self):
        self.site.requests.clear()
        self.programs = []
        self.addCleanup(self.end_all)

    def end_all(self):
        # A program left running after a failure would show its window to
        # the next case.
        for program in self.programs:
            program.kill()
        self.programs.clear()

    def new_folder(self):
        folder = tempfile.mkdtemp(prefix="vellmark-bundle-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def start(self, argv, title, cwd=None):
        program = harness.Program(argv, self.xvfb.env(), cwd=cwd)
        self.programs.append(program)
        # A first web view start on a busy machine can be slow.
        display = self.xvfb.display
        window = harness.wait_for(lambda: program.alive() and harness.windows_named(display, title), timeout=90,
                                  what=f"window {title!r}")
        return program, window[0]

    def end_with(self, program, window, key):
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", key)
        self.assertEqual(program.wait(), 0, program.stderr)

    # Each layout answers (argv, working folder, folder that must hold the
    # config that counts) and puts a decoy config where a wrong rule would look.

    def plain_folder(self, folder):
        # t/x/VellmarkApp: t/Resources is two levels up, t/x/Resources is not.
        os.makedirs(os.path.join(folder, "t", "x"))
        shutil.copy2(harness.RUNTIME_TEMPLATE, os.path.join(folder, "t", "x", "VellmarkApp"))
        write_config(os.path.join(folder, "t", "x", "Resources", "config.json"), self.site.url + "/wrong", "Decoy")
        return [os.path.join(folder, "t", "x", "VellmarkApp")], None, os.path.join(folder, "t", "Resources")

    def link_outside(self, folder):
        # out/bin/site -> the bundle's executable: out/Resources counts, not the bundle's.
        executable, config = make_bundle(folder)
        write_config(config, self.site.url + "/wrong", "Decoy")
        os.makedirs(os.path.join(folder, "out", "bin"))
        os.symlink(executable, os.path.join(folder, "out", "bin", "site"))
        return [os.path.join(folder, "out", "bin", "site")], None, os.path.join(folder, "out", "Resources")

    def relative_start(self, folder):
        # ./VellmarkApp from Contents/MacOS, as from a terminal; "." has no
        # parent of its own, so a rule on the bare text would look beside it.
        executable, config = make_bundle(folder)
        macos = os.path.dirname(executable)
        write_config(os.path.join(macos, "Resources", "config.json"), self.site.url + "/wrong", "Decoy")
        return ["./VellmarkApp"], macos, os.path.dirname(config)

    def test_the_configuration_is_read_two_folders_above_the_started_path(self):
        for what, layout in [("copy in a plain folder", self.plain_folder),
                             ("link outside the bundle", self.link_outside),
                             ("relative path", self.relative_start)]:
            with self.subTest(what):
                self.site.requests.clear()
                argv, cwd, resources = layout(self.new_folder())
                write_config(os.path.join(resources, "config.json"), self.site.url + "/right", "Right Config")
                try:
                    program, window = self.start(argv, "Right Config", cwd)
                    harness.wait_for(lambda: "/right" in self.site.requests, what="the configured site")
                    self.assertEqual(harness.windows_named(self.xvfb.display, "Decoy"), [])
                    self.assertNotIn("/wrong", self.site.requests)
                    self.end_with(program, window, "ctrl+w")
                finally:
                    self.end_all()

    def test_an_address_that_is_no_web_page_changes_nothing_and_quit_ends_with_0(self):
        executable, config = make_bundle(self.new_folder())
        write_config(config, self.site.url + "/configured", "Configured")
        # After "--" a GTK option is an address, and no web page.
        argv = [executable, "--at-login", "--", "--title=Argument"]
        program, window = self.start(argv, "Configured")
        harness.wait_for(lambda: "/configured" in self.site.requests, what="the configured site")
        self.assertEqual(managed_windows(self.xvfb.display), [window])
        self.end_with(program, window, "ctrl+q")
        self.assertIn("Not opened: --title=Argument: only http and https addresses are opened",
                      program.stderr.splitlines())


if __name__ == "__main__":
    unittest.main()
