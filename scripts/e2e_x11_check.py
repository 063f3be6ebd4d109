#!/usr/bin/env python3
"""Checks a screenshot of the panel's main window for scripts/e2e-x11.

    e2e_x11_check.py <png> <check>...      prints one "ok:" or "FAIL:" line per check, exits 1
                                           when any check fails
    e2e_x11_check.py <png> locate <x> <y>  prints the window position "X Y" of a point given in
                                           the main panel's dialog units
    e2e_x11_check.py close <window id>     sends the window the close request of a close box
    e2e_x11_check.py <png> differs <png2> <x> <y> <w> <h>
                                           checks that the two pictures differ inside that
                                           rectangle (main panel dialog units)
    e2e_x11_check.py focuswalk <png>...    screenshots taken after each Tab of a walk that
                                           goes round the panel once or more: checks that the
                                           walk comes back to where it started and that every
                                           stop on the way shows something no other stop shows
                                           (its focus indicator)

The panels are found by their teal title band (RGB 0,128,128), whatever the height of the menu
bar above them. Dialog units convert as the panels do: 6 pixels per 4 horizontal units, 13 pixels
per 8 vertical units.
"""
import ctypes
import ctypes.util
import subprocess
import sys

TEAL = (0, 128, 128)
DARK = (64, 64, 64)
GREEN = (0, 255, 0)
FACE = (192, 192, 192)


class Image:
    def __init__(self, path):
        # A binary PPM from ImageMagick: "P6\n<w> <h>\n255\n" and then the RGB bytes.
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6":
            raise ValueError(f"{path}: not a colour image")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos:pos + self.width * self.height * 3]

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def bbox(self, colour):
        """Bounding box (left, top, right, bottom) of the pixels of one colour, or None."""
        left = top = None
        right = bottom = -1
        for y in range(self.height):
            row = self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
            found = [x for x in range(self.width) if tuple(row[x * 3:x * 3 + 3]) == colour]
            if found:
                top = y if top is None else top
                bottom = y
                left = found[0] if left is None else min(left, found[0])
                right = max(right, found[-1])
        return None if top is None else (left, top, right, bottom)

    def colours(self):
        return {tuple(self.pixels[i:i + 3]) for i in range(0, len(self.pixels), 3 * 7)}


def du(x, y):
    return (x * 6 + 2) // 4, (y * 13 + 4) // 8


def panel_origin(image):
    """The window position of the panel's top-left corner, from its title band (control 1000
    at 4,0 dialog units; the fill starts 1 pixel inside the edge)."""
    band = image.bbox(TEAL)
    if band is None:
        return None
    bx, by = du(4, 0)
    return band[0] - 1 - bx, band[1] - 1 - by


def near(colour, wanted, tolerance=8):
    return colour is not None and all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def check_notblank(image):
    colours = image.colours()
    return len(colours) >= 4, f"{len(colours)} colours in {image.width}x{image.height}"


def band_size(image):
    band = image.bbox(TEAL)
    if band is None:
        return None, None
    return band, (band[2] - band[0] + 1, band[3] - band[1] + 1)


def check_titleband(image):
    """The main panel's title band: 168 x 28 dialog units, 252 x 45 pixels less its edges."""
    band, (w, h) = band_size(image)
    if band is None:
        return False, "no teal title band"
    return w >= 240 and h >= 38, f"teal band {w}x{h} at ({band[0]},{band[1]})"


def check_smallband(image):
    """The trace and status panels' title band: 160 x 12 dialog units, 240 x 19 pixels less
    its edges."""
    band, (w, h) = band_size(image)
    if band is None:
        return False, "no teal title band"
    return 228 <= w <= 244 and 12 <= h <= 22, f"teal band {w}x{h} at ({band[0]},{band[1]})"


def check_darkground(image):
    """The panels' own background, left of the title band, is dark grey."""
    band, _ = band_size(image)
    if band is None:
        return False, "no teal title band"
    x, y = band[0] - 4, (band[1] + band[3]) // 2
    colour = image.at(x, y)
    return near(colour, DARK), f"background {colour} at ({x},{y})"


