"""A window whose web page process dies loads its page again; one whose page
keeps dying shows the program's own notice until the user chooses Reload.

The real programs under Xvfb; their page processes are ended with SIGKILL, as
the system ends them when memory runs out. The engine ends a WebDriver
session when the page's process dies, so the driver attaches to the running
program and opens a new session after each death."""

import contextlib
import os
import re
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import unittest

import harness
from test_runtime import make_bundle, write_config

SITE_PAGE = """<html><head><title>Site</title></head><body>
<h1 id="hello">Hello</h1>
<a id="action" href="vellmark-action:reload">the notice's own link</a>
</body></html>"""

ENDED = "The web page process of window `{}` ended: it crashed."
RELOADING = ENDED + " Loading the page again."
STOPPING = ENDED + " It ended too often to be loaded again on its own; the window waits for Reload."

NOTICE_TEXT = "The page stopped working"


# What VELLMARK_DEBUG adds on standard error: the program's trace, each
# window's lines and the drawing it chose.
TRACE = re.compile(r"window `[^`]*`: |drawing in software: |GPU compositing on: ")


def lines(program):
    """The program's own lines, less its trace. Without a session bus, as
    here, the engine's sandboxed page processes warn that they reach none
    (GLib's "** (...)" lines, each after an empty one); those are the
    engine's, not ours."""
    return [line for line in program.output().splitlines()
            if line and not line.startswith("** (") and not TRACE.match(line)]


def wait_trace(program, text, count=1):
    """Until the program's trace has said `text` `count` times."""
    harness.wait_for(lambda: program.alive() and program.output().count(text) >= count, what=repr(text),
                     detail=program.output)


class RuntimeRecovery(harness.SiteFixture, unittest.TestCase):
    """The site app's window, each case on a fresh start of the runtime."""

    PAGES = {"/p": SITE_PAGE, "/p/later": SITE_PAGE}

    def setUp(self):
        self.site.requests.clear()
        folder = tempfile.mkdtemp(prefix="vellmark-bundle-")
        self.addCleanup(shutil.rmtree, folder, True)
        executable, config = make_bundle(folder)
        write_config(config, self.site.url + "/p", "Recovering Site")
        port = harness.free_port()
        self.program = harness.Program([executable], self.xvfb.env(VELLMARK_DEBUG="1",
                                                                   **harness.AttachedWebDriver.attach_env(port)))
        self.addCleanup(self.program.kill)
        self.driver = harness.AttachedWebDriver(port)
        self.addCleanup(self.driver.quit)
        self.wait_for_site()

    def wait_for_site(self):
        """Waits until the window shows the site with its page answering."""
        def answers():
            try:
                return self.driver.execute("return document.readyState === 'complete' && location.protocol === 'http:'"
                                           " && document.getElementById('hello').textContent")
            except harness.WebDriverError:
                self.driver.new_session()  # the page it was on is gone
                return False
        return harness.wait_for(lambda: self.program.alive() and answers(), what="the site")

    def kill(self, expected_requests):
        """Kills the page process and waits for the site to be asked for its
        page `expected_requests` times in all."""
        harness.kill_web_processes(self.program.process.pid)
        harness.wait_for(lambda: self.program.alive() and len(self.site.requests) >= expected_requests,
                         timeout=30, what="the site to be asked again")

    def test_the_page_loads_again_where_it_was_and_starts_afresh(self):
        # Within the page too: the history API moves the address without a load.
        self.driver.execute("window.leftBehind = 1; history.pushState(null, '', '/p/later?step=2');")
        self.kill(2)
        self.assertEqual(self.site.requests, ["/p", "/p/later?step=2"])
        self.driver.new_session()
        self.assertEqual(self.wait_for_site(), "Hello")
        self.assertEqual(self.driver.execute("return [location.href, typeof window.leftBehind]"),
                         [self.site.url + "/p/later?step=2", "undefined"])
        self.assertEqual(lines(self.program), [RELOADING.format("main")])

    def test_the_third_end_within_a_minute_leaves_the_notice_until_Reload(self):
        # Three ends come well within a minute of each other here: the first
        # two reload at once, which is what the test waits for.
        self.kill(2)
        self.wait_for_site()
        self.kill(3)
        self.wait_for_site()
        harness.kill_web_processes(self.program.process.pid)
        harness.wait_for(lambda: len(lines(self.program)) == 3, what="the third line")
        self.assertEqual(lines(self.program), [RELOADING.format("main")] * 2 + [STOPPING.format("main")])

        self.driver.new_session()
        harness.wait_for(lambda: NOTICE_TEXT in self.driver.execute("return document.body.innerText"),
                         what="the notice")
        text = self.driver.execute("return document.body.innerText")
        self.assertIn(self.site.url + "/p", text)
        # The program's own page: no address of the site's, no page-side
        # interface, nothing loaded from anywhere.
        self.assertEqual(self.driver.execute(
            "return [location.href, typeof window.vellmark, document.scripts.length,"
            " performance.getEntriesByType('resource').length]"),
            ["about:blank", "undefined", 0, 0])

        # The third line says the window reloads no more on its own.
        self.assertEqual(len(self.site.requests), 3)
        # A click that no person made does not count either.
        self.driver.execute("document.getElementById('reload').click();")
        wait_trace(self.program, "reload action refused: no person followed the link")
        self.assertEqual(len(self.site.requests), 3)
        self.assertIn(NOTICE_TEXT, self.driver.execute("return document.body.innerText"))

        self.driver.click("#reload")
        harness.wait_for(lambda: len(self.site.requests) == 4, what="the site after Reload")
        self.assertEqual(self.wait_for_site(), "Hello")
        self.assertEqual(self.site.requests, ["/p"] * 4)
        self.assertEqual(len(lines(self.program)), 3)

    def test_a_site_cannot_take_the_reload_action(self):
        before = self.driver.execute("return location.href")
        self.driver.click("#action")
        wait_trace(self.program, "reload action: nothing to reload")
        self.driver.execute("location.href = 'vellmark-action:reload';")
        wait_trace(self.program, "reload action refused: no person followed the link")
        self.assertEqual(self.driver.execute("return location.href"), before)
        self.assertEqual(self.site.requests, ["/p"])
        self.assertEqual(lines(self.program), [])


