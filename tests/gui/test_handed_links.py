"""Addresses handed to a site app, by a second start of its runtime (a link
opened with it) or by `vellmark open`: pages of its site show in the app,
other web addresses go to the default browser, anything else is refused.
127.0.0.1 is the app's site and localhost another one."""

import os
import subprocess
import unittest

import harness
from test_site_tab import PLAIN, SiteAppCase, read_lines

FORM = """<html><head><title>Form</title></head><body>
<input id="subject" value="">
</body></html>"""

REFUSAL = "Not opened: file:///etc/passwd: only http and https addresses are opened"


class HandedAddresses(SiteAppCase):
    PAGES = {"/": PLAIN, "/form": FORM}

    def hand(self, address):
        """A second start of the running app with `address`: it hands it over
        and ends at once; answers what it said on standard error."""
        second = harness.Program([self.app, "--", address], self.quiet_env())
        self.addCleanup(second.kill)
        self.assertEqual(second.wait(timeout=60), 0, second.stderr)
        return second.stderr

    def quiet_env(self):
        """The app's environment without the trace: its lines are then only
        what a user sees."""
        return self.xvfb.env(**{name: value for name, value in self.last_env.items() if name != "VELLMARK_DEBUG"})

    def command(self, *arguments):
        return subprocess.run([harness.COMMAND, *arguments], env=self.xvfb.env(**self.last_env), capture_output=True,
                              text=True, timeout=60)

    def href(self, running):
        return running.driver.execute("return location.href")

    def test_each_address_goes_where_it_belongs_and_one_process_runs(self):
        running = self.start()
        own = self.site.url + "/same"
        self.assertEqual(self.hand(own), "")
        harness.wait_for(lambda: self.href(running) == own, what="the main window to show the page")
        self.assertEqual(len(self.windows(running)), 1)
        self.assertEqual(read_lines(self.opened), [])

        elsewhere = self.site.url.replace("127.0.0.1", "localhost") + "/elsewhere?handed"
        self.assertEqual(self.hand(elsewhere), "")
        harness.wait_for(lambda: read_lines(self.opened) == [elsewhere], what="the default browser")
        self.assertEqual(self.href(running), own)
        self.assertEqual(len(self.windows(running)), 1)

        # Said by the start it was handed to; the running app hears nothing of it.
        self.assertEqual(self.hand("file:///etc/passwd").splitlines(), [REFUSAL])
        self.assertNotIn("Not opened", running.program.output())
        self.assertEqual(read_lines(self.opened), [elsewhere])
        self.assertEqual(self.href(running), own)
        self.assertNotIn("/elsewhere?handed", self.site.requests)

    def test_the_command_hands_over_too(self):
        running = self.start()
        app_id = "com.vellmark.Tab" + str(self.apps)
        opened = self.command("open", app_id, self.site.url + "/same?by=command")
        self.assertEqual((opened.returncode, opened.stderr), (0, ""))
        harness.wait_for(lambda: self.href(running) == self.site.url + "/same?by=command",
                         what="the main window to show the page")
        refused = self.command("open", app_id, "file:///etc/passwd")
        self.assertEqual((refused.returncode, refused.stderr.splitlines()), (1, [REFUSAL]))
        self.assertEqual(len(self.windows(running)), 1)

    def test_a_link_opened_with_the_launcher_entry(self):
        running = self.start()
        entry = os.path.join(self.xvfb.home, ".local", "share", "applications",
                             "com.vellmark.Tab" + str(self.apps) + ".desktop")
        harness.wait_for(lambda: os.path.exists(entry), what="the launcher entry")
        # As a file manager or another program opens a link with the app.
        launched = subprocess.run(["gio", "launch", entry, self.site.url + "/same?launched"],
                                  env=self.quiet_env(), capture_output=True, text=True, timeout=60)
        self.assertEqual((launched.returncode, launched.stderr), (0, ""))
        harness.wait_for(lambda: self.href(running) == self.site.url + "/same?launched",
                         what="the main window to show the page")
        self.assertEqual(len(self.windows(running)), 1)

    def test_typed_work_stays_and_the_page_opens_in_a_new_window(self):
        running = self.start("/form")
        running.driver.type("#subject", "half a sentence")
        self.hand(self.site.url + "/same?typed")
        harness.wait_for(lambda: len(self.windows(running)) == 2, what="a new window of the site",
                         detail=running.program.output)
        harness.wait_for(lambda: "/same?typed" in self.site.requests, what="the new window's page")
        self.assertEqual(self.href(running), self.site.url + "/form")
        self.assertEqual(running.driver.execute("return document.getElementById('subject').value"),
                         "half a sentence")

    def test_a_first_start_opens_on_the_page_it_was_handed(self):
        running = self.start("/configured", arguments=("--", self.site.url + "/same?first"))
        self.assertEqual(self.href(running), self.site.url + "/same?first")
        # The page is the window's first: its configured address is never loaded.
        self.assertEqual(running.driver.execute("return history.length"), 1)
        self.assertNotIn("/configured", self.site.requests)


if __name__ == "__main__":
    unittest.main()
