#!/usr/bin/env python3
"""Inputs read as streams and outputs replaced whole.

An input that cannot be positioned (a pipe, a FIFO) converts exactly as the
same bytes from a regular file, and its short-frame warning counts what was
read. An output that is a regular file is written under a temporary name
and put in place only when complete: a failed or interrupted run leaves an
older file of that name as it was and no temporary behind, a symbolic link
keeps pointing at the new file, and an existing file keeps its permission
bits. huecast refuses a bitmap that is its work file by a way no name
shows (the directory mounted a second time).

The programs come from the environment variables HUECAST, GREYCAST and
WRAPCAST.
"""

import os
import platform
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cli_expect import (  # noqa: E402
    OUTPUT_SUFFIX, WORK_FILE, cant_write, data_start, frame, noise, same_file,
    short_frame_warning)
from cli_test import HANG_GUARD_SECONDS, ProgramCase, program_path  # noqa: E402

PROGRAMS = ("huecast", "greycast", "wrapcast")
OLD_CONTENT = b"an older file of the output's name\n"
READ_SYSCALL = 0  # read(2) on x86-64, as /proc/PID/syscall numbers it


def waiting_in_read(pid):
    """Whether process `pid` is blocked in the read system call; true where
    the system does not tell."""
    if platform.machine() != "x86_64":
        return True
    try:
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split()[0] == str(READ_SYSCALL)
    except (OSError, IndexError):
        return True


class WholeOutputCase(ProgramCase):
    def pipe_run(self, program, args, stdin_bytes):
        """Runs `program` with its standard input fed from a pipe."""
        self.require(program)
        path = program_path(program)
        proc = subprocess.run([path, *args], cwd=self.dir, input=stdin_bytes,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=HANG_GUARD_SECONDS)
        return proc

    def start_with_signals(self, program, *args):
        """Starts `program` with the termination signals at their default
        action, as they may be ignored in a test run started in the
        background."""
        self.require(program)

        def defaults():
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                signal.signal(number, signal.SIG_DFL)
        return subprocess.Popen([program_path(program), *args], cwd=self.dir,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=defaults)

    def leftovers(self):
        """Files of the current directory that a run must not leave."""
        return [name for name in self.files() if name.startswith(".")]


