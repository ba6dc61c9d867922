"""Class fixtures, mixed into a unittest.TestCase, ahead of it; a class that
needs more calls super().setUpClass() first. Each thing is made in
setUpClass with its clean-up registered at once, so a set-up that fails
half-way still frees what it made (tearDownClass would not run then)."""

import shutil
import tempfile

from .build import MAKER
from .desktop import SessionBus
from .displays import Weston, Xvfb
from .sites import LocalSite
from .webdriver import WebDriver


class DisplayFixture:
    """A test class's own X display (cls.xvfb) or, with WAYLAND, its own
    headless Wayland compositor (cls.weston); with BUS, a session bus of its
    own too."""

    BUS = False
    # The bus's socket in the display's home, which is its XDG_RUNTIME_DIR.
    BUS_IN_RUNTIME_DIR = False
    WAYLAND = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.WAYLAND:
            cls.weston = cls.enterClassContext(Weston())
        else:
            cls.xvfb = cls.enterClassContext(Xvfb())
        if cls.BUS:
            folder = cls.xvfb.home if cls.BUS_IN_RUNTIME_DIR and not cls.WAYLAND else None
            cls.bus = cls.enterClassContext(SessionBus(folder))


class SiteFixture(DisplayFixture):
    """DisplayFixture and a local site answering PAGES (or PAGE everywhere else)."""

    PAGE = LocalSite.PAGE
    PAGES = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.site = LocalSite(page=cls.PAGE, pages=cls.PAGES)
        cls.addClassCleanup(cls.site.close)


class SiteAppsFixture(SiteFixture):
    """SiteFixture and a folder for the bundles of the site apps the class starts."""

    PAGE = "<html><head><title>Site</title></head><body>site</body></html>"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="vellmark-apps-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)


class MakerFixture(DisplayFixture):
    """DisplayFixture and one maker for the class, started under WebDriver
    (cls.driver) with its page loaded. Listed ahead of SiteFixture in a
    class's bases, it starts the maker once the site is there."""

    MAKER_ENV = {}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.driver = WebDriver(cls.xvfb, MAKER, cls.maker_env())
        cls.addClassCleanup(cls.driver.quit)
        cls.driver.wait_ready()

    @classmethod
    def maker_env(cls):
        """What the maker's environment adds to the display's. Runs once the
        rest of the class's set-up is there, so a class whose maker needs
        more (a proxy to name) makes it here."""
        return dict(cls.MAKER_ENV)
