"""Private displays for a test class: an X server, or a headless Wayland
compositor."""

import os
import shutil
import subprocess
import tempfile

from .processes import end_process, end_process_group
from .timing import wait_for


class Xvfb:
    """A private X display for one test class."""

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        # -noreset: the server would otherwise reset whenever its last client
        # leaves, and a client connecting just then is refused.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            end_process(self.process)
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.home = tempfile.mkdtemp(prefix="vellmark-home-")
        return self

    def env(self, **extra):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, HOME=self.home, XDG_RUNTIME_DIR=self.home,
                   NO_AT_BRIDGE="1", GDK_BACKEND="x11", LIBGL_ALWAYS_SOFTWARE="1")
        env.pop("WAYLAND_DISPLAY", None)
        # The programs are one process per app on a session bus: never meet
        # the user's own session (a running Vellmark there would take over).
        # Tests that want a bus start their own. An address where no bus
        # listens, rather than none: without one, D-Bus would start a bus of
        # its own for the display wherever dbus-x11 happens to be installed.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.home, "no-session-bus")
        # GTK's own settings (the file chooser's) stay in memory: with no
        # bus, each write to dconf would fail and be tried again.
        env["GSETTINGS_BACKEND"] = "memory"
        env.update(extra)
        return env

    def __exit__(self, *exc):
        end_process(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


class Weston:
    """A private Wayland display for one test class: weston's headless
    back end. Has Xvfb's env() and home, so drivers and programs start on it
    alike."""

    SOCKET = "wayland-vellmark"

    def __enter__(self):
        self.home = tempfile.mkdtemp(prefix="vellmark-home-")
        # Wayland sockets live in the runtime folder, which must be private.
        self.runtime = tempfile.mkdtemp(prefix="vellmark-runtime-")
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + self.SOCKET, "--idle-time=0"],
            env={"PATH": os.environ["PATH"], "XDG_RUNTIME_DIR": self.runtime, "HOME": self.home},
            stdout=self.log, stderr=self.log, start_new_session=True)
        try:
            wait_for(lambda: self.process.poll() is None and os.path.exists(os.path.join(self.runtime, self.SOCKET)),
                     timeout=30, what="weston's socket")
        except BaseException:
            self.__exit__()
            raise
        return self

    def env(self, **extra):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.SOCKET, GDK_BACKEND="wayland",
                   NO_AT_BRIDGE="1", LIBGL_ALWAYS_SOFTWARE="1", GSETTINGS_BACKEND="memory",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.home, "no-session-bus"))
        env.update(extra)
        return env

    def __exit__(self, *exc):
        end_process_group(self.process)
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)
