"""Veltrane on the Linux desktop: the install tree, the Debian package and the keyboard.

The install and package tests run the installed program, not the one in the
build tree, and check what a desktop reads: the desktop entry, the AppStream
metainfo and the icons.
"""

import configparser
import glob
import os
import re
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from harness import (AUTHOR_PAGE_ADDRESS, DOWNLOAD_HOST, INSTALLER_PATHS, LEGAL_PAGE, AppTestCase,
                     generate_button_bounds, installed_files, run, wait_for)

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_DIR = os.environ.get("VELTRANE_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("VELTRANE_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
CPACK = os.environ.get("VELTRANE_CPACK", "cpack")
CMAKE = os.environ.get("VELTRANE_CMAKE", "cmake")
VERSION = os.environ.get("VELTRANE_VERSION", "")
APP_ID = os.environ.get("VELTRANE_APP_ID", "com.brannoch.Veltrane")
ICON_SIZES = [int(s) for s in os.environ.get("VELTRANE_ICON_SIZES", "").split(",") if s]
JUCE_MODULES = os.environ.get("VELTRANE_JUCE_MODULES", "/usr/share/juce/modules")


def png_size(path):
    """(width, height) from a PNG's header."""
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def png_colour_type(path):
    with open(path, "rb") as f:
        return f.read(26)[25]


def read_desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def mapped_files(pid):
    """The files a running process has mapped: its libraries and the fonts it draws with."""
    with open(f"/proc/{pid}/maps") as f:
        fields = [line.split() for line in f]
    return sorted({fs[5] for fs in fields if len(fs) >= 6 and fs[5].startswith("/")})


class InstalledTree:
    """Checks shared by the install tree and the unpacked package; `prefix` is where bin/ and share/ are."""

    def check_layout(self, prefix):
        expected = installed_files(APP_ID, ICON_SIZES)
        missing = [p for p in expected if not os.path.isfile(os.path.join(prefix, p))]
        self.assertEqual(missing, [])
        self.assertTrue(os.access(os.path.join(prefix, "bin/veltrane"), os.X_OK))

    def check_desktop_entry(self, prefix):
        path = os.path.join(prefix, "share/applications", APP_ID + ".desktop")
        result = run("desktop-file-validate", path, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "hints or warnings")

        entry = read_desktop_entry(path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Veltrane")
        # The command is the installed program, found on PATH; the icon is one the theme has.
        self.assertEqual(entry["Exec"], "veltrane")
        self.assertTrue(os.path.isfile(os.path.join(prefix, "bin", entry["Exec"])))
        self.assertEqual(entry["Icon"], APP_ID)
        for size in ICON_SIZES:
            self.assertTrue(os.path.isfile(
                os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps", entry["Icon"] + ".png")))
        self.assertEqual(entry["Terminal"], "false")
        return entry

    def check_metainfo(self, prefix):
        path = os.path.join(prefix, "share/metainfo", APP_ID + ".metainfo.xml")
        for command in (["appstreamcli", "validate", "--no-net", "--explain", path],
                        ["appstreamcli", "validate-tree", "--no-net", prefix]):
            result = run(*command, check=False)
            self.assertEqual(result.returncode, 0, " ".join(command) + "\n" + result.stdout + result.stderr)

        root = ElementTree.parse(path).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.findtext("launchable"), APP_ID + ".desktop")
        self.assertEqual(root.findtext("project_license"), "GPL-3.0-or-later")
        self.assertEqual(root.findtext("metadata_license"), "CC0-1.0")
        self.assertEqual(root.find("provides/binary").text, "veltrane")
        self.assertEqual(root.find("releases/release").get("version"), VERSION)

        # The screenshot is the README's, with its real size.
        image = root.find("screenshots/screenshot/image")
        self.assertTrue(image.text.startswith("https://"), image.text)
        self.assertTrue(image.text.endswith("/docs/screenshot.png"), image.text)
        self.assertEqual((int(image.get("width")), int(image.get("height"))),
                         png_size(os.path.join(SOURCE_DIR, "docs/screenshot.png")))

    def check_icons(self, prefix):
        self.assertTrue(ICON_SIZES)
        for size in ICON_SIZES:
            with self.subTest(size=size):
                installed = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
                self.assertEqual(png_size(installed), (size, size))
                self.assertEqual(png_colour_type(installed), 6, "8-bit RGBA")
                with open(installed, "rb") as a, \
                        open(os.path.join(SOURCE_DIR, f"resources/icons/veltrane-{size}.png"), "rb") as b:
                    self.assertEqual(a.read(), b.read(), "not the committed icon")

    def check_program_runs(self, prefix, entry):
        app = self.launch(binary=os.path.join(prefix, "bin", "veltrane"))
        # Docks match the window to its desktop entry by class.
        wm_class = run("xprop", "-id", app.window, "WM_CLASS").stdout
        self.assertIn(f'"{entry["StartupWMClass"]}"', wm_class)
        app.click_bounds((608, 8, 88, 16))  # "Terms of Use"
        self.assertEqual(app.wait_opened(1), [LEGAL_PAGE])
        return app


class InstallTests(InstalledTree, AppTestCase):
    """`cmake --install` into a fresh prefix."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="veltrane-install-")
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        run(CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix, "--strip", timeout=300)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_layout_follows_the_gnu_directories(self):
        self.check_layout(self.prefix)
        found = sorted(os.path.relpath(p, self.prefix)
                       for p in glob.glob(os.path.join(self.prefix, "**"), recursive=True)
                       if os.path.isfile(p))
        # Nothing else: no tests, tools or headers.
        self.assertEqual(len(found), 6 + len(ICON_SIZES), found)

    def test_desktop_entry_validates_and_starts_the_installed_program(self):
        entry = self.check_desktop_entry(self.prefix)
        self.check_program_runs(self.prefix, entry)

    def test_metainfo_validates_and_describes_this_release(self):
        self.check_metainfo(self.prefix)

    def test_icons_are_the_committed_ones_at_every_size(self):
        self.check_icons(self.prefix)


class PackageTests(InstalledTree, AppTestCase):
    """The Debian package that `cpack -G DEB` builds, unpacked into a fresh root."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="veltrane-deb-")
        out = os.path.join(cls.tmp.name, "out")
        run(CPACK, "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", out,
            timeout=600)
        debs = glob.glob(os.path.join(out, "*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"expected one package, found {debs}")
        cls.deb = debs[0]
        cls.root = os.path.join(cls.tmp.name, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)
        cls.prefix = os.path.join(cls.root, "usr")
        cls.fields = {name: run("dpkg-deb", "-f", cls.deb, name).stdout.strip()
                      for name in ("Package", "Version", "Architecture", "Depends", "Recommends")}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    # -- the package's relations ---------------------------------------------------------

    def relation_groups(self, field):
        """[[alternative, ...], ...] of package names from a Depends-like field."""
        groups = []
        for group in self.fields[field].split(","):
            names = [re.split(r"[\s(:]", alt.strip())[0] for alt in group.split("|")]
            if names and names[0]:
                groups.append(names)
        return groups

    @staticmethod
    def installed(name):
        status = run("dpkg-query", "-W", "-f=${Status}", name, check=False).stdout
        return status.endswith("install ok installed")

    @classmethod
    def closure(cls, groups):
        """Every installed package that the groups pull in, following Depends and Pre-Depends."""
        seen = set()
        queue = [name for group in groups for name in group]
        while queue:
            name = queue.pop()
            if name in seen or not cls.installed(name):
                continue
            seen.add(name)
            relations = run("dpkg-query", "-W", "-f=${Depends},${Pre-Depends}", name).stdout
            for group in relations.split(","):
                for alt in group.split("|"):
                    dep = re.split(r"[\s(:]", alt.strip())[0]
                    if dep:
                        queue.append(dep)
        return seen

    @staticmethod
    def owner(path):
        """The package that holds a file, seen through the merged /usr of current Debian."""
        candidates = []
        for c in (os.path.realpath(path), path):
            candidates.append(c)
            if c.startswith("/usr/lib"):
                candidates.append(c[len("/usr"):])
            elif c.startswith("/lib"):
                candidates.append("/usr" + c)
        for c in candidates:
            result = run("dpkg-query", "-S", c, check=False)
            if result.returncode == 0:
                return result.stdout.split(":")[0].strip()
        return None

    def assertCovered(self, paths, covered, what):
        missing = {}
        for path in paths:
            package = self.owner(path)
            if package is None or package not in covered:
                missing[path] = package
        self.assertEqual(missing, {}, f"{what} not covered by Depends: {self.fields['Depends']}")

    def depends_closure(self):
        return self.closure(self.relation_groups("Depends"))

    # -- tests -----------------------------------------------------------------------------

    def test_control_fields(self):
        self.assertEqual(self.fields["Package"], "veltrane")
        self.assertEqual(self.fields["Version"], VERSION)
        self.assertEqual(self.fields["Architecture"], run("dpkg", "--print-architecture").stdout.strip())
        self.assertIn(["xdg-utils"], self.relation_groups("Recommends"))
        self.assertIn(["libatk-bridge2.0-0"], self.relation_groups("Recommends"))

    def test_layout_under_usr_and_a_stripped_binary(self):
        self.check_layout(self.prefix)
        self.assertEqual(sorted(os.listdir(self.root)), ["usr"])
        sections = run("readelf", "-S", "-W", os.path.join(self.prefix, "bin/veltrane")).stdout
        self.assertIn(".dynsym", sections)
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)

    def test_installed_desktop_entry_and_program(self):
        entry = self.check_desktop_entry(self.prefix)
        self.check_program_runs(self.prefix, entry)

    def test_installed_metainfo(self):
        self.check_metainfo(self.prefix)

    def test_installed_icons(self):
        self.check_icons(self.prefix)

    def test_depends_name_every_linked_library_directly(self):
        binary = os.path.join(self.prefix, "bin/veltrane")
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", run("readelf", "-d", binary).stdout)
        self.assertTrue(needed)
        direct = {name for group in self.relation_groups("Depends") for name in group}
        ldd = run("ldd", binary).stdout
        for library in needed:
            with self.subTest(library=library):
                match = re.search(r"^\s*" + re.escape(library) + r" => (\S+)", ldd, re.M)
                self.assertIsNotNone(match, ldd)
                self.assertIn(self.owner(match.group(1)), direct)

    def test_depends_cover_every_library_ldd_reports(self):
        binary = os.path.join(self.prefix, "bin/veltrane")
        ldd = run("ldd", binary).stdout
        self.assertNotIn("not found", ldd)
        paths = re.findall(r"=> (/\S+)", ldd) + re.findall(r"^\s*(/\S+) \(", ldd, re.M)
        self.assertTrue(paths, ldd)
        self.assertCovered(paths, self.depends_closure(), "linked libraries")

    def test_depends_cover_what_the_framework_opens_at_run_time(self):
        # The X libraries the framework opens by name, as its sources list them.
        with open(os.path.join(JUCE_MODULES, "juce_gui_basics/native/x11/juce_linux_X11_Symbols.h")) as f:
            names = re.findall(r'\w+\s*\{\s*"(lib[^"]+\.so\.\d+)"\s*\}', f.read())
        self.assertIn("libXext.so.6", names)
        closure = self.depends_closure()
        for name in names:
            with self.subTest(library=name):
                owners = run("dpkg-query", "-S", "*/" + name, check=False).stdout
                packages = {line.split(":")[0] for line in owners.splitlines()}
                self.assertTrue(packages & closure, f"{name} ({packages or 'no package'})")

    def test_depends_cover_everything_the_running_program_maps(self):
        app = self.launch(binary=os.path.join(self.prefix, "bin/veltrane"))
        app.click_bounds(generate_button_bounds(1))  # draw text and handle a click first

        # The framework opens every font file once while it builds its font list,
        # before it draws any text; what counts is what stays mapped after that.
        # Drawn text shows the scan is over: the white caption on the blue button.
        def caption_drawn():
            x, y, w, h = generate_button_bounds(1)
            data = subprocess.run(["import", "-window", app.window, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8",
                                   "rgb:-"], capture_output=True, timeout=30).stdout
            pixels = [data[i:i + 3] for i in range(0, len(data) - 2, 3)]
            blue = sum(1 for r, g, b in pixels if b >= 200 and r < 120)
            light = sum(1 for p in pixels if min(p) >= 200)
            return blue >= w * h // 3 and light >= 20

        wait_for(caption_drawn, timeout=30, what="the Generate caption to be drawn")
        mapped = mapped_files(app.pid)
        files = [f for f in mapped if not f.startswith(self.root) and os.path.isfile(f)]
        libraries = [f for f in files if ".so" in os.path.basename(f)]
        fonts = [f for f in files if f.endswith((".ttf", ".otf", ".pfb"))]
        self.assertTrue(any("libXext" in f for f in libraries), libraries)
        # The panel's typeface is compiled in: no font file is mapped.
        self.assertEqual(fonts, [])
        self.assertCovered(libraries, self.depends_closure(), "mapped libraries")

    def test_depends_name_no_font_package(self):
        font_groups = [g for g in self.relation_groups("Depends") if any(n.startswith("fonts-") for n in g)]
        self.assertEqual(font_groups, [])


class KeyboardTests(AppTestCase):
    """The real keyboard through XTEST: Tab moves along the reading order, Return presses."""

    # An empty spot of the logo strip: the click puts the focus into the panel.
    EMPTY_SPOT = (200, 30)

    def keys(self, *names):
        run("xdotool", "key", "--delay", "30", *names)

    @staticmethod
    def wait_for_focus(app):
        """Keys reach the window that holds the input focus, which the window
        manager hands over a moment after the click."""
        wait_for(lambda: run("xdotool", "getwindowfocus", check=False).stdout.strip() == app.window,
                 what="the input focus on the window")

    def test_tab_and_return_walk_the_panel_in_reading_order(self):
        app = self.launch()
        app.click(*self.EMPTY_SPOT)
        self.wait_for_focus(app)

        # (keys, the address that the last Return opens); each step starts where the last ended.
        steps = [
            # Focus starts on the first header link, "Terms of Use".
            (["Return"], LEGAL_PAGE),
            # Trademarks, the product caption, the Windows caption, then btn1; its link next.
            (["Tab"] * 4 + ["Return", "Tab", "Return"], DOWNLOAD_HOST + INSTALLER_PATHS[0]),
            # Nine more Windows rows, the Macintosh caption, five Macintosh rows: btn16.
            (["Tab"] * 30 + ["Return", "Tab", "Return"], DOWNLOAD_HOST + INSTALLER_PATHS[15]),
            # The rest of the Macintosh column and the Linux column, then the author credit.
            (["Tab"] * 30 + ["Return"], AUTHOR_PAGE_ADDRESS),
            # The build label is skipped: the next Tab wraps round to "Terms of Use".
            (["Tab", "Return"], LEGAL_PAGE),
            # And backwards past the start to the credit again.
            (["shift+Tab", "Return"], AUTHOR_PAGE_ADDRESS),
        ]
        expected = []
        for keys, address in steps:
            with self.subTest(keys=" ".join(keys), address=address):
                self.keys(*keys)
                expected.append(address)
                self.assertEqual(app.wait_opened(len(expected)), expected)

    def test_after_a_click_on_generate_tab_and_return_open_its_link(self):
        app = self.launch()
        app.click_bounds(generate_button_bounds(21))
        self.wait_for_focus(app)
        self.keys("Tab", "Return")
        self.assertEqual(app.wait_opened(1), [DOWNLOAD_HOST + INSTALLER_PATHS[20]])

    def test_return_on_an_unarmed_link_opens_nothing(self):
        app = self.launch()
        app.click_bounds(generate_button_bounds(30))  # arms link30 and focuses btn30
        self.wait_for_focus(app)
        # Back to link29, not armed, then forward to link30: only the armed one opens.
        self.keys("shift+Tab", "Return", "Tab", "Tab", "Return")
        armed = DOWNLOAD_HOST + INSTALLER_PATHS[29]
        self.assertEqual(app.wait_all_opened(armed), [armed])


if __name__ == "__main__":
    unittest.main()
