"""The maker page in the real program, used as a person would: the form check
and what Preview and Create send, the reload and context-menu guards, the icon
picker, the about box with its update check and links."""

import json
import os
import re
import shutil
import struct
import tempfile
import time
import unittest
import zlib

import harness
import screen
from png_pixels import average_rgb, differing_pixels

NAME_RULE = "Only characters and spaces are allowed for the name"
URL_RULE = "You did not enter a valid URL, make sure it starts with http:// or https://"
LINK_RULE = r"^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+"

# Every toast on the page: its text and which of the two colour classes it carries.
READ_TOASTS = """
return Array.from(document.querySelectorAll('.toast')).map(
    (t) => [t.textContent, ['alert', 'success'].filter((c) => t.classList.contains(c))]);
"""


def cached_setting(key):
    """A setting of the build as CMake cached it."""
    with open(os.path.join(harness.BUILD_DIR, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(key + ":"):
                return line.split("=", 1)[1].strip()
    raise AssertionError(f"{key} not in the build's cache")


def solid_png(path, rgb, size=64):
    """Writes a size x size PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * size for _ in range(size))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def largest_icns_png(path):
    """The largest PNG picture held in an ICNS file."""
    with open(path, "rb") as icns:
        data = icns.read()
    assert data[:4] == b"icns", path
    pictures, offset = [], 8
    while offset + 8 <= len(data):
        length = struct.unpack(">I", data[offset + 4:offset + 8])[0]
        body = data[offset + 8:offset + length]
        if body.startswith(b"\x89PNG"):
            pictures.append(body)
        offset += length
    assert pictures, f"no PNG entry in {path}"
    return max(pictures, key=lambda png: struct.unpack(">II", png[16:24]))


class PageSession(harness.MakerFixture):
    """One maker start shared by a test class, with helpers for the page."""

    def setUp(self):
        self.driver.switch_to_page(harness.is_main_page, "the main window")
        self.clear_toasts()

    def fill(self, name, url):
        for selector, text in (("#app_name_input", name), ("#app_url_input", url)):
            self.driver.clear(selector)
            if len(text) > 200:
                # Typed key by key, a text this long outlasts the driver's time limit.
                self.driver.execute(f"$('{selector}').val(arguments[0])", text)
            elif text:
                self.driver.type(selector, text)
        self.assertEqual(self.driver.execute("return [$('#app_name_input').val(), $('#app_url_input').val()]"),
                         [name, url])

    def clear_toasts(self):
        """Takes earlier toasts away at once rather than waiting out their time."""
        self.driver.execute("document.querySelectorAll('.toast').forEach((t) => t.remove());")

    def toasts(self):
        return self.driver.execute(READ_TOASTS)

    def wait_toasts(self, timeout=30):
        return harness.wait_for(self.toasts, timeout=timeout, what="a toast")

    def settle(self):
        """Returns once the native side has handled every call the page made so far."""
        self.assertEqual(self.driver.invoke("no_such_command"), ["rejected", "command no_such_command not found"])

    def window(self, title):
        return harness.wait_for(lambda: harness.windows_named(self.xvfb.display, title), what=f"window {title!r}")[0]

    def box_is_open(self):
        """The box is shown and in its place: it is positioned after it
        becomes visible, and a click before that misses its buttons."""
        return self.driver.execute("const box = document.querySelector('.info-box');"
                                   "if (box === null || box.querySelector('#updates_button') === null"
                                   "    || getComputedStyle(box).visibility !== 'visible'"
                                   "    || box.getClientRects().length === 0) return false;"
                                   "const r = box.getBoundingClientRect();"
                                   "return r.left >= 0 && r.top >= 0 && r.right <= innerWidth"
                                   "  && r.bottom <= innerHeight;")


class Sent:
    """A passing check: Preview asked the native side to open `address`."""

    def __init__(self, address):
        self.address = address

    def __repr__(self):
        return f"Sent({self.address!r})"


class Tunnelled(Sent):
    """A passing https address: the preview's web view asked the proxy for a
    tunnel to `address` (host and port)."""


class Unparsed(Sent):
    """A passing check whose address the native side could not parse: it
    names the address it received on its error stream."""


# (case, name, address, outcome): the alert the check shows, or what Preview sent.
FORM_CASES = [
    ("empty name comes before empty address", "", "", "Name cannot be empty"),
    ("digit in the name", "Site2", "http://digit.test", NAME_RULE),
    ("hyphen in the name", "My-Site", "http://hyphen.test", NAME_RULE),
    ("accented letter in the name", "Café", "http://accent.test", NAME_RULE),
    ("name of spaces only", "   ", "http://spaces.test/", Sent("http://spaces.test/")),
    ("name sent as typed", " Two  Words ", "http://words.test/", Sent("http://words.test/")),
    ("empty address", "Empty Address", "", "URL cannot be empty"),
    ("one character after the scheme", "Lone", "http://a", URL_RULE),
    ("two characters after the scheme", "Pair", "http://ab", Sent("http://ab/")),
    ("scheme and host lower-cased, path and query kept", "Loud Site", "HTTP://LOUD.TEST/Some/PATH?Q=Yes#Top",
     Sent("http://loud.test/Some/PATH?Q=Yes")),
    ("port kept", "Port Site", "Http://Port.TEST:8080/X", Sent("http://port.test:8080/X")),
    ("https in mixed case", "Secure", "HtTpS://Secure.Test/Path", Tunnelled("secure.test:443")),
    ("space first after the scheme", "Gap", "http:// ab.test", URL_RULE),
    ("full stop first after the scheme", "Dot", "http://.ab.test", URL_RULE),
    ("space second after the scheme", "Space Second", "HTTP://A BC", Unparsed("http://a bc")),
    ("space before the scheme is not trimmed", "Padded", " http://ab.test", URL_RULE),
    ("ftp scheme", "Ftp", "ftp://files.test", URL_RULE),
    ("file scheme", "File", "file:///etc/hosts", URL_RULE),
    ("scheme without its colon", "No Colon", "http//ab.test", URL_RULE),
    ("name a letter longer than allowed", "A" * 51, "http://long.test", "The name can be at most 50 characters long"),
    ("address longer than allowed", "Long Address", "http://long.test/" + "x" * 4080,
     "The URL can be at most 4096 characters long"),
    ("a password in the address", "Signed In", "http://alice:s3cret@signed.test/",
     "The URL cannot hold a user name or password"),
]


class MakerForm(PageSession, unittest.TestCase):
    @classmethod
    def maker_env(cls):
        # Preview's web view reaches every http address through this site, so
        # made-up hosts are answered here and nothing leaves the machine.
        cls.proxy_site = harness.LocalSite()
        cls.addClassCleanup(cls.proxy_site.close)
        cls.closed = harness.RecordingProxy(hang_up=True)
        cls.addClassCleanup(cls.closed.close)
        # VELLMARK_DEBUG: each window's loads are traced, for a failure to show.
        return {"VELLMARK_DEBUG": "1", "http_proxy": cls.proxy_site.url, "HTTP_PROXY": cls.proxy_site.url,
                "https_proxy": cls.closed.url, "HTTPS_PROXY": cls.closed.url, "ALL_PROXY": cls.closed.url,
                # The driver reaches the program on 127.0.0.1: not through a proxy.
                "no_proxy": "127.0.0.1,localhost", "NO_PROXY": "127.0.0.1,localhost"}

    def test_form_check_shows_the_first_broken_rule_or_sends_the_call(self):
        for case, name, address, outcome in FORM_CASES:
            with self.subTest(case, name=name, address=address):
                self.clear_toasts()
                requests, output = len(self.proxy_site.requests), len(self.driver.output())
                self.fill(name, address)
                self.driver.click("#app_preview_button")
                if isinstance(outcome, Unparsed):
                    line = harness.wait_for(
                        lambda: re.search(r"^Failed to open preview window: .*$", self.driver.output()[output:], re.M),
                        what="the preview's error line")
                    self.assertTrue(line.group(0).endswith(": " + outcome.address), line.group(0))
                    self.settle()
                    self.assertEqual(harness.windows_named(self.xvfb.display, name), [])
                elif isinstance(outcome, Tunnelled):
                    self.window(name)
                    harness.wait_for(lambda: f"CONNECT {outcome.address} HTTP/1.1" in self.closed.requests,
                                     what=f"a tunnel to {outcome.address}")
                    self.settle()
                elif isinstance(outcome, Sent):
                    self.window(name)
                    try:
                        harness.wait_for(lambda: outcome.address in self.proxy_site.requests[requests:],
                                         what=f"a request for {outcome.address}")
                    except AssertionError as lost:
                        # What the preview was asked to load and what it did.
                        raise AssertionError(f"{lost}; the proxy saw {self.proxy_site.requests[requests:]}; "
                                             f"the maker's trace:\n{self.driver.output()[output:]}") from None
                    self.settle()
                else:
                    harness.wait_for(self.toasts, what="the alert")
                    self.settle()
                    self.assertEqual(self.proxy_site.requests[requests:], [])
                    self.assertNotIn("Failed to open preview window", self.driver.output()[output:])
                    if name.strip():
                        self.assertEqual(harness.windows_named(self.xvfb.display, name), [])
                self.assertEqual(self.toasts(), [[outcome, ["alert"]]] if isinstance(outcome, str) else [])

    def test_reload_keys_are_cancelled_and_shift_r_is_let_through(self):
        # The page's own listener sits on the document; one on the window runs
        # after it and sees what it decided.
        self.driver.execute("window.pageMarker = 'still here'; window.seenKeys = [];"
                            "window.addEventListener('keydown', (e) => {"
                            "  if (e.key.length === 1 || e.key === 'F5')"
                            "    window.seenKeys.push([e.key, e.defaultPrevented]);"
                            "});"
                            "document.activeElement.blur();")
        control, meta, shift, f5 = "\ue009", "\ue03d", "\ue008", "\ue035"
        cases = [
            ("F5", [f5], ["F5", True]),
            ("Control+R", [control, "r"], ["r", True]),
            ("Command+R", [meta, "r"], ["r", True]),
            ("R alone", ["r"], ["r", False]),
            ("Control+Shift+R", [control, shift, "R"], ["R", False]),
        ]
        for case, keys, seen in cases:
            with self.subTest(case):
                self.driver.execute("window.seenKeys = [];")
                self.driver.keys(*[("down", k) for k in keys], *[("up", k) for k in reversed(keys)])
                self.assertEqual(self.driver.execute("return window.seenKeys"), [seen])
        self.assertEqual(self.driver.execute("return window.pageMarker"), "still here")

    def test_the_context_menu_is_cancelled(self):
        self.driver.execute("window.menus = [];"
                            "window.addEventListener('contextmenu', (e) => window.menus.push(e.defaultPrevented));")
        picture = self.driver.call("POST", "/element", {"using": "css selector", "value": "#app_icon_user"})
        self.driver.call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "actions": [
            {"type": "pointerMove", "origin": picture, "x": 0, "y": 0},
            {"type": "pointerDown", "button": 2}, {"type": "pointerUp", "button": 2}]}]})
        self.driver.call("DELETE", "/actions")
        harness.wait_for(lambda: self.driver.execute("return window.menus.length"), what="the contextmenu event")
        self.assertEqual(self.driver.execute("return window.menus"), [True])

    def work_dialog(self, path=None, opened=False):
        """Opens Select Icon's dialog (unless `opened`); types `path` into its
        location field and opens it, or cancels the dialog when `path` is None."""
        if not opened:
            self.driver.click("#app_icon_input_button")
        dialog = self.window("Open File")
        # The chooser may drop keys while it still starts or loads a folder:
        # each try types the whole path again into a cleared field.
        for _ in range(5):
            harness.xdotool(self.xvfb.display, "windowfocus", "--sync", dialog)
            if path is not None:
                harness.xdotool(self.xvfb.display, "key", "ctrl+l")
                harness.xdotool(self.xvfb.display, "key", "ctrl+a")
                harness.xdotool(self.xvfb.display, "type", "--delay", "20", path)
            harness.xdotool(self.xvfb.display, "key", "Return" if path is not None else "Escape")
            try:
                harness.wait_for(lambda: not harness.windows_named(self.xvfb.display, "Open File"), timeout=5,
                                 what="the dialog to close")
                break
            except AssertionError:
                continue
        self.assertEqual(harness.windows_named(self.xvfb.display, "Open File"), [])
        self.settle()

    def shown_icon(self):
        return self.driver.execute("const i = document.getElementById('app_icon_user');"
                                   "return i.complete ? [i.getAttribute('src'), i.naturalWidth] : null;")

    def bundle(self, name):
        return os.path.join(self.xvfb.home, "Downloads", name + ".app")

    def create(self, name, address):
        self.fill(name, address)
        self.driver.click("#app_create_button")
        # A build runs eleven icon tools before it answers.
        return self.wait_toasts(timeout=120)

    def test_a_page_reloaded_under_its_open_dialog_goes_on_working(self):
        # The dialog answers a page that has gone: the answer goes nowhere,
        # and the new page picks pictures as before.
        self.driver.click("#app_icon_input_button")
        self.window("Open File")
        self.reload_page()
        self.work_dialog(opened=True)
        self.settle()

        picture = os.path.join(self.xvfb.home, "after reload.png")
        solid_png(picture, (10, 120, 200))
        self.work_dialog(picture)
        src, _ = harness.wait_for(self.shown_icon, what="the picked picture")
        self.assertTrue(src.startswith("vellmark-file://"), src)
        # The other tests start from a form with nothing picked.
        self.reload_page()

    def reload_page(self):
        self.driver.execute("window.beforeReload = true; setTimeout(() => location.reload(), 0);")
        harness.wait_for(lambda: self.driver.execute(
            "return !window.beforeReload && document.readyState === 'complete'"), what="the page to reload")

    def test_icon_picker_and_create(self):
        address = "HTTP://WWW.Example.TEST/Start/PAGE"

        # Nothing picked: the default picture goes into the bundle; the
        # address arrives with its scheme and host lower-cased, the rest and
        # the name as typed.
        self.assertEqual(self.create("Plain Icon", address),
                         [["App created successfully in your Downloads folder", ["success"]]])
        with open(os.path.join(self.bundle("Plain Icon"), "Contents", "Resources", "config.json")) as config:
            self.assertEqual(json.load(config), {"url": "http://www.example.test/Start/PAGE", "title": "Plain Icon"})

        folder = os.path.join(self.xvfb.home, "My Pictures")
        os.makedirs(folder, exist_ok=True)
        picture = os.path.join(folder, "red icon.png")
        red = (200, 30, 40)
        solid_png(picture, red)
        self.work_dialog(picture)
        src, width = harness.wait_for(self.shown_icon, what="the picked picture")
        self.assertTrue(src.startswith("vellmark-file://"), src)
        self.assertEqual(width, 64)

        # Cancelling keeps the picture and the path.
        self.work_dialog()
        self.assertEqual(self.shown_icon(), [src, 64])

        self.clear_toasts()
        self.assertEqual(self.create("Picked Icon", "https://picked.test"),
                         [["App created successfully in your Downloads folder", ["success"]]])
        icons = {name: average_rgb(largest_icns_png(
                     os.path.join(self.bundle(name), "Contents", "Resources", "icon.icns")))
                 for name in ("Plain Icon", "Picked Icon")}
        self.assertEqual(icons["Picked Icon"], red)
        with open(os.path.join(harness.RESOURCES, "assets", "app.png"), "rb") as default:
            default_colour = average_rgb(default.read())
        # Resampling moves the mean colour of a detailed picture a little.
        self.assertTrue(all(abs(a - b) <= 4 for a, b in zip(icons["Plain Icon"], default_colour)),
                        (icons["Plain Icon"], default_colour))

        # An existing bundle is never overwritten: the page says so.
        self.clear_toasts()
        self.assertEqual(self.create("Picked Icon", "https://picked.test"),
                         [["Something went wrong creating your app", ["alert"]]])


# Each paragraph of the about box: its text (None: checked on its own), alignment, weight, style.
ABOUT_PARAGRAPHS = [
    ("Vellmark v0.0.2", "center", "bold", "normal"),
    ("* Name can only contain characters and spaces", "start", "normal", "normal"),
    ("* URL should be valid, starting with http:// or https://", "start", "normal", "normal"),
    ("* Icon should be a *.png file preferably 1024x1024 px", "start", "normal", "normal"),
    (None, "center", "normal", "italic"),
    ("Check for Updates", "center", "normal", "normal"),
]


PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
# Pixels that may differ from a reference picture: a few at a glyph's edge,
# fewer than a lost rule changes (the information symbol alone has some 85
# dark pixels, a toast's colour thousands).
PICTURE_SLACK = 20


class PageLooks(PageSession, unittest.TestCase):
    """The page as drawn against reference pictures of the maker's own build,
    so that a change to what styles it (Metro's sheet or script, the page's
    own sheet) shows on screen only where it means to. With
    VELLMARK_NEW_PICTURES=1 the pictures are taken anew instead."""

    def setUp(self):
        super().setUp()
        self.driver.execute("document.querySelectorAll('.info-box, .overlay').forEach((e) => e.remove());"
                            "document.querySelectorAll('input').forEach((i) => { i.value = ''; });"
                            "document.activeElement.blur(); scrollTo(0, 0);")

    def assert_looks_like(self, name):
        # Every font in use is in before the picture is taken.
        harness.wait_for(lambda: self.driver.execute("return document.fonts.status === 'loaded'"),
                         what="the page's fonts")
        # The window as the screen shows it, menu bar included. (The driver's
        # own pictures of the page came back for every other call at best.)
        # The screen follows the page a frame or more behind: the picture is
        # taken once two grabs a moment apart agree.
        x, y, width, height = harness.window_geometry(self.xvfb.display, self.window("Vellmark"))
        grabber = screen.Screen(self.xvfb.display)
        frames = [None]

        def settled():
            time.sleep(0.3)
            frames.append(grabber.grab(width, height, x, y).data)
            return frames[-1] == frames[-2]
        try:
            harness.wait_for(settled, what="the window to settle")
            seen = grabber.grab(width, height, x, y).png()
        finally:
            grabber.close()
        path = os.path.join(PICTURES, name + ".png")
        if os.environ.get("VELLMARK_NEW_PICTURES") == "1":
            os.makedirs(PICTURES, exist_ok=True)
            with open(path, "wb") as out:
                out.write(seen)
            return
        with open(path, "rb") as reference:
            count, box = differing_pixels(reference.read(), seen)
        if count > PICTURE_SLACK:
            kept = os.environ.get("VELLMARK_TEST_LOGS")
            if kept:
                os.makedirs(kept, exist_ok=True)
                with open(os.path.join(kept, f"{name}-seen-{os.getpid()}.png"), "wb") as out:
                    out.write(seen)
            self.fail(f"{name}: {count} pixels differ from the reference picture, within {box}")

    def test_form(self):
        self.assert_looks_like("maker_form")

    def test_toasts(self):
        for kind, call, text in (("alert", "showAlertToast", "URL cannot be empty"),
                                 ("success", "showNormalToast", "No update available")):
            with self.subTest(kind):
                self.clear_toasts()
                self.driver.execute(f"window.{call}(arguments[0], 600000, 150);", text)
                # Shown once it has faded in all the way.
                harness.wait_for(lambda: self.driver.execute(
                    "const t = document.querySelector('.toast');"
                    "return t !== null && getComputedStyle(t).opacity === '1';"), what=f"the {kind} toast")
                self.assertEqual(self.toasts(), [[text, [kind]]])
                self.assert_looks_like(f"maker_toast_{kind}")
        self.clear_toasts()

    def test_about_box(self):
        self.driver.click("#app_info")
        harness.wait_for(self.box_is_open, what="the about box")
        self.assert_looks_like("maker_about_box")


class AboutBox(PageSession, unittest.TestCase):
    @classmethod
    def maker_env(cls):
        # The default browser is a stand-in that only notes what it was given.
        cls.bin = tempfile.mkdtemp(prefix="vellmark-opener-")
        cls.addClassCleanup(shutil.rmtree, cls.bin, True)
        cls.opened = os.path.join(cls.bin, "opened")
        opener = os.path.join(cls.bin, "xdg-open")
        with open(opener, "w") as script:
            script.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{cls.opened}'\n")
        os.chmod(opener, 0o755)
        cls.proxy = harness.RecordingProxy(hang_up=True)
        cls.addClassCleanup(cls.proxy.close)
        return {"PATH": cls.bin + os.pathsep + os.environ["PATH"],
                "https_proxy": cls.proxy.url, "HTTPS_PROXY": cls.proxy.url, "ALL_PROXY": cls.proxy.url,
                "http_proxy": cls.proxy.url, "HTTP_PROXY": cls.proxy.url,
                "no_proxy": "127.0.0.1,localhost", "NO_PROXY": "127.0.0.1,localhost"}

    def setUp(self):
        super().setUp()
        if os.path.exists(self.opened):
            os.remove(self.opened)
        # One box at a time: its overlay covers the information symbol.
        if self.driver.execute("return document.querySelector('.info-box') !== null"):
            self.close_box()
        self.driver.click("#app_info")
        harness.wait_for(self.box_is_open, what="the about box")

    def close_box(self):
        """Closes the about box with its cross; the box leaves the document."""
        where = ("const c = document.querySelector('.info-box .closer').getBoundingClientRect();"
                 "return [c.left, c.top, c.right, c.bottom, innerWidth, innerHeight];")
        harness.wait_for(lambda: (lambda r: r[0] >= 0 and r[1] >= 0 and r[2] <= r[4] and r[3] <= r[5])(
            self.driver.execute(where)), what="the close button inside the window")
        self.driver.click(".info-box .closer")
        harness.wait_for(lambda: self.driver.execute("return document.querySelector('.info-box') === null"),
                         what="the about box to leave the document")

    def opener_calls(self):
        if not os.path.exists(self.opened):
            return ""
        with open(self.opened) as calls:
            return calls.read()

    def test_about_box_texts(self):
        paragraphs = self.driver.execute(
            "return Array.from(document.querySelectorAll('.info-box-content > p')).map((p) => {"
            "  const style = getComputedStyle(p);"
            "  return [p.textContent, style.textAlign, style.fontWeight >= 700 ? 'bold' : 'normal', style.fontStyle];"
            "});")
        self.assertEqual(len(paragraphs), len(ABOUT_PARAGRAPHS), paragraphs)
        for number, (seen, wanted) in enumerate(zip(paragraphs, ABOUT_PARAGRAPHS), 1):
            with self.subTest(paragraph=number):
                text, *style = wanted
                if text is not None:
                    self.assertEqual(seen[0], text)
                self.assertEqual(seen[1:], list(style))

        link = self.driver.execute("const a = document.querySelector('.info-box-content > p:nth-child(5) > a');"
                                   "return [a.id, a.getAttribute('href'), a.textContent];")
        self.assertEqual(link, ["website_link", "#", cached_setting("VELLMARK_WEBSITE_URL")])
        self.assertEqual(self.driver.execute("return document.getElementById('app_url_input').placeholder"), link[2])
        signature = paragraphs[4][0]
        self.assertTrue(signature.endswith(link[2]) and len(signature) > len(link[2]), signature)
        self.assertEqual(self.driver.execute(
            "const b = document.querySelector('.info-box-content > p:nth-child(6) > button');"
            "return [b.id, b.className];"), ["updates_button", "button info rounded"])

        # Closed through its cross, the box leaves the document and the symbol works again.
        self.close_box()
        self.driver.click("#app_info")
        harness.wait_for(self.box_is_open, what="the about box again")

    def test_check_for_updates_with_the_manifest_unreachable(self):
        manifest_host = re.match(r"https://([^/:]+)", cached_setting("UPDATE_MANIFEST_URL")).group(1)
        before = len(self.proxy.requests)
        self.driver.click("#updates_button")
        # A check that failed is not "up to date".
        self.assertEqual(self.wait_toasts(), [["Could not check for updates", ["alert"]]])
        self.assertTrue(self.box_is_open())
        self.assertEqual(self.proxy.requests[before:], [f"CONNECT {manifest_host}:443 HTTP/1.1"])

        # A second click while the first check is out makes no second check.
        self.clear_toasts()
        self.driver.execute("const button = document.getElementById('updates_button');"
                            "button.click(); button.click();")
        self.wait_toasts()
        self.settle()
        self.assertEqual(self.toasts(), [["Could not check for updates", ["alert"]]])
        self.assertEqual(len(self.proxy.requests), before + 2)

    def test_website_link_goes_to_the_default_browser(self):
        output = len(self.driver.output())
        address = self.driver.execute("return document.getElementById('website_link').textContent")
        self.driver.click("#website_link")
        self.settle()
        self.assertEqual(self.opener_calls(), address + "\n")
        self.assertTrue(self.box_is_open())
        self.assertEqual(self.driver.execute("return location.pathname"), "/index.html")
        self.assertNotIn("Failed to open URL", self.driver.output()[output:])

    def test_download_update_before_any_check(self):
        output = len(self.driver.output())
        self.assertEqual(self.driver.invoke("download_update"), ["resolved", None])
        lines = [line for line in self.driver.output()[output:].splitlines() if line.startswith("Failed to open")]
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("Failed to open update URL: "), lines[0])
        self.assertTrue(lines[0].endswith(LINK_RULE), lines[0])
        self.assertEqual(self.opener_calls(), "")