class HeldSite(harness.LocalSite):
    """A site on 127.0.0.1 whose answers wait until `release()`, so a window
    can be caught before it has shown any page of the site."""

    def __init__(self):
        self.released = threading.Event()
        super().__init__(page=SITE_PAGE, before_answer=lambda handler: self.released.wait(60))

    def release(self):
        self.released.set()

    def close(self):
        self.release()
        super().close()


class RuntimeRecoveryBeforeTheSite(unittest.TestCase):
    def test_a_window_that_showed_no_page_of_the_site_opens_the_configured_address(self):
        with harness.Xvfb() as xvfb, tempfile.TemporaryDirectory() as folder:
            site = HeldSite()
            self.addCleanup(site.close)
            executable, config = make_bundle(folder)
            write_config(config, site.url + "/held?x=1", "Held Site")
            port = harness.free_port()
            program = harness.Program([executable], xvfb.env(**harness.AttachedWebDriver.attach_env(port)))
            self.addCleanup(program.kill)
            harness.wait_for(lambda: program.alive() and site.requests, what="the site to be asked")
            harness.kill_web_processes(program.process.pid)
            harness.wait_for(lambda: program.alive() and len(site.requests) == 2, timeout=30,
                             what="the site to be asked again")
            site.release()
            self.assertEqual(site.requests, ["/held?x=1"] * 2)
            self.assertEqual(lines(program), [RELOADING.format("main")])
            driver = harness.AttachedWebDriver(port)
            self.addCleanup(driver.quit)
            harness.wait_for(lambda: driver.execute("return document.readyState === 'complete' && location.href")
                             == site.url + "/held?x=1", what="the site")
            self.assertEqual(driver.execute("return document.getElementById('hello').textContent"), "Hello")


