"""`vellmark create NAME URL --icon site` against small local sites: the
picture the site declares ends up in the bundle's icon, and a site without
a usable one gets the default icon and one line on standard error."""

import os
import shutil
import struct
import tempfile
import unittest
import zlib

import harness
import png_pixels
from test_command import vellmark

RED, GREEN, BLUE, YELLOW, GREY = (200, 30, 30), (30, 160, 60), (40, 60, 200), (220, 200, 40), (90, 90, 90)
ICON_LIMIT = 4 << 20
PAGE_LIMIT = 2 << 20
NO_PNG = "the page declares no PNG icon, and /favicon.ico holds no square PNG of 128 pixels or more"
NONE_USABLE = "none of the icons tried is a square PNG of 128 pixels or more"


def solid_png(side, rgb, height=None):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    height = height or side
    rows = b"".join(b"\0" + bytes(rgb) * side for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def ico(*pictures):
    """An ICO file whose images are the given PNG pictures."""
    offset = 6 + 16 * len(pictures)
    directory = b""
    for picture in pictures:
        directory += struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(picture), offset)
        offset += len(picture)
    return struct.pack("<HHH", 0, 1, len(pictures)) + directory + b"".join(pictures)


def largest_icns_png(path):
    with open(path, "rb") as f:
        data = f.read()
    pictures, offset = [], 8
    while offset + 8 <= len(data):
        length = struct.unpack(">I", data[offset + 4:offset + 8])[0]
        if data[offset + 8:offset + 12] == b"\x89PNG":
            pictures.append(data[offset + 8:offset + length])
        offset += length
    return max(pictures, key=lambda png: struct.unpack(">II", png[16:24]))


def page(head):
    return f"<!doctype html><html><head><title>Site</title>{head}</head><body>Hello</body></html>"


def png_answer(picture):
    return harness.Answer(picture, "image/png")


