"""The maker's window, its preview window and its ending, in the real program."""

import os
import re
import unittest

import harness


class MakerWindows(harness.MakerFixture, harness.SiteFixture, unittest.TestCase):
    # Traces say when a download was refused: the engine may give it up
    # before its request ever reaches the site.
    MAKER_ENV = {"VELLMARK_DEBUG": "1"}

    def setUp(self):
        self.driver.switch_to_page(harness.is_main_page, "the main window")

    def window(self, title):
        return harness.wait_for(lambda: harness.windows_named(self.xvfb.display, title), what=f"window {title!r}")[0]

    def test_main_window_is_a_fixed_470_by_430_page(self):
        self.assertEqual(self.driver.execute("return [innerWidth, innerHeight]"), [470, 430])
        self.assertEqual(self.driver.execute("return typeof window.vellmark.invoke"), "function")
        hints = harness.size_hints(self.xvfb.display, self.window("Vellmark"))
        minimum = re.search(r"minimum size: (\d+) by (\d+)", hints)
        maximum = re.search(r"maximum size: (\d+) by (\d+)", hints)
        self.assertTrue(minimum and maximum, hints)
        self.assertEqual(minimum.groups(), maximum.groups(), "the main window must not be resizable")

    def test_preview_opens_the_site_in_a_second_window(self):
        url = self.site.url + "/First/Page"
        answer = self.driver.invoke("open_preview_window", {"name": "My Site", "url": url})
        self.assertEqual(answer, ["resolved", f"Preview window: {url},My Site"])
        preview = self.window("My Site")
        harness.wait_for(lambda: "/First/Page" in self.site.requests, what="the site's request")
        x, y, _, _ = harness.window_geometry(self.xvfb.display, preview)
        self.assertEqual((x, y), (100, 100))
        self.assertNotIn("maximum size", harness.size_hints(self.xvfb.display, preview))

        self.driver.switch_to_page(lambda href: href.startswith(self.site.url), "the preview")
        self.assertEqual(self.driver.execute("return [innerWidth, innerHeight]"), [640, 480])
        # The site reaches no native command, not even through the raw channel.
        self.assertEqual(self.driver.execute("return typeof window.vellmark"), "undefined")
        refusal = self.driver.execute_async(
            "const done = arguments[0];"
            "window.webkit.messageHandlers.vellmark.postMessage(JSON.stringify({kind: 'invoke', name: 'open_web_link',"
            "  args: {url: 'https://example.com'}})).then((v) => done('resolved ' + v), (e) => done(e.message));")
        self.assertEqual(refusal, f"native calls are not allowed for window `preview` at {self.site.url}/First/Page")
        # Whatever shape a site's message has, it is refused and the maker lives on.
        for message in ['{"token": 1}', '{"token": null, "kind": 5}', '[1, 2]', '"x"', 'not json']:
            answer = self.driver.execute_async(
                "const done = arguments[1];"
                "window.webkit.messageHandlers.vellmark.postMessage(arguments[0]).then("
                "  (v) => done('resolved ' + v), (e) => done(e.message));", message)
            self.assertTrue(answer.startswith("native calls are not allowed for window `preview`"), answer)
        # A site can neither navigate to the application's pages nor save files.
        self.driver.execute("location.href = 'vellmark://localhost/index.html'")
        harness.wait_for(lambda: "`preview`: not opened here: vellmark://localhost/index.html" in self.driver.output(),
                         what="the navigation to be refused", detail=self.driver.output)
        self.assertTrue(self.driver.execute("return location.href").startswith(self.site.url))
        self.driver.execute("const a = document.createElement('a'); a.href = '/saved.txt'; a.download = 'saved.txt';"
                            "document.body.appendChild(a); a.click();")
        harness.wait_for(lambda: f"download not saved {self.site.url}/saved.txt" in self.driver.output(),
                         what="the download to be refused")
        saved = [name for _, _, names in os.walk(self.xvfb.home) for name in names if name.startswith("saved")]
        self.assertEqual(saved, [])

        # A second preview reuses the window: new address, new name.
        self.driver.switch_to_page(harness.is_main_page, "the main window")
        url2 = self.site.url + "/second"
        answer = self.driver.invoke("open_preview_window", {"name": "Other", "url": url2})
        self.assertEqual(answer, ["resolved", f"Preview window: {url2},Other"])
        harness.wait_for(lambda: "/second" in self.site.requests, what="the second request")
        self.assertEqual(harness.windows_named(self.xvfb.display, "Other"), [preview])

    def test_an_address_that_does_not_parse_opens_nothing(self):
        answer = self.driver.invoke("open_preview_window", {"name": "Bad", "url": "http://127.0.0.1:70000/"})
        self.assertEqual(answer[0], "rejected")
        self.assertTrue(answer[1].endswith(": http://127.0.0.1:70000/"), answer[1])
        # The maker's own line says it opened nothing.
        harness.wait_for(lambda: "Failed to open preview window: " + answer[1] in self.driver.output(),
                         what="the refusal", detail=self.driver.output)
        self.assertEqual(harness.windows_named(self.xvfb.display, "Bad"), [])
        self.assertIn("Failed to open preview window: " + answer[1], self.driver.output())
        self.assertEqual(self.driver.invoke("nope"), ["rejected", "command nope not found"])

    def test_the_form_rules_are_checked_natively_too(self):
        # Calls that skip the page's own check: refused with the form's words.
        for name, url, reason in [
                ("Evil/Name", self.site.url + "/x", "Only characters and spaces are allowed for the name"),
                ("", self.site.url + "/x", "Name cannot be empty"),
                ("Other Scheme", "file:///etc/passwd", "You did not enter a valid URL, make sure it starts with "
                                                       "http:// or https://")]:
            with self.subTest(name=name, url=url):
                self.assertEqual(self.driver.invoke("open_preview_window", {"name": name, "url": url}),
                                 ["rejected", reason])
                harness.wait_for(lambda: "Failed to open preview window: " + reason in self.driver.output(),
                                 what="the refusal", detail=self.driver.output)
        self.assertNotIn("/x", self.site.requests)
        self.assertEqual(harness.windows_named(self.xvfb.display, "Evil/Name|Other Scheme"), [])

    def test_missing_asset_paths_fall_back_to_the_page(self):
        text = self.driver.execute_async(
            "const done = arguments[0];"
            "fetch('/no/such/file.css').then((r) => r.text()).then(done, (e) => done('failed ' + e));")
        self.assertIn('id="app_name_input"', text)
        self.assertIn("asset /no/such/file.css not found, answering with /index.html", self.driver.output())


