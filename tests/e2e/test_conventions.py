"""What a Linux user and Debian expect of the project: --help and --version, the
manual page, the Makefile's targets and settings, `make install`/`make uninstall`
and the Debian package that `make package` builds, checked with lintian.

The install and package tests use the Release build that `make release` made
in VELTRANE_RELEASE_DIR (the build.release test).
"""

import glob
import gzip
import os
import re
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from harness import BINARY, AppTestCase, installed_files, run

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("VELTRANE_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
BUILD_DIR = os.environ.get("VELTRANE_BUILD_DIR", "")
RELEASE_DIR = os.environ.get("VELTRANE_RELEASE_DIR", "")
VERSION = os.environ.get("VELTRANE_VERSION", "")
MAKE = os.environ.get("VELTRANE_MAKE", "make")
APP_ID = "com.brannoch.Veltrane"
ICON_SIZES = [16, 32, 48, 64, 128, 256]
OPTIONS = ["--help", "--version"]

# What an install puts under its prefix.
INSTALLED_FILES = installed_files(APP_ID, ICON_SIZES)


def make(*args, check=True, timeout=600):
    result = subprocess.run([MAKE, "--no-print-directory", "-C", SOURCE_DIR, *args], capture_output=True,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise AssertionError(f"make {' '.join(args)} failed:\n{result.stdout}{result.stderr}")
    return result


def tree(root):
    """Every file and directory under root, relative, directories with a trailing slash."""
    found = []
    for directory, subdirs, files in os.walk(root):
        rel = os.path.relpath(directory, root)
        found += [os.path.normpath(os.path.join(rel, d)) + "/" for d in subdirs]
        found += [os.path.normpath(os.path.join(rel, f)) for f in files]
    return sorted(found)


def run_binary(binary, *args, display=None):
    """Runs the program without a window manager; DISPLAY as given (None: unset)."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    if display is not None:
        env["DISPLAY"] = display
    return subprocess.run([binary, *args], env=env, capture_output=True, text=True, timeout=20)


def help_options(text):
    return re.findall(r"^\s+(--[a-z-]+)\s", text, re.M)


def read_man_page(path):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read()


def render_man_page(path):
    """The page as man shows it in an 80-column terminal, without formatting."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    return subprocess.run(["man", "--warnings", "-E", "UTF-8", "--nh", "--nj", "-l", path], env=env,
                          capture_output=True, text=True, timeout=60)


def gzip_header(path):
    """(flags, mtime, extra flags) of a gzip member's header."""
    with open(path, "rb") as f:
        header = f.read(10)
    if header[:2] != b"\x1f\x8b":
        raise AssertionError(f"{path} is not gzip")
    return header[3], int.from_bytes(header[4:8], "little"), header[8]


class OptionTests(AppTestCase):
    """--help and --version under an X server, and other arguments still opening the window."""

    def test_options_print_and_exit_without_opening_a_window(self):
        for option in OPTIONS:
            with self.subTest(option=option):
                # A window would keep the program running past the timeout.
                result = run_binary(BINARY, option, display=os.environ["DISPLAY"])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(result.stdout, run_binary(BINARY, option).stdout)
                windows = run("xdotool", "search", "--name", "^Veltrane$", check=False).stdout
                self.assertEqual(windows.strip(), "")

    def test_other_arguments_are_ignored_and_the_window_opens(self):
        for args in (["--helpx"], ["-h"], ["--HELP"], ["file.txt", "--help"], ["--version=2"]):
            with self.subTest(args=args):
                app = self.launch(args=args)
                app.close_via_window_manager()
                self.assertEndsCleanly(app)


class NoDisplayOptionTests(unittest.TestCase):
    """The same options where no X server can be reached."""

    def test_help_and_version_need_no_display(self):
        for display in (None, "", ":97"):
            for option in OPTIONS:
                with self.subTest(display=display, option=option):
                    result = run_binary(BINARY, option, display=display)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, "")
                    self.assertTrue(result.stdout.endswith("\n"))

        version = run_binary(BINARY, "--version").stdout
        self.assertEqual(version.splitlines()[0], f"veltrane {VERSION}")
        help_text = run_binary(BINARY, "--help").stdout
        self.assertEqual(help_options(help_text), OPTIONS)

    def test_other_arguments_still_need_the_display(self):
        for args in (["--helpx"], ["extra", "--version"], ["-v"]):
            with self.subTest(args=args):
                result = run_binary(BINARY, *args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertIn("DISPLAY", result.stderr)

    def test_a_failed_write_is_an_error(self):
        for option in OPTIONS:
            with self.subTest(option=option), open("/dev/full", "w") as full:
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                result = subprocess.run([BINARY, option], env=env, stdout=full, stderr=subprocess.PIPE,
                                        text=True, timeout=20)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.splitlines(), [
                    "veltrane: cannot write to standard output: No space left on device"])


