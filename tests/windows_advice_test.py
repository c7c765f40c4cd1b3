#!/usr/bin/env python3
"""probecast.exe's advice in cmd.exe's syntax, followed under wine's cmd.

For frames under names that cmd.exe would split or take apart (spaces, &,
parentheses, ^, ;, =, a leading -), misnamed or with a MacBinary prefix, the
report's commands (the rename, and the huecast, greycast and wrapcast lines
of -v) are written into a batch file each and run with `cmd /c`, in the
folder of the files with the programs beside them. Each must succeed and
leave what it says: the renamed file, and the very file that the program
writes when run with the same names as arguments. No advice is in POSIX
syntax (no single quotes, no mv).

The programs come from PROBECAST, HUECAST, GREYCAST and WRAPCAST and run
through FRAMECAST_EMULATOR (the build's wine runner).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_model as model  # noqa: E402
from format_test import MAC_SECONDS_1996_02_29, macbinary_header  # noqa: E402
from model_test import build_frames, wrap  # noqa: E402

EMULATOR = [os.environ["FRAMECAST_EMULATOR"]] if os.environ.get("FRAMECAST_EMULATOR") else []
PROGRAMS = ("probecast", "huecast", "greycast", "wrapcast")
NATURAL = build_frames()["natural"]
IMG = wrap(NATURAL, model.IMG)
NVR = wrap(NATURAL, model.NVR)
MAC_IMG = macbinary_header(MAC_SECONDS_1996_02_29) + IMG

# (file as made, its content, the name probecast is given, the name the
# converters take it under)
CASES = [
    ("my frame.raw", IMG, "my frame.raw", "my frame.img"),
    ("a&b (1).img", NVR, "a&b (1).img", "a&b (1).nvr"),
    ("-x,y;z=w.img", MAC_IMG, ".\\-x,y;z=w.img", ".\\-x,y;z=w.img"),
    ("up^per +1.img", IMG, "up^per +1.img", "up^per +1.img"),
    ("sub dir/frame.raw", IMG, "sub dir\\frame.raw", "sub dir\\frame.img"),
]
DETAIL = re.compile(rb"^  (rename|colour|grey|re-wrap): (.*)$")


def program(name):
    return os.environ.get(name.upper())


class WindowsAdviceTest(unittest.TestCase):
    def setUp(self):
        for name in PROGRAMS:
            if not program(name):
                self.skipTest(f"{name} is not built ({name.upper()} names no program)")
        self.work = tempfile.TemporaryDirectory(prefix="windows_advice.")
        self.addCleanup(self.work.cleanup)

    def run_windows(self, args, cwd):
        return subprocess.run(EMULATOR + args, cwd=cwd, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=300)

    def cmd(self, line, cwd):
        """Runs `line` as the one command of a batch file with cmd /c."""
        with open(os.path.join(cwd, "advice.cmd"), "wb") as f:
            f.write(b"@echo off\r\n" + line + b"\r\n")
        proc = self.run_windows(["cmd", "/c", "advice.cmd"], cwd)
        os.remove(os.path.join(cwd, "advice.cmd"))
        return proc

    def commands(self, out):
        """The advice of the verdict line and the -v details: the rename and
        each program's command line."""
        lines = out.split(b"\n")
        advice = {"line": lines[0].rstrip(b"\r")}
        for line in lines[1:]:
            match = DETAIL.match(line.rstrip(b"\r"))
            if not match:
                continue
            label, text = match.group(1).decode(), match.group(2)
            if label == "rename":
                advice[label] = text[text.index(b"(e.g. ") + 6:-1]
            else:
                advice[label] = text[:text.index(b"  (writes ")]
        return advice

    def test_advice_runs_in_cmd(self):
        for made, content, given, usable in CASES:
            with self.subTest(name=given):
                folder = tempfile.mkdtemp(dir=self.work.name)
                for name in PROGRAMS[1:]:
                    shutil.copy(program(name), folder)
                path = os.path.join(folder, made)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(content)
                report = self.run_windows([program("probecast"), "-v", given], folder)
                self.assertIn(report.returncode, (0, 2), report.stderr)
                advice = self.commands(report.stdout)
                for label, line in advice.items():
                    self.assertNotIn(b"'", line, (label, line))
                    self.assertNotIn(b"mv ", line, (label, line))
                self.assertTrue(advice["line"].endswith(b" " + advice["colour"]), advice)
                if given != usable:
                    self.assertTrue(advice["rename"].startswith(b"ren "), advice)
                    done = self.cmd(advice["rename"], folder)
                    self.assertEqual(done.returncode, 0, (advice["rename"], done.stdout))
                    renamed = os.path.join(folder, usable.replace("\\", os.sep))
                    self.assertTrue(os.path.isfile(renamed), advice["rename"])
                else:
                    self.assertNotIn("rename", advice)
                # Each program's line writes the file that the program
                # writes when given the names as arguments.
                options = ["-m"] if b" -m " in advice["colour"] else []
                stem = usable[:-4]
                runs = {"colour": ("huecast", [usable], stem + ".BMP"),
                        "grey": ("greycast", [usable], stem + ".BMP"),
                        "re-wrap": ("wrapcast", [usable] + ([stem + "-rewrapped.NVR"]
                                                           if content is NVR else []),
                                   stem + ("-rewrapped.NVR" if content is NVR else ".NVR"))}
                for label, (name, names, output) in runs.items():
                    written = os.path.join(folder, output.replace("\\", os.sep))
                    done = self.cmd(advice[label], folder)
                    self.assertEqual(done.returncode, 0, (advice[label], done.stdout, done.stderr))
                    with open(written, "rb") as f:
                        by_advice = f.read()
                    os.remove(written)
                    direct = self.run_windows([os.path.join(folder, name + ".exe"), *options,
                                               *names], folder)
                    self.assertEqual(direct.returncode, 0, direct.stderr)
                    with open(written, "rb") as f:
                        self.assertTrue(f.read() == by_advice, advice[label])
                    os.remove(written)


if __name__ == "__main__":
    unittest.main(verbosity=2)
