"""WebKitWebDriver sessions on the programs."""

import contextlib
import json
import subprocess
import tempfile
import urllib.error
import urllib.request

from .processes import end_process_group, keep_log, read_shared_file
from .sites import free_port
from .timing import wait_for


class WebDriverError(Exception):
    pass


class WebDriver:
    """A WebKitWebDriver session on a program started with automation on."""

    def __init__(self, xvfb, binary, extra_env=None):
        self.port = free_port()
        env = xvfb.env(VELLMARK_AUTOMATION="1", **(extra_env or {}))
        # The program inherits the driver's streams: keep them to read its lines.
        self.log = tempfile.TemporaryFile()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                       stdout=self.log, stderr=self.log, start_new_session=True)
        # A caller gets nothing to quit if this fails: the driver, and the
        # program it started, end here.
        try:
            wait_for(self._ready, what="WebKitWebDriver")
            caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": binary, "args": []}}}}
            answer = self._call("POST", "/session", caps, timeout=60)
            self.session = answer["sessionId"]
        except BaseException:
            self._end_driver()
            raise

    def _ready(self):
        try:
            self._call("GET", "/status", timeout=2)
            return True
        except (OSError, WebDriverError):
            return False

    def _call(self, method, path, body=None, timeout=30):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise WebDriverError(error.read().decode(errors="replace")) from None

    def call(self, method, path, body=None, timeout=30):
        return self._call(method, f"/session/{self.session}{path}", body, timeout)

    def execute(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def invoke(self, name, args=None):
        """window.vellmark.invoke from the page: ("resolved", value) or ("rejected", text)."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.vellmark.invoke(arguments[0], arguments[1]).then("
            "  (v) => done(['resolved', v]), (e) => done(['rejected', String(e)]));",
            name, args)

    # How WebDriver passes an element to a script and back.
    ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"

    def find(self, selector):
        element = self.call("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(element.values()))

    def click(self, selector):
        """Clicks the element's centre once hit testing finds the element
        there, as the driver's own check does: the driver refused such a click
        ("element not interactable") about once in forty runs of the about
        box's tests, with the button found there a moment later."""
        element = self.find(selector)
        wait_for(lambda: self.execute(
            "const e = arguments[0], r = e.getBoundingClientRect();"
            "const x = r.left + r.width / 2, y = r.top + r.height / 2;"
            # Out of view, the driver scrolls it in first.
            "if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return true;"
            "return document.elementsFromPoint(x, y).includes(e);",
            {self.ELEMENT_KEY: element}), timeout=10, what=f"{selector} under the pointer",
            detail=lambda: self.where(selector))
        try:
            self.call("POST", f"/element/{element}/click", {})
        except WebDriverError as error:
            seen = self.call("GET", f"/element/{element}/rect")
            raise WebDriverError(f"{error}\n{selector}: {self.where(selector)}; to the driver: {seen}") from None

    def where(self, selector):
        """What a click needs to know of an element: its box, whether it
        shows, the window's size and what lies at the box's centre."""
        return self.execute(
            "const e = document.querySelector(arguments[0]);"
            "if (e === null) return 'not in the document';"
            "const r = e.getBoundingClientRect(), s = getComputedStyle(e);"
            "const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
            "return {box: [r.left, r.top, r.width, r.height], window: [innerWidth, innerHeight],"
            "        scrolled: [scrollX, scrollY], page: [document.documentElement.scrollWidth,"
            "        document.documentElement.scrollHeight],"
            "        display: s.display, visibility: s.visibility, opacity: s.opacity,"
            "        at_centre: top === null ? null : top.outerHTML.slice(0, 120)};", selector)

    def type(self, selector, text):
        self.call("POST", f"/element/{self.find(selector)}/value", {"text": text})

    def clear(self, selector):
        self.call("POST", f"/element/{self.find(selector)}/clear", {})

    def keys(self, *actions):
        """Key actions: ("down", value) / ("up", value)."""
        steps = [{"type": "key" + kind.capitalize(), "value": value} for kind, value in actions]
        self.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": steps}]})
        self.call("DELETE", "/actions")

    def wait_ready(self):
        wait_for(lambda: self.execute("return document.readyState") == "complete", what="page load")

    def output(self):
        return read_shared_file(self.log)

    def handles(self):
        return self.call("GET", "/window/handles")

    def switch_to(self, handle):
        self.call("POST", "/window", {"handle": handle})

    def switch_to_page(self, predicate, what="window"):
        """Switches to the window whose location.href satisfies `predicate`."""
        def find():
            for handle in self.handles():
                self.switch_to(handle)
                with contextlib.suppress(WebDriverError):
                    if predicate(self.execute("return location.href")):
                        return handle
            return None
        return wait_for(find, what=what)

    def quit(self):
        with contextlib.suppress(Exception):
            self._call("DELETE", f"/session/{self.session}", timeout=10)
        self._end_driver()

    def _end_driver(self):
        keep_log(self.output(), f"driver-{self.port}")
        end_process_group(self.driver)
        self.log.close()


class AttachedWebDriver(WebDriver):
    """A WebKitWebDriver session on a program that is already running, started
    with `attach_env`. The engine ends a session when the page's web process
    dies; this driver can open a new one on the same program afterwards,
    which a driver that started the program itself cannot."""

    def __init__(self, inspector_port):
        self.port = free_port()
        self.log = tempfile.TemporaryFile()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}",
                                        f"--target=127.0.0.1:{inspector_port}"],
                                       stdout=self.log, stderr=self.log, start_new_session=True)
        try:
            wait_for(self._ready, what="WebKitWebDriver")
            # The program may not listen yet.
            wait_for(self._try_session, what="a session on the running program")
        except BaseException:
            self._end_driver()
            raise

    @staticmethod
    def attach_env(inspector_port):
        """What a program needs in its environment to be attached to."""
        return {"VELLMARK_AUTOMATION": "1", "WEBKIT_INSPECTOR_SERVER": f"127.0.0.1:{inspector_port}"}

    def _try_session(self):
        try:
            self.session = self._call("POST", "/session", {"capabilities": {}}, timeout=60)["sessionId"]
            return True
        except (OSError, WebDriverError, KeyError, TypeError):
            return False

    def new_session(self):
        """A fresh session, for after the page's web process died."""
        with contextlib.suppress(Exception):
            self._call("DELETE", f"/session/{self.session}", timeout=10)
        wait_for(self._try_session, what="a new session")
