"""The window's shared images (MIT-SHM segments, which the X server reads the
pixels from) are readable and writable by the user alone, and no end of the
program, however abrupt, leaves one behind."""

import signal

from harness import AppTestCase, segment_creators, segment_status, shared_segments, wait_for


def grow(app):
    # A new size takes new images.
    old = set(shared_segments(app.pid))
    app.request_size(810, 650)
    wait_for(lambda: set(shared_segments(app.pid)) - old, timeout=20, what="an image of the new size")


# What the program has done before it is killed.
CASES = [("first frame", lambda app: None), ("resized", grow)]


class SharedImageTests(AppTestCase):
    def test_a_killed_program_leaves_no_image_and_none_is_open_to_other_users(self):
        for name, step in CASES:
            with self.subTest(case=name):
                # An earlier process with the same id may have left one.
                before = set(segment_creators())
                app = self.launch()
                wait_for(lambda: shared_segments(app.pid), timeout=20, what="the window's shared image")
                step(app)

                segments = shared_segments(app.pid)
                for segment in segments:
                    status = segment_status(segment)
                    self.assertIsNotNone(status, segment)
                    permissions, marked, attachments = status
                    self.assertEqual(oct(permissions), oct(0o600), f"segment {segment}")
                    self.assertTrue(marked, f"segment {segment} not marked for removal")
                    # The program's and the X server's: the server draws from it.
                    self.assertEqual(attachments, 2, f"segment {segment}")

                app.send_signal(signal.SIGKILL)
                app.process.wait(timeout=20)

                def left():
                    return sorted(s for s, creator in segment_creators().items()
                                  if creator == app.pid and s not in before)

                # The X server lets go of them once it has seen the connection close.
                try:
                    wait_for(lambda: not left(), timeout=20, what="the segments to go")
                except AssertionError:
                    self.fail(f"left behind: {left()}")
