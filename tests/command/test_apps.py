"""vellmark list, remove and update against a home folder of made apps."""

import contextlib
import fcntl
import hashlib
import json
import os
import pty
import shutil
import subprocess
import tempfile
import time
import unittest

import harness

COMMAND = harness.COMMAND
VERSION = harness.build_version()
TEMPLATE = os.path.join(harness.RESOURCES, "assets", "VellmarkApp.template")
STAMP = b"VellmarkApp runtime version "


def old_runtime(version=b"0.0.1"):
    """This build's runtime with another version in its stamp: the bytes of
    an earlier Vellmark's runtime as far as the command can tell."""
    with open(TEMPLATE, "rb") as f:
        data = f.read()
    at = data.index(STAMP) + len(STAMP)
    end = data.index(b"\0", at)
    return data[:at] + version.ljust(end - at, b"\0")[:end - at] + data[end:]


def tree_digest(folder):
    """Path -> (mode, sha256) of every file under a folder."""
    digest = {}
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                digest[os.path.relpath(path, folder)] = (os.stat(path).st_mode, hashlib.sha256(f.read()).hexdigest())
    return digest


class Home:
    """A temporary home folder and the command run in it."""

    def __init__(self, cleanup):
        self.path = tempfile.mkdtemp(prefix="vellmark-home-")
        cleanup(shutil.rmtree, self.path, True)
        self.share = os.path.join(self.path, ".local", "share")
        self.applications = os.path.join(self.share, "applications")
        self.downloads = os.path.join(self.path, "Downloads")

    def run(self, *args, stdin=subprocess.DEVNULL, wrap=None):
        """`wrap` turns the command line into the one to run (a mount
        namespace, say)."""
        environment = {"HOME": self.path, "PATH": os.environ["PATH"]}
        argv = [COMMAND, *args]
        return subprocess.run(wrap(argv) if wrap else argv, env=environment, stdin=stdin, capture_output=True,
                              text=True, timeout=120)

    def create(self, name, url):
        ran = self.run("create", name, url)
        assert ran.returncode == 0, ran.stderr
        return ran.stdout.strip()

    def entry(self, app_id):
        return os.path.join(self.applications, app_id + ".desktop")

    def icons(self, app_id):
        return [os.path.join(self.share, "icons", "hicolor", f"{side}x{side}", "apps", app_id + ".png")
                for side in (128, 256, 512)]

    def data_folders(self, bundle_id):
        return (os.path.join(self.share, "vellmark", "apps", bundle_id),
                os.path.join(self.path, ".cache", "vellmark", "apps", bundle_id))

    def add_site_data(self, bundle_id, size=50000):
        data, cache = self.data_folders(bundle_id)
        for folder in (data, cache):
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "cookies.sqlite"), "wb") as f:
                f.write(os.urandom(size))
        # The sign-ins the engine's store does not keep, kept by the app itself.
        with open(os.path.join(data, "session-cookies.txt"), "w") as f:
            f.write("vellmark-session-cookies 1\nmail.example.com\t/\tsid\ts3cret\tsame-site=lax http-only\n")

    def list(self):
        ran = self.run("list", "--json")
        assert ran.returncode == 0 and ran.stderr == "", ran.stderr
        return {app["name"]: app for app in json.loads(ran.stdout)}

    def trash(self):
        folder = os.path.join(self.share, "Trash", "files")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def set_entry_name(path, name):
    with open(path) as f:
        lines = f.read().splitlines(keepends=True)
    with open(path, "w") as f:
        f.writelines(f"Name={name}\n" if line.startswith("Name=") else line for line in lines)