class MakerEnding(unittest.TestCase):
    """Started directly, as a user would, to see its exit status."""

    def setUp(self):
        self.xvfb = harness.Xvfb().__enter__()
        self.addCleanup(self.xvfb.__exit__, None, None, None)

    def start(self, *args):
        program = harness.Program([harness.MAKER, *args], self.xvfb.env())
        self.addCleanup(program.kill)
        window = harness.wait_for(lambda: program.alive() and harness.windows_named(self.xvfb.display, "Vellmark"),
                                  what="main window")[0]
        return program, window

    def close_with_keyboard(self, window):
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", "ctrl+w")

    def test_closing_the_main_window_ends_with_status_0(self):
        program, window = self.start("--ignored", "arguments")
        # Arguments change nothing: the same single window.
        self.assertEqual(len(harness.windows_named(self.xvfb.display, "Vellmark")), 1)
        self.close_with_keyboard(window)
        self.assertEqual(program.wait(), 0, program.stderr)
        # Nothing is kept for the next launch.
        kept = [os.path.join(root, name) for root, dirs, _ in os.walk(self.xvfb.home) for name in dirs
                if name in ("Vellmark", "WebKitCache", "localstorage")]
        self.assertEqual(kept, [])

    def test_quit_ends_with_status_0(self):
        program, window = self.start()
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", "ctrl+q")
        self.assertEqual(program.wait(), 0, program.stderr)


class MakerEndingWithPreview(unittest.TestCase):
    def test_closing_the_main_window_takes_the_preview_and_its_windows_along(self):
        with harness.Xvfb() as xvfb:
            # The previewed site opens a window of its own, as the app would.
            site = harness.LocalSite(pages={"/": "<html><body><a id='more' target='_blank' href='/more'>more</a>"
                                                 "</body></html>", "/more": "<html><body>more</body></html>"})
            self.addCleanup(site.close)
            driver = harness.WebDriver(xvfb, harness.MAKER)
            self.addCleanup(driver.quit)
            driver.wait_ready()
            driver.invoke("open_preview_window", {"name": "Preview Site", "url": site.url + "/"})
            harness.wait_for(lambda: harness.windows_named(xvfb.display, "Preview Site"), what="preview")
            driver.switch_to_page(lambda href: href.startswith(site.url), "the preview")
            harness.wait_for(lambda: driver.execute("return document.readyState") == "complete", what="the site")
            driver.click("#more")
            # Titled by its page, then the name the site goes by.
            harness.wait_for(lambda: len(harness.windows_named(xvfb.display, "(.* \u2014 )?Preview Site")) == 2,
                             what="the site's second window")
            main = harness.windows_named(xvfb.display, "Vellmark")[0]
            harness.xdotool(xvfb.display, "windowfocus", "--sync", main)
            harness.xdotool(xvfb.display, "key", "ctrl+w")
            harness.wait_for(lambda: not harness.windows_named(xvfb.display, "(.* \u2014 )?Preview Site")
                             and not harness.windows_named(xvfb.display, "Vellmark"), what="both windows to close")


if __name__ == "__main__":
    unittest.main()
