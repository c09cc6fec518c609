"""The Windows program, cross-built with MinGW-w64: what the executable holds,
and the program and its installer run under Wine in the X server named by
DISPLAY, with a window manager. Wine hands links to winebrowser, which calls
xdg-open: the recording browser first on PATH receives them."""

import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

import pe_resources
from harness import (BINARY, DOWNLOAD_HOST, INFO_LINKS, INSTALLER_PATHS, LEGAL_PAGE, AppTestCase,
                     generate_button_bounds, release_link_bounds, run, wait_for)
from test_copy import CLOSE_BUTTON, FAILURE_TITLE, COPY_BUTTON, MenuTestCase, clipboard, click_in, keys, set_clipboard, windows_named

WINDOWS_DIR = os.environ.get("VELTRANE_WINDOWS_DIR", "")
VERSION = os.environ.get("VELTRANE_VERSION", "")
SOURCE_DIR = os.environ.get("VELTRANE_SOURCE_DIR", "")
WINE_ROOT = os.environ.get("VELTRANE_WINE_DIR", tempfile.gettempdir())

EXE = os.path.join(WINDOWS_DIR, "veltrane.exe")
PACKAGE = os.path.join(WINDOWS_DIR, f"Veltrane-{VERSION}-win64")
ICO = os.path.join(SOURCE_DIR, "resources", "icons", "veltrane.ico")
LICENSE = os.path.join(SOURCE_DIR, "LICENSE")
OBJDUMP = "x86_64-w64-mingw32-objdump"
# The compatibility identifiers of the Windows versions the program is made for.
SUPPORTED_OS = {
    "7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltrane"

# DLLs that every Windows installation has in System32; the MinGW runtime's
# (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll) are not among them.
WINDOWS_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll", "d3d11.dll",
    "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "winhttp.dll", "wininet.dll", "winmm.dll", "ws2_32.dll",
    "wsock32.dll",
}


def window_icons(window):
    """{size: [ARGB pixel, row by row]} of the icons the window manager is given."""
    out = subprocess.run(["xprop", "-notype", "-id", window, "32c", "_NET_WM_ICON"], capture_output=True,
                         text=True).stdout
    if "=" not in out:
        return {}
    values = [int(v) & 0xFFFFFFFF for v in out.split("=", 1)[1].replace("\n", " ").split(",")]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def objdump_headers(path):
    return subprocess.run([OBJDUMP, "-p", path], check=True, capture_output=True, text=True).stdout


