"""The build under test: where its programs are, and reading what they write."""

import os
import re

BUILD_DIR = os.environ.get("VELLMARK_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "..", "build"))
MAKER = os.path.abspath(os.path.join(BUILD_DIR, "Vellmark.app", "Contents", "MacOS", "Vellmark"))
# The vellmark command, in a folder of its own so no name in the bundle
# differs from another only by case.
COMMAND = os.path.abspath(os.path.join(BUILD_DIR, "Vellmark.app", "Contents", "Helpers", "vellmark"))
RESOURCES = os.path.abspath(os.path.join(BUILD_DIR, "Vellmark.app", "Contents", "Resources"))
RUNTIME_TEMPLATE = os.path.join(RESOURCES, "assets", "VellmarkApp.template")


def build_version():
    """The program version the build was configured with."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as cache:
        return re.search(r"^VELLMARK_VERSION:STRING=(.*)$", cache.read(), re.M).group(1)


def entry_fields(path):
    """The keys of a Desktop Entry file."""
    with open(path, encoding="utf-8") as entry:
        return dict(line.rstrip("\n").split("=", 1) for line in entry if "=" in line)


def is_main_page(href):
    """The maker's own page, served on its scheme; a preview or site page is not."""
    return href.startswith("vellmark:")
