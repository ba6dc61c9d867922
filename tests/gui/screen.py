"""Reads what an X display shows, straight from the server through libX11
(ctypes, no extra packages). Grabbing the root window of a private Xvfb
gives exactly what every mapped window has drawn, so the same check works
for any program without knowing its window id. The GUI tests take their
pictures of a window the same way, from its place on the screen."""

import ctypes
import ctypes.util
import struct
import zlib


class _Funcs(ctypes.Structure):
    _fields_ = [("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p), ("sub_image", ctypes.c_void_p),
                ("add_pixel", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("f", _Funcs)]


_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
_IS_VIEWABLE = 2

# A window listed by XQueryTree may be gone by the time it is asked about;
# libX11's default handler would end this process for that.
_IGNORE_ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)


class Screen:
    """One connection to a display; grab() returns the root window's pixels
    as rows of 32-bit little-endian B, G, R, pad."""

    def __init__(self, display):
        self.handle = _x11.XOpenDisplay(display.encode())
        if not self.handle:
            raise RuntimeError(f"cannot open display {display}")
        self.root = _x11.XDefaultRootWindow(self.handle)

    def grab(self, width, height, x=0, y=0):
        image = _x11.XGetImage(self.handle, self.root, x, y, width, height, _ALL_PLANES, _ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                raise RuntimeError(f"unexpected {info.bits_per_pixel} bits per pixel")
            return Frame(ctypes.string_at(info.data, info.bytes_per_line * info.height), info.width, info.height,
                         info.bytes_per_line)
        finally:
            image.contents.f.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def top_windows(self):
        """The shown top-level windows that a window manager would manage
        (not menus or tooltips), as (id, width, height)."""
        _x11.XSetErrorHandler(_IGNORE_ERRORS)
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not _x11.XQueryTree(self.handle, self.root, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        found = []
        for window in ids:
            attributes = _WindowAttributes()
            if (_x11.XGetWindowAttributes(self.handle, window, ctypes.byref(attributes))
                    and attributes.map_state == _IS_VIEWABLE and not attributes.override_redirect):
                found.append((window, attributes.width, attributes.height))
        return found

    def resize(self, window, width, height):
        _x11.XResizeWindow(self.handle, window, width, height)
        _x11.XSync(self.handle, 0)

    def close(self):
        if self.handle:
            _x11.XCloseDisplay(self.handle)
            self.handle = None


class Frame:
    def __init__(self, data, width, height, stride):
        self.data, self.width, self.height, self.stride = data, width, height, stride

    def rows_with(self, rgb, min_pixels=1):
        """The row numbers holding at least `min_pixels` pixels of colour
        `rgb` (an 0xRRGGBB number)."""
        pattern = bytes((rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF))
        rows = []
        for y in range(self.height):
            row = self.data[y * self.stride:y * self.stride + self.width * 4]
            if row.count(pattern) >= min_pixels:
                rows.append(y)
        return rows

    def pixel(self, x, y):
        at = y * self.stride + x * 4
        b, g, r = self.data[at], self.data[at + 1], self.data[at + 2]
        return (r << 16) | (g << 8) | b

    def _rgb_rows(self):
        for y in range(self.height):
            row = self.data[y * self.stride:y * self.stride + self.width * 4]
            pixels = bytearray(self.width * 3)
            pixels[0::3] = row[2::4]
            pixels[1::3] = row[1::4]
            pixels[2::3] = row[0::4]
            yield pixels

    def png(self):
        """The frame as an 8-bit RGB PNG picture."""
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        raw = b"".join(b"\0" + bytes(row) for row in self._rgb_rows())
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

    def save_ppm(self, path):
        """For looking at a frame by eye (convert it with /usr/bin/convert)."""
        with open(path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            for pixels in self._rgb_rows():
                out.write(pixels)
