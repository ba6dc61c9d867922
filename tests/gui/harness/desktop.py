"""A desktop session's services on a test's own session bus."""

import json
import os
import subprocess
import threading

from .build import BUILD_DIR
from .processes import end_process
from .timing import wait_for


class SessionBus:
    """A private D-Bus session bus, as a desktop session has one. In
    `folder`, its socket is a file there (as at $XDG_RUNTIME_DIR/bus), which
    the engine's sandboxed page processes can reach too."""

    def __init__(self, folder=None):
        self.folder = folder

    def __enter__(self):
        where = ["--address=unix:path=" + os.path.join(self.folder, "bus")] if self.folder else []
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address", *where],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.__exit__()
            raise RuntimeError("dbus-daemon did not start")
        return self

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def __exit__(self, *exc):
        end_process(self.process)
        self.process.stdout.close()


class DesktopRecorder:
    """The desktop's notification server and a dock on a test's session bus
    (tests/support/desktop_recorder.cpp): what it received, one JSON object
    per event, and a person's click on a notification."""

    def __init__(self, bus):
        self.events = []
        self.process = subprocess.Popen([os.path.join(BUILD_DIR, "test-tools", "vm_desktop_recorder")],
                                        env={**os.environ, **bus.env()}, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        try:
            wait_for(lambda: {"ready": True} in self.events, timeout=30, what="the notification server")
        except BaseException:
            self.close()
            raise

    def _read(self):
        for line in self.process.stdout:
            self.events.append(json.loads(line))

    def of_kind(self, kind):
        return [event[kind] for event in self.events if kind in event]

    def click(self, notification_id):
        self.process.stdin.write(f"click {notification_id}\n")
        self.process.stdin.flush()

    def query(self, bus_name, path):
        """Asks the launcher entry at `path` of `bus_name` for its count, as
        a dock started after the app does: its answer, as a signal's."""
        before = len(self.of_kind("query")) + len(self.of_kind("query_failed"))
        self.process.stdin.write(f"query {bus_name} {path}\n")
        self.process.stdin.flush()
        wait_for(lambda: len(self.of_kind("query")) + len(self.of_kind("query_failed")) > before,
                 timeout=30, what="the launcher entry's answer")
        failed = self.of_kind("query_failed")
        if failed:
            raise AssertionError(f"the query failed: {failed[-1]}")
        return self.of_kind("query")[-1]

    def close(self):
        end_process(self.process)
        self.process.stdin.close()
        self.process.stdout.close()