class StreamInputTest(WholeOutputCase):
    def test_piped_input_converts_as_the_regular_file(self):
        cases = [("img", False, []), ("nvr", True, ["-m"]), ("img", True, ["-m"])]
        for program in PROGRAMS:
            extra = [["-s"]] if program == "greycast" else [[]]
            for kind, mac, flags in cases:
                for more in extra:
                    with self.subTest(program=program, kind=kind, mac=mac, more=more):
                        self.new_dir()
                        content = self.put(f"frame.{kind}", frame(kind, noise(31), mac=mac))
                        suffix = OUTPUT_SUFFIX[program]
                        regular = self.run_program(program, *flags, *more, f"frame.{kind}",
                                                   "regular" + suffix)
                        self.assertRun(regular, 0, b"")
                        # The kind comes from the name: a link named like a frame.
                        os.symlink("/dev/stdin", self.path(f"in.{kind}"))
                        piped = self.pipe_run(program, [*flags, *more, f"in.{kind}",
                                                        "piped" + suffix], content)
                        self.assertEqual(piped.returncode, 0, piped.stderr)
                        self.assertEqual(piped.stderr, b"")
                        self.assertEqual(self.get("piped" + suffix), self.get("regular" + suffix))

    def test_short_stream_warns_with_the_bytes_read(self):
        for program in PROGRAMS:
            for kind, held in (("img", 60000), ("nvr", 124927), ("img", 0)):
                with self.subTest(program=program, kind=kind, held=held):
                    self.new_dir()
                    content = frame(kind, noise(32))[:data_start(kind) + held]
                    self.put(f"short.{kind}", content)
                    suffix = OUTPUT_SUFFIX[program]
                    regular = self.run_program(program, f"short.{kind}", "regular" + suffix)
                    warning = short_frame_warning(program, f"short.{kind}", held)
                    self.assertRun(regular, 0, warning)
                    os.symlink("/dev/stdin", self.path(f"in.{kind}"))
                    piped = self.pipe_run(program, [f"in.{kind}", "piped" + suffix], content)
                    self.assertEqual(piped.returncode, 0)
                    self.assertEqual(piped.stderr, short_frame_warning(program, f"in.{kind}", held))
                    self.assertEqual(self.get("piped" + suffix), self.get("regular" + suffix))

    def test_fifo_input(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                self.new_dir()
                content = self.put("frame.img", frame("img", noise(33)))
                suffix = OUTPUT_SUFFIX[program]
                self.assertRun(self.run_program(program, "frame.img", "regular" + suffix), 0, b"")
                os.mkfifo(self.path("fifo.img"))

                def feed():
                    with open(self.path("fifo.img"), "wb") as f:
                        for at in range(0, len(content), 4096):
                            f.write(content[at:at + 4096])
                            f.flush()
                writer = threading.Thread(target=feed)
                writer.start()
                proc = self.run_program(program, "fifo.img", "fifo" + suffix)
                writer.join()
                self.assertRun(proc, 0, b"")
                self.assertEqual(self.get("fifo" + suffix), self.get("regular" + suffix))


class ReplacedOutputTest(WholeOutputCase):
    def test_failed_run_leaves_an_older_output_as_it_was(self):
        # A cap on the file size fails every write past it; the work file
        # fails first for huecast without given levels (status 3).
        for program, options, status in (("greycast", [], 1), ("wrapcast", [], 1),
                                         ("huecast", ["-l10", "-h900"], 1),
                                         ("huecast", [], 3)):
            with self.subTest(program=program, options=options):
                self.new_dir()
                self.put("frame.img", frame(data=noise(34)))
                output = "frame" + OUTPUT_SUFFIX[program]
                self.put(output, OLD_CONTENT)
                proc = self.run_program(program, *options, "frame.img", limit=100000)
                self.assertEqual(proc.returncode, status, proc.stderr)
                if status == 1:
                    self.assertEqual(proc.stderr, cant_write(program, output, "File too large"))
                self.assertEqual(self.get(output), OLD_CONTENT)
                self.assertEqual(self.leftovers(), [])

    def test_interrupted_run_leaves_no_partial_file(self):
        # The run reads its frame from a FIFO that the test keeps open, so it
        # is interrupted while it waits for the rest of the frame.
        for program in PROGRAMS:
            for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                for existing in (False, True):
                    with self.subTest(program=program, signal=signal_number, existing=existing):
                        self.new_dir()
                        output = "out" + OUTPUT_SUFFIX[program]
                        if existing:
                            self.put(output, OLD_CONTENT)
                        os.mkfifo(self.path("fifo.img"))
                        proc = self.start_with_signals(program, "fifo.img", output)
                        with open(self.path("fifo.img"), "wb") as fifo:
                            fifo.write(frame(data=noise(35))[:20000])
                            fifo.flush()
                            # The run has made its files once it waits in a read
                            # for the rest of the frame (huecast's work file comes
                            # after the output).
                            deadline = time.monotonic() + HANG_GUARD_SECONDS
                            while not (self.leftovers() and waiting_in_read(proc.pid)) and \
                                    time.monotonic() < deadline:
                                time.sleep(0.005)
                            self.assertEqual(len(self.leftovers()), 1, "the temporary output")
                            proc.send_signal(signal_number)
                            proc.communicate(timeout=HANG_GUARD_SECONDS)
                        self.assertEqual(proc.returncode, -signal_number)
                        self.assertEqual(self.leftovers(), [])
                        self.assertNotIn(WORK_FILE, self.files())
                        if existing:
                            self.assertEqual(self.get(output), OLD_CONTENT)
                        else:
                            self.assertNotIn(output, self.files())

    def test_link_keeps_pointing_at_the_new_file(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                self.new_dir()
                self.put("frame.img", frame(data=noise(36)))
                suffix = OUTPUT_SUFFIX[program]
                self.assertRun(self.run_program(program, "frame.img", "plain" + suffix), 0, b"")
                os.mkdir(self.path("elsewhere"))
                self.put("elsewhere/target" + suffix, OLD_CONTENT)
                os.symlink("elsewhere/target" + suffix, self.path("link" + suffix))
                self.assertRun(self.run_program(program, "frame.img", "link" + suffix), 0, b"")
                self.assertTrue(os.path.islink(self.path("link" + suffix)))
                self.assertEqual(self.get("elsewhere/target" + suffix), self.get("plain" + suffix))
                self.assertEqual(self.files("elsewhere"), ["target" + suffix])

    def test_names_written_in_place(self):
        # A rename would change what these names lead to, so an output
        # reached through a link or a second name is written in place: the
        # second name sees the new picture, and a link chain that never ends
        # fails to open.
        for program in PROGRAMS:
            with self.subTest(program=program, case="hard link"):
                self.new_dir()
                self.put("frame.img", frame(data=noise(40)))
                suffix = OUTPUT_SUFFIX[program]
                self.assertRun(self.run_program(program, "frame.img", "plain" + suffix), 0, b"")
                self.put("one" + suffix, OLD_CONTENT)
                os.link(self.path("one" + suffix), self.path("two" + suffix))
                self.assertRun(self.run_program(program, "frame.img", "one" + suffix), 0, b"")
                self.assertEqual(self.get("two" + suffix), self.get("plain" + suffix))
                self.assertEqual(self.leftovers(), [])
            with self.subTest(program=program, case="link loop"):
                self.new_dir()
                self.put("frame.img", frame(data=noise(40)))
                os.symlink("loop", self.path("loop.out"))
                os.symlink("loop.out", self.path("loop"))
                proc = self.run_program(program, "frame.img", "loop.out")
                self.assertEqual(proc.returncode, 1)
                if program != "wrapcast":
                    self.assertEqual(proc.stderr, b"loop.out: Too many levels of symbolic links\n")
                self.assertTrue(os.path.islink(self.path("loop.out")))
                self.assertEqual(self.leftovers(), [])

    def test_permission_bits(self):
        old_mask = os.umask(0o027)
        self.addCleanup(os.umask, old_mask)
        for program in PROGRAMS:
            with self.subTest(program=program):
                self.new_dir()
                self.put("frame.img", frame(data=noise(37)))
                suffix = OUTPUT_SUFFIX[program]
                self.assertRun(self.run_program(program, "frame.img", "new" + suffix), 0, b"")
                self.assertEqual(stat.S_IMODE(os.stat(self.path("new" + suffix)).st_mode), 0o640)
                self.put("kept" + suffix, OLD_CONTENT)
                os.chmod(self.path("kept" + suffix), 0o604)
                self.assertRun(self.run_program(program, "frame.img", "kept" + suffix), 0, b"")
                self.assertEqual(stat.S_IMODE(os.stat(self.path("kept" + suffix)).st_mode), 0o604)
                self.assertEqual(self.get("kept" + suffix), self.get("new" + suffix))

    def test_output_that_is_no_regular_file_is_written_directly(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                self.new_dir()
                self.put("frame.img", frame(data=noise(38)))
                suffix = OUTPUT_SUFFIX[program]
                self.assertRun(self.run_program(program, "frame.img", "file" + suffix), 0, b"")
                os.mkfifo(self.path("fifo" + suffix))
                got = bytearray()

                def drain():
                    with open(self.path("fifo" + suffix), "rb") as f:
                        got.extend(f.read())
                reader = threading.Thread(target=drain)
                reader.start()
                if program == "huecast":
                    # Its bitmap rows go to their places, which a FIFO has not.
                    proc = self.run_program(program, "frame.img", "fifo" + suffix)
                    reader.join()
                    self.assertEqual(proc.returncode, 1)
                else:
                    self.assertRun(self.run_program(program, "frame.img", "fifo" + suffix), 0, b"")
                    reader.join()
                    self.assertEqual(bytes(got), self.get("file" + suffix))
                self.assertEqual(self.leftovers(), [])


class MountedWorkFileTest(WholeOutputCase):
    def test_bitmap_that_is_the_work_file_through_another_mount(self):
        self.require("huecast")
        unshare = shutil.which("unshare")
        if unshare is None:
            self.skipTest("unshare is not installed")
        os.mkdir(self.path("a"))
        os.mkdir(self.path("b"))
        self.put("a/frame.img", frame(data=noise(39)))
        script = ('mount --bind a b || exit 99; cd a && exec "$0" frame.img ../b/huecast.000')
        proc = subprocess.run([unshare, "-rm", "sh", "-c", script, program_path("huecast")],
                              cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=HANG_GUARD_SECONDS)
        if proc.returncode == 99 or b"unshare" in proc.stderr:
            self.skipTest("no mount namespace here: " + proc.stderr.decode(errors="replace"))
        self.assertEqual(proc.stderr, same_file("huecast", "frame.img", "../b/huecast.000"))
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(self.files("a"), ["frame.img"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
