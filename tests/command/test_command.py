"""The vellmark command of the build tree: its arguments, exit statuses and
messages, Create from the command line, and what it links."""

import glob
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

COMMAND = harness.COMMAND
DEFAULT_ICON = os.path.join(harness.RESOURCES, "assets", "app.png")

USAGE = ("Usage: vellmark\n"
         "       vellmark create NAME URL [--icon FILE.png|site]\n"
         "       vellmark list [--json]\n"
         "       vellmark remove NAME|ID [--keep-data] [--yes]\n"
         "       vellmark remove --missing [--keep-data] [--yes]\n"
         "       vellmark update [NAME|ID|--all]\n"
         "       vellmark settings NAME|ID [--json]\n"
         "       vellmark set NAME|ID KEY VALUE\n"
         "       vellmark open NAME|ID [ADDRESS]\n"
         "       vellmark --help | --version\n")

# The form's messages, word for word.
EMPTY_NAME = "Name cannot be empty\n"
NAME_RULE = "Only characters and spaces are allowed for the name\n"
EMPTY_URL = "URL cannot be empty\n"
URL_RULE = "You did not enter a valid URL, make sure it starts with http:// or https://\n"
FAILED = "Something went wrong creating your app\n"


def vellmark(args, home, cwd=None, **env):
    """Runs the command with only the environment a script would give it."""
    environment = {"HOME": home, "PATH": os.environ["PATH"], **env}
    return subprocess.run([COMMAND, *args], env=environment, cwd=cwd, capture_output=True, text=True, timeout=120)


