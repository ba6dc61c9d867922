"""Long commands never freeze the maker: while an update check waits on a
server that accepts the connection and never answers, the page runs its
scripts, Preview opens and the form takes typing; closing the maker ends it
at once."""

import os
import shutil
import stat
import tempfile
import unittest

import harness


class WindowsKeepResponding(unittest.TestCase):
    def setUp(self):
        self.xvfb = harness.Xvfb().__enter__()
        self.addCleanup(self.xvfb.__exit__, None, None, None)
        self.silent = harness.RecordingProxy(hang_up=False)
        self.addCleanup(self.silent.close)
        self.site = harness.LocalSite()
        self.addCleanup(self.site.close)
        # The driver starts this script, which starts the maker and notes how it ended.
        folder = tempfile.mkdtemp(prefix="vellmark-wrapper-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.status_file = os.path.join(folder, "status")
        wrapper = os.path.join(folder, "maker")
        with open(wrapper, "w") as script:
            script.write(f'#!/bin/sh\n"{harness.MAKER}" "$@"\necho $? > "{self.status_file}"\n')
        os.chmod(wrapper, stat.S_IRWXU)
        proxy = self.silent.url
        self.driver = harness.WebDriver(self.xvfb, wrapper, {
            "https_proxy": proxy, "HTTPS_PROXY": proxy, "http_proxy": proxy, "HTTP_PROXY": proxy,
            "no_proxy": "127.0.0.1,localhost", "NO_PROXY": "127.0.0.1,localhost"})
        self.addCleanup(self.driver.quit)
        self.driver.wait_ready()

    def status(self):
        try:
            with open(self.status_file) as f:
                return f.read().strip() or None
        except FileNotFoundError:
            return None

    def test_a_hanging_update_check_freezes_nothing(self):
        self.driver.execute("window.checkSettled = false;"
                            "window.vellmark.invoke('check_for_updates', {}).finally(() => { checkSettled = true; });")
        harness.wait_for(lambda: any(line.startswith("CONNECT ") for line in self.silent.requests),
                         what="the check to reach the silent server")

        # Each of these is answered while the check is still out: a blocked
        # main loop could answer none of them before the check gave up.
        self.assertIs(self.driver.execute("return checkSettled"), False)
        answer = self.driver.invoke("open_preview_window", {"name": "Meanwhile", "url": self.site.url + "/meanwhile"})
        self.assertEqual(answer, ["resolved", f"Preview window: {self.site.url}/meanwhile,Meanwhile"])
        harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Meanwhile"), what="the preview window")
        harness.wait_for(lambda: "/meanwhile" in self.site.requests, what="the previewed site")
        self.driver.switch_to_page(harness.is_main_page, "the main window")
        self.driver.type("#app_name_input", "Typed Meanwhile")
        self.assertEqual(self.driver.execute("return $('#app_name_input').val()"), "Typed Meanwhile")
        self.assertIs(self.driver.execute("return checkSettled"), False)

        # Quit while the check still waits: the maker ends at once, with 0.
        main = harness.wait_for(lambda: harness.windows_named(self.xvfb.display, "Vellmark"), what="the main window")[0]
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", main)
        harness.xdotool(self.xvfb.display, "key", "ctrl+q")
        self.assertEqual(harness.wait_for(self.status, timeout=10, what="the maker to end"), "0")


if __name__ == "__main__":
    unittest.main()
