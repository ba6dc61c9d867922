"""Programs a test starts: their output, their end, and the web engine's
processes under them."""

import contextlib
import os
import signal
import subprocess
import tempfile
import time

from .timing import wait_for


def read_shared_file(stream):
    """The whole content of a file a running child writes to. pread leaves
    the offset that we share with the child alone: a seek would make the
    child write over what it wrote before."""
    fd = stream.fileno()
    chunks, offset = [], 0
    while True:
        chunk = os.pread(fd, 1 << 16, offset)
        if not chunk:
            return b"".join(chunks).decode(errors="replace")
        chunks.append(chunk)
        offset += len(chunk)


def keep_log(text, name):
    """With VELLMARK_TEST_LOGS naming a folder, what a driven program wrote
    is kept there, to follow a failure in a loop of runs afterwards."""
    folder = os.environ.get("VELLMARK_TEST_LOGS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"{name}-{os.getpid()}-{time.monotonic_ns()}.log"), "w") as log:
            log.write(text)


def end_process(process, timeout=10):
    """Ends a child we started: asks first, then kills; never waits longer
    than `timeout` for it to go."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def end_process_group(process, timeout=10):
    """end_process for a child started in a session of its own, with
    everything it started."""
    for number in (signal.SIGTERM, signal.SIGKILL):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, number)
        try:
            process.wait(timeout=timeout)
            return
        except subprocess.TimeoutExpired:
            continue


class Program:
    """A program started directly, its output collected in files (a pipe
    nobody reads while it runs could fill up and stall it)."""

    def __init__(self, argv, env, cwd=None):
        self._out, self._err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        self.process = subprocess.Popen(argv, env=env, cwd=cwd, stdout=self._out, stderr=self._err,
                                        start_new_session=True)

    def _read(self, stream):
        return read_shared_file(stream)

    def output(self):
        """What the program has written to standard error so far."""
        return self._read(self._err)

    def wait(self, timeout=30):
        self.process.wait(timeout=timeout)
        self.stdout, self.stderr = self._read(self._out), self._read(self._err)
        return self.process.returncode

    def wait_all(self, timeout=30):
        """wait(), then until every process the program started (the web
        engine's, which may still write its stores) has ended too."""
        status = self.wait(timeout)

        def group_gone():
            try:
                os.killpg(self.process.pid, 0)
                return False
            except ProcessLookupError:
                return True
        wait_for(group_gone, timeout=timeout, what="the program's helper processes to end")
        return status

    def alive(self):
        """True while running; raises with its output once it has ended."""
        if self.process.poll() is None:
            return True
        raise AssertionError(f"the program ended with status {self.process.returncode}: {self.output()}")

    def kill(self):
        if not self._err.closed:
            keep_log(self._read(self._err), f"program-{self.process.pid}")
        if self.process.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self._out.close()
        self._err.close()


def in_mount_namespace(setup, folder, argv):
    """argv run in a mount namespace of its own after the shell commands
    `setup`, which see `folder` as $1: a read-only or full file system for
    one program, gone with it."""
    unshare = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        unshare.insert(1, "--map-root-user")
    return unshare + ["sh", "-euc", setup + '; shift; exec "$@"', "sh", folder] + argv


def web_processes(pid):
    """The web engine's page processes of the program `pid`: its descendants
    named WebKitWebProcess (the engine may start them through a sandbox
    helper, so not only its children)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read()
            with open(f"/proc/{entry}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue  # ended while we looked
        # The name in the stat line may hold spaces and brackets: the
        # parent's id is the second field after its closing bracket.
        parent = int(fields[fields.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append((int(entry), name))
    found, waiting = [], [pid]
    while waiting:
        for child, name in children.get(waiting.pop(), []):
            # The kernel keeps 15 characters of a process's name.
            if name == "WebKitWebProcess"[:15]:
                found.append(child)
            waiting.append(child)
    return found


def kill_web_processes(pid):
    """Ends every page process of the program `pid` with SIGKILL, as the
    system's out-of-memory killer would; answers how many there were."""
    victims = wait_for(lambda: web_processes(pid), what="a web process")
    for victim in victims:
        with contextlib.suppress(ProcessLookupError):
            os.kill(victim, signal.SIGKILL)
    return len(victims)
