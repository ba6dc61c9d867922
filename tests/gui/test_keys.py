"""Keys go to the site first, as in a browser tab: the menu's shortcuts act
only on keys the page leaves alone, except Quit and Close Window. Real key
presses through the X server (xdotool), not the driver's synthetic ones,
which would bypass the window's own handling."""

import unittest

import harness
from test_runtime import make_bundle, write_config

EDITOR = """<html><head><title>Editor</title></head><body>
<textarea id="text"></textarea>
<script>
  window.seen = [];
  window.keepCtrlR = false;
  addEventListener('keydown', (event) => {
    if (!event.ctrlKey || event.key === 'Control') return;
    seen.push(event.key);
    if (event.key === 'r' && keepCtrlR) event.preventDefault();
  });
</script>
</body></html>"""

GREEDY = """<html><head><title>Greedy</title></head><body>
<script>addEventListener('keydown', (event) => event.preventDefault());</script>
</body></html>"""


class KeysForTheSite(harness.SiteAppsFixture, unittest.TestCase):
    PAGES = {"/editor": EDITOR, "/greedy": GREEDY}

    def bundle(self, name, path):
        executable, config = make_bundle(self.folder, name)
        write_config(config, self.site.url + path, name)
        return executable

    def keys(self, window, *keys):
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        for key in keys:
            harness.xdotool(self.xvfb.display, "key", "--clearmodifiers", key)

    def test_the_page_gets_keys_before_the_menu(self):
        driver = harness.WebDriver(self.xvfb, self.bundle("Editor", "/editor"))
        self.addCleanup(driver.quit)
        harness.wait_for(lambda: driver.execute("return location.pathname") == "/editor", what="the site")
        driver.wait_ready()
        window = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Editor"), what="the window")[0]
        driver.execute("document.getElementById('text').focus()")
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "type", "hello")
        harness.wait_for(lambda: driver.execute("return document.getElementById('text').value") == "hello",
                         what="typed text")

        # Undo reaches the page's listener and its text area.
        self.keys(window, "ctrl+z")
        harness.wait_for(lambda: driver.execute("return document.getElementById('text').value") == "",
                         what="the typing undone")
        self.assertEqual(driver.execute("return seen"), ["z"])

        # A shortcut the page keeps for itself: the menu's Reload does not act.
        driver.execute("window.keepCtrlR = true")
        loads = self.site.requests.count("/editor")
        self.keys(window, "ctrl+r")
        harness.wait_for(lambda: driver.execute("return seen.length") == 2, what="Ctrl+R at the page")
        self.assertEqual(driver.execute("return seen"), ["z", "r"])
        # Then one it leaves alone: Reload loads the page again.
        driver.execute("window.keepCtrlR = false")
        self.keys(window, "ctrl+r")
        harness.wait_for(lambda: self.site.requests.count("/editor") == loads + 1, what="the menu's Reload")
        self.assertEqual(self.site.requests.count("/editor"), loads + 1, "only the key the page left alone reloads")

    def test_quit_acts_even_when_the_page_takes_every_key(self):
        for key in ("ctrl+q", "ctrl+w"):
            with self.subTest(key):
                program = harness.Program([self.bundle("Greedy " + key[-1].upper(), "/greedy")], self.xvfb.env())
                self.addCleanup(program.kill)
                title = "Greedy " + key[-1].upper()
                window = harness.wait_for(lambda: program.alive() and harness.windows_named(self.xvfb.display, title),
                                          timeout=90, what="the window")[0]
                harness.wait_for(lambda: "/greedy" in self.site.requests, what="the site")
                self.keys(window, key)
                self.assertEqual(program.wait(timeout=60), 0, program.stderr)


if __name__ == "__main__":
    unittest.main()