class Arguments(unittest.TestCase):
    """Everything but a successful Create: each case writes nothing at all."""

    def test_cases(self):
        def usage_error(problem):
            return "vellmark: " + problem + "\n" + USAGE

        cases = [
            # label, arguments, status, standard output, standard error
            ("version", ["--version"], 0, f"vellmark {harness.build_version()}\n", ""),
            ("version with more", ["--version", "x"], 2, "", usage_error("--version takes no arguments")),
            ("unknown command", ["frobnicate"], 2, "", usage_error("unknown command frobnicate")),
            ("unknown option", ["--frob"], 2, "", usage_error("unknown option --frob")),
            ("create alone", ["create"], 2, "", usage_error("create takes a NAME and a URL")),
            ("name only", ["create", "Site"], 2, "", usage_error("create takes a NAME and a URL")),
            ("three words", ["create", "A", "http://ab", "extra"], 2, "",
             usage_error("create takes a NAME and a URL")),
            ("unknown create option", ["create", "Site", "http://ab", "--colour"], 2, "",
             usage_error("unknown option --colour")),
            ("icon without a file", ["create", "Site", "http://ab", "--icon"], 2, "",
             usage_error("--icon needs a PNG file")),
            ("icon with an empty file", ["create", "Site", "http://ab", "--icon="], 2, "",
             usage_error("--icon needs a PNG file")),
            ("icon twice", ["create", "Site", "http://ab", "--icon", "a.png", "--icon=b.png"], 2, "",
             usage_error("--icon given twice")),
            ("list with a name", ["list", "Mail"], 2, "", usage_error("list takes no NAME")),
            ("list option", ["list", "--all"], 2, "", usage_error("unknown option --all")),
            ("remove alone", ["remove"], 2, "", usage_error("remove takes one NAME or ID, or --missing")),
            ("remove two", ["remove", "A", "B"], 2, "", usage_error("remove takes one NAME or ID, or --missing")),
            ("remove a name and missing", ["remove", "A", "--missing"], 2, "",
             usage_error("remove takes a NAME or --missing, not both")),
            ("remove option", ["remove", "A", "--force"], 2, "", usage_error("unknown option --force")),
            ("update two", ["update", "A", "B"], 2, "", usage_error("update takes one NAME or ID, or --all")),
            ("update a name and all", ["update", "--all", "A"], 2, "",
             usage_error("update takes one NAME or ID, or --all")),
            ("open alone", ["open"], 2, "", usage_error("open takes one NAME or ID and at most one ADDRESS")),
            ("open three", ["open", "A", "http://ab/", "C"], 2, "",
             usage_error("open takes one NAME or ID and at most one ADDRESS")),
            ("open option", ["open", "--new-window", "A"], 2, "", usage_error("unknown option --new-window")),
            ("empty name", ["create", "", "http://ab"], 2, "", EMPTY_NAME),
            ("empty name and address", ["create", "", ""], 2, "", EMPTY_NAME),
            ("digit in the name", ["create", "Site2", "http://ab"], 2, "", NAME_RULE),
            ("dash name after --", ["create", "--", "-Site", "http://ab"], 2, "", NAME_RULE),
            ("path in the name", ["create", "../Site", "http://ab"], 2, "", NAME_RULE),
            ("empty address", ["create", "Site", ""], 2, "", EMPTY_URL),
            ("other scheme", ["create", "Site", "ftp://example.com"], 2, "", URL_RULE),
            ("one character host", ["create", "Site", "http://a"], 2, "", URL_RULE),
            ("space in the address", ["create", "Site", "http://ab c"], 2, "", URL_RULE),
            # A name whose app the desktop could not carry, a 10,000-letter
            # name and address, and a password that would be written into
            # files others read.
            ("name too long", ["create", "A" * 185, "http://ab"], 2, "",
             "The name can be at most 50 characters long\n"),
            ("a huge name", ["create", "A" * 10000, "http://ab"], 2, "",
             "The name can be at most 50 characters long\n"),
            ("address too long", ["create", "Site", "http://ab/" + "x" * 40000], 2, "",
             "The URL can be at most 4096 characters long\n"),
            ("user and password", ["create", "Site", "http://alice:s3cret@example.com/"], 2, "",
             "The URL cannot hold a user name or password\n"),
            # Passes the form's pattern, but no parser takes it.
            ("port out of range", ["create", "Site", "http://example.com:65536/"], 2, "",
             "Not a usable web address: Port number was not a decimal number between 0 and 65535: "
             "http://example.com:65536/\n"),
        ]
        for label, args, status, out, err in cases:
            with self.subTest(label):
                home = tempfile.mkdtemp(prefix="vellmark-home-")
                self.addCleanup(shutil.rmtree, home, True)
                ran = vellmark(args, home)
                self.assertEqual((ran.returncode, ran.stdout, ran.stderr), (status, out, err))
                self.assertEqual(os.listdir(home), [])

    def test_help(self):
        home = tempfile.mkdtemp(prefix="vellmark-home-")
        self.addCleanup(shutil.rmtree, home, True)
        cases = [
            # arguments, what the help starts with, a line it holds
            (["--help"], USAGE, "  remove NAME|ID "),
            (["-h"], USAGE, "  update [NAME|ID] "),
            (["frobnicate", "--help"], USAGE, "  list "),
            (["create", "Site", "--help"], "Usage: vellmark create NAME URL", "  --icon FILE.png "),
            (["list", "--help"], "Usage: vellmark list [--json]\n", "  --json "),
            (["remove", "Mail", "--help"], "Usage: vellmark remove NAME|ID", "  --keep-data "),
            (["update", "-h"], "Usage: vellmark update [NAME|ID|--all]\n", "A running app is not updated."),
            (["set", "--help"], "Usage: vellmark settings NAME|ID [--json]\n", "  start-at-login   on or off"),
            (["open", "Mail", "--help"], "Usage: vellmark open NAME|ID [ADDRESS]\n", "default\nbrowser"),
        ]
        for args, start, line in cases:
            with self.subTest(args=args):
                ran = vellmark(args, home)
                self.assertEqual((ran.returncode, ran.stderr), (0, ""))
                self.assertTrue(ran.stdout.startswith(start), ran.stdout)
                self.assertIn(line, ran.stdout)
        self.assertEqual(os.listdir(home), [])