class List(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.home = Home(cls.addClassCleanup)
        home = cls.home
        cls.bundles = {name: home.create(name, f"https://{name.lower()}.example.com/")
                       for name in ("Fresh", "Renamed", "Gone", "Old")}
        # The entry says another name than the bundle's config: the next
        # start of the app rewrites it.
        set_entry_name(home.entry("com.vellmark.Renamed"), "Renamed Here")
        shutil.rmtree(cls.bundles["Gone"])
        with open(os.path.join(cls.bundles["Old"], "Contents", "MacOS", "VellmarkApp"), "wb") as f:
            f.write(old_runtime())
        home.add_site_data("com.vellmark.Fresh")
        # Another program's entry is never listed.
        with open(os.path.join(home.applications, "other.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true\n")

    def test_json_gives_each_app_and_its_state(self):
        apps = self.home.list()
        self.assertEqual(sorted(apps), ["Fresh", "Gone", "Old", "Renamed Here"])
        cases = [
            # name, id, state, runtime version, current
            ("Fresh", "com.vellmark.Fresh", "ok", VERSION, True),
            ("Renamed Here", "com.vellmark.Renamed", "moved", VERSION, True),
            ("Gone", "com.vellmark.Gone", "missing", None, False),
            ("Old", "com.vellmark.Old", "ok", "0.0.1", False),
        ]
        for name, app_id, state, version, current in cases:
            with self.subTest(name):
                app = apps[name]
                bundle_name = name.split()[0]
                self.assertEqual(app, {
                    "name": name, "id": app_id, "state": state,
                    "address": f"https://{bundle_name.lower()}.example.com/",
                    "bundle": self.bundles[bundle_name], "launcher_entry": self.home.entry(app_id),
                    "runtime_version": version, "runtime_current": current, "data_bytes": app["data_bytes"]})
        # Both folders of 50 000 bytes each, as allocated on disk.
        self.assertGreaterEqual(apps["Fresh"]["data_bytes"], 100000)
        self.assertEqual(apps["Old"]["data_bytes"], 0)

    def test_table_lines_up_the_same_facts(self):
        ran = self.home.run("list")
        self.assertEqual((ran.returncode, ran.stderr), (0, ""))
        lines = ran.stdout.splitlines()
        self.assertEqual(lines[0].split(), ["NAME", "ID", "STATE", "RUNTIME", "DATA", "ADDRESS", "BUNDLE"])
        columns = [lines[0].index(word) for word in ("ID", "STATE", "RUNTIME", "DATA", "ADDRESS", "BUNDLE")]
        rows = {}
        for line in lines[1:]:
            cells = [line[:columns[0]]] + [line[a:b] for a, b in zip(columns, columns[1:] + [len(line)])]
            rows[cells[0].strip()] = [cell.strip() for cell in cells]
        self.assertEqual(rows["Fresh"][1:4], ["com.vellmark.Fresh", "ok", f"{VERSION}, current"])
        self.assertEqual(rows["Renamed Here"][2], "moved")
        self.assertEqual(rows["Gone"][2:4], ["missing", "-"])
        self.assertEqual(rows["Old"][3], "0.0.1, not current")
        self.assertRegex(rows["Fresh"][4], r"^\d+\.\d KiB$")
        self.assertEqual(rows["Old"][4], "0 B")
        self.assertEqual(rows["Old"][6], self.bundles["Old"])
        self.assertFalse(any(line.endswith(" ") for line in lines))

    def test_a_running_app_is_listed_as_running(self):
        data, _ = self.home.data_folders("com.vellmark.Fresh")
        lock_path = os.path.join(data, "instance.lock")
        self.addCleanup(lambda: os.path.exists(lock_path) and os.remove(lock_path))
        # (what the lock file says, whether its lock is held, the state):
        # the app holds the lock while it runs; once it has quit it holds it
        # a moment longer with the note "ending", while its engine's helpers
        # finish writing.
        cases = [("", True, "running"), ("ending\n", True, "ok"), ("", False, "ok")]
        for note, held, state in cases:
            with self.subTest(note=note, held=held), open(lock_path, "w") as lock:
                lock.write(note)
                lock.flush()
                if held:
                    fcntl.flock(lock, fcntl.LOCK_EX)
                self.assertEqual(self.home.list()["Fresh"]["state"], state)
                ran = self.home.run("list")
                row = next(line for line in ran.stdout.splitlines() if line.startswith("Fresh "))
                self.assertEqual(row.split()[2], state)
                # Listing takes nothing: the app keeps its lock, and a stopped
                # app's lock is left free for its next start.
                other = open(lock_path)
                self.addCleanup(other.close)
                with self.assertRaises(BlockingIOError) if held else contextlib.nullcontext():
                    fcntl.flock(other, fcntl.LOCK_EX | fcntl.LOCK_NB)
                other.close()
        self.assertEqual(self.home.list()["Old"]["state"], "ok")

    def test_nothing_made_yet(self):
        home = Home(self.addCleanup)
        self.assertEqual(home.run("list").stdout, "No apps made with Vellmark on this account.\n")
        self.assertEqual(home.run("list", "--json").stdout, "[]\n")


class EntriesFromElsewhere(unittest.TestCase):
    """Launcher entries are outside input: one can speak only for the app
    whose launcher file it is, and what it says reaches a terminal only as
    plain text."""

    def setUp(self):
        self.home = Home(self.addCleanup)
        self.bank = self.home.create("Bank", "https://bank.example.com/")
        self.home.add_site_data("com.vellmark.Bank")

    def write_entry(self, file_name, name, bundle, app_id):
        with open(os.path.join(self.home.applications, file_name), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\n"
                    f"X-Vellmark-Bundle={bundle}\nX-Vellmark-Id={app_id}\n"
                    "X-Vellmark-Address=https://x.example.com/\n")

    def test_an_entry_cannot_speak_for_another_app(self):
        cases = [
            # file name, bundle, X-Vellmark-Id
            ("cleanup.desktop", "/gone/Old.app", "com.vellmark.Bank"),
            ("copy.desktop", self.bank, "com.vellmark.Bank"),
            ("com.vellmark.Rel.desktop", "Downloads/Rel.app", "com.vellmark.Rel"),
            ("dots.desktop", "/gone/Dots.app", ".."),
            ("slash.desktop", "/gone/Slash.app", "../vellmark/apps/com.vellmark.Bank"),
        ]
        for file_name, bundle, app_id in cases:
            self.write_entry(file_name, "Old Helper", bundle, app_id)
        before = tree_digest(self.home.share)
        self.assertEqual(list(self.home.list()), ["Bank"])
        for args in (["remove", "--missing", "--yes"], ["remove", "Old Helper", "--yes"], ["update"]):
            with self.subTest(args=args):
                ran = self.home.run(*args)
                self.assertNotEqual(ran.returncode, 1, ran.stderr)
                self.assertEqual(tree_digest(self.home.share), before)

    def test_control_characters_reach_the_terminal_as_question_marks(self):
        self.write_entry("com.vellmark.Odd.desktop", "Odd\\n\x1b[2Jname\x9b", "/gone/Odd.app", "com.vellmark.Odd")
        self.assertEqual(self.home.list()["Odd\n\x1b[2Jname\x9b"]["id"], "com.vellmark.Odd")
        table = self.home.run("list").stdout
        self.assertIn("Odd??[2Jname?  com.vellmark.Odd", table)
        self.assertNotIn("\x1b", table)

    def test_a_fifo_among_the_entries_holds_nothing_up(self):
        os.mkfifo(os.path.join(self.home.applications, "stuck.desktop"))
        self.assertEqual(list(self.home.list()), ["Bank"])

    def test_an_applications_folder_that_cannot_be_read_is_not_an_empty_one(self):
        shutil.rmtree(self.home.applications)
        with open(self.home.applications, "w") as f:
            f.write("not a folder")
        ran = self.home.run("list")
        self.assertEqual((ran.returncode, ran.stdout), (1, ""))
        self.assertRegex(ran.stderr, r"^cannot read .*/applications: Not a directory\n$")


class Remove(unittest.TestCase):

    def setUp(self):
        self.make_home()

    def make_home(self):
        self.home = Home(self.addCleanup)
        self.bundle = self.home.create("Mail", "https://mail.example.com/")
        self.home.add_site_data("com.vellmark.Mail")

    def assert_gone(self, keep_data):
        home = self.home
        self.assertFalse(os.path.exists(self.bundle))
        self.assertEqual(home.trash(), ["Mail.app"])
        self.assertFalse(any(os.path.exists(path) for path in [home.entry("com.vellmark.Mail")] +
                             home.icons("com.vellmark.Mail")))
        data, cache = home.data_folders("com.vellmark.Mail")
        for path in (os.path.join(data, "cookies.sqlite"), os.path.join(cache, "cookies.sqlite"),
                     os.path.join(data, "session-cookies.txt")):
            self.assertEqual(os.path.isfile(path), keep_data, path)

    def test_removes_everything_or_keeps_the_data(self):
        for keep_data in (False, True):
            with self.subTest(keep_data=keep_data):
                self.make_home()
                args = ["remove", "Mail", "--yes"] + (["--keep-data"] if keep_data else [])
                ran = self.home.run(*args)
                self.assertEqual((ran.returncode, ran.stderr), (0, ""))
                self.assertIn(f"Mail: moved {self.bundle} to the trash\n", ran.stdout)
                self.assert_gone(keep_data)
                self.assertEqual(self.home.list(), {})

    def test_by_id_without_a_terminal_asks_nothing(self):
        ran = self.home.run("remove", "com.vellmark.Mail")
        self.assertEqual((ran.returncode, ran.stderr), (0, ""))
        self.assert_gone(keep_data=False)

    def test_asks_on_a_terminal(self):
        for answer, status in ((b"n\n", 1), (b"y\n", 0)):
            with self.subTest(answer=answer):
                controller, terminal = pty.openpty()
                try:
                    os.write(controller, answer)
                    ran = self.home.run("remove", "Mail", stdin=terminal)
                finally:
                    os.close(terminal)
                    os.close(controller)
                self.assertEqual(ran.returncode, status, ran.stderr)
                self.assertIn("Remove Mail (https://mail.example.com/)? ", ran.stderr)
                if status:
                    self.assertIn("Nothing removed.\n", ran.stderr)
                    self.assertTrue(os.path.isdir(self.bundle))
                    self.assertEqual(list(self.home.list()), ["Mail"])
                else:
                    self.assert_gone(keep_data=False)

    def test_refused_while_the_app_runs(self):
        data, _ = self.home.data_folders("com.vellmark.Mail")
        # What the app holds while it runs without a session bus.
        with open(os.path.join(data, "instance.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for args in (["remove", "Mail", "--yes"], ["update", "Mail"]):
                with self.subTest(args=args):
                    before = tree_digest(self.home.path)
                    if args[0] == "update":
                        runtime = os.path.join(self.bundle, "Contents", "MacOS", "VellmarkApp")
                        with open(runtime, "wb") as f:
                            f.write(old_runtime())
                        before = tree_digest(self.home.path)
                    ran = self.home.run(*args)
                    self.assertEqual((ran.returncode, ran.stdout, ran.stderr),
                                     (1, "", "Mail is running; quit it first\n"))
                    self.assertEqual(tree_digest(self.home.path), before)

    def test_a_name_two_apps_share_is_refused(self):
        other = self.home.create("Post", "https://post.example.com/")
        set_entry_name(self.home.entry("com.vellmark.Post"), "Mail")
        ran = self.home.run("remove", "Mail", "--yes")
        self.assertEqual(ran.returncode, 2)
        self.assertEqual(ran.stderr, "Mail names 2 apps; give the ID of one:\n"
                                     f"  com.vellmark.Mail  {self.bundle}\n"
                                     f"  com.vellmark.Post  {other}\n")
        self.assertTrue(os.path.isdir(self.bundle) and os.path.isdir(other))
        unknown = self.home.run("remove", "Nobody", "--yes")
        self.assertEqual((unknown.returncode, unknown.stderr), (2, "No app made with Vellmark is called Nobody\n"))

    def test_missing_cleans_up_only_apps_whose_bundle_is_gone(self):
        kept = self.home.create("Chat", "https://chat.example.com/")
        shutil.rmtree(self.bundle)
        ran = self.home.run("remove", "--missing", "--yes")
        self.assertEqual((ran.returncode, ran.stderr), (0, ""))
        self.assertEqual(list(self.home.list()), ["Chat"])
        self.assertTrue(os.path.isdir(kept))
        self.assertFalse(os.path.exists(self.home.data_folders("com.vellmark.Mail")[0]))
        again = self.home.run("remove", "--missing", "--yes")
        self.assertEqual((again.returncode, again.stdout), (0, "No app has lost its bundle.\n"))

    def test_stopped_part_way_it_says_what_it_did_and_can_be_tried_again(self):
        data, cache = self.home.data_folders("com.vellmark.Mail")
        # The cache on a read-only file system for this one run.
        read_only = harness.in_mount_namespace('mount --bind "$1" "$1"; mount -o remount,bind,ro "$1"', cache,
                                               ["true"])[:-1]
        ran = self.home.run("remove", "Mail", "--yes", wrap=lambda argv: read_only + argv)
        self.assertEqual(ran.returncode, 1, ran.stderr)
        self.assertEqual(ran.stdout, f"Mail: moved {self.bundle} to the trash\nMail: removed {data}\n")
        self.assertRegex(ran.stderr, rf"^Mail: cannot remove {cache}: .*\n$")
        self.assertEqual(self.home.list()["Mail"]["state"], "missing")

        again = self.home.run("remove", "Mail", "--yes")
        self.assertEqual((again.returncode, again.stderr), (0, ""))
        self.assert_gone(keep_data=False)

    def test_a_bundle_that_holds_another_app_now_stays(self):
        # The entry names a path where the user has since put something else.
        shutil.rmtree(self.bundle)
        stranger = self.home.create("Mail", "https://mail.example.com/")
        with open(os.path.join(stranger, "Contents", "Info.plist")) as f:
            plist = f.read()
        with open(os.path.join(stranger, "Contents", "Info.plist"), "w") as f:
            f.write(plist.replace("com.vellmark.Mail<", "com.vellmark.Stranger<"))
        ran = self.home.run("remove", "Mail", "--yes")
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertIn("it is not this app's bundle any more", ran.stderr)
        self.assertTrue(os.path.isdir(stranger))
        self.assertEqual(self.home.trash(), [])


class Update(unittest.TestCase):

    def setUp(self):
        self.home = Home(self.addCleanup)
        self.old = self.home.create("Old", "https://old.example.com/")
        self.current = self.home.create("Current", "https://current.example.com/")
        self.runtime = os.path.join(self.old, "Contents", "MacOS", "VellmarkApp")
        with open(self.runtime, "wb") as f:
            f.write(old_runtime())
        os.chmod(self.runtime, 0o750)
        self.home.add_site_data("com.vellmark.Old")

    def test_replaces_an_old_runtime_and_nothing_else(self):
        runtime_name = os.path.relpath(self.runtime, self.home.path)
        before = tree_digest(self.home.path)
        ran = self.home.run("update")
        self.assertEqual((ran.returncode, ran.stderr), (0, ""))
        self.assertEqual(ran.stdout, f"Old: runtime 0.0.1 -> {VERSION} ({self.old})\n")
        after = tree_digest(self.home.path)
        with open(TEMPLATE, "rb") as f:
            self.assertEqual(after[runtime_name], (before[runtime_name][0], hashlib.sha256(f.read()).hexdigest()))
        self.assertEqual(after[runtime_name][0] & 0o7777, 0o750)
        del before[runtime_name], after[runtime_name]
        self.assertEqual(after, before)
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.runtime))), ["VellmarkApp"])
        self.assertTrue(all(app["runtime_current"] for app in self.home.list().values()))

        again = self.home.run("update", "--all")
        self.assertEqual((again.returncode, again.stdout),
                         (0, f"Every app already has this Vellmark's runtime ({VERSION})\n"))

    def test_one_app_by_name(self):
        ran = self.home.run("update", "Current")
        self.assertEqual((ran.returncode, ran.stdout),
                         (0, f"Current already has this Vellmark's runtime ({VERSION})\n"))
        self.assertFalse(self.home.list()["Old"]["runtime_current"])
        ran = self.home.run("update", "com.vellmark.Old")
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertTrue(self.home.list()["Old"]["runtime_current"])

    def test_a_missing_bundle(self):
        shutil.rmtree(self.old)
        named = self.home.run("update", "Old")
        self.assertEqual((named.returncode, named.stdout, named.stderr),
                         (1, "", f"Old: skipped, its bundle {self.old} is missing\n"))
        # Every other app is current: the skipped one is not reported as current too.
        every = self.home.run("update")
        self.assertEqual((every.returncode, every.stdout, every.stderr),
                         (0, "", f"Old: skipped, its bundle {self.old} is missing\n"))


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class FilesOfTheUsers(unittest.TestCase):
    """Links and FIFOs where an app's own files belong: what a link names is
    the user's and stays byte for byte as it was, and nothing waits on a
    FIFO. Each command runs under the harness's time limit."""

    def setUp(self):
        self.home = Home(self.addCleanup)
        self.mail = self.home.create("Mail", "https://mail.example.com/")
        self.home.add_site_data("com.vellmark.Mail")
        # A user's own files outside any app.
        self.own = os.path.join(self.home.path, "bin")
        os.makedirs(self.own)
        self.script = os.path.join(self.own, "VellmarkApp")
        with open(self.script, "w") as f:
            f.write("#!/bin/sh\necho a user's own script\n")
        os.chmod(self.script, 0o755)
        self.document = os.path.join(self.home.path, "notes.txt")
        with open(self.document, "wb") as f:
            f.write(os.urandom(3893))

    def test_a_fifo_in_a_listed_bundle_holds_no_command_up(self):
        other = self.home.create("Chat", "https://chat.example.com/")
        # One FIFO, then both.
        for path in (os.path.join(other, "Contents", "Resources", "config.json"),
                     os.path.join(other, "Contents", "Info.plist")):
            with self.subTest(os.path.basename(path)):
                os.remove(path)
                os.mkfifo(path)
                listed = self.home.run("list", "--json")
                self.assertEqual(listed.returncode, 0, listed.stderr)
                self.assertEqual(sorted(app["name"] for app in json.loads(listed.stdout)), ["Chat", "Mail"])
                updated = self.home.run("update", "Mail")
                self.assertEqual(updated.returncode, 0, updated.stderr)
        removed = self.home.run("remove", "Mail", "--yes")
        self.assertEqual((removed.returncode, removed.stderr), (0, ""))
        self.assertEqual(list(self.home.list()), ["Chat"])

    def test_update_writes_only_over_a_runtime_in_the_bundle_itself(self):
        macos = os.path.join(self.mail, "Contents", "MacOS")
        runtime = os.path.join(macos, "VellmarkApp")
        cases = [
            # (what, how the bundle is changed, what update says)
            ("its program folder a link to the user's own",
             lambda: (shutil.rmtree(macos), os.symlink(self.own, macos)),
             f"Mail: skipped, {macos} is a symbolic link, not followed\n"),
            ("its runtime a link to the user's script",
             lambda: (os.remove(runtime), os.symlink(self.script, runtime)),
             f"Mail: skipped, {runtime} is not a file\n"),
            ("a program of that name without the runtime's stamp",
             lambda: shutil.copy(self.script, runtime),
             f"Mail: skipped, {runtime} is not a Vellmark runtime (it has no runtime stamp); it is left as it is\n"),
        ]
        script = file_bytes(self.script)
        for what, change, said in cases:
            with self.subTest(what):
                shutil.rmtree(macos) if not os.path.islink(macos) else os.remove(macos)
                os.makedirs(macos)
                with open(runtime, "wb") as f:
                    f.write(old_runtime())
                change()
                before = tree_digest(self.home.path)
                ran = self.home.run("update", "Mail")
                self.assertEqual((ran.returncode, ran.stdout, ran.stderr), (1, "", said))
                self.assertEqual(file_bytes(self.script), script)
                self.assertEqual(tree_digest(self.home.path), before)

    def test_remove_takes_a_linked_data_folder_as_a_link(self):
        data, cache = self.home.data_folders("com.vellmark.Mail")
        elsewhere = os.path.join(self.home.path, "Documents")
        shutil.move(data, elsewhere)
        os.symlink(elsewhere, data)
        shutil.copy(self.document, os.path.join(elsewhere, "instance.lock"))
        before = tree_digest(elsewhere)
        ran = self.home.run("remove", "Mail", "--yes")
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(tree_digest(elsewhere), before)
        self.assertFalse(os.path.lexists(data))
        self.assertFalse(os.path.exists(cache))
        self.assertIn(f"Mail: removed the link {data}\n", ran.stdout)
        self.assertNotIn(f"Mail: removed {data}\n", ran.stdout)
        self.assertEqual(ran.stderr,
                         f"Mail: left {elsewhere} in place: {data} was a link to it, and what a link names is "
                         "not the app's\n")

    def test_a_lock_file_that_is_a_link_is_neither_emptied_nor_taken(self):
        data, _ = self.home.data_folders("com.vellmark.Mail")
        os.symlink(self.document, os.path.join(data, "instance.lock"))
        document = file_bytes(self.document)
        for args in (["update", "Mail"], ["list"], ["remove", "Mail", "--yes", "--keep-data"]):
            with self.subTest(args=args):
                ran = self.home.run(*args)
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertEqual(file_bytes(self.document), document)

    def test_create_with_a_fifo_for_an_icon_fails_at_once(self):
        fifo = os.path.join(self.home.path, "icon.png")
        os.mkfifo(fifo)
        started = time.monotonic()
        ran = self.home.run("create", "Stuck", "https://stuck.example.com/", "--icon", fifo)
        self.assertLess(time.monotonic() - started, 60)
        self.assertEqual((ran.returncode, ran.stdout), (1, ""), ran.stderr)
        self.assertIn(f"cannot read {fifo}: not a regular file\n", ran.stderr)
        # Nothing half-made is left to block the next try.
        self.assertEqual([name for name in os.listdir(self.home.downloads) if "Stuck" in name], [])


