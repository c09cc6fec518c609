"""Veltrane keeps nothing between runs: no armed link survives a restart, and
nothing is written under the user's home or the desktop's data folders."""

import os
import shutil
import subprocess
import tempfile

from harness import DOWNLOAD_HOST, INFO_LINKS, INSTALLER_PATHS, AppTestCase, generate_button_bounds, release_link_bounds

FOLDERS = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME")
ROWS = (1, 15, 30)


# The desktop's settings store, which the framework's theme query (gsettings)
# opens for writing each time; it is not the program's.
DESKTOP_STORE = "dconf/user"


def snapshot(root):
    """Every path under root, with the modification times of root and its folders:
    a file written and removed again still changes its folder's time."""
    found = {"": os.stat(root).st_mtime_ns}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            found[relative] = None if relative == DESKTOP_STORE else os.lstat(path).st_mtime_ns
    return found


class RunTests(AppTestCase):
    def test_a_second_run_starts_unarmed_and_nothing_is_written_for_the_user(self):
        tmp = tempfile.TemporaryDirectory(prefix="veltrane-user-")
        self.addCleanup(tmp.cleanup)
        env = {}
        for name in FOLDERS:
            env[name] = os.path.join(tmp.name, name.lower())
            os.mkdir(env[name], 0o700)
        # The framework asks the desktop's settings for the theme (gsettings), and
        # dconf creates its store the first time; on a desktop it exists already.
        if shutil.which("gsettings"):
            subprocess.run(["gsettings", "get", "org.gnome.desktop.interface", "gtk-theme"],
                           env={**os.environ, **env}, capture_output=True, timeout=20)
        before = {name: snapshot(path) for name, path in env.items()}

        first = self.launch(env=env)
        for n in ROWS:
            first.click_bounds(generate_button_bounds(n))
        self.assertEqual(first.click_to_open(release_link_bounds(15)), DOWNLOAD_HOST + INSTALLER_PATHS[14])
        first.close_via_window_manager()
        self.assertEndsCleanly(first)

        second = self.launch(env=env)
        for n in ROWS:
            second.click_bounds(release_link_bounds(n))
        marker = INFO_LINKS[3]
        second.click_bounds(marker[1])
        self.assertEqual(second.wait_all_opened(marker[2]), [marker[2]])
        second.close_via_window_manager()
        self.assertEndsCleanly(second)

        for name, path in env.items():
            with self.subTest(folder=name):
                self.assertEqual(snapshot(path), before[name])
