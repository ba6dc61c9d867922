"""The Debian package as `make package` makes it (CPack's DEB generator run
on the finished build, nothing rebuilt): its name, the dependencies
dpkg-shlibdeps found, and the tree it installs under /usr."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
import layout

BUILD_DIR = os.path.abspath(harness.BUILD_DIR)
RECORDS = [os.path.join(BUILD_DIR, name) for name in ("install_manifest.txt", "install_destdir.txt")]


def read_records():
    facts = {}
    for record in RECORDS:
        if os.path.exists(record):
            with open(record, "rb") as f:
                facts[record] = f.read()
    return facts


def package_names(depends):
    """The package names of a Depends field, alternatives included."""
    return {re.match(r"\s*([^\s(]+)", choice).group(1) for item in depends.split(",") for choice in item.split("|")}


class DebianPackage(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vellmark-package-")
        cls.records_before = read_records()
        # The package's own folder, so `make package`'s result is left alone.
        made = subprocess.run(["cpack", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", cls.folder],
                              cwd=BUILD_DIR, capture_output=True, text=True, timeout=600)
        if made.returncode != 0:
            raise AssertionError(made.stdout + made.stderr)
        cls.records_after = read_records()
        cls.packages = [name for name in os.listdir(cls.folder) if name.endswith(".deb")]
        cls.package = os.path.join(cls.folder, cls.packages[0]) if cls.packages else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "--field", self.package, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_file_name(self):
        architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                                      check=True).stdout.strip()
        self.assertEqual(self.packages, [f"vellmark_{harness.build_version()}_{architecture}.deb"])
        self.assertEqual((self.field("Package"), self.field("Version")), ("vellmark", harness.build_version()))

    def test_depends_on_the_linked_libraries_and_the_opener(self):
        names = package_names(self.field("Depends"))
        # Found by dpkg-shlibdeps from what the maker and runtime link.
        self.assertIn("libwebkit2gtk-4.1-0", names)
        self.assertIn("libgtk-3-0", names)
        # Run by the maker, never linked.
        self.assertIn("xdg-utils", names)
        self.assertFalse({name for name in names if name.endswith("-dev")})

    def test_installs_the_layout_under_usr(self):
        unpacked = os.path.join(self.folder, "unpacked")
        subprocess.run(["dpkg-deb", "--extract", self.package, unpacked], check=True)
        self.assertEqual(layout.actual_tree(unpacked), {"usr/" + k: v for k, v in layout.expected_tree().items()})
        self.assertEqual(os.readlink(os.path.join(unpacked, "usr", "bin", "vellmark")), layout.COMMAND_LINK_TARGET)
        # Written at install time: it must name /usr, not CPack's staging folder.
        fields = harness.entry_fields(os.path.join(unpacked, "usr", layout.DESKTOP_ENTRY))
        self.assertEqual((fields["Exec"], fields["TryExec"]), ("/usr/bin/vellmark", "/usr/bin/vellmark"))

    def test_leaves_the_records_of_make_install_alone(self):
        # Otherwise `make uninstall` after `make package` would remove the
        # package's files from a system that has it installed.
        self.assertEqual(self.records_after, self.records_before)


if __name__ == "__main__":
    unittest.main()
