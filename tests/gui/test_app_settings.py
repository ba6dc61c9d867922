"""A site app's own settings reach its pages: the user agent the site sees,
the user's style sheet and script, the proxy, and light or dark from the
app's choice or the desktop's settings portal. The real runtime on a local
site, its settings written as the command writes them."""

import http.server
import os
import signal
import subprocess
import threading
import unittest
import urllib.request

import harness
from test_site_tab import SiteAppCase

COLOURS = "matchMedia('(prefers-color-scheme: dark)').matches"


class SettingsPortal:
    """The desktop's settings portal on the class's bus (tests/support/settings_portal.cpp)."""

    def __init__(self, bus, scheme):
        self.lines = []
        self.process = subprocess.Popen([os.path.join(harness.BUILD_DIR, "test-tools", "vm_settings_portal"),
                                         str(scheme)], env={**os.environ, **bus.env()}, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        threading.Thread(target=lambda: self.lines.extend(self.process.stdout), daemon=True).start()
        harness.wait_for(lambda: '{"ready": true}\n' in self.lines, timeout=30, what="the settings portal")

    def change(self, scheme):
        self.process.stdin.write(f"color-scheme {scheme}\n")
        self.process.stdin.flush()

    def close(self):
        harness.end_process(self.process)
        self.process.stdin.close()
        self.process.stdout.close()


class ForwardingProxy:
    """An HTTP proxy on 127.0.0.1 that notes each request line and fetches
    it from the local site."""

    def __init__(self):
        self.requests = []
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                proxy.requests.append(self.requestline)
                with urllib.request.urlopen(self.path, timeout=30) as answer:
                    body = answer.read()
                    content_type = answer.headers.get("Content-Type", "text/html")
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class PagesFollowTheSettings(SiteAppCase):

    def test_user_agent_style_sheet_script_and_appearance(self):
        self.keep_settings(["user-agent=Agent/7 (the user's own)", "style-sheet=/home/x/dark.css",
                            "script=/home/x/mark.js", "appearance=dark"],
                           {"style.css": "body { background: rgb(1, 2, 3) !important }",
                            "script.js": "window.userMark = 'mine';"})
        running = self.start()
        self.assertEqual(running.driver.execute("return navigator.userAgent"), "Agent/7 (the user's own)")
        self.assertEqual(running.driver.execute("return getComputedStyle(document.body).backgroundColor"),
                         "rgb(1, 2, 3)")
        harness.wait_for(lambda: running.driver.execute("return window.userMark") == "mine", what="the script")
        self.assertTrue(running.driver.execute("return " + COLOURS))

    def test_a_change_while_the_app_runs_says_when_it_applies(self):
        running = self.start()
        app_id = "com.vellmark.Tab" + str(self.apps)
        # The launcher entry the command finds the app by is written beside the first load.
        harness.wait_for(lambda: os.path.exists(os.path.join(self.xvfb.home, ".local", "share", "applications",
                                                             app_id + ".desktop")), what="the launcher entry")
        env = self.xvfb.env(**self.bus.env())
        changed = subprocess.run([harness.COMMAND, "set", app_id, "user-agent", "Later/2"], env=env,
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual((changed.returncode, changed.stdout),
                         (0, f"{self.title}: user-agent Later/2 (applies at its next start)\n"), changed.stderr)
        self.assertNotEqual(running.driver.execute("return navigator.userAgent"), "Later/2")
        running.end(signal.SIGTERM)
        again = subprocess.run([harness.COMMAND, "set", app_id, "user-agent", "default"], env=env,
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(again.stdout, f"{self.title}: user-agent default\n")

    def test_the_settings_window_changes_them_as_the_command_does(self):
        running = self.start()
        display = self.xvfb.display
        window = harness.wait_for(lambda: self.windows(running), what="the window")[0]
        harness.xdotool(display, "windowfocus", "--sync", window)
        harness.xdotool(display, "key", "ctrl+comma")
        settings = harness.wait_for(lambda: harness.windows_named(display, self.title + " Settings"),
                                    what="the Settings window", detail=running.program.output)[0]
        kept = os.path.join(self.data_folder(self.apps), "settings.ini")

        def settings_file():
            return open(kept).read() if os.path.exists(kept) else ""

        def said(text):
            harness.wait_for(lambda: text in running.program.output(), what=repr(text),
                             detail=running.program.output)

        later = f"Applies at the next start of {self.title}."
        for keys, line, told in (
                # A switch's key turns it over.
                (["alt+b"], "background=on", "setting background on: " + later),
                (["alt+u", "type:Mine/4", "Return"], "user-agent=Mine/4", "setting user-agent Mine/4: " + later),
                (["alt+a", "Down"], "appearance=light", "setting appearance light: " + later),
                (["alt+l"], "start-at-login=on",
                 "setting start-at-login on: Starts with your session from now on.")):
            with self.subTest(line):
                harness.xdotool(display, "windowfocus", "--sync", settings)
                for key in keys:
                    if key.startswith("type:"):
                        harness.xdotool(display, "type", key[5:])
                    else:
                        harness.xdotool(display, "key", key)
                said(told)
                self.assertIn(line, settings_file())
        entry = os.path.join(self.xvfb.home, ".config", "autostart", "com.vellmark.Tab" + str(self.apps) + ".desktop")
        self.assertTrue(os.path.exists(entry))

        # A value the setting does not take changes nothing, and says why.
        before = settings_file()
        harness.xdotool(display, "windowfocus", "--sync", settings)
        harness.xdotool(display, "key", "alt+p")
        harness.xdotool(display, "type", "ftp://elsewhere")
        harness.xdotool(display, "key", "Return")
        said("setting proxy ftp://elsewhere: ")
        self.assertEqual(settings_file(), before)
        self.assertNotEqual(running.driver.execute("return navigator.userAgent"), "Mine/4")

    def test_the_proxy_sees_the_requests(self):
        proxy = ForwardingProxy()
        self.addCleanup(proxy.close)
        self.keep_settings(["proxy=" + proxy.url])
        running = self.start()
        self.assertEqual(running.driver.execute("return document.title"), "Start")
        self.assertIn("GET " + self.site.url + "/ HTTP/1.1", proxy.requests)

    def test_light_or_dark_follows_the_portal_unless_the_app_chooses(self):
        portal = SettingsPortal(self.bus, 1)
        self.addCleanup(portal.close)
        running = self.start()
        harness.wait_for(lambda: running.driver.execute("return " + COLOURS), what="dark from the portal")
        portal.change(2)
        harness.wait_for(lambda: not running.driver.execute("return " + COLOURS), what="light after the change")
        running.close()
        self.keep_settings(["appearance=light"])
        portal.change(1)
        running = self.start()
        self.assertFalse(running.driver.execute("return " + COLOURS))


if __name__ == "__main__":
    unittest.main()
