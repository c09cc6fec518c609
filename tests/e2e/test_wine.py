"""The Windows program, cross-built with MinGW-w64: what the executable holds,
and the program and its installer run under Wine in the X server named by
DISPLAY, with a window manager. Wine hands links to winebrowser, which calls
xdg-open: the recording browser first on PATH receives them."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import pe_resources
from harness import (DOWNLOAD_HOST, INFO_LINKS, INSTALLER_PATHS, AppTestCase, generate_button_bounds,
                     release_link_bounds, wait_for)

WINDOWS_DIR = os.environ.get("VELTRANE_WINDOWS_DIR", "")
VERSION = os.environ.get("VELTRANE_VERSION", "")
SOURCE_DIR = os.environ.get("VELTRANE_SOURCE_DIR", "")
WINE_ROOT = os.environ.get("VELTRANE_WINE_DIR", tempfile.gettempdir())

EXE = os.path.join(WINDOWS_DIR, "veltrane.exe")
PACKAGE = os.path.join(WINDOWS_DIR, f"Veltrane-{VERSION}-win64")
ICO = os.path.join(SOURCE_DIR, "resources", "icons", "veltrane.ico")
LICENSE = os.path.join(SOURCE_DIR, "LICENSE")
OBJDUMP = "x86_64-w64-mingw32-objdump"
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

    def test_portable_zip_holds_the_program_and_its_licence(self):
        top = os.path.basename(PACKAGE)
        with zipfile.ZipFile(PACKAGE + ".zip") as archive:
            self.assertEqual(sorted(archive.namelist()), [f"{top}/LICENSE.txt", f"{top}/veltrane.exe"])
            with open(LICENSE, "rb") as f:
                self.assertEqual(archive.read(f"{top}/LICENSE.txt"), f.read())
            with tempfile.TemporaryDirectory() as tmp:
                program = archive.extract(f"{top}/veltrane.exe", tmp)
                # The packaged program is stripped, and still has the same imports.
                self.assertLess(os.path.getsize(program), os.path.getsize(EXE))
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
    """A private Wine configuration: no Mono or Gecko prompts, no debug chatter."""

    def __init__(self):
        os.makedirs(WINE_ROOT, exist_ok=True)
        self.path = tempfile.mkdtemp(prefix="wineprefix-", dir=WINE_ROOT)
        # The server's folder (its socket and lock) is made in TMPDIR and stays
        # after the server: one that goes with the prefix. A short path, for the socket.
        self.tmp = tempfile.mkdtemp(prefix="wine-")
        self.env = {
            "TMPDIR": self.tmp,
            "WINEPREFIX": self.path,
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        }
        # The server first, for the whole class: programs then start sooner, and
        # no wine command below leaves a server behind holding its output open.
        subprocess.run(["wineserver", "-p"], env=self.environment(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        result = self.wine("wineboot", "-i", timeout=180)
        if result.returncode != 0:
            raise AssertionError("wineboot failed: " + result.stderr)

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

    def registry_value(self, key, name):
        """The value's text, or None when the key or the value is missing."""
        result = self.wine("reg", "query", key, "/v", name, timeout=60)
        for line in result.stdout.splitlines():
            fields = line.split(None, 2)
            if result.returncode == 0 and len(fields) == 3 and fields[0] == name:
                return fields[2].strip()
        return None

    def remove(self):
        subprocess.run(["wineserver", "-k"], env=self.environment(), check=False)
        subprocess.run(["wineserver", "-w"], env=self.environment(), check=False, timeout=60)
        shutil.rmtree(self.path, ignore_errors=True)
        shutil.rmtree(self.tmp, ignore_errors=True)


class WineTestCase(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = WinePrefix()

    @classmethod
    def tearDownClass(cls):
        cls.prefix.remove()

    def launch_windows(self, program=EXE):
        return self.launch(binary=program, wrapper=("wine",), env=self.prefix.env, start_timeout=180)


class ProgramTests(WineTestCase):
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


class InstallerTests(WineTestCase):
    def test_silent_install_then_the_installed_program_runs_then_uninstall_removes_it(self):
        result = self.prefix.wine(PACKAGE + ".exe", "/S", timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)

        folder = self.prefix.drive_c("Program Files", "Veltrane")
        self.assertEqual(sorted(os.listdir(folder)), ["LICENSE.txt", "Uninstall.exe", "veltrane.exe"])
        shortcut = self.prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Veltrane",
                                       "Veltrane.lnk")
        self.assertTrue(os.path.isfile(shortcut), "no Start-menu shortcut")
        with open(shortcut, "rb") as f:
            self.assertIn("veltrane.exe".encode("utf-16-le"), f.read().lower())
        uninstaller = self.prefix.registry_value(UNINSTALL_KEY, "UninstallString")
        self.assertIsNotNone(uninstaller, "no entry in Add/Remove Programs")
        self.assertIn(r"C:\Program Files\Veltrane\Uninstall.exe", uninstaller)
        self.assertEqual(self.prefix.registry_value(UNINSTALL_KEY, "DisplayVersion"), VERSION)

        app = self.launch_windows(os.path.join(folder, "veltrane.exe"))
        app.click_bounds(generate_button_bounds(30))
        self.assertEqual(app.click_to_open(release_link_bounds(30)), DOWNLOAD_HOST + INSTALLER_PATHS[29])
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

        # The uninstaller runs on from a copy of itself and returns at once.
        result = self.prefix.wine(os.path.join(folder, "Uninstall.exe"), "/S", timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        wait_for(lambda: not os.path.exists(folder), timeout=60, what="the install folder to go")
        wait_for(lambda: not os.path.exists(shortcut), timeout=30, what="the Start-menu shortcut to go")
        self.assertIsNone(self.prefix.registry_value(UNINSTALL_KEY, "UninstallString"))


if __name__ == "__main__":
    unittest.main()
