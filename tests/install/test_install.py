"""`make install` into a staging folder (DESTDIR): the tree it lays out, the
launcher entry and AppStream file as the ecosystem's validators see them,
the installed command at work, and `make uninstall` taking it all away."""

import glob
import gzip
import json
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import harness
import layout

BUILD_DIR = os.path.abspath(harness.BUILD_DIR)
# make install's own records in the build folder: each install here writes
# them, so they are put back afterwards for the user's next `make uninstall`.
RECORDS = [os.path.join(BUILD_DIR, name) for name in ("install_manifest.txt", "install_destdir.txt")]
saved_records = {}


def setUpModule():
    for record in RECORDS:
        if os.path.exists(record):
            with open(record, "rb") as f:
                saved_records[record] = f.read()


def tearDownModule():
    for record in RECORDS:
        if record in saved_records:
            with open(record, "wb") as f:
                f.write(saved_records[record])
        elif os.path.exists(record):
            os.remove(record)


def install(destdir, prefix):
    """What `make install DESTDIR=... PREFIX=...` runs once the build is done;
    answers the manifest it wrote."""
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], env=dict(os.environ, DESTDIR=destdir),
                   check=True, stdout=subprocess.DEVNULL)
    with open(RECORDS[0], encoding="utf-8") as manifest:
        return manifest.read().split("\n")


def uninstall(destdir=None):
    """What `make uninstall` runs."""
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir is not None:
        env["DESTDIR"] = destdir
    return subprocess.run(["cmake", "--build", BUILD_DIR, "--target", "uninstall"], env=env, capture_output=True,
                          text=True)


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=120, **kwargs)


