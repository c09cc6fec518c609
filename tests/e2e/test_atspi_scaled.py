"""The accessibility tree on a scaled desktop: a screen reader finds each widget
where it is drawn, in device pixels, and its actions still work."""

import unittest

from harness import DOWNLOAD_HOST, INSTALLER_PATHS, run, wait_for
from test_atspi import LINK1_INDEX, TERMS_INDEX, AtspiTestCase, expected_widgets, release_link_index
from xdesktop import desktop_scale, scaled

BUILD_LABEL_INDEX = 64
# (child index, name) of the widgets whose extents are checked: corners and middle of the panel.
CHECKED = ((0, "Generate Windows 2021.2 download link"), (release_link_index(30), "Linux 2019.2 installer"),
           (BUILD_LABEL_INDEX, "Build version 2.0"), (TERMS_INDEX, "Terms of Use"))


class ScaledAtspiTests(AtspiTestCase):
    """Runs at the factor with-xvfb.sh --scale announces."""

    def setUp(self):
        super().setUp()
        self.factor = desktop_scale()
        self.bus = self.session()
        self.app = self.launch(env=self.bus.env, content=scaled((800, 620), self.factor))

    def move_content_to(self, x, y):
        """Moves the window until its content's top left is at (x, y) on the screen."""
        left, _, top, _ = self.app.frame_extents()
        run("xdotool", "windowmove", self.app.window, str(x - left), str(y - top))
        wait_for(lambda: self.app.geometry()[:2] == (x, y), timeout=5,
                 what=lambda: f"the content at {(x, y)} (is at {self.app.geometry()[:2]})")

    def assertExtentsFollowTheWindow(self):
        f = self.factor
        tree = self.bus.client_json("tree")
        x, y, width, height = self.app.geometry()
        frame = tree["children"][0]
        panel = frame["children"][0]
        self.assertEqual(frame["extents"], [x, y, width, height])
        self.assertEqual(panel["extents"], [x, y, width, height])
        widgets = expected_widgets()
        for index, name in CHECKED:
            with self.subTest(name=name, at=(x, y)):
                bx, by, bw, bh = widgets[index][4]
                self.assertEqual(panel["children"][index]["name"], name)
                self.assertEqual(panel["children"][index]["extents"], [x + bx * f, y + by * f, bw * f, bh * f])
                # A screen reader's mouse review asks the other way round.
                cx, cy = x + (bx + bw // 2) * f, y + (by + bh // 2) * f
                self.assertEqual(self.bus.client_json("at", str(cx), str(cy)), name)

    def test_extents_are_where_the_widgets_are_drawn(self):
        self.assertExtentsFollowTheWindow()
        # Off the logical grid: an odd device position has no whole logical one.
        self.move_content_to(301, 157)
        self.assertExtentsFollowTheWindow()
        self.close_and_check(self.app)

    def test_actions_still_work(self):
        self.assertEqual(self.bus.client_json("act", "0"), {"done": True})
        link1 = self.bus.client_json("tree")["children"][0]["children"][0]["children"][LINK1_INDEX]
        self.assertEqual(link1["text"], "DOWNLOAD")
        self.assertEqual(self.bus.client_json("act", str(LINK1_INDEX)), {"done": True})
        self.assertEqual(self.app.wait_opened(1), [DOWNLOAD_HOST + INSTALLER_PATHS[0]])
        self.close_and_check(self.app)


if __name__ == "__main__":
    unittest.main()
