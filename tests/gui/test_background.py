"""A site app that runs on in the background: closing its window hides it,
its notifications still come, a new start or a notification's click shows
it again, a status icon of its own on a panel's watcher, Quit ends it, and
the offer to run on once the user allows notifications. The real runtime on
a private session bus with a notification server and a panel of the test's
own."""

import json
import os
import subprocess
import threading
import unittest

import harness
from test_desktop import RunningApp, make_bundle
from test_site_tab import ASKING, NOTEBOOK, PLAIN, SiteAppCase


class TrayHost:
    """A panel's status-icon watcher on the class's bus (tests/support/tray_host.cpp)."""

    def __init__(self, bus):
        self.events = []
        self.process = subprocess.Popen([os.path.join(harness.BUILD_DIR, "test-tools", "vm_tray_host")],
                                        env={**os.environ, **bus.env()}, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        harness.wait_for(lambda: {"watcher": True} in self.events, timeout=30, what="the status icon watcher")

    def _read(self):
        for line in self.process.stdout:
            self.events.append(json.loads(line))

    def of_kind(self, kind):
        return [event[kind] for event in self.events if kind in event]

    def ask(self, line, kind):
        """Sends a person's request and answers the host's next report of `kind`."""
        before = len(self.of_kind(kind))
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return harness.wait_for(lambda: self.of_kind(kind)[before:], timeout=30, what=f"the host's {kind}")[0]

    def close(self):
        harness.end_process(self.process)
        self.process.stdin.close()
        self.process.stdout.close()


class BackgroundCase(SiteAppCase):
    PAGES = {"/": ASKING}
    DESKTOP = True
    # A panel's status-icon watcher on the class's bus (cls.host).
    TRAY = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.TRAY:
            cls.host = TrayHost(cls.bus)
            cls.addClassCleanup(cls.host.close)

    def allow_notifications(self):
        """As a user did in an earlier run."""
        os.makedirs(self.data_folder(), exist_ok=True)
        with open(os.path.join(self.data_folder(), "permissions.ini"), "w") as kept:
            kept.write(f"[{self.site.url.rstrip('/')}]\nnotifications=allow\n")

    def window(self, running):
        return harness.wait_for(lambda: self.windows(running), what="the window on screen")[0]

    def press(self, window, key):
        harness.xdotool(self.xvfb.display, "windowfocus", "--sync", window)
        harness.xdotool(self.xvfb.display, "key", key)

    def wait_trace(self, running, text, count=1):
        harness.wait_for(lambda: running.program.output().count(text) >= count, what=repr(text),
                         detail=running.program.output)

    def hidden(self, running):
        return running.program.alive() and not self.windows(running)

    def notified(self, title):
        return harness.wait_for(lambda: [n for n in self.desktop.of_kind("notify") if n["summary"] == title],
                                what=f"the notification {title!r}")[0]


class ClosingHides(BackgroundCase):
    # The title bar's close goes through the window manager.
    WINDOW_MANAGER = True

    def test_the_page_runs_on_and_comes_back_as_it_was(self):
        self.keep_settings(["background=on"])
        self.allow_notifications()
        running = self.start()
        running.driver.execute("document.body.dataset.typed = 'kept'")
        self.press(self.window(running), "ctrl+w")
        self.wait_trace(running, "hidden; the app runs on in the background")
        harness.wait_for(lambda: self.hidden(running), what="no window on screen")

        # The page still runs: its notification reaches the desktop, and a
        # click on it shows the window with the page as it was.
        running.driver.execute("mail('While hidden', 'From Jo')")
        self.desktop.click(self.notified("While hidden")["id"])
        self.window(running)
        self.assertEqual(running.driver.execute("return document.body.dataset.typed"), "kept")
        harness.wait_for(lambda: running.driver.execute("return window.clicked") == ["While hidden"],
                         what="the page to hear of the click")

        # The title bar's close hides it too, and a new start of the app
        # shows it, in the one process.
        subprocess.run(["wmctrl", "-i", "-c", str(self.window(running))], env=self.xvfb.env(), check=True)
        harness.wait_for(lambda: self.hidden(running), what="no window on screen")
        again = harness.Program([running.program.process.args[0]], self.xvfb.env(**self.last_env))
        self.addCleanup(again.kill)
        self.assertEqual(again.wait(timeout=60), 0, again.stderr)
        self.window(running)

        # Quit ends it.
        self.press(self.window(running), "ctrl+q")
        self.assertEqual(running.program.wait(timeout=60), 0)


class StatusIcon(BackgroundCase):

    TRAY = True

    def test_the_icon_shows_the_count_and_its_menu_shows_or_quits(self):
        self.keep_settings(["background=on"])
        running = self.start()
        app_id = "com.vellmark.Tab" + str(self.apps)
        item = harness.wait_for(lambda: self.host.of_kind("item"), what="the status icon")[-1]
        self.assertTrue(item["service"])
        props = self.host.ask("props", "props")
        self.assertEqual((props["Id"], props["Title"], props["IconName"], props["Status"]),
                         (app_id, self.title, app_id, "Active"))

        running.driver.execute("document.title = 'Inbox (4)'")
        harness.wait_for(lambda: self.host.ask("props", "props")["XAyatanaLabel"] == "4", what="the count")

        menu = self.host.ask("menu", "menu")
        labels = [entry["label"] for entry in menu if entry["visible"]]
        self.assertEqual(labels, ["Show " + self.title, "Quit " + self.title])

        self.press(self.window(running), "ctrl+w")
        harness.wait_for(lambda: self.hidden(running), what="no window on screen")
        self.host.ask("secondary", "secondary_activated")
        self.window(running)

        self.press(self.window(running), "ctrl+w")
        harness.wait_for(lambda: self.hidden(running), what="no window on screen")
        show = next(entry["id"] for entry in menu if entry["label"].startswith("Show "))
        self.host.ask(f"click {show}", "clicked")
        self.window(running)

        quit_entry = next(entry["id"] for entry in menu if entry["label"].startswith("Quit "))
        self.host.ask(f"click {quit_entry}", "clicked")
        self.assertEqual(running.program.wait(timeout=60), 0)

    def test_a_start_at_login_stays_hidden_until_asked_for(self):
        self.keep_settings(["background=on"])
        before = len(self.host.of_kind("item"))
        running = self.start(arguments=["--at-login"])
        self.wait_trace(running, "started hidden; the app runs in the background")
        harness.wait_for(lambda: len(self.host.of_kind("item")) > before, what="the status icon")
        self.assertTrue(self.hidden(running))
        again = harness.Program([running.program.process.args[0]], self.xvfb.env(**self.last_env))
        self.addCleanup(again.kill)
        self.assertEqual(again.wait(timeout=60), 0, again.stderr)
        self.window(running)

    def test_a_start_at_login_shows_an_app_that_ends_with_its_window(self):
        running = self.start(arguments=["--at-login"])
        self.window(running)
        self.assertNotIn("started hidden", running.program.output())

    def test_no_icon_while_the_app_ends_with_its_window(self):
        before = len(self.host.of_kind("item"))
        running = self.start()
        self.press(self.window(running), "ctrl+w")
        self.assertEqual(running.program.wait(timeout=60), 0)
        self.assertEqual(len(self.host.of_kind("item")), before)


class QuitAsksThePage(BackgroundCase):
    """Closing hides a page with unsaved work without a question (nothing is
    lost); Quit from the status icon while it is hidden shows the window
    with the page's question. Driven without automation, which would
    answer the question itself."""

    PAGES = {"/": NOTEBOOK, "/typed": PLAIN}
    WINDOW_MANAGER = True

    TRAY = True

    def test_stay_keeps_it_running_and_leave_ends_it(self):
        self.keep_settings(["background=on"])
        type(self).apps += 1
        self.title = name = "Tab " + "ABCDEFGHIJKLMNOP"[self.apps]
        app = make_bundle(self.folder, name, "com.vellmark.Tab" + str(self.apps), self.site.url + "/")
        program = harness.Program([app], self.xvfb.env(**self.bus.env(), VELLMARK_DEBUG="1"))
        self.addCleanup(program.kill)
        display = self.xvfb.display
        window = harness.wait_for(lambda: program.alive() and harness.windows_named(display, name),
                                  what="the window", detail=program.output)[0]
        harness.wait_for(lambda: f"finished {self.site.url}/" in program.output(), what="the page")
        harness.xdotool(display, "windowactivate", "--sync", window)
        harness.xdotool(display, "mousemove", "--window", window, 60, 60, "click", 1)
        harness.xdotool(display, "type", "half a mail")
        harness.wait_for(lambda: "/typed" in self.site.requests, what="the page to take the text")

        subprocess.run(["wmctrl", "-i", "-c", str(window)], env=self.xvfb.env(), check=True)
        harness.wait_for(lambda: not harness.windows_named(display, name), what="the window hidden")
        self.assertNotIn("the page asks before leaving", program.output())

        harness.wait_for(lambda: [item for item in self.host.of_kind("item")], what="the status icon")
        menu = self.host.ask("menu", "menu")
        quit_entry = next(entry["id"] for entry in menu if entry["label"] == "Quit " + name)
        for key, told in (("alt+s", "the user stays on the page"), ("alt+l", "the user leaves the page")):
            self.host.ask(f"click {quit_entry}", "clicked")
            question = harness.wait_for(lambda: harness.windows_named(display, "Leave this page\\?"),
                                        what="the page's question", detail=program.output)[0]
            self.assertEqual(harness.windows_named(display, name), [window])
            harness.xdotool(display, "windowactivate", "--sync", question)
            harness.xdotool(display, "key", key)
            harness.wait_for(lambda: told in program.output(), what=told, detail=program.output)
        self.assertEqual(program.wait(timeout=60), 0)


class TheOffer(BackgroundCase):
    """Allowing a site's notifications offers to keep the app running."""

    OFFER = "bar shown: offers: Keep {} running after its window is closed, to get its notifications?"

    def allow(self, running):
        running.driver.click("#ask")
        self.wait_trace(running, "wants to show notifications")
        self.wait_trace(running, "bar shown: asks: ")
        self.press(self.window(running), "alt+a")
        harness.wait_for(lambda: running.driver.execute("return window.answer"), what="the page's answer")

    def settings(self):
        with open(os.path.join(self.data_folder(self.apps), "settings.ini")) as f:
            return f.read()

    def test_keep_running_is_kept_and_applies_at_once(self):
        self.keep_settings(["user-agent=Mine/1"])
        running = self.start()
        self.allow(running)
        self.wait_trace(running, self.OFFER.format(self.title))
        self.press(self.window(running), "alt+k")
        self.wait_trace(running, "the user keeps the app running in the background")
        self.assertIn("background=on", self.settings())
        # The user's other choices stay.
        self.assertIn("user-agent=Mine/1", self.settings())
        self.press(self.window(running), "ctrl+w")
        harness.wait_for(lambda: self.hidden(running), what="no window on screen")

    def test_not_now_changes_nothing_and_is_not_asked_again(self):
        running = self.start()
        self.allow(running)
        self.wait_trace(running, self.OFFER.format(self.title))
        self.press(self.window(running), "alt+n")
        # Taken after the answer: the window closes, and the app with it.
        self.press(self.window(running), "ctrl+w")
        self.assertEqual(running.program.wait(timeout=60), 0)
        self.assertFalse(os.path.exists(os.path.join(self.data_folder(self.apps), "settings.ini")))

        # Kept notifications are not asked about again, so neither is this.
        again = RunningApp(self.xvfb, [running.program.process.args[0]], self.last_env)
        self.addCleanup(again.close)
        self.assertEqual(again.driver.execute_async("mail('Later', '').then(arguments[0])"), "granted")
        self.notified("Later")
        self.assertNotIn("offers: ", again.program.output())


if __name__ == "__main__":
    unittest.main()