if __name__ == "__main__":
    unittest.main()


class Open(unittest.TestCase):
    """vellmark open starts the app's own runtime, here one that notes its
    arguments, once the address has passed the checks the app makes."""

    def setUp(self):
        self.home = Home(self.addCleanup)
        self.bundle = self.home.create("Mail", "https://mail.example.com/")
        self.runtime = os.path.join(self.bundle, "Contents", "MacOS", "VellmarkApp")
        self.noted = os.path.join(self.home.path, "arguments.json")
        with open(self.runtime, "w") as f:
            f.write("#!/usr/bin/python3\nimport json, sys\n"
                    f"json.dump(sys.argv[1:], open({self.noted!r} + '.part', 'w'))\n"
                    f"import os; os.rename({self.noted!r} + '.part', {self.noted!r})\n")

    def started_with(self):
        harness.wait_for(lambda: os.path.exists(self.noted), what="the runtime to start")
        with open(self.noted) as f:
            arguments = json.load(f)
        os.remove(self.noted)
        return arguments

    def test_starts_the_runtime_with_the_address(self):
        for wanted, arguments in [(["Mail"], []),
                                  (["com.vellmark.Mail", "https://mail.example.com/inbox?id=1"],
                                   ["--", "https://mail.example.com/inbox?id=1"]),
                                  # Another site's page too: the app hands it to the browser.
                                  (["Mail", "http://example.org/"], ["--", "http://example.org/"])]:
            with self.subTest(wanted):
                ran = self.home.run("open", *wanted)
                self.assertEqual((ran.returncode, ran.stdout, ran.stderr), (0, "", ""))
                self.assertEqual(self.started_with(), arguments)

    def test_refusals_start_nothing(self):
        for arguments, status, said in [
                (["Post"], 2, "No app made with Vellmark is called Post\n"),
                (["Mail", "file:///etc/passwd"], 1,
                 "Not opened: file:///etc/passwd: only http and https addresses are opened\n"),
                (["Mail", "https://me:secret@mail.example.com/"], 1,
                 "Not opened: https://me:secret@mail.example.com/: "
                 "an address with a user name or password is not opened\n"),
                # A terminal gets no control character from the address.
                (["Mail", "file:///\x1b[2J"], 1,
                 "Not opened: file:///?[2J: only http and https addresses are opened\n")]:
            with self.subTest(arguments):
                ran = self.home.run("open", *arguments)
                self.assertEqual((ran.returncode, ran.stderr), (status, said))
                # Refused before anything starts.
                self.assertFalse(os.path.exists(self.noted))

    def test_a_runtime_that_is_a_link_is_not_started(self):
        elsewhere = os.path.join(self.home.path, "elsewhere")
        os.rename(self.runtime, elsewhere)
        os.symlink(elsewhere, self.runtime)
        ran = self.home.run("open", "Mail")
        self.assertEqual(ran.returncode, 1)
        self.assertEqual(ran.stderr, f"Mail: {self.bundle} no longer holds the app\n")
        self.assertFalse(os.path.exists(self.noted))


