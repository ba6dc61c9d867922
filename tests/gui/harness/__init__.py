"""Drives the real programs as a user would: under Xvfb, through
WebKitWebDriver, with xdotool/xwininfo for window facts and small local
sites on 127.0.0.1. One module per concern; the tests use the names here."""

from .build import BUILD_DIR, COMMAND, MAKER, RESOURCES, RUNTIME_TEMPLATE, build_version, entry_fields, is_main_page
from .desktop import DesktopRecorder, SessionBus
from .displays import Weston, Xvfb
from .fixtures import DisplayFixture, MakerFixture, SiteAppsFixture, SiteFixture
from .processes import (Program, end_process, end_process_group, in_mount_namespace, keep_log, kill_web_processes,
                        read_shared_file, web_processes)
from .sites import Answer, LocalSite, RecordingProxy, free_port
from .timing import wait_for
from .webdriver import AttachedWebDriver, WebDriver, WebDriverError
from .x11 import (size_hints, start_window_manager, visible_windows, window_geometry, window_name, windows_named,
                  xdotool, xprop)

__all__ = [
    "BUILD_DIR", "COMMAND", "MAKER", "RESOURCES", "RUNTIME_TEMPLATE", "build_version", "entry_fields", "is_main_page",
    "DesktopRecorder", "SessionBus",
    "Weston", "Xvfb",
    "DisplayFixture", "MakerFixture", "SiteAppsFixture", "SiteFixture",
    "Program", "end_process", "end_process_group", "in_mount_namespace", "keep_log", "kill_web_processes",
    "read_shared_file", "web_processes",
    "Answer", "LocalSite", "RecordingProxy", "free_port",
    "wait_for",
    "AttachedWebDriver", "WebDriver", "WebDriverError",
    "size_hints", "start_window_manager", "visible_windows", "window_geometry", "window_name", "windows_named",
    "xdotool", "xprop",
]