class MakerRecovery(harness.SiteFixture, unittest.TestCase):
    """The maker's own page, served by the program with its page-side
    interface, and the Preview window beside it."""

    def setUp(self):
        self.site.requests.clear()
        port = harness.free_port()
        self.program = harness.Program([harness.MAKER], self.xvfb.env(**harness.AttachedWebDriver.attach_env(port)))
        self.addCleanup(self.program.kill)
        self.driver = harness.AttachedWebDriver(port)
        self.addCleanup(self.driver.quit)
        self.wait_for_form()

    def wait_for_form(self):
        def ready():
            try:
                self.driver.switch_to(next(h for h in self.driver.handles() if self.is_main(h)))
                return self.driver.execute("return document.readyState === 'complete'"
                                           " && typeof window.vellmark === 'object'"
                                           " && !!document.getElementById('app_name_input')")
            except (harness.WebDriverError, StopIteration):
                self.driver.new_session()
                return False
        harness.wait_for(lambda: self.program.alive() and ready(), what="the maker's form")

    def is_main(self, handle):
        self.driver.switch_to(handle)
        return self.driver.execute("return location.href").startswith("vellmark:")

    def form(self):
        return self.driver.execute("return [app_name_input.value, app_url_input.value]")

    def check_the_bridge(self):
        """A command through the page-side interface works, and the raw
        channel without this run's token is still refused."""
        self.assertEqual(self.driver.invoke("no_such_command"), ["rejected", "command no_such_command not found"])
        refusal = self.driver.execute_async(
            "const done = arguments[0];"
            "window.webkit.messageHandlers.vellmark.postMessage(JSON.stringify({kind: 'invoke', name: 'x'}))"
            ".then((v) => done(['resolved', v]), (e) => done(['rejected', String(e && e.message || e)]));")
        self.assertEqual(refusal[0], "rejected")
        self.assertIn("native calls are not allowed for window `main`", refusal[1])

    def test_the_page_comes_back_with_an_empty_form_and_its_native_commands(self):
        self.driver.type("#app_name_input", "Typed Name")
        self.driver.type("#app_url_input", "http://typed.test")
        self.assertEqual(self.form(), ["Typed Name", "http://typed.test"])

        harness.kill_web_processes(self.program.process.pid)
        harness.wait_for(lambda: self.program.alive() and lines(self.program), what="the line on standard error")
        self.driver.new_session()
        self.wait_for_form()
        self.assertEqual(self.form(), ["", ""])
        self.check_the_bridge()
        url = self.site.url + "/after/recovery"
        self.assertEqual(self.driver.invoke("open_preview_window", {"name": "Afterwards", "url": url}),
                         ["resolved", f"Preview window: {url},Afterwards"])
        harness.wait_for(lambda: "/after/recovery" in self.site.requests, what="the preview's site")
        self.assertEqual(lines(self.program), [RELOADING.format("main")])

    def test_Reload_on_the_notice_brings_the_page_back_with_its_interface(self):
        for ended in range(1, 4):
            harness.kill_web_processes(self.program.process.pid)
            harness.wait_for(lambda: self.program.alive() and len(lines(self.program)) == ended,
                             what="the line on standard error")
            if ended < 3:
                self.driver.new_session()
                self.wait_for_form()
        self.assertEqual(lines(self.program), [RELOADING.format("main")] * 2 + [STOPPING.format("main")])
        self.driver.new_session()
        harness.wait_for(lambda: NOTICE_TEXT in self.driver.execute("return document.body.innerText"),
                         what="the notice")
        # In a window of the program's own pages, the notice still gets none
        # of their interface.
        self.assertEqual(self.driver.execute("return [location.href, typeof window.vellmark]"),
                         ["about:blank", "undefined"])
        self.driver.click("#reload")
        self.wait_for_form()
        self.check_the_bridge()
        self.assertEqual(len(lines(self.program)), 3)

    def test_when_every_page_process_dies_both_windows_come_back(self):
        url = self.site.url + "/previewed"
        self.assertEqual(self.driver.invoke("open_preview_window", {"name": "Previewed", "url": url})[0], "resolved")
        harness.wait_for(lambda: self.site.requests == ["/previewed"], what="the preview's site")

        harness.kill_web_processes(self.program.process.pid)
        harness.wait_for(lambda: self.program.alive() and len(self.site.requests) == 2, timeout=30,
                         what="the preview to ask for its site again")
        harness.wait_for(lambda: len(lines(self.program)) == 2, what="a line for each window")
        self.assertEqual(sorted(lines(self.program)), [RELOADING.format("main"), RELOADING.format("preview")])
        self.driver.new_session()
        self.wait_for_form()
        self.check_the_bridge()
        self.assertEqual(self.site.requests, ["/previewed"] * 2)

    def test_a_preview_of_a_site_that_is_down_shows_the_notice_then_the_site(self):
        port = harness.free_port()
        url = f"http://127.0.0.1:{port}/later"
        self.assertEqual(self.driver.invoke("open_preview_window", {"name": "Not Yet", "url": url})[0], "resolved")

        def preview_text():
            self.driver.switch_to_page(lambda href: href == "about:blank" or href.startswith(url), "the preview")
            return self.driver.execute("return document.body ? document.body.innerText : ''")
        harness.wait_for(lambda: "Not Yet cannot reach its site" in preview_text(), what="the notice")
        self.assertIn(url, preview_text())
        site = harness.LocalSite(port=port)
        self.addCleanup(site.close)
        harness.wait_for(lambda: "Hello" in preview_text(), what="the site in the preview")
        self.assertEqual(site.requests, ["/later"])
        self.driver.switch_to_page(harness.is_main_page, "the main window")
        self.check_the_bridge()


