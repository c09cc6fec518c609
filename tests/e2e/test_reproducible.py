"""The same commit gives the same bytes: the Debian package and the Windows
program, installer and ZIP, built a second time from a fresh clone at another
path, days later by the clock, in another time zone, with another umask, job
count and locale, equal those of this build (the build.release and
build.windows tests' outputs). Where they differ, diffoscope says how."""

import glob
import os
import shutil
import subprocess
import unittest

SOURCE_DIR = os.environ.get("VELTRANE_SOURCE_DIR", "")
RELEASE_DIR = os.environ.get("VELTRANE_RELEASE_DIR", "")
WINDOWS_DIR = os.environ.get("VELTRANE_WINDOWS_DIR", "")
# The settings build.windows passed, separated by "|".
WINDOWS_SETTINGS = [s for s in os.environ.get("VELTRANE_WINDOWS_SETTINGS", "").split("|") if s]
WORK_DIR = os.environ.get("VELTRANE_REPRODUCIBLE_DIR", "")
VERSION = os.environ.get("VELTRANE_VERSION", "")
MAKE = os.environ.get("VELTRANE_MAKE", "make")

# What the second build changes; the first ran with the suite's own settings.
SECOND_BUILD = {"clock": "+11d", "TZ": "Pacific/Kiritimati", "umask": 0o027, "jobs": "3", "locale": "C.UTF-8"}


def run(args, env=None, cwd=None, timeout=3000):
    result = subprocess.run(args, env=env, cwd=cwd, capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed:\n{result.stdout[-6000:]}{result.stderr[-6000:]}")
    return result.stdout


def sha256(path):
    return run(["sha256sum", path]).split()[0]


def first_differences(a, b):
    # Disassembling the programs would take many minutes; their sections,
    # symbols and strings show where they differ.
    result = subprocess.run(["diffoscope", "--no-progress", "--text", "-", "--max-text-report-size", "20000",
                             "--max-diff-block-lines", "30", "--exclude-command", "^objdump.*--disassemble",
                             "--timeout", "300", a, b], capture_output=True, text=True, timeout=900)
    return "\n".join((result.stdout + result.stderr).splitlines()[:120])


def clone_work_tree(source, destination):
    """A fresh clone of the source's commit, with the source's uncommitted
    changes and new files, so the second build sees the same files."""
    commit = run(["git", "-C", source, "rev-parse", "HEAD"]).strip()
    run(["git", "clone", "-q", "--no-checkout", "--no-hardlinks", source, destination])
    run(["git", "-C", destination, "checkout", "-q", "--detach", commit])
    diff = subprocess.run(["git", "-C", source, "diff", "--binary", "HEAD"], capture_output=True,
                          check=True).stdout
    if diff:
        subprocess.run(["git", "-C", destination, "apply", "--whitespace=nowarn", "-"], input=diff,
                       check=True, capture_output=True)
    untracked = run(["git", "-C", source, "ls-files", "-z", "--others", "--exclude-standard"]).split("\0")
    for relative in filter(None, untracked):
        target = os.path.join(destination, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(source, relative), target)


class ReproducibleTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The first build's package, from the release build already made.
        run([MAKE, "--no-print-directory", "-C", SOURCE_DIR, "package", f"RELEASE_DIR={RELEASE_DIR}"])
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        cls.clone = os.path.join(WORK_DIR, "another", "checkout of veltrane")
        clone_work_tree(SOURCE_DIR, cls.clone)
        cls.build_second()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(WORK_DIR, ignore_errors=True)

    @classmethod
    def build_second(cls):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "SOURCE_DATE_EPOCH"))}
        env.update(TZ=SECOND_BUILD["TZ"], LC_ALL=SECOND_BUILD["locale"], LANG=SECOND_BUILD["locale"],
                   # Monotonic clocks stay true: some tools wait on them.
                   FAKETIME_DONT_FAKE_MONOTONIC="1")
        clock = ["faketime", "-f", SECOND_BUILD["clock"]]
        jobs = SECOND_BUILD["jobs"]
        old_umask = os.umask(SECOND_BUILD["umask"])
        try:
            run(clock + [MAKE, "--no-print-directory", "-C", cls.clone, "package", f"JOBS={jobs}"], env=env)
            if WINDOWS_DIR:
                # The target's libraries are inputs, as the system's are for the
                # package: taken from the first build, not fetched and built again.
                windows = os.path.join(cls.clone, "build-windows")
                os.makedirs(windows)
                shutil.copytree(os.path.join(WINDOWS_DIR, "libs", "prefix"), os.path.join(windows, "libs", "prefix"),
                                symlinks=True)
                windows_env = dict(env, VELTRANE_HOST_TOOLS_DIR=os.path.join(cls.clone, "build-release", "tools"))
                run(clock + [os.path.join(cls.clone, "tools", "build-windows.sh"), windows, jobs, *WINDOWS_SETTINGS],
                    env=windows_env)
        finally:
            os.umask(old_umask)

    def artefacts(self):
        """(name, first build's path, second build's path)."""
        deb = [os.path.basename(p) for p in glob.glob(os.path.join(RELEASE_DIR, "veltrane_*.deb"))]
        self.assertEqual(len(deb), 1, deb)
        pairs = [(name, os.path.join(RELEASE_DIR, name), os.path.join(self.clone, "build-release", name))
                 for name in deb + ["SHA256SUMS"]]
        if WINDOWS_DIR:
            names = ["veltrane.exe", f"Veltrane-{VERSION}-win64.exe", f"Veltrane-{VERSION}-win64.zip", "SHA256SUMS"]
            pairs += [(f"windows/{name}", os.path.join(WINDOWS_DIR, name),
                       os.path.join(self.clone, "build-windows", name)) for name in names]
        return pairs

    def test_second_build_gives_the_same_bytes(self):
        for name, first, second in self.artefacts():
            with self.subTest(artefact=name):
                a, b = sha256(first), sha256(second)
                print(f"{name}: {a} (first) {b} (second)", flush=True)
                if a != b:
                    self.fail(f"{name} differs between the builds:\n{first_differences(first, second)}")

    def test_checksums_name_each_artefact(self):
        for directory in [RELEASE_DIR] + ([WINDOWS_DIR] if WINDOWS_DIR else []):
            with self.subTest(directory=directory):
                # sha256sum -c, as the README tells a downloader to run it.
                out = run(["sha256sum", "-c", "SHA256SUMS"], cwd=directory)
                checked = sorted(line.rsplit(":", 1)[0] for line in out.splitlines())
                expected = sorted(os.path.basename(p) for _, p, _ in self.artefacts()
                                  if os.path.dirname(p) == directory and not p.endswith("SHA256SUMS"))
                self.assertEqual(checked, expected)


if __name__ == "__main__":
    unittest.main()