class ManualPageTests(unittest.TestCase):
    """The compressed page exactly as it is installed (the install tests compare it)."""

    PAGE = os.path.join(BUILD_DIR, "documentation", "veltrane.1.gz")
    SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "EXIT STATUS", "FILES", "SEE ALSO"]

    def test_renders_without_warnings(self):
        source = read_man_page(self.PAGE)
        checks = {
            "groff": ["groff", "-ww", "-z", "-man"],
            "mandoc": ["mandoc", "-T", "lint", "-W", "all"],
        }
        for name, command in checks.items():
            with self.subTest(checker=name):
                result = subprocess.run(command, input=source, capture_output=True, text=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        rendered = render_man_page(self.PAGE)
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, "")

    def test_sections_in_order_and_what_they_say(self):
        lines = render_man_page(self.PAGE).stdout.rstrip("\n").splitlines()
        self.assertRegex(lines[0], r"^VELTRANE\(1\)\s")
        self.assertRegex(lines[-1], rf"^Veltrane {re.escape(VERSION)}\s+\d{{4}}-\d\d-\d\d\s+VELTRANE\(1\)$")
        self.assertTrue(all(len(line) <= 80 for line in lines))
        text = "\n".join(lines[1:-1]) + "\n"

        headings = [line for line in lines if re.match(r"^[A-Z][A-Z ]+$", line)]
        self.assertEqual(headings, self.SECTIONS)
        body = {}
        for heading, following in zip(self.SECTIONS, self.SECTIONS[1:] + [None]):
            start = text.index("\n" + heading + "\n") + len(heading) + 2
            end = text.index("\n" + following + "\n") if following else len(text)
            body[heading] = " ".join(text[start:end].split())

        self.assertTrue(body["NAME"].startswith("veltrane - "), body["NAME"])
        self.assertEqual(body["SYNOPSIS"], "veltrane [--help | --version]")
        # The options are those --help lists; other arguments are ignored.
        self.assertEqual(re.findall(r"(?:^| )(--[a-z-]+) ", body["OPTIONS"]),
                         help_options(run_binary(BINARY, "--help").stdout))
        self.assertIn("ignored", body["OPTIONS"])
        for needed in ("DISPLAY", "xdg-open"):
            self.assertIn(needed, body["ENVIRONMENT"])
        self.assertRegex(body["EXIT STATUS"], r"^0 .* 1 .*standard error")
        self.assertTrue(body["FILES"].startswith("None"))
        self.assertEqual(body["SEE ALSO"], "xdg-open(1)")