class TlsSite:
    """An HTTPS server on 127.0.0.1 with a self-signed certificate that no
    one trusts; it counts the connections made to it."""

    def __init__(self, folder):
        self.key, self.cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key,
                        "-out", self.cert, "-days", "2", "-subj", "/CN=127.0.0.1"],
                       check=True, capture_output=True)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(self.cert, self.key)
        self.connections = 0
        self.socket = socket.create_server(("127.0.0.1", 0))
        self.url = f"https://127.0.0.1:{self.socket.getsockname()[1]}"
        self._serving = threading.Thread(target=self._serve, daemon=True)
        self._serving.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections += 1
            with contextlib.suppress(OSError):
                with self.context.wrap_socket(connection, server_side=True) as tls:
                    tls.recv(1)
            connection.close()

    def close(self):
        with contextlib.suppress(OSError):
            self.socket.shutdown(socket.SHUT_RDWR)
        self.socket.close()


REFUSED_LINKS_PAGE = """<html><head><title>Site</title></head><body>
<h1 id="hello">Hello</h1>
<a id="nowhere" href="nothing-handles-this:abc">an address nothing opens</a>
<a id="blocked" href="http://127.0.0.1:6000/x">a port of the X server</a>
<a id="taken" href="http://127.0.0.1:6000/taken" onclick="event.preventDefault()">a link the page takes</a>
</body></html>"""


