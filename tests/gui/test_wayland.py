"""Both programs in a Wayland session (weston's headless back end), as most
desktops now run: they start, show their page, a second start of the same
program gives way to the first, and the application id a Wayland desktop
matches with a launcher entry is the entry's file name."""

import os
import re
import unittest

import harness
from test_desktop import SITE, make_bundle

# The client side of the Wayland protocol, as libwayland logs it.
PROTOCOL_LOG = {"WAYLAND_DEBUG": "client"}


def app_ids(log):
    return re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', log)


def toplevels(log):
    return len(re.findall(r"xdg_surface@\d+\.get_toplevel\(", log))


class WaylandSession(harness.SiteAppsFixture, unittest.TestCase):
    WAYLAND = True
    BUS = True
    PAGE = SITE

    def env(self, **extra):
        return self.weston.env(**self.bus.env(), **PROTOCOL_LOG, **extra)

    def assert_second_start_gives_way(self, argv, first_log):
        """A second start ends at once with status 0 and opens no window;
        the first still runs with its one window."""
        second = harness.Program(argv, self.env())
        self.addCleanup(second.kill)
        self.assertEqual(second.wait(timeout=60), 0, second.stderr[-2000:])
        self.assertEqual(toplevels(second.stderr), 0)
        self.assertEqual(toplevels(first_log()), 1)

    def test_the_maker(self):
        driver = harness.WebDriver(self.weston, harness.MAKER, {**self.bus.env(), **PROTOCOL_LOG})
        self.addCleanup(driver.quit)
        driver.wait_ready()
        self.assertTrue(harness.is_main_page(driver.execute("return location.href")))
        self.assertEqual(driver.execute("return typeof window.vellmark.invoke"), "function")
        self.assertEqual(driver.execute("return document.getElementById('app_name_input') !== null"), True)
        # The installed launcher entry is app.vellmark.Vellmark.desktop.
        self.assertEqual(app_ids(driver.output()), ["app.vellmark.Vellmark"])
        self.assert_second_start_gives_way([harness.MAKER], driver.output)

    def test_a_site_app(self):
        app = make_bundle(self.folder, "Mail", "com.vellmark.Mail", self.site.url + "/inbox")
        port = harness.free_port()
        program = harness.Program([app], self.env(**harness.AttachedWebDriver.attach_env(port)))
        self.addCleanup(program.kill)
        driver = harness.AttachedWebDriver(port)
        self.addCleanup(driver.quit)
        harness.wait_for(lambda: program.alive() and driver.execute("return document.readyState") == "complete"
                         and driver.execute("return document.body.textContent") == "site", what="the site")
        self.assertIn("/inbox", self.site.requests)

        # Written beside the site's first load, so perhaps a moment after it.
        applications = os.path.join(self.weston.home, ".local", "share", "applications")
        entries = harness.wait_for(
            lambda: os.path.isdir(applications) and [e for e in os.listdir(applications) if e.endswith(".desktop")],
            what="the launcher entry")
        self.assertEqual([entry[:-len(".desktop")] for entry in entries], app_ids(program.output()))
        self.assert_second_start_gives_way([app], program.output)


if __name__ == "__main__":
    unittest.main()