class MakefileTests(unittest.TestCase):
    """The Makefile's own promises, checked without building."""

    def phony_targets(self):
        with open(os.path.join(SOURCE_DIR, "Makefile")) as f:
            text = f.read().replace("\\\n", " ")
        return [name for names in re.findall(r"^\.PHONY:(.*)$", text, re.M) for name in names.split()]

    def test_help_lists_every_target_in_one_line(self):
        lines = make("help").stdout.splitlines()
        listed = [line.split()[0] for line in lines]
        self.assertEqual(sorted(listed), sorted(self.phony_targets()))
        for line in lines:
            self.assertRegex(line, r"^  [a-z-]+ +\S")
            self.assertLessEqual(len(line), 100)

    def test_clean_and_reset_reach_every_build_folder(self):
        # Every folder that any target configures, as make would run it.
        targets = [t for t in self.phony_targets() if t not in ("clean", "reset-settings", "help")]
        commands = make("-n", *targets).stdout
        configured = set(re.findall(r" -B (\S+)", commands))
        self.assertIn("build", configured)
        self.assertIn("build-release", configured)

        removed = make("-n", "clean").stdout.split()
        self.assertEqual(removed[:2], ["rm", "-rf"])
        self.assertEqual(configured - set(removed[2:]), set())

        reset = make("-n", "reset-settings").stdout.split()
        self.assertEqual(configured - {os.path.dirname(p) for p in reset[2:]}, set())

    def test_settings_stay_until_changed_and_reset_goes_back_to_defaults(self):
        default_host = "https://registrationcenter-download.doved.com"
        with tempfile.TemporaryDirectory(prefix="veltrane-settings-") as tmp:
            folder = os.path.join(tmp, "build")
            header = os.path.join(folder, "generated", "VeltraneSettings.h")
            # Only this folder: the source tree's own build folders are not touched.
            where = [f"BUILD_DIR={folder}", f"BUILD_DIRS={folder}"]

            def configure(*settings, check=True):
                args = ["CMAKE_ARGS=" + " ".join("-DVELTRANE_DOWNLOAD_HOST=" + s for s in settings)]
                return make("configure", *where, *(args if settings else []), check=check)

            def host():
                with open(header) as f:
                    return re.search(r'downloadHost\W+"([^"]*)"', f.read()).group(1)

            steps = [
                ("a setting applies", ["https://a.example.org"], "https://a.example.org"),
                ("and stays", [], "https://a.example.org"),
                ("a changed one applies", ["https://b.example.org"], "https://b.example.org"),
            ]
            for what, settings, expected in steps:
                with self.subTest(step=what):
                    configure(*settings)
                    self.assertEqual(host(), expected)

            refused = configure("http://bad.example.org", check=False)
            self.assertNotEqual(refused.returncode, 0)
            message = " ".join(refused.stderr.split())
            self.assertIn("VELTRANE_DOWNLOAD_HOST is 'http://bad.example.org'", message)
            self.assertIn("make reset-settings", message)
            self.assertIn(f"cmake -U VELTRANE_DOWNLOAD_HOST {folder}", message)
            # The refused value stays ...
            self.assertNotEqual(configure(check=False).returncode, 0)
            # ... until cleared as the message says: one setting, or all of them.
            run("cmake", "-U", "VELTRANE_DOWNLOAD_HOST", folder, timeout=120)
            self.assertEqual(host(), default_host)

            configure("https://c.example.org")
            make("reset-settings", *where)
            self.assertFalse(os.path.exists(os.path.join(folder, "CMakeCache.txt")))
            configure()
            self.assertEqual(host(), default_host)


