import os, sys, json, unittest, collections
from test_atspi_hostile import *
class E(HostileClientTests):
    def test_x(self):
        out = run_table(self.bus, self.start_veltrane if os.environ.get("WHO","v")=="v" else self.start_gtk)
        json.dump(out, open(os.environ["OUT"], "w"))
if __name__ == "__main__":
    unittest.main(argv=["x", "E.test_x"])
