"""The installed tree as `make install` and the Debian package lay it out,
relative to the prefix, and helpers to read what is really there."""

import os
import stat

APP_ID = "app.vellmark.Vellmark"
ICON_SIZES = (16, 32, 48, 64, 128, 256, 512)
BUNDLE = "lib/vellmark/Vellmark.app/Contents"
COMMAND_LINK_TARGET = "../" + BUNDLE + "/Helpers/vellmark"
DESKTOP_ENTRY = f"share/applications/{APP_ID}.desktop"
METAINFO = f"share/metainfo/{APP_ID}.metainfo.xml"

LINK, PROGRAM, FILE = "link", "program", "file"


def expected_tree():
    """Relative path -> kind of every file and link an install writes."""
    tree = {
        "bin/vellmark": LINK,
        f"{BUNDLE}/MacOS/Vellmark": PROGRAM,
        f"{BUNDLE}/Helpers/vellmark": PROGRAM,
        f"{BUNDLE}/Resources/tools/sips": PROGRAM,
        f"{BUNDLE}/Resources/tools/iconutil": PROGRAM,
        f"{BUNDLE}/Resources/assets/VellmarkApp.template": PROGRAM,
        f"{BUNDLE}/Resources/assets/Info.plist.template": FILE,
        f"{BUNDLE}/Resources/assets/config.json": FILE,
        f"{BUNDLE}/Resources/assets/app.png": FILE,
        DESKTOP_ENTRY: FILE,
        METAINFO: FILE,
        "share/man/man1/vellmark.1.gz": FILE,
        "share/bash-completion/completions/vellmark": FILE,
        "share/doc/vellmark/maker.png": FILE,
    }
    for size in ICON_SIZES:
        icon = f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
        tree[f"{BUNDLE}/Resources/{icon}"] = FILE
        tree[f"share/{icon}"] = FILE
    return tree


def actual_tree(root):
    """Relative path -> kind of every file and link under root (folders are
    left out: shared ones such as share/applications may already exist)."""
    tree = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                kind = LINK
            elif stat.S_ISDIR(mode):
                continue
            else:
                kind = PROGRAM if mode & 0o111 else FILE
            tree[os.path.relpath(path, root)] = kind
    return tree


def png_size(path):
    with open(path, "rb") as picture:
        header = picture.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
