"""Create, from the maker's form to a running site app: the bundle it writes
into Downloads, the toasts it shows, and what it refuses."""

import hashlib
import json
import os
import plistlib
import re
import stat
import subprocess
import unittest

import harness

SUCCESS = "App created successfully in your Downloads folder"
FAILURE = "Something went wrong creating your app"

# Every new toast element goes into a list the tests read back: toasts
# overlap and fade on their own, so looking at the page alone could pick up
# an earlier one or miss a short one.
TOAST_RECORDER = """
if (!window.seenToasts) {
    window.seenToasts = [];
    new MutationObserver((changes) => {
        for (const change of changes)
            for (const node of change.addedNodes)
                if (node.classList && node.classList.contains('toast')) window.seenToasts.push(node);
    }).observe(document.body, {childList: true});
}
return window.seenToasts.length;
"""

BUNDLE_ENTRIES = {
    "Contents",
    "Contents/Info.plist",
    "Contents/MacOS",
    "Contents/MacOS/VellmarkApp",
    "Contents/Resources",
    "Contents/Resources/config.json",
    "Contents/Resources/icon.icns",
}


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def tree(folder):
    """Relative path -> (kind, sha256, mode, mtime_ns, inode) for everything under folder."""
    facts = {}
    for root, dirs, files in os.walk(folder):
        for entry in dirs + files:
            path = os.path.join(root, entry)
            info = os.lstat(path)
            digest = hashlib.sha256(read_bytes(path)).hexdigest() if stat.S_ISREG(info.st_mode) else None
            facts[os.path.relpath(path, folder)] = (stat.S_IFMT(info.st_mode), digest, info.st_mode,
                                                    info.st_mtime_ns, info.st_ino)
    return facts