class InstalledTree(unittest.TestCase):
    """One install under /usr in a staging folder, looked at read-only."""

    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.mkdtemp(prefix="vellmark-stage-")
        cls.manifest = install(cls.stage, "/usr")
        cls.usr = os.path.join(cls.stage, "usr")
        cls.command = os.path.join(cls.usr, "bin", "vellmark")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.usr, relative)

    def test_the_tree_is_exactly_the_layout(self):
        self.assertEqual(layout.actual_tree(self.stage), {"usr/" + k: v for k, v in layout.expected_tree().items()})
        # Relative, so the staged and the packaged tree work where they lie.
        self.assertEqual(os.readlink(self.command), layout.COMMAND_LINK_TARGET)
        self.assertEqual(sorted(self.manifest), sorted("/usr/" + k for k in layout.expected_tree()))

    def test_icons_in_the_theme_are_the_maker_icons_of_their_size(self):
        for size in layout.ICON_SIZES:
            icon = f"icons/hicolor/{size}x{size}/apps/{layout.APP_ID}.png"
            with self.subTest(size=size):
                self.assertEqual(layout.png_size(self.path("share/" + icon)), (size, size))
                with open(self.path("share/" + icon), "rb") as theme, \
                        open(self.path(f"{layout.BUNDLE}/Resources/{icon}"), "rb") as bundle:
                    self.assertEqual(theme.read(), bundle.read())

    def test_desktop_entry(self):
        entry = self.path(layout.DESKTOP_ENTRY)
        checked = run(["desktop-file-validate", entry])
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        fields = harness.entry_fields(entry)
        self.assertEqual(fields["Exec"], "/usr/bin/vellmark")
        self.assertEqual(fields["TryExec"], "/usr/bin/vellmark")
        self.assertEqual(fields["StartupWMClass"], layout.APP_ID)
        # The icon name is one the install put into the theme.
        self.assertEqual(fields["Icon"], layout.APP_ID)
        self.assertTrue(glob.glob(self.path(f"share/icons/hicolor/*/apps/{fields['Icon']}.png")))

    def test_metainfo(self):
        metainfo = self.path(layout.METAINFO)
        checked = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertNotRegex(checked.stdout, r"(?m)^[EW]: ")

        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id"), layout.APP_ID)
        launchable = component.find("launchable[@type='desktop-id']").text
        self.assertEqual(self.path("share/applications/" + launchable), self.path(layout.DESKTOP_ENTRY))
        self.assertEqual(component.findtext("provides/binary"), "vellmark")
        self.assertIsNotNone(component.find("content_rating"))
        self.assertRegex(component.findtext("screenshots/screenshot/image"), r"^https://.*/maker\.png$")
        # The newest release is the version the installed command reports.
        newest = component.find("releases/release").get("version")
        self.assertEqual(run([self.command, "--version"]).stdout, f"vellmark {newest}\n")
        self.assertEqual(newest, harness.build_version())

    def test_manual_page(self):
        with gzip.open(self.path("share/man/man1/vellmark.1.gz"), "rt", encoding="utf-8") as page:
            text = page.read()
        self.assertRegex(text, rf'^\.TH VELLMARK 1 "[0-9-]+" "vellmark {harness.build_version()}"')
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"):
            self.assertIn(f"\n.SH {section}\n", text)

    def test_bash_completion(self):
        home = tempfile.mkdtemp(prefix="vellmark-home-")
        self.addCleanup(shutil.rmtree, home, True)
        env = {"HOME": home, "PATH": os.path.dirname(self.command) + ":" + os.environ["PATH"]}
        made = run([self.command, "create", "Mail", "https://mail.example.com/"], env=env)
        self.assertEqual(made.returncode, 0, made.stderr)
        completion = self.path("share/bash-completion/completions/vellmark")
        cases = [
            # the words typed so far, what completes the last one
            (["vellmark", "re"], ["remove"]),
            (["vellmark", "create", "Mail", "https://mail.example.com/", "--icon", "si"], ["site"]),
            (["vellmark", ""],
             ["create", "list", "remove", "update", "settings", "set", "open", "--help", "--version"]),
            (["vellmark", "list", "--"], ["--json", "--help"]),
            (["vellmark", "remove", "--k"], ["--keep-data"]),
            (["vellmark", "remove", "com."], ["com.vellmark.Mail"]),
            (["vellmark", "update", ""], ["--all", "--help", "com.vellmark.Mail"]),
            (["vellmark", "set", "com.vellmark.Mail", "start"], ["start-at-login"]),
            (["vellmark", "set", "com.vellmark.Mail", "appearance", ""], ["system", "light", "dark"]),
            (["vellmark", "open", ""], ["--help", "com.vellmark.Mail"]),
            # An address is the user's own to type.
            (["vellmark", "open", "com.vellmark.Mail", ""], []),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                script = (f"source {shlex.quote(completion)}; COMP_WORDS=({' '.join(map(shlex.quote, words))}); "
                          f"COMP_CWORD={len(words) - 1}; _vellmark; printf '%s\\n' \"${{COMPREPLY[@]}}\"")
                ran = run(["bash", "--norc", "-c", script], env=env)
                self.assertEqual((ran.returncode, ran.stderr), (0, ""))
                self.assertEqual(ran.stdout.split(), expected)

    def test_the_installed_command_creates_an_app(self):
        home = tempfile.mkdtemp(prefix="vellmark-home-")
        self.addCleanup(shutil.rmtree, home, True)
        env = {"HOME": home, "PATH": os.environ["PATH"]}
        made = run([self.command, "create", "Installed Site", "HTTPS://Example.ORG/Start"], env=env)
        self.assertEqual(made.returncode, 0, made.stderr)
        bundle = os.path.join(home, "Downloads", "Installed Site.app")
        self.assertEqual((made.stdout, made.stderr), (bundle + "\n", ""))

        # The runtime comes from the installed bundle, not from the build.
        with open(os.path.join(bundle, "Contents", "MacOS", "VellmarkApp"), "rb") as runtime, \
                open(self.path(f"{layout.BUNDLE}/Resources/assets/VellmarkApp.template"), "rb") as template:
            self.assertEqual(runtime.read(), template.read())
        self.assertTrue(os.path.isfile(os.path.join(bundle, "Contents", "Resources", "icon.icns")))
        with open(os.path.join(bundle, "Contents", "Resources", "config.json"), encoding="utf-8") as config:
            self.assertEqual(json.load(config), {"url": "https://example.org/Start", "title": "Installed Site"})

        entries = glob.glob(os.path.join(home, ".local", "share", "applications", "*.desktop"))
        self.assertEqual(len(entries), 1, entries)
        fields = harness.entry_fields(entries[0])
        self.assertEqual(fields["Name"], "Installed Site")
        self.assertIn(os.path.join(bundle, "Contents", "MacOS", "VellmarkApp"), fields["Exec"])

    def test_the_installed_command_without_arguments_opens_the_maker(self):
        with harness.Xvfb() as xvfb:
            program = harness.Program([self.command], xvfb.env())
            self.addCleanup(program.kill)
            window = harness.wait_for(lambda: program.alive() and harness.windows_named(xvfb.display, "Vellmark"),
                                      timeout=90, what="the maker's window")[0]
            # The command became the maker: one process, the one started.
            self.assertIn(window, harness.windows_named(xvfb.display, "Vellmark", pid=program.process.pid))
            facts = {name: harness.xprop(xvfb.display, window, name) for name in ("WM_CLASS", "_NET_WM_ICON")}
            # The launcher entry finds its window, and the window icons come
            # from the installed bundle's resources.
            entry = harness.entry_fields(self.path(layout.DESKTOP_ENTRY))
            self.assertIn(f'"{entry["StartupWMClass"]}"', facts["WM_CLASS"])
            self.assertIn("Icon (16 x 16)", facts["_NET_WM_ICON"])
            harness.xdotool(xvfb.display, "windowfocus", "--sync", window)
            harness.xdotool(xvfb.display, "key", "ctrl+q")
            self.assertEqual(program.wait(timeout=60), 0, program.stderr)
            self.assertNotIn("Error while running Vellmark", program.stderr)


class Uninstall(unittest.TestCase):
    """An install under a prefix that needs quoting in the launcher entry,
    then `make uninstall`: only what was installed goes."""

    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.mkdtemp(prefix="vellmark-stage-")
        cls.prefix = "/opt/Vell mark 100%"
        cls.root = cls.stage + cls.prefix
        # Someone else's files in the folders we share and in our own.
        cls.foreign = [os.path.join(cls.root, "share", "applications", "other.desktop"),
                       os.path.join(cls.root, "lib", "vellmark", "notes.txt")]
        for path in cls.foreign:
            os.makedirs(os.path.dirname(path))
            open(path, "w").close()

        install(cls.stage, cls.prefix)
        entry = os.path.join(cls.root, layout.DESKTOP_ENTRY)
        cls.validated = run(["desktop-file-validate", entry])
        cls.fields = harness.entry_fields(entry)
        cls.version = run([os.path.join(cls.root, "bin", "vellmark"), "--version"]).stdout

        cls.elsewhere = uninstall(tempfile.gettempdir())
        cls.after_refusal = layout.actual_tree(cls.stage)
        # Without DESTDIR: the staged tree is still the one the install wrote.
        cls.removed = uninstall()
        cls.after = layout.actual_tree(cls.stage)
        cls.folders_after = {os.path.relpath(os.path.join(folder, name), cls.root)
                             for folder, dirs, _ in os.walk(cls.root) for name in dirs}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def test_entry_quotes_the_command_path(self):
        self.assertEqual((self.validated.returncode, self.validated.stdout + self.validated.stderr), (0, ""))
        self.assertEqual(self.fields["Exec"], f'"{self.prefix.replace("%", "%%")}/bin/vellmark"')
        self.assertEqual(self.fields["TryExec"], f"{self.prefix}/bin/vellmark")
        self.assertEqual(self.version, f"vellmark {harness.build_version()}\n")

    def test_uninstall_under_another_destdir_is_refused(self):
        self.assertNotEqual(self.elsewhere.returncode, 0)
        self.assertIn("The last install went to DESTDIR", self.elsewhere.stdout + self.elsewhere.stderr)
        installed = {os.path.relpath(os.path.join(self.root, k), self.stage): v
                     for k, v in layout.expected_tree().items()}
        self.assertLessEqual(installed.items(), self.after_refusal.items())

    def test_uninstall_removes_exactly_what_was_installed(self):
        self.assertEqual(self.removed.returncode, 0, self.removed.stdout + self.removed.stderr)
        self.assertEqual(self.after, {os.path.relpath(path, self.stage): layout.FILE for path in self.foreign})
        self.assertNotIn("share/doc/vellmark", self.folders_after)
        self.assertFalse(any(folder.startswith("lib/vellmark/") for folder in self.folders_after), self.folders_after)


if __name__ == "__main__":
    unittest.main()