class ExecutableTests(unittest.TestCase):
    """The files the cross build made, read without running them."""

    def test_program_needs_no_dll_beyond_windows_own(self):
        headers = objdump_headers(EXE)
        dlls = {line.split(":", 1)[1].strip().lower() for line in headers.splitlines() if "DLL Name:" in line}
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual(dlls - WINDOWS_DLLS, set())

    def test_program_is_a_64_bit_gui_program(self):
        headers = objdump_headers(EXE)
        self.assertIn("file format pei-x86-64", headers)
        subsystem = [line.split(None, 1)[1] for line in headers.splitlines() if line.startswith("Subsystem")]
        self.assertEqual([" ".join(value.split()) for value in subsystem], ["00000002 (Windows GUI)"])

    def test_program_keeps_address_randomisation_and_no_execute_data_and_no_link_time(self):
        headers = objdump_headers(EXE)
        lines = [line.strip() for line in headers.splitlines()]
        start = next(i for i, line in enumerate(lines) if line.startswith("DllCharacteristics"))
        flags = set()
        for line in lines[start + 1:]:
            if not re.fullmatch(r"[A-Z_]+", line):
                break
            flags.add(line)
        self.assertLessEqual({"DYNAMIC_BASE", "NX_COMPAT", "HIGH_ENTROPY_VA"}, flags, headers[:3000])
        # The link time would make every build differ: the file header holds zero.
        with open(EXE, "rb") as f:
            image = f.read(4096)
        pe = int.from_bytes(image[0x3C:0x40], "little")
        self.assertEqual(image[pe:pe + 4], b"PE\0\0")
        self.assertEqual(int.from_bytes(image[pe + 8:pe + 12], "little"), 0)

    def test_icon_is_the_generated_icon_set(self):
        resources = pe_resources.read_resources(EXE)
        self.assertIn(pe_resources.RT_GROUP_ICON, {kind for kind, _ in resources}, "the program has no icon")
        with open(ICO, "rb") as f:
            self.assertEqual(pe_resources.icon_file(resources), f.read())

    def test_version_resource_names_product_version_and_licence(self):
        fixed, strings = pe_resources.version_info(pe_resources.read_resources(EXE))
        self.assertEqual(fixed, tuple(int(part) for part in VERSION.split(".")) + (0,))
        self.assertEqual(strings["ProductName"], "Veltrane")
        self.assertEqual(strings["ProductVersion"], VERSION)
        self.assertEqual(strings["FileVersion"], VERSION)
        self.assertEqual(strings["OriginalFilename"], "veltrane.exe")
        self.assertIn("Brannoch", strings["LegalCopyright"])
        self.assertIn("GPL-3.0-or-later", strings["LegalCopyright"])

    def test_manifest_names_the_windows_versions_dpi_awareness_and_long_paths(self):
        resources = pe_resources.read_resources(EXE)
        self.assertIn((pe_resources.RT_MANIFEST, 1), set(resources), "the program has no application manifest")
        root = ElementTree.fromstring(resources[(pe_resources.RT_MANIFEST, 1)])
        ns = {"asm1": "urn:schemas-microsoft-com:asm.v1", "asm3": "urn:schemas-microsoft-com:asm.v3",
              "compat": "urn:schemas-microsoft-com:compatibility.v1",
              "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
        supported = {e.get("Id") for e in root.findall("compat:compatibility/compat:application/compat:supportedOS",
                                                         ns)}
        self.assertEqual(supported, set(SUPPORTED_OS.values()))
        settings = root.find("asm3:application/asm3:windowsSettings", ns)
        # As the framework sets it at run time: per monitor, version 2 first.
        self.assertEqual(settings.find("ws2016:dpiAwareness", ns).text.replace(" ", "").split(","),
                         ["PerMonitorV2", "PerMonitor"])
        self.assertEqual(settings.find("ws2005:dpiAware", ns).text, "true/pm")
        self.assertEqual(settings.find("ws2016:longPathAware", ns).text, "true")
        level = root.find("asm3:trustInfo/asm3:security/asm3:requestedPrivileges/asm3:requestedExecutionLevel", ns)
        self.assertEqual(level.get("level"), "asInvoker")
        self.assertEqual(root.find("asm1:assemblyIdentity", ns).get("version"), VERSION + ".0")

    def test_installer_has_a_version_resource(self):
        fixed, strings = pe_resources.version_info(pe_resources.read_resources(PACKAGE + ".exe"))
        self.assertEqual(fixed, tuple(int(part) for part in VERSION.split(".")) + (0,))
        self.assertEqual(strings["ProductName"], "Veltrane")
        self.assertEqual(strings["ProductVersion"], VERSION)
        self.assertIn("Setup", strings["FileDescription"])
        self.assertIn("GPL-3.0-or-later", strings["LegalCopyright"])

    def test_the_program_handed_over_is_stripped_with_its_symbols_beside_it(self):
        def sections(path):
            out = subprocess.run([OBJDUMP, "-h", path], check=True, capture_output=True, text=True).stdout
            return {fields[1] for fields in map(str.split, out.splitlines()) if len(fields) > 2 and fields[0].isdigit()}
        self.assertNotIn(".debug_info", sections(EXE))
        self.assertIn(".debug_info", sections(os.path.join(WINDOWS_DIR, "veltrane.debug")))
        self.assertIn(".gnu_debuglink", sections(EXE))

    def test_portable_zip_holds_the_program_and_its_licence(self):
        top = os.path.basename(PACKAGE)
        with zipfile.ZipFile(PACKAGE + ".zip") as archive:
            self.assertEqual(sorted(archive.namelist()), [f"{top}/LICENSE.txt", f"{top}/veltrane.exe"])
            with open(LICENSE, "rb") as f:
                self.assertEqual(archive.read(f"{top}/LICENSE.txt"), f.read())
            with tempfile.TemporaryDirectory() as tmp:
                program = archive.extract(f"{top}/veltrane.exe", tmp)
                # The packaged program is stripped too, and has the same imports.
                self.assertLess(os.path.getsize(program), 1.05 * os.path.getsize(EXE))
                self.assertEqual(
                    [line for line in objdump_headers(program).splitlines() if "DLL Name:" in line],
                    [line for line in objdump_headers(EXE).splitlines() if "DLL Name:" in line])

class SourceListTests(unittest.TestCase):
    """The deb-src entries that the target libraries are fetched through, derived
    from an apt configuration."""

    CASES = [
        ("deb822 deb entry, every field kept",
         {"sources.list.d/debian.sources": "Types: deb\n# a comment\nURIs: http://a.example/debian\n"
                                           "Suites: bookworm bookworm-updates\nComponents: main\n"
                                           "Signed-By: /usr/share/keyrings/a.gpg\n"},
         "", ["Types: deb-src\n# a comment\nURIs: http://a.example/debian\nSuites: bookworm bookworm-updates\n"
              "Components: main\nSigned-By: /usr/share/keyrings/a.gpg\n"]),
        ("deb822 with both types, a disabled one and a source-only one",
         {"sources.list.d/one.sources": "Types: deb deb-src\nURIs: http://b.example/debian\nSuites: s\n"
                                        "Components: main\n\nEnabled: no\nTypes: deb\n"
                                        "URIs: http://c.example/debian\nSuites: s\nComponents: main\n\n"
                                        "Types: deb-src\nURIs: http://d.example/debian\nSuites: s\n"
                                        "Components: main\n"},
         "", ["Types: deb-src\nURIs: http://b.example/debian\nSuites: s\nComponents: main\n"]),
        ("one-line lists, with options, comments and source lines",
         {"sources.list": "deb http://e.example/debian bookworm main\n# deb http://f.example/debian x main\n"
                          "deb-src http://g.example/debian bookworm main\n",
          "sources.list.d/extra.list": "  deb [signed-by=/k.gpg arch=amd64] http://h.example/debian y main contrib\n"},
         "deb-src http://e.example/debian bookworm main\n"
         "deb-src [signed-by=/k.gpg arch=amd64] http://h.example/debian y main contrib\n", []),
    ]

    def derive(self, files):
        with tempfile.TemporaryDirectory() as tmp:
            etc, out = os.path.join(tmp, "etc"), os.path.join(tmp, "out")
            os.makedirs(os.path.join(etc, "sources.list.d"))
            for name, text in files.items():
                with open(os.path.join(etc, name), "w") as f:
                    f.write(text)
            result = subprocess.run([os.path.join(SOURCE_DIR, "tools", "derive-deb-src.sh"), etc, out],
                                    capture_output=True, text=True)
            if result.returncode != 0:
                return result, None, None
            with open(os.path.join(out, "sources.list")) as f:
                one_line = f.read()
            with open(os.path.join(out, "sources.list.d", "derived.sources")) as f:
                stanzas = [stanza.strip() + "\n" for stanza in f.read().split("\n\n") if stanza.strip()]
            return result, one_line, stanzas

    def test_deb_entries_become_source_entries_of_the_same_mirrors(self):
        for what, files, one_line, stanzas in self.CASES:
            with self.subTest(what):
                result, derived_lines, derived_stanzas = self.derive(files)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(derived_lines, one_line)
                self.assertEqual(derived_stanzas, stanzas)

    def test_a_configuration_without_deb_entries_is_refused(self):
        result, _, _ = self.derive({"sources.list.d/src.sources": "Types: deb-src\nURIs: http://d.example/\n"})
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no Debian package sources", result.stderr)


class WinePrefix:
    """A private Wine configuration: no Mono or Gecko prompts, no debug chatter,
    and nothing written into the user's home: Wine's menu and icon writer is
    off, and HOME is a folder beside the prefix."""

    def __init__(self, dpi=96):
        os.makedirs(WINE_ROOT, exist_ok=True)
        self.path = tempfile.mkdtemp(prefix="wineprefix-", dir=WINE_ROOT)
        # The server's folder (its socket and lock) is made in TMPDIR and stays
        # after the server: one that goes with the prefix. A short path, for the socket.
        self.tmp = tempfile.mkdtemp(prefix="wine-")
        home = os.path.join(self.path, "home")
        os.makedirs(home)
        self.env = {
            "TMPDIR": self.tmp,
            "WINEPREFIX": self.path,
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        }
        # The server first, for the whole class: programs then start sooner, and
        # no wine command below leaves a server behind holding its output open.
        subprocess.run(["wineserver", "-p"], env=self.environment(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        result = self.wine("wineboot", "-i", timeout=180)
        if result.returncode != 0:
            raise AssertionError("wineboot failed: " + result.stderr)
        # In the session that made the prefix two service managers run (Debian's
        # Wine 8.0), and no service starts on demand ("Service database locked",
        # then a timeout): every COM activation that asks for a local server
        # waits 3 to 10 s for RpcSs (the framework's menu shadows asked for the
        # virtual-desktop manager). The prefix is used as a user's is, in a
        # later session, where RpcSs starts.
        self.stop_server()
        subprocess.run(["wineserver", "-p"], env=self.environment(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for command in (("wineboot",), ("net", "start", "rpcss")):
            self.wine(*command, timeout=180)
        result = self.wine("sc", "query", "rpcss", timeout=60)
        if "RUNNING" not in result.stdout:
            raise AssertionError("RpcSs does not run in the prefix: " + result.stdout + result.stderr)
        if dpi != 96:
            self.reg("add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi))

    def reg(self, *args):
        result = self.wine("reg", *args, "/f", timeout=60)
        if result.returncode != 0:
            raise AssertionError(f"reg {' '.join(args)} failed: {result.stdout}{result.stderr}")

    def environment(self):
        return dict(os.environ, **self.env)

    def wine(self, *args, timeout=120):
        """Runs a Windows program to its end; its output goes through files, since
        the processes Wine starts beside it may keep pipes open for long."""
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            process = subprocess.run(["wine", *args], env=self.environment(), stdin=subprocess.DEVNULL,
                                     stdout=out, stderr=err, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(process.args, process.returncode, out.read(), err.read())

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def registry_entry(self, key, name):
        """(type, text) of the value, or None when the key or the value is missing."""
        result = self.wine("reg", "query", key, "/v", name, timeout=60)
        for line in result.stdout.splitlines():
            fields = line.split(None, 2)
            if result.returncode == 0 and len(fields) == 3 and fields[0] == name:
                return fields[1], fields[2].strip()
        return None

    def registry_value(self, key, name):
        """The value's text, or None when the key or the value is missing."""
        entry = self.registry_entry(key, name)
        return entry[1] if entry else None

    def registry_key_exists(self, key):
        return self.wine("reg", "query", key, timeout=60).returncode == 0

    def stop_server(self):
        subprocess.run(["wineserver", "-k"], env=self.environment(), check=False)
        subprocess.run(["wineserver", "-w"], env=self.environment(), check=False, timeout=60)

    def remove(self):
        # A Wine program still on its way out may start a new server for the
        # prefix once the first has gone: winedevice.exe once outlived the suite.
        for _ in range(5):
            self.stop_server()
            left = prefix_processes(self, b"")
            if not left:
                break
            for pid in left:
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.5)
        shutil.rmtree(self.path, ignore_errors=True)
        shutil.rmtree(self.tmp, ignore_errors=True)


def command_lines(pids):
    lines = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                lines.append(f.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            pass
    return lines


def prefix_processes(prefix, marker):
    """The ids of the prefix's processes whose command line holds marker."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read()
            with open(f"/proc/{entry}/environ", "rb") as f:
                ours = f"WINEPREFIX={prefix.path}".encode() in f.read().split(b"\0")
        except OSError:
            continue
        if ours and marker in command:
            found.append(entry)
    return found


def panel_pixels(app, bounds, factor=1):
    """The RGB bytes of a panel area as the screen shows it, at the panel's scale."""
    x0, y0, _, _ = app.geometry()
    x, y, w, h = (value * factor for value in bounds)
    return subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x0 + x}+{y0 + y}", "-depth", "8",
                           "rgb:-"], check=True, capture_output=True, timeout=20).stdout


def chord(modifier, key):
    """A key with a modifier held as a person holds it. Held for 0.2 s, Shift+F10
    opened no menu at times on a busy machine (twice in a row in one run); held
    for 0.5 s it did in every run since. Why is not known: chords of no length
    work (test_chords_of_no_length_keep_their_modifiers)."""
    run("xdotool", "keydown", modifier, "sleep", "0.5", "key", key, "sleep", "0.5", "keyup", modifier)


def held(key):
    """A key pressed for as long as a person presses it: the Menu key is read
    as a state, and a synthetic press of no length may be over before Wine
    hands the program its message."""
    run("xdotool", "keydown", key, "sleep", "0.2", "keyup", key)


def visible_windows_of(app):
    return run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), check=False).stdout.split()


def around(bounds, margin=4):
    x, y, w, h = bounds
    return (max(0, x - margin), max(0, y - margin), w + 2 * margin, h + 2 * margin)


class WineTestCase(AppTestCase):
    DPI = 96

    @classmethod
    def setUpClass(cls):
        cls.prefix = WinePrefix(cls.DPI)

    @classmethod
    def tearDownClass(cls):
        cls.prefix.remove()

    def launch_windows(self, program=EXE, **kwargs):
        return self.launch(binary=program, wrapper=("wine",), env=self.prefix.env, start_timeout=180, **kwargs)

    def wait_focused(self, app):
        wait_for(lambda: run("xdotool", "getwindowfocus").stdout.strip() == app.window, timeout=10,
                 what="the window to take the keyboard")


class ScreenTestCase(WineTestCase, MenuTestCase):
    """What the screen shows, with the Linux program's drawing as the oracle: both
    draw with the framework's own renderer, the embedded typeface and the same
    artwork, and so to the same pixels."""

    FACTOR = 1

    RING_AREAS = {name: around(bounds) for name, bounds, _ in INFO_LINKS if name in ("termsLink", "trademarksLink")}

    def linux_looks(self, rows):
        """What the Linux program shows: the areas round "Terms of Use" and
        "Trademarks" with the focus on the first, then on the second (one Tab),
        and {row: the armed release link}."""
        app = self.launch(binary=BINARY, content=(800 * self.FACTOR, 620 * self.FACTOR))
        self.wait_focused(app)
        looks = {"rows": {}}

        def steady(area):
            last = [None]

            def same():
                now = panel_pixels(app, area, self.FACTOR)
                same_as_last, last[0] = now == last[0], now
                return now if same_as_last else None

            return wait_for(same, interval=0.2, what="a steady picture on Linux")

        def ring_areas():
            return {name: steady(area) for name, area in self.RING_AREAS.items()}

        time.sleep(0.5)
        looks["focus on terms"] = ring_areas()
        keys("Tab")
        wait_for(lambda: panel_pixels(app, self.RING_AREAS["termsLink"], self.FACTOR)
                 != looks["focus on terms"]["termsLink"], what="the ring to move on Linux")
        looks["focus on trademarks"] = ring_areas()
        for n in rows:
            before = panel_pixels(app, release_link_bounds(n), self.FACTOR)
            app.click_bounds(tuple(v * self.FACTOR for v in generate_button_bounds(n)))
            wait_for(lambda: panel_pixels(app, release_link_bounds(n), self.FACTOR) != before,
                     what=f"link{n} armed on Linux")
            looks["rows"][n] = steady(release_link_bounds(n))
        app.close_via_window_manager()
        self.assertEndsCleanly(app)
        return looks

    def assert_shows(self, app, name, area, look, what):
        wait_for(lambda: panel_pixels(app, area, self.FACTOR) == look, timeout=5,
                 what=f"{what}: {name} as the Linux program shows it")

    def assert_armed_links_read_download(self, app, looks):
        for n, look in sorted(looks["rows"].items()):
            with self.subTest(row=n):
                self.assertNotEqual(panel_pixels(app, release_link_bounds(n), self.FACTOR), look)
                app.click_bounds(tuple(v * self.FACTOR for v in generate_button_bounds(n)))
                self.assert_shows(app, f"link{n}", release_link_bounds(n), look, "armed, it reads DOWNLOAD")

    def assert_tab_moves_the_ring(self, app, looks):
        """The ring round "Terms of Use" from the start, and Tab takes it to "Trademarks"."""
        for state in ("focus on terms", "focus on trademarks"):
            if state == "focus on trademarks":
                keys("Tab")
            for name, area in self.RING_AREAS.items():
                self.assert_shows(app, name, area, looks[state][name], state)


class ProgramTests(ScreenTestCase):
    def test_keys_work_from_the_first_moment_and_the_screen_follows_them(self):
        looks = self.linux_looks((1, 15, 30))
        app = self.launch_windows()
        self.wait_focused(app)
        # The focus starts on "Terms of Use": Return and Space press it, Tab moves on.
        keys("Return")
        self.assertEqual(app.wait_opened(1), [LEGAL_PAGE])
        keys("space")
        self.assertEqual(app.wait_opened(2), [LEGAL_PAGE] * 2)
        self.assert_tab_moves_the_ring(app, looks)
        set_clipboard("marker")
        chord("ctrl", "c")
        wait_for(lambda: clipboard() == LEGAL_PAGE, timeout=5, what="the address on the clipboard")

        # The Menu key and Shift+F10 open the link's menu, drawn on the screen.
        for key, press in (("Menu", lambda: held("Menu")), ("shift+F10", lambda: chord("shift", "F10"))):
            with self.subTest(key=key):
                menu = self.open_menu(app, press)
                self.drawn_menu(menu)
                keys("Escape")
                self.menu_closed(app)
                # The keyboard goes back to the window when the window manager says so.
                self.wait_focused(app)

        self.assert_armed_links_read_download(app, looks)
        self.assertEqual(app.opened(), [LEGAL_PAGE] * 2)
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_a_menu_opened_by_a_key_is_one_window_and_stays_open(self):
        # The framework's Windows menu has a drop shadow of four windows of its
        # own, and closes when a window it blocks is moved: a window manager
        # placing those shadows closed the menu within 100 ms, about one opening
        # in three on a busy machine. Several openings, each with a rest.
        app = self.launch_windows()
        self.wait_focused(app)
        for opening in range(6):
            with self.subTest(opening=opening):
                menu = self.open_menu(app, lambda: keys("shift+F10"))
                self.assertEqual(sorted(visible_windows_of(app)), sorted([app.window, menu]),
                                 "the menu came with windows beside it")
                time.sleep(0.5)
                self.assertEqual(windows_named(app, "menu"), [menu], "the menu closed by itself")
                keys("Escape")
                self.menu_closed(app)
                self.wait_focused(app)
        self.assertEqual(app.opened(), [])
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_chords_of_no_length_keep_their_modifiers(self):
        # xdotool's chords have no length: the modifier is up again before the
        # program handles the key; Wine still hands it the modifier with the key.
        app = self.launch_windows()
        self.wait_focused(app)
        set_clipboard("marker")
        keys("ctrl+c")
        wait_for(lambda: clipboard() == LEGAL_PAGE, timeout=5, what="the address on the clipboard")
        self.open_menu(app, lambda: keys("shift+F10"))
        keys("Escape")
        self.menu_closed(app)
        self.wait_focused(app)
        # Shift+Tab from "Terms of Use" goes back to the last control, not on to "Trademarks".
        looks = {name: panel_pixels(app, area, self.FACTOR) for name, area in self.RING_AREAS.items()}
        keys("shift+Tab")
        wait_for(lambda: panel_pixels(app, self.RING_AREAS["termsLink"], self.FACTOR) != looks["termsLink"],
                 what="the ring to leave Terms of Use")
        time.sleep(0.5)
        self.assertEqual(panel_pixels(app, self.RING_AREAS["trademarksLink"], self.FACTOR), looks["trademarksLink"],
                         "Shift+Tab moved on, as Tab does")
        self.assertEqual(app.opened(), [])
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_window_shows_with_its_title_icon_and_content_size(self):
        app = self.launch_windows()
        # The harness found it by its title and its 800 x 620 content.
        self.assertEqual(app.content_size(), (800, 620))
        self.assertIsNotNone(app.frame_extents())
        # The title bar and task switchers show the program's own icon: the
        # header's blue beside the mark, the white head of the arrow.
        icons = window_icons(app.window)
        self.assertIn((32, 32), icons)
        for (width, height), pixels in icons.items():
            with self.subTest(size=width):
                self.assertEqual(pixels[height // 2 * width + width // 10], 0xFF0071C5)
                self.assertEqual(pixels[int(0.8 * height) * width + width // 2], 0xFFFFFFFF)

        # The window manager resizes the window, and it keeps to 800-810 x 620-650.
        for asked, kept in (((500, 400), (800, 620)), ((2000, 1500), (810, 650)), ((805, 640), (805, 640)),
                            ((900, 610), (810, 620))):
            with self.subTest(asked=asked):
                app.request_size(*asked)
                wait_for(lambda: app.content_size() == kept, timeout=5,
                         what=lambda: f"the size {kept} (is {app.content_size()})")
        # Maximised all the same, it goes back to its size.
        run("wmctrl", "-i", "-r", app.window, "-b", "add,maximized_vert,maximized_horz")
        time.sleep(1)
        wait_for(lambda: app.content_size() == (810, 620), timeout=5,
                 what=lambda: f"the window back from maximised (is {app.content_size()})")
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_every_row_arms_and_opens_its_installer_in_click_order(self):
        app = self.launch_windows()
        order = list(range(2, 31, 2)) + list(range(29, 0, -2))
        for n in order:
            app.click_bounds(generate_button_bounds(n))
            with self.subTest(row=n):
                self.assertEqual(app.click_to_open(release_link_bounds(n)), DOWNLOAD_HOST + INSTALLER_PATHS[n - 1])
        self.assertEqual(app.opened(), [DOWNLOAD_HOST + INSTALLER_PATHS[n - 1] for n in order])
        # Wine's browser hands each address on and ends with 0: no failure is told.
        self.assertEqual(windows_named(app, FAILURE_TITLE), [])

    def test_informational_links_open_their_pages(self):
        app = self.launch_windows()
        for name, bounds, address in INFO_LINKS:
            with self.subTest(link=name):
                self.assertEqual(app.click_to_open(bounds), address)
        self.assertEqual(app.opened(), [address for _, _, address in INFO_LINKS])

    def test_unarmed_links_open_nothing(self):
        app = self.launch_windows()
        for n in (1, 10, 11, 20, 21, 30):
            app.click_bounds(release_link_bounds(n))
        # A browser that the unarmed clicks started would be noted before this one.
        name, bounds, address = INFO_LINKS[0]
        self.assertEqual(app.click_to_open(bounds), address)
        self.assertEqual(app.opened(), [address])

    def test_help_and_version_answer_on_the_given_output(self):
        for option, first_line in (("--help", "Usage: veltrane [--help | --version]"),
                                   ("--version", f"veltrane {VERSION}")):
            with self.subTest(option=option):
                result = self.prefix.wine(EXE, option, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.splitlines()[0], first_line)
                self.assertNotIn("xdg-open", result.stdout)

    def test_without_an_output_or_a_console_the_answer_is_a_message_box(self):
        # Started as Explorer starts it: through ShellExecute, without standard handles or a console.
        process = subprocess.Popen(["wine", "start", "/wait", "/unix", EXE, "--version"],
                                   env=self.prefix.environment(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            box = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Veltrane$",
                                       check=False).stdout.split(), timeout=60, what="the message box")[0]
            height = int(run("xwininfo", "-id", box).stdout.split("Height:")[1].split()[0])
            self.assertLess(height, 400, "the program's window, not a message box")
            run("xdotool", "windowactivate", "--sync", box, check=False)
            keys("Return")
            # start /wait ends with the program's own status.
            self.assertEqual(process.wait(timeout=30), 0)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

class ScaledProgramTests(ScreenTestCase):
    """Wine at 192 dpi, the Linux program on a desktop scaled by 2."""

    DPI = 192
    FACTOR = 2

    def test_armed_links_and_the_focus_ring_are_drawn_at_twice_the_size(self):
        # Windows rounds the scaled frame: the content comes out a pixel short of 1600 x 1240.
        looks = self.linux_looks((2, 29))
        app = self.launch_windows(content=(1598, 1239))
        self.wait_focused(app)
        self.assert_tab_moves_the_ring(app, looks)
        self.assert_armed_links_read_download(app, looks)
        app.close_via_window_manager()
        self.assertEndsCleanly(app)


class BrowserFailureTests(WineTestCase):
    @staticmethod
    def copy_from_failure_window(app, address):
        """Waits for "Browser Not Started", checks that its Copy Address gives the address; the window."""
        window = wait_for(lambda: (windows_named(app, FAILURE_TITLE) or [None])[0], timeout=10,
                          what="the Browser Not Started window")
        set_clipboard("marker")
        click_in(window, COPY_BUTTON)
        wait_for(lambda: clipboard() == address, timeout=5, what=f"{address} on the clipboard")
        return window

    def test_a_browser_that_cannot_start_and_no_browser_at_all_are_told(self):
        app = self.launch_windows()
        cases = [
            ("an association with a missing program", INFO_LINKS[0],
             lambda: [self.prefix.reg("add", rf"HKCR\{scheme}\shell\open\command", "/ve", "/d",
                                      r'"C:\nowhere\browser.exe" "%1"') for scheme in ("http", "https")]),
            ("no association", INFO_LINKS[1],
             lambda: [self.prefix.reg("delete", rf"HKCR\{scheme}") for scheme in ("http", "https")]),
        ]
        for what, (name, bounds, address), arrange in cases:
            with self.subTest(what):
                arrange()
                app.click_bounds(bounds)
                self.copy_from_failure_window(app, address)
                keys("Escape")
                wait_for(lambda: not windows_named(app, FAILURE_TITLE), timeout=10, what="the window to close")
        self.assertEqual(app.opened(), [])
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_a_browser_that_starts_and_fails_is_told_and_one_that_hands_over_is_not(self):
        def browser(status):
            for scheme in ("http", "https"):
                self.prefix.reg("add", rf"HKCR\{scheme}\shell\open\command", "/ve", "/d",
                                rf'"C:\windows\system32\cmd.exe" /c exit {status}')

        app = self.launch_windows()
        (_, handing_over, _), (_, failing, address) = INFO_LINKS[2], INFO_LINKS[3]
        # A browser that hands the address to one already running ends with 0.
        browser(0)
        app.click_bounds(handing_over)
        browser(3)
        app.click_bounds(failing)
        window = self.copy_from_failure_window(app, address)
        # Both browsers have ended, and were looked at since: one window, the failed one's.
        wait_for(lambda: not prefix_processes(self.prefix, b"cmd.exe"), timeout=30, what="the browsers to end")
        time.sleep(1)
        self.assertEqual(windows_named(app, FAILURE_TITLE), [window])
        # By its Close button: where the keyboard is once both browsers have ended is
        # Wine's and the window manager's matter (Escape is checked above).
        click_in(window, CLOSE_BUTTON)
        wait_for(lambda: not windows_named(app, FAILURE_TITLE), timeout=10, what="the window to close")
        self.assertEqual(app.opened(), [])
        app.close_via_window_manager()
        self.assertEndsCleanly(app)


class InstallerTests(WineTestCase):
    def wait_uninstaller_copies_ended(self):
        """The uninstaller runs on from a copy of itself (in a temporary ~nsu folder),
        started before the first one returns: wait for it to end."""
        wait_for(lambda: not prefix_processes(self.prefix, b"~nsu"), timeout=60, what="the uninstaller to end")

    PROGRAM_FILES = ("Program Files", "Veltrane")
    ELSEWHERE = ("Tools", "Veltrane")
    FILES = ["LICENSE.txt", "Uninstall.exe", "veltrane.exe"]
    SHORTCUT = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Veltrane", "Veltrane.lnk")

    def install(self, *args, timeout=180):
        """A silent install; one that waits for an answer runs into the timeout."""
        return self.prefix.wine(PACKAGE + ".exe", "/S", *args, timeout=timeout)

    def windows_path(self, parts):
        return "C:\\" + "\\".join(parts)

    def assert_installed_in(self, parts):
        folder = self.prefix.drive_c(*parts)
        self.assertEqual(sorted(os.listdir(folder)), self.FILES)
        self.assertEqual(self.prefix.registry_value(UNINSTALL_KEY, "UninstallString"),
                         f'"{self.windows_path(parts)}\\Uninstall.exe"')
        self.assertEqual(self.prefix.registry_value(UNINSTALL_KEY, "InstallLocation"), self.windows_path(parts))
        with open(self.prefix.drive_c(*self.SHORTCUT), "rb") as f:
            self.assertIn(self.windows_path(parts + ("veltrane.exe",)).lower().encode(), f.read().lower())

    def uninstall_and_assert_nothing_left(self, parts):
        result = self.prefix.wine(self.prefix.drive_c(*parts, "Uninstall.exe"), "/S", timeout=120)
        # What the prefix held and ran then, should the status ever be other than 0.
        state = {"stdout": result.stdout, "stderr": result.stderr,
                 "folder": sorted(os.listdir(self.prefix.drive_c(*parts))),
                 "processes": command_lines(prefix_processes(self.prefix, b".exe"))}
        self.assertEqual(result.returncode, 0, state)
        self.wait_uninstaller_copies_ended()
        for folder in (self.PROGRAM_FILES, self.ELSEWHERE):
            self.assertFalse(os.path.exists(self.prefix.drive_c(*folder)), folder)
        self.assertFalse(os.path.exists(os.path.dirname(self.prefix.drive_c(*self.SHORTCUT))))
        self.assertFalse(self.prefix.registry_key_exists(UNINSTALL_KEY))
        self.assertFalse(self.prefix.registry_key_exists(r"HKLM\Software\Brannoch"))

    def test_the_pages_passed_with_return_install_and_run_veltrane(self):
        """Welcome, licence, folder, Start-menu folder and finish, each passed with
        its default button; the finish page's Run Veltrane is on."""
        installer = subprocess.Popen(["wine", PACKAGE + ".exe"], env=self.prefix.environment(),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def pages():
                return run("xdotool", "search", "--onlyvisible", "--name", "^Veltrane Setup", check=False).stdout.split()

            wait_for(pages, timeout=120, what="the installer")
            for _ in range(12):
                time.sleep(1.5)
                if installer.poll() is not None:
                    break
                shown = pages()
                if shown:
                    run("xdotool", "windowactivate", "--sync", shown[0], check=False)
                    keys("Return")
            self.assertEqual(installer.wait(timeout=60), 0)
        finally:
            if installer.poll() is None:
                installer.kill()
                installer.wait()
        self.assert_installed_in(self.PROGRAM_FILES)
        program = wait_for(lambda: prefix_processes(self.prefix, b"Program Files\\Veltrane\\veltrane.exe"),
                           timeout=60, what="the program that Run Veltrane started")
        shown = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--pid", program[0], "--name", "^Veltrane$",
                                     check=False).stdout.split(), timeout=60, what="its window")
        run("wmctrl", "-i", "-c", shown[0])
        wait_for(lambda: not prefix_processes(self.prefix, b"veltrane.exe"), timeout=30, what="the program to end")
        self.uninstall_and_assert_nothing_left(self.PROGRAM_FILES)

    def test_installing_elsewhere_over_an_install_replaces_it_whole(self):
        # One Veltrane per machine: the one found through its uninstall entry goes,
        # its uninstaller and folder with it, and the new one is where it was put.
        self.assertEqual(self.install().returncode, 0)
        self.assert_installed_in(self.PROGRAM_FILES)
        result = self.install("/D=" + self.windows_path(self.ELSEWHERE))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(self.prefix.drive_c(*self.PROGRAM_FILES)), "the old install is left")
        self.assert_installed_in(self.ELSEWHERE)
        # And back again, over the same folder too.
        for parts in (self.PROGRAM_FILES, self.PROGRAM_FILES):
            result = self.install("/D=" + self.windows_path(parts))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertFalse(os.path.exists(self.prefix.drive_c(*self.ELSEWHERE)), "the old install is left")
            self.assert_installed_in(parts)
        self.uninstall_and_assert_nothing_left(self.PROGRAM_FILES)

    def test_a_silent_install_over_a_running_copy_asks_nothing_and_changes_nothing(self):
        self.assertEqual(self.install().returncode, 0)
        folder = self.prefix.drive_c(*self.PROGRAM_FILES)
        before = {name: os.stat(os.path.join(folder, name)).st_mtime_ns for name in self.FILES}
        app = self.launch_windows(os.path.join(folder, "veltrane.exe"))
        for where in ((), ("/D=" + self.windows_path(self.ELSEWHERE),)):
            with self.subTest(where=where):
                # Status 2: given up by the installer itself, not cancelled by a user (1).
                result = self.install(*where, timeout=120)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual({name: os.stat(os.path.join(folder, name)).st_mtime_ns for name in self.FILES},
                                 before)
                self.assertFalse(os.path.exists(self.prefix.drive_c(*self.ELSEWHERE)), "a folder was made")
                self.assert_installed_in(self.PROGRAM_FILES)
                self.assertIsNone(app.process.poll())
        app.close_via_window_manager()
        self.assertEndsCleanly(app)
        # Closed, it is replaced.
        self.assertEqual(self.install().returncode, 0)
        self.assertNotEqual(os.stat(os.path.join(folder, "veltrane.exe")).st_mtime_ns, before["veltrane.exe"])
        self.uninstall_and_assert_nothing_left(self.PROGRAM_FILES)

    def test_install_run_refuse_to_remove_a_running_program_then_uninstall_leaves_nothing(self):
        result = self.prefix.wine(PACKAGE + ".exe", "/S", timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)

        folder = self.prefix.drive_c("Program Files", "Veltrane")
        files = ["LICENSE.txt", "Uninstall.exe", "veltrane.exe"]
        self.assertEqual(sorted(os.listdir(folder)), files)
        shortcut = self.prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Veltrane",
                                       "Veltrane.lnk")
        self.assertTrue(os.path.isfile(shortcut), "no Start-menu shortcut")
        with open(shortcut, "rb") as f:
            link = f.read().lower()
        self.assertIn(rb"c:\program files\veltrane\veltrane.exe", link)
        for encoding in ("ascii", "utf-16-le"):
            self.assertNotIn("\\.\\".encode(encoding), link)

        # The entry in Add/Remove Programs, with the types it reads.
        entry = {name: self.prefix.registry_entry(UNINSTALL_KEY, name) for name in
                 ("UninstallString", "QuietUninstallString", "DisplayVersion", "InstallLocation", "NoModify",
                  "NoRepair", "EstimatedSize")}
        self.assertEqual(entry["UninstallString"], ("REG_SZ", r'"C:\Program Files\Veltrane\Uninstall.exe"'))
        self.assertEqual(entry["QuietUninstallString"],
                         ("REG_SZ", r'"C:\Program Files\Veltrane\Uninstall.exe" /S'))
        self.assertEqual(entry["DisplayVersion"], ("REG_SZ", VERSION))
        self.assertEqual(entry["InstallLocation"], ("REG_SZ", r"C:\Program Files\Veltrane"))
        self.assertEqual(entry["NoModify"], ("REG_DWORD", "0x1"))
        self.assertEqual(entry["NoRepair"], ("REG_DWORD", "0x1"))
        self.assertEqual(entry["EstimatedSize"][0], "REG_DWORD")
        # In KiB: the program is some megabytes.
        self.assertGreater(int(entry["EstimatedSize"][1], 16), 2000)

        app = self.launch_windows(os.path.join(folder, "veltrane.exe"))
        app.click_bounds(generate_button_bounds(30))
        self.assertEqual(app.click_to_open(release_link_bounds(30)), DOWNLOAD_HOST + INSTALLER_PATHS[29])

        # While it runs, the uninstaller changes nothing.
        result = self.prefix.wine(os.path.join(folder, "Uninstall.exe"), "/S", timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.wait_uninstaller_copies_ended()
        self.assertEqual(sorted(os.listdir(folder)), files)
        self.assertIsNotNone(self.prefix.registry_value(UNINSTALL_KEY, "UninstallString"))
        self.assertIsNone(app.process.poll())
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

        # The uninstaller runs on from a copy of itself and returns at once.
        result = self.prefix.wine(os.path.join(folder, "Uninstall.exe"), "/S", timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.wait_uninstaller_copies_ended()
        self.assertFalse(os.path.exists(folder), "the install folder is left")
        self.assertFalse(os.path.exists(os.path.dirname(shortcut)), "the Start-menu folder is left")
        self.assertFalse(self.prefix.registry_key_exists(UNINSTALL_KEY))
        self.assertFalse(self.prefix.registry_key_exists(r"HKLM\Software\Brannoch"), "an empty vendor key is left")

if __name__ == "__main__":
    unittest.main()