class CreateFromThePage(harness.MakerFixture, harness.SiteFixture, unittest.TestCase):
    """One maker, one home folder; the first Create runs once for the class."""

    PAGE = "<html><head><title>Made</title></head><body>made</body></html>"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.downloads = os.path.join(cls.xvfb.home, "Downloads")
        cls.driver.execute(TOAST_RECORDER)

        # A fresh home has no Downloads folder: Create makes it.
        assert not os.path.exists(cls.downloads)
        cls.address = f"HTTP://127.0.0.1:{cls.site.server.server_address[1]}/HELLO"
        cls.first_toast = cls.create_through_form("My Site", cls.address)
        cls.bundle = os.path.join(cls.downloads, "My Site.app")

    @classmethod
    def create_through_form(cls, name, address):
        """Types both fields, presses Create and answers the first toast that
        follows as (text, classes)."""
        driver = cls.driver
        driver.switch_to_page(harness.is_main_page, "the main window")
        seen = driver.execute(TOAST_RECORDER)
        for selector, text in (("#app_name_input", name), ("#app_url_input", address)):
            driver.clear(selector)
            if text:
                driver.type(selector, text)
        driver.click("#app_create_button")

        def new_toast():
            # A build blocks the maker's main thread, so the driver may not
            # answer at once: a slow answer is simply asked again.
            try:
                return driver.execute(
                    "const t = window.seenToasts[arguments[0]];"
                    "return t ? [t.textContent, Array.from(t.classList)] : null;", seen)
            except OSError:
                return None

        text, classes = harness.wait_for(new_toast, timeout=120, what="a toast after Create")
        return text, set(classes)

    def assertToast(self, toast, text, kind):
        self.assertEqual(toast[0], text)
        self.assertIn("toast", toast[1])
        self.assertIn(kind, toast[1])

    def test_create_writes_a_complete_bundle(self):
        self.assertToast(self.first_toast, SUCCESS, "success")
        self.assertIn("My Site.app", os.listdir(self.downloads))
        self.assertEqual(set(tree(self.bundle)), BUNDLE_ENTRIES, "no scratch icon.iconset may remain")

        # The runtime is the maker's own resource, copied with its permission bits.
        runtime = os.path.join(self.bundle, "Contents", "MacOS", "VellmarkApp")
        self.assertEqual(read_bytes(runtime), read_bytes(harness.RUNTIME_TEMPLATE))
        self.assertEqual(stat.S_IMODE(os.stat(runtime).st_mode),
                         stat.S_IMODE(os.stat(harness.RUNTIME_TEMPLATE).st_mode))
        self.assertTrue(os.access(runtime, os.X_OK))

        # Both templates reach the bundle byte for byte apart from their placeholders.
        plist_template = read_bytes(os.path.join(harness.RESOURCES, "assets", "Info.plist.template"))
        plist = read_bytes(os.path.join(self.bundle, "Contents", "Info.plist"))
        self.assertEqual(plist, plist_template.replace(b"InputDisplayName", b"My Site"))
        info = plistlib.loads(plist)
        self.assertEqual((info["CFBundleName"], info["CFBundleExecutable"], info["CFBundleIconFile"]),
                         ("My Site", "VellmarkApp", "icon.icns"))

        config_template = read_bytes(os.path.join(harness.RESOURCES, "assets", "config.json"))
        placeholder = json.loads(config_template)["url"].encode()
        sent = self.address.replace("HTTP://", "http://")
        config = read_bytes(os.path.join(self.bundle, "Contents", "Resources", "config.json"))
        self.assertEqual(config, config_template.replace(b"Tessel Marquand", b"My Site")
                         .replace(placeholder, sent.encode()))
        self.assertEqual(json.loads(config), {"url": sent, "title": "My Site"})

        listing = subprocess.run(["icns2png", "-l", os.path.join(self.bundle, "Contents", "Resources", "icon.icns")],
                                 capture_output=True, text=True)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        # One line per element, each led by its quoted four-letter type.
        elements = re.findall(r"^\s*'\w{4}' ", listing.stdout, re.MULTILINE)
        self.assertEqual(len(elements), 10, listing.stdout)
        self.assertIn("10 elements total", listing.stdout)

    def test_second_create_with_the_same_name_changes_nothing(self):
        before = tree(self.bundle)
        toast = self.create_through_form("My Site", self.address)
        self.assertToast(toast, FAILURE, "alert")
        self.assertEqual(tree(self.bundle), before)

    def test_a_file_in_the_bundles_place_is_left_alone(self):
        os.makedirs(self.downloads, exist_ok=True)
        taken = os.path.join(self.downloads, "Taken.app")
        with open(taken, "wb") as f:
            f.write(b"not a bundle\n")
        before = tree(self.downloads)
        toast = self.create_through_form("Taken", self.address)
        self.assertToast(toast, FAILURE, "alert")
        self.assertTrue(os.path.isfile(taken))
        self.assertEqual(read_bytes(taken), b"not a bundle\n")
        self.assertEqual(tree(self.downloads), before)

    def test_the_maker_and_the_command_creating_one_name_at_once(self):
        command = harness.COMMAND
        urls = {"maker": self.site.url + "/from-the-maker", "command": self.site.url + "/from-the-command"}
        for round_ in range(4):
            with self.subTest(round=round_):
                name = "Both At Once " + "ABCD"[round_]
                self.driver.switch_to_page(harness.is_main_page, "the main window")
                script = subprocess.Popen([command, "create", name, urls["command"]],
                                          env=self.xvfb.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                request = {"name": name, "url": urls["maker"], "icon": "default"}
                made = {"maker": self.driver.invoke("create_app", request) == ["resolved", True]}
                script.communicate(timeout=120)
                made["command"] = script.returncode == 0
                self.assertEqual(sorted(made.values()), [False, True], made)
                winner = next(source for source, won in made.items() if won)
                bundle = os.path.join(self.downloads, name + ".app")
                self.assertEqual(set(tree(bundle)), BUNDLE_ENTRIES)
                config = json.loads(read_bytes(os.path.join(bundle, "Contents", "Resources", "config.json")))
                self.assertEqual(config, {"url": urls[winner], "title": name})

    def test_refused_input_builds_nothing(self):
        site = self.site.url
        # One case per rule of the form check: Create runs it before any build.
        cases = [
            # (name, address, message)
            ("", "", "Name cannot be empty"),
            ("My-Site", site, "Only characters and spaces are allowed for the name"),
            ("Site", "", "URL cannot be empty"),
            ("Site", "ftp://127.0.0.1/", "You did not enter a valid URL, make sure it starts with http:// or https://"),
        ]
        os.makedirs(self.downloads, exist_ok=True)
        before = tree(self.downloads)
        for name, address, message in cases:
            with self.subTest(name=name, address=address):
                self.assertToast(self.create_through_form(name, address), message, "alert")
        self.assertEqual(tree(self.downloads), before)

    def test_the_new_bundle_shows_the_site_under_its_name(self):
        runtime = os.path.join(self.bundle, "Contents", "MacOS", "VellmarkApp")
        # Started from elsewhere: it must find its configuration beside itself.
        program = harness.Program([runtime], self.xvfb.env(), cwd="/")
        self.addCleanup(program.kill)
        harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "My Site", program.process.pid),
                         what="the site app's window")
        # Only the scheme and host are case-insensitive: the path is kept as typed.
        harness.wait_for(lambda: "/HELLO" in self.site.requests, what="the site's request")
        self.assertNotIn("/hello", self.site.requests)
        self.assertIsNone(program.process.poll())


if __name__ == "__main__":
    unittest.main()