class MakeInstallTests(unittest.TestCase):
    """`make install` and `make uninstall` with the Release build of build.release."""

    def install(self, *args):
        return make("install", f"RELEASE_DIR={RELEASE_DIR}", *args)

    def uninstall(self):
        return make("uninstall", f"RELEASE_DIR={RELEASE_DIR}")

    def test_install_then_uninstall_leaves_nothing_behind(self):
        # (case, what exists before, how to install, where the prefix lands)
        cases = [
            ("a prefix that does not exist yet", [], lambda tmp: [f"PREFIX={tmp}/prefix"], "prefix"),
            ("a prefix others use already",
             ["prefix/share/applications/other.desktop", "prefix/share/man/man1/", "prefix/bin/"],
             lambda tmp: [f"PREFIX={tmp}/prefix"], "prefix"),
            ("a staging root for packagers", ["stage/"],
             lambda tmp: [f"DESTDIR={tmp}/stage", "PREFIX=/usr"], "stage/usr"),
        ]
        for case, before, args, prefix in cases:
            with self.subTest(case=case), tempfile.TemporaryDirectory(prefix="veltrane-make-install-") as tmp:
                for path in before:
                    full = os.path.join(tmp, path)
                    os.makedirs(full if path.endswith("/") else os.path.dirname(full), exist_ok=True)
                    if not path.endswith("/"):
                        open(full, "w").close()
                expected_before = tree(tmp)

                # Twice, as after an update: uninstall still removes everything.
                self.install(*args(tmp))
                self.install(*args(tmp))
                root = os.path.join(tmp, prefix)
                installed = sorted(p for p in tree(root) if not p.endswith("/"))
                others = [os.path.relpath(os.path.join(tmp, p), root) for p in before if not p.endswith("/")]
                self.assertEqual(sorted(set(installed) - set(others)), INSTALLED_FILES)
                self.check_installed(root)

                self.uninstall()
                self.assertEqual(tree(tmp), expected_before)
                self.assertFalse(os.path.exists(os.path.join(RELEASE_DIR, "install_manifest.txt")))

    def check_installed(self, root):
        binary = os.path.join(root, "bin/veltrane")
        self.assertEqual(run_binary(binary, "--version").stdout.splitlines()[0], f"veltrane {VERSION}")
        sections = run("readelf", "-S", "-W", binary).stdout
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)
        # One source for the licence, the manual page and the changelog in every install.
        with open(os.path.join(root, "share/doc/veltrane/copyright"), "rb") as a, \
                open(os.path.join(SOURCE_DIR, "packaging/linux/copyright"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        with open(os.path.join(root, "share/man/man1/veltrane.1.gz"), "rb") as a, \
                open(ManualPageTests.PAGE, "rb") as b:
            self.assertEqual(gzip.decompress(a.read()), gzip.decompress(b.read()))

    def test_uninstall_without_an_install_does_nothing(self):
        with tempfile.TemporaryDirectory(prefix="veltrane-make-install-") as tmp:
            result = make("uninstall", f"RELEASE_DIR={tmp}")
            self.assertIn("Nothing to uninstall", result.stdout + result.stderr)
            self.assertEqual(os.listdir(tmp), [])


class PackageTests(unittest.TestCase):
    """`make package`: the .deb checked by lintian and against Debian's conventions."""

    @classmethod
    def setUpClass(cls):
        for old in glob.glob(os.path.join(RELEASE_DIR, "*.deb")):
            os.remove(old)
        make("package", f"RELEASE_DIR={RELEASE_DIR}")
        debs = glob.glob(os.path.join(RELEASE_DIR, "*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"expected one package, found {debs}")
        cls.deb = debs[0]
        cls.tmp = tempfile.TemporaryDirectory(prefix="veltrane-make-package-")
        cls.root = cls.tmp.name
        run("dpkg-deb", "-x", cls.deb, cls.root)
        cls.doc = os.path.join(cls.root, "usr/share/doc/veltrane")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_lintian_finds_no_error_or_warning(self):
        # lintian leaves a file of its own in TMPDIR behind: it gets one that goes.
        with tempfile.TemporaryDirectory(prefix="lintian-") as tmp:
            result = subprocess.run(["lintian", "--display-info", "--pedantic", "--tag-display-limit", "0", self.deb],
                                    env=dict(os.environ, TMPDIR=tmp), capture_output=True, text=True, timeout=300)
        print(f"\nlintian {os.path.basename(self.deb)}:\n{result.stdout}", end="")
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPXO]: ", line)]
        self.assertEqual([t for t in tags if t[0] in "EW"], [], result.stdout)
        self.assertNotIn("error", result.stderr.lower(), result.stderr)

    def test_packaged_program_is_hardened(self):
        # Every line yes: position independence, stack protector, fortified
        # functions, read-only relocations, immediate binding, stack clash and
        # control-flow protection, as Debian's own packages have them.
        binary = os.path.join(self.root, "usr/bin/veltrane")
        result = run("hardening-check", binary, check=False, timeout=120)
        print(f"\nhardening-check usr/bin/veltrane:\n{result.stdout}", end="")
        lines = [line.strip() for line in result.stdout.splitlines()[1:] if line.strip()]
        self.assertEqual(len(lines), 7, result.stdout + result.stderr)
        self.assertEqual([line for line in lines if not re.search(r": yes\b", line)], [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_one_version_everywhere(self):
        version = run("dpkg-deb", "-f", self.deb, "Version").stdout.strip()
        self.assertEqual(version, VERSION)
        self.assertTrue(os.path.basename(self.deb).startswith(f"veltrane_{VERSION}_"))

        changelog_path = os.path.join(self.doc, "changelog.gz")
        changelog = run("dpkg-parsechangelog", "-l", changelog_path, "-S", "Version").stdout.strip()
        metainfo = ElementTree.parse(os.path.join(self.root, f"usr/share/metainfo/{APP_ID}.metainfo.xml"))
        binary = os.path.join(self.root, "usr/bin/veltrane")
        man_page = os.path.join(self.root, "usr/share/man/man1/veltrane.1.gz")
        found = {
            "changelog": changelog,
            "metainfo": metainfo.getroot().find("releases/release").get("version"),
            "--version": run_binary(binary, "--version").stdout.split()[1],
            "manual page": re.search(r'^\.TH .*"Veltrane (\S+)"', read_man_page(man_page), re.M).group(1),
        }
        self.assertEqual(found, {where: VERSION for where in found})

        # The manual page is dated by the newest changelog entry.
        timestamp = run("dpkg-parsechangelog", "-l", changelog_path, "-S", "Timestamp").stdout.strip()
        date = time.strftime("%Y-%m-%d", time.gmtime(int(timestamp)))
        self.assertIn(f'.TH VELTRANE 1 "{date}"', read_man_page(man_page))

    def test_compressed_documents_are_reproducible(self):
        for relative, source in (("usr/share/doc/veltrane/changelog.gz", "packaging/linux/changelog"),
                                 ("usr/share/man/man1/veltrane.1.gz", None)):
            with self.subTest(document=relative):
                path = os.path.join(self.root, relative)
                flags, mtime, extra = gzip_header(path)
                # No name, no time stamp, best compression: what `gzip -9n` writes.
                self.assertEqual((flags & 0x08, mtime, extra), (0, 0, 2))
                if source:
                    with gzip.open(path, "rb") as a, open(os.path.join(SOURCE_DIR, source), "rb") as b:
                        self.assertEqual(a.read(), b.read())

    def test_copyright_is_machine_readable(self):
        with open(os.path.join(self.doc, "copyright")) as f:
            text = f.read()
        paragraphs = [p for p in text.split("\n\n") if p.strip()]
        fields = []
        for paragraph in paragraphs:
            entry = {}
            for line in paragraph.splitlines():
                if not line.startswith(" "):
                    name, _, value = line.partition(":")
                    entry[name] = value.strip()
            fields.append(entry)

        self.assertEqual(fields[0]["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [f for f in fields if "Files" in f]
        self.assertEqual(files[0]["Files"], "*")
        self.assertEqual(files[0]["License"], "GPL-3+")
        # The framework's modules and the typeface compiled in each have their own stanza.
        comments = " ".join(p for p in paragraphs if p.startswith("Files:"))
        for part in ("juce_core", "juce_events", "juce_graphics", "juce_gui_basics", "juce_data_structures",
                     "FreeSans"):
            self.assertIn(part, comments)

        # Every licence named is spelled out once, GPL ones through the common licences.
        named = {f["License"] for f in files}
        texts = {f["License"]: p for f, p in zip(fields, paragraphs) if "Files" not in f and "License" in f}
        self.assertEqual(named, set(texts))
        for name, paragraph in texts.items():
            if name.startswith("GPL"):
                self.assertIn("/usr/share/common-licenses/GPL-3", paragraph, name)
        self.assertNotIn("TERMS AND CONDITIONS", text)


if __name__ == "__main__":
    unittest.main()
