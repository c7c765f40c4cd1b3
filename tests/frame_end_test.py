#!/usr/bin/env python3
"""The short-frame warning at the exact end of the frame data.

Runs huecast, greycast and wrapcast (paths from the environment variables
HUECAST, GREYCAST and WRAPCAST) on files that end one byte before, exactly
at and one byte after the end of the frame data, in both containers with
and without the MacBinary prefix. Only a file one byte short is warned
about; every run succeeds and writes a whole output.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cli_expect import (  # noqa: E402
    FRAME_DATA_BYTES, OUTPUT_BYTES, data_start, frame, noise, short_frame_warning)
from cli_test import ProgramCase, program_path  # noqa: E402

PROGRAMS = ("huecast", "greycast", "wrapcast")
CONTAINERS = [("img", False), ("img", True), ("nvr", False), ("nvr", True)]
# Frame data bytes the file holds past its data start, and the number the
# warning names (None: no warning).
ENDS = [(FRAME_DATA_BYTES - 1, FRAME_DATA_BYTES - 1), (FRAME_DATA_BYTES, None),
        (FRAME_DATA_BYTES + 1, None)]


class FrameEndTest(ProgramCase):
    def test_warning_only_below_the_whole_frame(self):
        for kind, mac in CONTAINERS:
            whole = frame(kind=kind, data=noise(21), mac=mac) + noise(22)
            start = data_start(kind, mac)
            for held, warned in ENDS:
                content = whole[:start + held]
                name = "frame." + kind
                for program in PROGRAMS:
                    with self.subTest(program=program, kind=kind, mac=mac, held=held):
                        self.new_dir()
                        self.put(name, content)
                        args = [*(["-m"] if mac else []), name, "out.bin"]
                        proc = self.run_program(program, *args)
                        expected = b"" if warned is None else short_frame_warning(program, name,
                                                                                  warned)
                        self.assertRun(proc, 0, expected)
                        self.assertEqual(os.path.getsize(self.path("out.bin")),
                                         OUTPUT_BYTES[program])


if __name__ == "__main__":
    if not any(program_path(p) for p in PROGRAMS):
        sys.exit("frame_end_test.py: set HUECAST, GREYCAST and WRAPCAST to the built programs")
    unittest.main(verbosity=2)