class Settings(unittest.TestCase):
    """vellmark settings and set over an app's settings file."""

    def setUp(self):
        self.home = Home(self.addCleanup)
        self.bundle = self.home.create("Mail", "https://mail.example.com/")
        self.data, _ = self.home.data_folders("com.vellmark.Mail")
        self.autostart = os.path.join(self.home.path, ".config", "autostart", "com.vellmark.Mail.desktop")

    def settings(self):
        ran = self.home.run("settings", "Mail", "--json")
        self.assertEqual(ran.returncode, 0, ran.stderr)
        return json.loads(ran.stdout)

    def test_each_setting_is_kept_and_shown(self):
        self.assertEqual(self.settings(), {"background": False, "start-at-login": False, "user-agent": "default",
                                           "style-sheet": "none", "script": "none", "proxy": "system",
                                           "appearance": "system", "zoom": 1})
        sheet = os.path.join(self.home.path, "dark.css")
        with open(sheet, "w") as f:
            f.write("body { background: black }\n")
        for key, value, shown in [("background", "on", True), ("user-agent", "Agent/1 (X11)", "Agent/1 (X11)"),
                                  ("style-sheet", sheet, sheet), ("proxy", "http://127.0.0.1:3128",
                                                                  "http://127.0.0.1:3128"),
                                  ("appearance", "dark", "dark"), ("zoom", "1.5", 1.5)]:
            with self.subTest(key):
                ran = self.home.run("set", "com.vellmark.Mail", key, value)
                self.assertEqual((ran.returncode, ran.stderr), (0, ""))
                self.assertEqual(self.settings()[key], shown)
        # The user's own file is copied, so later edits of it or its removal change nothing until set again.
        with open(os.path.join(self.data, "style.css")) as f:
            self.assertEqual(f.read(), "body { background: black }\n")
        self.assertEqual(os.stat(os.path.join(self.data, "settings.ini")).st_mode & 0o777, 0o600)
        with open(os.path.join(self.data, "window.ini")) as f:
            self.assertIn("zoom=1.5\n", f.read())
        self.assertEqual(self.home.run("set", "Mail", "style-sheet", "none").returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(self.data, "style.css")))

    def test_start_at_login_writes_and_removes_the_autostart_entry(self):
        self.assertEqual(self.home.run("set", "Mail", "start-at-login", "on").returncode, 0)
        with open(self.autostart) as f:
            entry = f.read()
        self.assertIn(os.path.join(self.bundle, "Contents", "MacOS", "VellmarkApp"), entry)
        self.assertIn('"--at-login"', entry)
        validated = subprocess.run(["desktop-file-validate", self.autostart], capture_output=True, text=True)
        self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, ""))
        self.assertEqual(self.home.run("set", "Mail", "start-at-login", "off").returncode, 0)
        self.assertFalse(os.path.exists(self.autostart))
        # Removing the app takes its start at login with it.
        self.assertEqual(self.home.run("set", "Mail", "start-at-login", "on").returncode, 0)
        ran = self.home.run("remove", "Mail", "--yes")
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertIn("Mail: removed its start at login\n", ran.stdout)
        self.assertFalse(os.path.exists(self.autostart))

    def test_refused_values_and_damaged_files(self):
        for args, status, error in [
                (("set", "Mail", "colour", "blue"), 2, 'there is no setting "colour"'),
                (("set", "Mail", "background", "yes"), 2, 'background takes on or off, not "yes"'),
                (("set", "Mail", "proxy", "http://ann:secret@proxy:3128"), 2, "stored in the clear"),
                (("set", "Nobody", "background", "on"), 2, "No app made with Vellmark is called Nobody"),
                (("set", "Mail", "style-sheet", "/no/such.css"), 1, "cannot read /no/such.css"),
                (("set", "Mail", "background"), 2, "set takes a NAME or ID, a KEY and a VALUE")]:
            with self.subTest(args):
                ran = self.home.run(*args)
                self.assertEqual(ran.returncode, status, ran.stderr)
                self.assertIn(error, ran.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.data, "settings.ini")))
        os.makedirs(self.data, exist_ok=True)
        with open(os.path.join(self.data, "settings.ini"), "w") as f:
            f.write("[settings]\nbackground=on\nnot a setting line\n")
        ran = self.home.run("set", "Mail", "appearance", "light")
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertIn("settings.ini was damaged", ran.stderr)
        with open(os.path.join(self.data, "settings.ini.damaged")) as f:
            self.assertEqual(f.read(), "[settings]\nbackground=on\nnot a setting line\n")
        self.assertEqual(self.settings()["appearance"], "light")
        self.assertEqual(self.settings()["background"], False)