class SiteOutOfReach(harness.DisplayFixture, unittest.TestCase):
    """A site app whose site cannot be reached shows its own notice and
    comes back by itself; each case on a fresh start of the runtime, with
    its trace."""

    TITLE = "Far Away Site"

    def start(self, url):
        folder = tempfile.mkdtemp(prefix="vellmark-bundle-")
        self.addCleanup(shutil.rmtree, folder, True)
        executable, config = make_bundle(folder)
        write_config(config, url, self.TITLE)
        port = harness.free_port()
        self.program = harness.Program(
            [executable], self.xvfb.env(VELLMARK_DEBUG="1", **harness.AttachedWebDriver.attach_env(port)))
        self.addCleanup(self.program.kill)
        self.driver = harness.AttachedWebDriver(port)
        self.addCleanup(self.driver.quit)

    def traced(self, text):
        return [line for line in self.program.output().splitlines() if text in line]

    def wait_trace(self, text, count=1):
        harness.wait_for(lambda: self.program.alive() and len(self.traced(text)) >= count, what=repr(text))

    def page_text(self):
        try:
            return self.driver.execute("return document.body ? document.body.innerText : ''")
        except harness.WebDriverError:
            return ""

    def wait_for_notice(self, heading):
        harness.wait_for(lambda: heading in self.page_text(), what="the notice")
        return self.page_text()

    def site_on_a_port_that_is_down(self):
        port = harness.free_port()
        url = f"http://127.0.0.1:{port}/app?x=1"
        self.start(url)
        self.wait_trace("unreachable notice for " + url)
        return port, url

    def wait_for_site(self, url):
        harness.wait_for(lambda: self.program.alive() and self.driver.execute(
            "return document.readyState === 'complete' && location.href") == url
            and "Hello" in self.page_text(), what="the site")

    def test_a_server_down_at_start_gets_the_notice_and_the_site_once_it_answers(self):
        port, url = self.site_on_a_port_that_is_down()
        text = self.wait_for_notice(self.TITLE + " cannot reach its site")
        self.assertIn("The server did not accept the connection.", text)
        self.assertIn(url, text)
        self.assertIn("Try Again", text)
        self.assertEqual(self.driver.execute("return [document.scripts.length, typeof window.vellmark]"),
                         [0, "undefined"])

        site = harness.LocalSite(port=port)
        self.addCleanup(site.close)
        self.wait_for_site(url)
        self.assertEqual(site.requests, ["/app?x=1"])
        self.assertTrue(self.traced("trying again after a wait: " + url))
        self.assertFalse(self.traced("trying again on Try Again"))
        self.assertTrue(self.traced("unreachable notice gone"))

    def test_the_waits_grow_and_Try_Again_loads_the_site_at_once(self):
        port, url = self.site_on_a_port_that_is_down()
        # Two tries on their own fail first; the third would wait twelve
        # seconds, far longer than a click takes.
        self.wait_trace("try again in 12 s")
        self.assertEqual([line.split(": ", 1)[1] for line in self.traced("try again in")],
                         ["try again in 3 s", "try again in 6 s", "try again in 12 s"])
        self.wait_for_notice("Try Again")
        site = harness.LocalSite(port=port)
        self.addCleanup(site.close)
        self.driver.click("#reload")
        self.wait_for_site(url)
        self.assertEqual(len(self.traced("trying again on Try Again")), 1)
        self.assertEqual(len(self.traced("trying again after a wait")), 2)
        self.assertEqual(site.requests, ["/app?x=1"])

    def test_a_certificate_no_one_trusts_is_said_and_not_tried_again(self):
        folder = tempfile.mkdtemp(prefix="vellmark-tls-")
        self.addCleanup(shutil.rmtree, folder, True)
        site = TlsSite(folder)
        self.addCleanup(site.close)
        url = site.url + "/secure"
        self.start(url)
        self.wait_trace("no try again for " + url)
        text = self.wait_for_notice(self.TITLE + " did not open its site")
        self.assertIn("certificate", text)
        self.assertIn(url, text)
        self.assertNotIn("Try Again", text)
        self.assertEqual(self.driver.execute("return document.links.length"), 0)
        # The engine met the server: what it refused is the certificate.
        self.assertGreaterEqual(site.connections, 1)
        self.assertEqual(self.traced("try again in"), [])

    def test_a_link_the_engine_will_not_follow_is_said_in_a_line(self):
        site = harness.LocalSite(page=REFUSED_LINKS_PAGE)
        self.addCleanup(site.close)
        self.start(site.url + "/links")
        self.wait_for_site(site.url + "/links")
        # A link the page takes for itself is the page's: it is said before
        # the next click's line, or never.
        self.driver.click("#taken")
        for link, address in (("#blocked", "http://127.0.0.1:6000/x"), ("#nowhere", "nothing-handles-this:abc")):
            with self.subTest(address=address):
                self.driver.click(link)
                self.wait_trace("bar shown: refused: Not opened: " + address)
                # The page stays as it was, and nothing is tried again.
                self.assertEqual(self.driver.execute("return location.href"), site.url + "/links")
                self.assertIn("Hello", self.page_text())
        self.assertEqual([line.split(": ", 1)[1] for line in self.traced("engine refused")],
                         ["engine refused http://127.0.0.1:6000/x", "engine refused nothing-handles-this:abc"])
        self.assertEqual(self.traced("unreachable notice"), [])

    def test_a_configured_address_on_a_refused_port_is_said_in_a_line(self):
        self.start("http://127.0.0.1:6000/start")
        self.wait_trace("bar shown: refused: Not opened: http://127.0.0.1:6000/start")
        self.assertEqual(self.traced("unreachable notice"), [])


if __name__ == "__main__":
    unittest.main()