class StartWithoutTheMaker(unittest.TestCase):

    def test_a_command_without_the_maker_beside_it_says_so(self):
        folder = tempfile.mkdtemp(prefix="vellmark-alone-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.mkdir(os.path.join(folder, "Helpers"))
        alone = shutil.copy(COMMAND, os.path.join(folder, "Helpers"))
        ran = subprocess.run([alone], env={"PATH": os.environ["PATH"]}, capture_output=True, text=True, timeout=60)
        missing = os.path.join(folder, "MacOS", os.path.basename(harness.MAKER))
        self.assertEqual((ran.returncode, ran.stdout, ran.stderr),
                         (101, "",
                          f"Error while running Vellmark: cannot start {missing}: No such file or directory\n"))


class MakerBundle(unittest.TestCase):

    def test_no_two_names_differ_only_by_case(self):
        # A case-insensitive file system (macOS's default) would keep one of them.
        bundle = os.path.dirname(os.path.dirname(os.path.dirname(harness.MAKER)))
        seen = {}
        for folder, dirs, files in os.walk(bundle):
            for name in dirs + files:
                path = os.path.relpath(os.path.join(folder, name), bundle)
                self.assertNotIn(path.casefold(), seen, f"{path} and {seen.get(path.casefold())}")
                seen[path.casefold()] = path
        self.assertIn(os.path.join("Contents", "Helpers", "vellmark"), seen.values())


class Create(unittest.TestCase):
    """Successful and failed builds in one home folder."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vellmark-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.downloads = os.path.join(self.home, "Downloads")
        self.applications = os.path.join(self.home, ".local", "share", "applications")

    def create(self, *args, **kwargs):
        return vellmark(["create", *args], self.home, **kwargs)

    def read(self, path, mode="rb"):
        with open(path, mode) as f:
            return f.read()

    def test_create_writes_and_registers_the_app(self):
        made = self.create("My Site", "HTTP://Example.COM:8080/Path?Q=A#F")
        bundle = os.path.join(self.downloads, "My Site.app")
        self.assertEqual((made.returncode, made.stdout, made.stderr), (0, bundle + "\n", ""))
        self.assertEqual(
            {os.path.relpath(p, bundle) for p in glob.glob(bundle + "/**", recursive=True)} - {"."},
            {"Contents", "Contents/Info.plist", "Contents/MacOS", "Contents/MacOS/VellmarkApp", "Contents/Resources",
             "Contents/Resources/config.json", "Contents/Resources/icon.icns"})
        # The address as the form sends it: scheme and host lower-cased, the
        # rest as typed, no slash added.
        config = json.loads(self.read(os.path.join(bundle, "Contents", "Resources", "config.json"), "r"))
        self.assertEqual(config, {"url": "http://example.com:8080/Path?Q=A#F", "title": "My Site"})

        entries = glob.glob(os.path.join(self.applications, "*.desktop"))
        self.assertEqual(len(entries), 1)
        entry = self.read(entries[0], "r")
        self.assertIn("\nName=My Site\n", entry)
        # A link opened with the app comes as its one argument.
        self.assertIn(f'\nExec="{bundle}/Contents/MacOS/VellmarkApp" %u\n', entry)
        icons = glob.glob(os.path.join(self.home, ".local", "share", "icons", "hicolor", "*", "apps", "*.png"))
        self.assertEqual(len(icons), 3, icons)

    def test_an_existing_bundle_is_never_overwritten(self):
        self.assertEqual(self.create("Twice", "https://example.com").returncode, 0)
        plist = os.path.join(self.downloads, "Twice.app", "Contents", "Info.plist")
        before = self.read(plist)
        again = self.create("Twice", "https://example.org")
        self.assertEqual((again.returncode, again.stdout), (1, ""))
        bundle = os.path.join(self.downloads, "Twice.app")
        self.assertEqual(again.stderr, f"Create failed: {bundle} already exists\n" + FAILED)
        self.assertEqual(self.read(plist), before)

    def test_icons(self):
        # A file that is not a picture fails the build, with the form's text.
        cwd = tempfile.mkdtemp(prefix="vellmark-icons-")
        self.addCleanup(shutil.rmtree, cwd, True)
        with open(os.path.join(cwd, "notes.png"), "w") as f:
            f.write("not a picture")
        bad = self.create("Bad Icon", "https://example.com", "--icon", "notes.png", cwd=cwd)
        self.assertEqual((bad.returncode, bad.stdout), (1, ""))
        self.assertTrue(bad.stderr.endswith(FAILED), bad.stderr)
        self.assertIn("Create failed: ", bad.stderr)
        # Nothing half-made is left to block the next try.
        self.assertEqual(os.listdir(self.downloads), [])
        self.assertEqual(self.create("Bad Icon", "https://example.com").returncode, 0)
        shutil.rmtree(os.path.join(self.downloads, "Bad Icon.app"))

        # Relative paths are taken from the working folder, and a picture
        # named "default" is that picture, not the maker's own.
        shutil.copy(os.path.join(os.path.dirname(__file__), "..", "..", "docs", "maker.png"),
                    os.path.join(cwd, "default"))
        icns = {}
        for name, args in (("Own Icon", ["--icon", "default"]), ("Plain Icon", [])):
            made = self.create(name, "https://example.com", *args, cwd=cwd)
            self.assertEqual(made.returncode, 0, made.stderr)
            icns[name] = self.read(os.path.join(self.downloads, name + ".app", "Contents", "Resources", "icon.icns"))
        self.assertNotEqual(icns["Own Icon"], icns["Plain Icon"])

    def test_a_launcher_that_cannot_be_written_leaves_the_app_created(self):
        os.makedirs(os.path.dirname(self.applications))
        with open(self.applications, "w") as f:
            f.write("a file where the folder should be")
        made = self.create("Unlisted", "https://example.com")
        bundle = os.path.join(self.downloads, "Unlisted.app")
        self.assertEqual((made.returncode, made.stdout), (0, bundle + "\n"))
        self.assertTrue(made.stderr.startswith("Failed to register the app with the desktop: "), made.stderr)
        self.assertTrue(os.path.isfile(os.path.join(bundle, "Contents", "MacOS", "VellmarkApp")))

    def test_launcher_goes_to_xdg_data_home(self):
        data = os.path.join(self.home, "data")
        made = self.create("Elsewhere", "https://example.com", XDG_DATA_HOME=data)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(len(glob.glob(os.path.join(data, "applications", "*.desktop"))), 1)
        self.assertFalse(os.path.exists(self.applications))


class TwoAtOnce(unittest.TestCase):
    """Creates started at the same moment: of two with one name, one makes
    the whole bundle and the other is refused; two names both succeed."""

    ROUNDS = 8

    def start(self, home, name, url):
        environment = {"HOME": home, "PATH": os.environ["PATH"]}
        return subprocess.Popen([COMMAND, "create", name, url], env=environment, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def finish(self, process):
        out, err = process.communicate(timeout=120)
        return process.returncode, out, err

    def assert_whole(self, home, name, url):
        bundle = os.path.join(home, "Downloads", name + ".app")
        with open(os.path.join(bundle, "Contents", "Resources", "config.json")) as config:
            self.assertEqual(json.load(config), {"url": url, "title": name})
        with open(os.path.join(bundle, "Contents", "MacOS", "VellmarkApp"), "rb") as copy, \
                open(harness.RUNTIME_TEMPLATE, "rb") as runtime:
            self.assertEqual(copy.read(), runtime.read())
        self.assertGreater(os.path.getsize(os.path.join(bundle, "Contents", "Resources", "icon.icns")), 0)
        self.assertFalse(os.path.exists(os.path.join(bundle, "Contents", "Resources", "icon.iconset")))
        entry = harness.entry_fields(glob.glob(os.path.join(home, ".local", "share", "applications", "*.desktop"))[0])
        self.assertEqual((entry["Name"], entry["Comment"]), (name, url))

    def test_one_name_gives_one_whole_bundle_and_one_refusal(self):
        for round_ in range(self.ROUNDS):
            with self.subTest(round=round_):
                home = tempfile.mkdtemp(prefix="vellmark-home-")
                self.addCleanup(shutil.rmtree, home, True)
                urls = ["https://first.example.com/", "https://second.example.com/"]
                results = [self.finish(p) for p in [self.start(home, "Same Name", url) for url in urls]]
                self.assertEqual(sorted(status for status, _, _ in results), [0, 1], results)
                winner = urls[[status for status, _, _ in results].index(0)]
                loser = results[[status for status, _, _ in results].index(1)]
                bundle = os.path.join(home, "Downloads", "Same Name.app")
                self.assertEqual(loser[1:], ("", f"Create failed: {bundle} already exists\n" + FAILED))
                # The loser's own build went with its failure.
                self.assertEqual(os.listdir(os.path.join(home, "Downloads")), ["Same Name.app"])
                self.assert_whole(home, "Same Name", winner)

    def test_two_names_both_succeed(self):
        home = tempfile.mkdtemp(prefix="vellmark-home-")
        self.addCleanup(shutil.rmtree, home, True)
        apps = [("Mail", "https://mail.example.com/"), ("News", "https://news.example.com/")]
        results = [self.finish(p) for p in [self.start(home, name, url) for name, url in apps]]
        self.assertEqual([status for status, _, _ in results], [0, 0], results)
        for name, url in apps:
            bundle = os.path.join(home, "Downloads", name + ".app")
            with open(os.path.join(bundle, "Contents", "Resources", "config.json")) as config:
                self.assertEqual(json.load(config), {"url": url, "title": name})
        self.assertEqual(len(glob.glob(os.path.join(home, ".local", "share", "applications", "*.desktop"))), 2)


class Linking(unittest.TestCase):

    def test_no_toolkit_and_no_web_engine(self):
        dynamic = subprocess.run(["readelf", "--dynamic", COMMAND], capture_output=True, text=True, check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", dynamic)
        self.assertTrue(needed)
        self.assertFalse([lib for lib in needed if re.match(r"lib(gtk|gdk|webkit|javascriptcore|soup)", lib)],
                         needed)


if __name__ == "__main__":
    unittest.main()
