"""X window facts, from xdotool, xwininfo and xprop, and a window manager."""

import os
import subprocess

from .processes import Program
from .timing import wait_for


def windows_named(display, name, pid=None):
    argv = ["xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"]
    if pid:
        argv[2:2] = ["--pid", str(pid)]
    result = subprocess.run(argv, env={"DISPLAY": display, "PATH": os.environ["PATH"]}, capture_output=True, text=True)
    return [int(w) for w in result.stdout.split()]


def visible_windows(display, pid):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ".*"],
                            env={"DISPLAY": display, "PATH": os.environ["PATH"]}, capture_output=True, text=True)
    return [int(w) for w in result.stdout.split()]


def window_name(display, window):
    return subprocess.run(["xdotool", "getwindowname", str(window)],
                          env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                          capture_output=True, text=True).stdout.rstrip("\n")


def window_geometry(display, window):
    """(x, y, width, height) of a top-level window, from xwininfo."""
    out = subprocess.run(["xwininfo", "-id", str(window)], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                         capture_output=True, text=True).stdout
    facts = {}
    for line in out.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            facts[key.strip()] = value.strip()
    return (int(facts["Absolute upper-left X"]), int(facts["Absolute upper-left Y"]), int(facts["Width"]),
            int(facts["Height"]))


def size_hints(display, window):
    """The window's WM_NORMAL_HINTS as xprop prints them."""
    return subprocess.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"],
                          env={"DISPLAY": display, "PATH": os.environ["PATH"]}, capture_output=True, text=True).stdout


def xprop(display, window, name):
    """One property of a window as xprop prints it."""
    return subprocess.run(["xprop", "-id", str(window), name], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                          capture_output=True, text=True).stdout


def start_window_manager(fixture):
    """openbox on the fixture's display, for the class; answers once it
    manages the screen (it has set _NET_SUPPORTING_WM_CHECK on the root)."""
    fixture.manager = Program(["openbox", "--sm-disable"], fixture.xvfb.env())
    fixture.addClassCleanup(fixture.manager.kill)
    display = fixture.xvfb.display
    wait_for(lambda: fixture.manager.alive() and "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
        capture_output=True, text=True).stdout, what="the window manager")


def xdotool(display, *args):
    """Runs xdotool; answers what it printed."""
    return subprocess.run(["xdotool", *map(str, args)], env={"DISPLAY": display, "PATH": os.environ["PATH"]},
                          check=True, stdout=subprocess.PIPE, text=True).stdout
