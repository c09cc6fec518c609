"""One start-to-close run under valgrind's memcheck."""

import os
import re
import tempfile

from harness import INFO_LINKS, AppTestCase, generate_button_bounds, release_link_bounds

# Memcheck names source files by their base names: "main (EntryPoint.cpp:20)".
OUR_CODE = re.compile(r"veltrane::|\((GUI|Main|InstallerCatalogue|EntryPoint|Linux[A-Za-z]+)\.(cpp|h):\d+\)")


def definitely_lost_records(log):
    """The loss records of definitely lost blocks, each as its block of lines."""
    records, current = [], None
    for line in log.splitlines():
        text = re.sub(r"^==\d+== ?", "", line)
        if "definitely lost in loss record" in text:
            current = [text]
            records.append(current)
        elif current is not None:
            if not text.strip():
                current = None
            else:
                current.append(text)
    return records


class MemcheckTests(AppTestCase):
    def test_no_block_from_our_code_is_definitely_lost(self):
        log_dir = tempfile.TemporaryDirectory(prefix="veltrane-memcheck-")
        self.addCleanup(log_dir.cleanup)
        # One log per process: the browser launches fork copies that memcheck also sees.
        log_pattern = os.path.join(log_dir.name, "memcheck.%p.log")
        app = self.launch(wrapper=("valgrind", "--tool=memcheck", "--leak-check=full",
                                   "--show-leak-kinds=definite", "--num-callers=40",
                                   f"--log-file={log_pattern}"),
                          start_timeout=180)
        # Use the program a little: arm a link, open it, open an informational link.
        app.click_bounds(generate_button_bounds(12))
        app.click_bounds(release_link_bounds(12))
        app.click_bounds(INFO_LINKS[4][1])
        app.wait_opened(2, timeout=60)
        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(timeout=300), 0)

        with open(os.path.join(log_dir.name, f"memcheck.{app.pid}.log")) as f:
            log = f.read()
        # Memcheck ran its leak check to the end.
        self.assertTrue("LEAK SUMMARY" in log or "All heap blocks were freed" in log, log[-2000:])
        ours = [r for r in definitely_lost_records(log) if any(OUR_CODE.search(line) for line in r)]
        self.assertEqual(ours, [], "\n\n".join("\n".join(r) for r in ours))
