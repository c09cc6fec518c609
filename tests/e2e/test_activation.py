"""Generate arms a release link; clicking it hands the installer address to the browser."""

import os
import unittest

from harness import (DOWNLOAD_HOST, INFO_LINKS, INSTALLER_PATHS, AppTestCase, generate_button_bounds,
                     release_link_bounds, wait_for)


class ActivationTests(AppTestCase):
    def test_every_row_arms_and_opens_its_installer_in_click_order(self):
        app = self.launch()
        # A mixed order shows that each click opens its own row, not the next in line.
        order = list(range(1, 31, 2)) + list(range(30, 0, -2))
        for n in order:
            app.click_bounds(generate_button_bounds(n))
            with self.subTest(row=n):
                self.assertEqual(app.click_to_open(release_link_bounds(n)), DOWNLOAD_HOST + INSTALLER_PATHS[n - 1])
        self.assertEqual(len(app.opened()), 30)

    def test_armed_links_stay_armed_and_other_rows_stay_inactive(self):
        app = self.launch()
        app.click_bounds(generate_button_bounds(16))
        app.click_bounds(generate_button_bounds(16))
        for n in (15, 17, 6, 26):
            app.click_bounds(release_link_bounds(n))
        app.click_bounds(release_link_bounds(16))
        app.click_bounds(release_link_bounds(16))
        app.wait_opened(2)
        # The marker click comes after anything the unarmed links might open.
        app.click_bounds(INFO_LINKS[5][1])
        opened = app.wait_all_opened(INFO_LINKS[5][2])
        expected = DOWNLOAD_HOST + INSTALLER_PATHS[15]
        self.assertEqual(opened, [expected, expected, INFO_LINKS[5][2]])

    def test_launched_browsers_are_reaped_and_start_with_default_signals(self):
        app = self.launch()
        for n in (1, 11, 21):
            app.click_bounds(generate_button_bounds(n))
        for i in range(50):
            app.click_bounds(release_link_bounds((1, 11, 21)[i % 3]))
        entries = app.wait_opened(50, timeout=30)
        self.assertEqual(len(entries), 50)

        wait_for(lambda: not app.zombies(), timeout=10, what=f"no defunct children (have {app.zombies()})")

        for address, state in app.browser_entries():
            fields = {k: int(v.strip(), 16) for k, v in (part.split(":") for part in state.split(" ") if ":" in part)}
            # Signals 32 and 33 belong to the C library's threads implementation:
            # programs cannot block or ignore them through it, and it blocks them
            # itself for moments, so they say nothing about what we handed over.
            libc_internal = (1 << 31) | (1 << 32)
            self.assertEqual(fields["SigBlk"] & ~libc_internal, 0, state)
            self.assertEqual(fields["SigIgn"] & ~libc_internal, 0, state)

        app.close_via_window_manager()
        self.assertEndsCleanly(app)


class OtherHostTests(AppTestCase):
    """Runs a second build, configured with another download host."""

    def test_configured_download_host_is_used(self):
        host = os.environ["VELTRANE_OTHER_DOWNLOAD_HOST"]
        app = self.launch(binary=os.environ["VELTRANE_OTHER_BINARY"])
        for n in (1, 30):
            app.click_bounds(generate_button_bounds(n))
            self.assertEqual(app.click_to_open(release_link_bounds(n)), host + INSTALLER_PATHS[n - 1])


if __name__ == "__main__":
    unittest.main()