class SiteIcon(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="vellmark-home-")
        made = vellmark(["create", "Plain", "http://127.0.0.1:1/"], cls.home)
        assert made.returncode == 0, made.stderr
        cls.default_icns = cls.icns_of("Plain")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.home, True)

    @classmethod
    def icns_of(cls, name):
        with open(os.path.join(cls.home, "Downloads", name + ".app", "Contents", "Resources", "icon.icns"), "rb") as f:
            return f.read()

    def serve(self, pages):
        site = harness.LocalSite(page=page(""), pages=pages)
        self.addCleanup(site.close)
        return site

    def test_sites(self):
        huge_icon = solid_png(512, RED)
        huge_icon += b"\0" * (ICON_LIMIT + 1 - len(huge_icon))
        cases = [
            # label, pages of the site, colour of the icon (None: the default
            # icon), reason on standard error, paths that must be and must
            # not be asked for
            ("a manifest icon before a smaller touch icon",
             {"/": page('<link rel="manifest" href="/app/site.webmanifest">'
                        '<link rel="apple-touch-icon" sizes="180x180" href="/touch.png">'),
              "/app/site.webmanifest": harness.Answer(
                  '{"icons":[{"src":"icon-256.png","sizes":"256x256","type":"image/png"},'
                  '{"src":"mask.png","sizes":"512x512","purpose":"maskable"}]}', "application/manifest+json"),
              "/app/icon-256.png": png_answer(solid_png(256, RED)),
              "/app/mask.png": png_answer(solid_png(512, GREY)),
              "/touch.png": png_answer(solid_png(180, BLUE))},
             RED, None, ["/app/site.webmanifest", "/app/icon-256.png"], ["/app/mask.png", "/touch.png"]),
            ("only a touch icon",
             {"/": page('<link rel="apple-touch-icon" href="touch.png">'),
              "/touch.png": png_answer(solid_png(180, GREEN))},
             GREEN, None, ["/touch.png"], ["/favicon.ico"]),
            ("a declared icon that is no PNG, then a PNG link",
             {"/": page('<link rel="icon" sizes="512x512" href="/big.png">'
                        '<link rel="shortcut icon" type="image/png" sizes="192x192" href="/icon-192.png">'),
              "/big.png": harness.Answer(b"\xff\xd8\xff\xe0 a JPEG picture", "image/png"),
              "/icon-192.png": png_answer(solid_png(192, YELLOW))},
             YELLOW, None, ["/big.png", "/icon-192.png"], []),
            ("a favicon.ico holding a large PNG",
             {"/favicon.ico": harness.Answer(ico(solid_png(32, GREY), solid_png(256, BLUE)), "image/x-icon")},
             BLUE, None, ["/favicon.ico"], []),
            ("only a small favicon",
             {"/favicon.ico": harness.Answer(ico(solid_png(32, GREY)), "image/x-icon")},
             None, NO_PNG, ["/favicon.ico"], []),
            ("only icons that are no PNG or not square",
             {"/": page('<link rel="icon" href="/a.png"><link rel="apple-touch-icon" href="/b.png">'),
              "/a.png": harness.Answer("<html>Not found</html>", "text/html"),
              "/b.png": png_answer(solid_png(256, RED, height=200))},
             None, NONE_USABLE, ["/a.png", "/b.png", "/favicon.ico"], []),
            ("an icon past its size limit",
             {"/": page('<link rel="icon" sizes="512x512" href="/huge.png">'), "/huge.png": png_answer(huge_icon)},
             None, NONE_USABLE, ["/huge.png"], []),
            ("a page past its size limit",
             {"/": page('<link rel="apple-touch-icon" href="/touch.png">' + " " * PAGE_LIMIT),
              "/touch.png": png_answer(solid_png(180, GREEN))},
             None, f"the page could not be read: the answer is longer than {PAGE_LIMIT} bytes", ["/"], ["/touch.png"]),
        ]
        for number, (label, pages, colour, reason, asked, not_asked) in enumerate(cases):
            with self.subTest(label):
                site = self.serve(pages)
                name = "Site " + "abcdefghijklmnopqrstuvwxyz"[number]
                made = vellmark(["create", name, site.url, "--icon", "site"], self.home)
                bundle = os.path.join(self.home, "Downloads", name + ".app")
                self.assertEqual((made.returncode, made.stdout), (0, bundle + "\n"), made.stderr)
                if reason:
                    self.assertEqual(made.stderr,
                                     f"No usable icon found at {site.url}: {reason}; using the default icon\n")
                    self.assertEqual(self.icns_of(name), self.default_icns)
                else:
                    self.assertEqual(made.stderr, "")
                    picture = largest_icns_png(os.path.join(bundle, "Contents", "Resources", "icon.icns"))
                    self.assertEqual(png_pixels.average_rgb(picture), colour)
                for path in asked:
                    self.assertIn(path, site.requests)
                for path in not_asked:
                    self.assertNotIn(path, site.requests)
                # The picked picture's temporary file is gone.
                self.assertEqual([n for n in os.listdir(tempfile.gettempdir()) if n.startswith("vellmark-icon-")], [])

    def test_unreachable_site(self):
        made = vellmark(["create", "Nowhere", "http://127.0.0.1:1/", "--icon=site"], self.home)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertTrue(made.stderr.startswith("No usable icon found at http://127.0.0.1:1/: the page could not be "
                                               "read: "), made.stderr)
        self.assertTrue(made.stderr.endswith("; using the default icon\n"), made.stderr)
        self.assertEqual(made.stderr.count("\n"), 1, made.stderr)
        self.assertEqual(self.icns_of("Nowhere"), self.default_icns)

    def test_a_file_named_site(self):
        cwd = tempfile.mkdtemp(prefix="vellmark-icons-")
        self.addCleanup(shutil.rmtree, cwd, True)
        with open(os.path.join(cwd, "site"), "wb") as f:
            f.write(solid_png(256, GREEN))
        site = self.serve({})
        made = vellmark(["create", "Own File", site.url, "--icon", "./site"], self.home, cwd=cwd)
        self.assertEqual((made.returncode, made.stderr), (0, ""))
        self.assertEqual(site.requests, [])
        picture = largest_icns_png(os.path.join(self.home, "Downloads", "Own File.app", "Contents", "Resources",
                                                "icon.icns"))
        self.assertEqual(png_pixels.average_rgb(picture), GREEN)

    def test_site_given_with_another_icon(self):
        for args in (["--icon", "site", "--icon", "a.png"], ["--icon=a.png", "--icon=site"]):
            with self.subTest(args=args):
                made = vellmark(["create", "Twice", "http://127.0.0.1:1/", *args], self.home)
                self.assertEqual((made.returncode, made.stdout), (2, ""))
                self.assertTrue(made.stderr.startswith("vellmark: --icon given twice\n"), made.stderr)


if __name__ == "__main__":
    unittest.main()