def lamp(image, wanted, name):
    origin = panel_origin(image)
    if origin is None:
        return False, "no panel found"
    # Lamp 1004 at 140,35 size 16x12 dialog units: its centre and the raised ring around it.
    left, top = du(140, 35)
    right, bottom = du(156, 47)
    cx, cy = origin[0] + (left + right) // 2, origin[1] + (top + bottom) // 2
    centre = image.at(cx, cy)
    ring = [image.at(cx + dx, cy) for dx in (-8, -7, 7, 8)]
    ok = near(centre, wanted) and any(near(c, FACE) for c in ring)
    return ok, f"lamp centre {centre} at ({cx},{cy}), ring {ring}, wanted {name} {wanted}"


CHECKS = {
    "notblank": check_notblank,
    "titleband": check_titleband,
    "smallband": check_smallband,
    "darkground": check_darkground,
    "lamp-live": lambda image: lamp(image, GREEN, "green"),
    "lamp-nonlive": lambda image: lamp(image, DARK, "dark grey"),
}


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(window):
    """Sends the window manager's close request (WM_DELETE_WINDOW), as a close box does."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        print("cannot open the display", file=sys.stderr)
        return 1
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    return 0


def focus_walk(paths):
    images = [Image(path) for path in paths]
    first = images[0]
    cycle = next((i for i in range(1, len(images)) if images[i].pixels == first.pixels), None)
    if cycle is None:
        print(f"FAIL: focuswalk: {len(images)} Tabs never came back to the first stop")
        return 1
    stops = images[:cycle]
    # The look of the panel with no stop's indicator: each pixel's most common value.
    size = len(first.pixels)
    plain = bytearray(size)
    for i in range(0, size, 3):
        counts = {}
        for image in stops:
            value = image.pixels[i:i + 3]
            counts[value] = counts.get(value, 0) + 1
        plain[i:i + 3] = max(counts, key=counts.get)
    failed = 0
    for n, (path, image) in enumerate(zip(paths, stops), 1):
        own = sum(1 for i in range(0, size, 3) if image.pixels[i:i + 3] != plain[i:i + 3])
        ok = own >= 6
        failed += not ok
        print(f"{'ok:  ' if ok else 'FAIL:'} stop {n} of {cycle}: {own} pixels of its own ({path})")
    return 1 if failed else 0


def main(argv):
    if argv[1] == "close":
        return request_close(int(argv[2], 0))
    if argv[1] == "focuswalk":
        return focus_walk(argv[2:])
    image = Image(argv[1])
    if argv[2] == "locate":
        origin = panel_origin(image)
        if origin is None:
            print("no panel found", file=sys.stderr)
            return 1
        x, y = du(int(argv[3]), int(argv[4]))
        print(origin[0] + x, origin[1] + y)
        return 0
    if argv[2] == "differs":
        # differs <other png> x y w h: some pixel of that rectangle (dialog units of the main
        # panel) is not the same in both pictures.
        other = Image(argv[3])
        origin = panel_origin(image)
        if origin is None:
            print("FAIL: differs: no panel found")
            return 1
        left, top = du(int(argv[4]), int(argv[5]))
        right, bottom = du(int(argv[4]) + int(argv[6]), int(argv[5]) + int(argv[7]))
        changed = sum(1 for y in range(origin[1] + top, origin[1] + bottom)
                      for x in range(origin[0] + left, origin[0] + right)
                      if image.at(x, y) != other.at(x, y))
        ok = changed > 0
        print(f"{'ok:  ' if ok else 'FAIL:'} differs: {changed} pixels changed in the area")
        return 0 if ok else 1
    failed = 0
    for name in argv[2:]:
        ok, detail = CHECKS[name](image)
        print(f"{'ok:  ' if ok else 'FAIL:'} {name}: {detail}")
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
