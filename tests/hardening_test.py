#!/usr/bin/env python3
"""The programs as processes in a hostile or careless environment.

A file-size cap whose signal keeps its default action, closed standard
descriptors, termination signals during a run, and huecast's work file when
someone else owns it, links it elsewhere or holds its lock. Every case runs
in a fresh temporary directory; expected outputs come from the independent
model in frame_model.py.

The programs come from the environment variables HUECAST, GREYCAST,
WRAPCAST and PROBECAST.
"""

import errno
import fcntl
import os
import resource
import select
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import frame_model as model  # noqa: E402
import golden  # noqa: E402
from cli_expect import (  # noqa: E402
    ASSERT_READ_BACK, ASSERT_WORK_FILE, OUTPUT_SUFFIX, WORDING, WORK_FILE, cant_write, frame,
    junk, noise)
from cli_test import HANG_GUARD_SECONDS, program_path  # noqa: E402
from robustness_test import RobustCase, huecast_capped, work_file_of  # noqa: E402

PROGRAMS = ("huecast", "greycast", "wrapcast", "probecast")
TERMINATION_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# How often a wait for a state of another process looks again.
POLL_SECONDS = 0.01
# An account other than the one the tests run as (nobody).
OTHER_UID = 65534


def waiting_notice(program):
    return golden.fill("huecast-waiting-notice.txt", program=program)


def child_setup(cap=None, closed=(), open_files=None):
    """A preexec_fn: the signals the programs handle start with their
    default action whatever the test runner ignores; then an optional
    file-size cap, standard descriptors to close and a cap on the number of
    open descriptors."""
    def apply():
        for number in TERMINATION_SIGNALS + (signal.SIGXFSZ,):
            signal.signal(number, signal.SIG_DFL)
        if cap is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (cap, cap))
        for fd in closed:
            os.close(fd)
        if open_files is not None:
            hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
            resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, hard))
    return apply


def blocked_flock_waiters():
    """(pid, inode) of each process blocked waiting for an flock lock."""
    waiters = set()
    with open("/proc/locks") as f:
        for line in f:
            fields = line.split()
            if len(fields) > 5 and fields[1] == "->" and fields[2] == "FLOCK":
                waiters.add((int(fields[5]), int(fields[6].rsplit(":", 1)[1])))
    return waiters


class HardeningCase(RobustCase):
    def launch(self, program, *args, argv0=None, stdin=subprocess.DEVNULL,
               stdout=subprocess.PIPE, stderr=subprocess.PIPE, **setup):
        self.require(program)
        path = program_path(program)
        return subprocess.Popen([path if argv0 is None else argv0, *args], executable=path,
                                cwd=self.dir, stdin=stdin, stdout=stdout, stderr=stderr,
                                preexec_fn=child_setup(**setup))

    def finish(self, proc):
        """(status, stdout, stderr) of a started process; one that outlives
        the hang guard fails the test."""
        try:
            out, err = proc.communicate(timeout=HANG_GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            self.fail(f"{proc.args!r} did not end within {HANG_GUARD_SECONDS} s")
        return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)

    def run_with(self, program, *args, **options):
        with self.launch(program, *args, **options) as proc:
            return self.finish(proc)

    def wait_until(self, proc, condition, what):
        """Waits until `condition()` holds while `proc` still runs."""
        deadline = time.monotonic() + HANG_GUARD_SECONDS
        while not condition():
            if proc.poll() is not None:
                self.fail(f"the run ended (status {proc.returncode}) before {what}")
            if time.monotonic() > deadline:
                proc.kill()
                self.fail(f"no sign of {what} within {HANG_GUARD_SECONDS} s")
            time.sleep(POLL_SECONDS)

    def read_error_until(self, proc, text):
        """What `proc` writes on its standard error stream until that holds
        `text`, or until the stream ends."""
        got = b""
        deadline = time.monotonic() + HANG_GUARD_SECONDS
        while text not in got:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([proc.stderr], [], [], max(left, 0))
            if not ready:
                proc.kill()
                self.fail(f"no {text!r} within {HANG_GUARD_SECONDS} s, only {got!r}")
            chunk = os.read(proc.stderr.fileno(), 4096)
            if not chunk:
                break
            got += chunk
        return got

    def hold_work_file(self, content=b"held by another run\n"):
        """Creates the work file as another run would, holding its lock; the
        descriptor releases it when closed."""
        fd = os.open(self.path(WORK_FILE), os.O_RDWR | os.O_CREAT, 0o644)
        os.write(fd, content)
        fcntl.flock(fd, fcntl.LOCK_EX)
        return fd


# --- A file-size cap ------------------------------------------------------------------------

class FileSizeCapTest(HardeningCase):
    """A file-size cap with SIGXFSZ left at its default action, which would
    end the process at the first write past the cap: the write fails
    instead and the run goes on to its message and status."""

    def test_greycast_and_wrapcast(self):
        cases = [("greycast", [], 0), ("greycast", [], 1078), ("greycast", ["-s"], 50000),
                 ("wrapcast", [], 128), ("wrapcast", ["-h1"], 60000)]
        for program, options, cap in cases:
            if program_path(program) is None:
                continue
            with self.subTest(program=program, options=options, cap=cap):
                self.new_dir()
                content = self.put("frame.img", frame(data=noise(120)))
                proc = self.run_with(program, *options, "frame.img", cap=cap)
                self.assertRun(proc, 1, cant_write(program, "frame" + OUTPUT_SUFFIX[program],
                                                   "File too large"))
                self.assertEqual(self.tree(), {"frame.img"}, "the incomplete output is removed")
                self.assertTrue(self.get("frame.img") == content)

    def test_huecast(self):
        self.require("huecast")
        content = frame(data=noise(121))
        work = work_file_of(content, "img", False, [])
        given = ["-l300", "-h9000"]
        cases = [([], 30), ([], 100000), (given, 30), (given, 4000), (given, 100000),
                 (given, 600000)]
        for options, cap in cases:
            with self.subTest(options=options, cap=cap):
                self.new_dir()
                self.put("frame.img", content)
                proc = self.run_with("huecast", *options, "frame.img", cap=cap)
                status = huecast_capped(cap) if options else 3
                if status == 1:
                    self.assertRun(proc, 1, cant_write("huecast", "frame.BMP", "File too large"))
                    self.assertEqual(self.tree(), {"frame.img"},
                                     "the incomplete bitmap and the work file are removed")
                else:
                    self.assertRunMatches(proc, 3, ASSERT_READ_BACK)
                    self.assertTrue(self.get(WORK_FILE) == work[:cap],
                                    "the work file holds what fitted")
                    self.assertNotIn("frame.BMP", self.tree(), "no bitmap is left")
                self.assertTrue(self.get("frame.img") == content)


# --- Closed standard descriptors ------------------------------------------------------------

class ClosedStandardDescriptorsTest(HardeningCase):
    """Run with standard descriptors closed, a file the run opens would take
    their numbers and receive the messages meant for them."""

    def test_outputs_are_exactly_the_normal_ones(self):
        for program in ("huecast", "greycast", "wrapcast"):
            if program_path(program) is None:
                continue
            for closed in ((1, 2), (0, 1, 2)):
                with self.subTest(program=program, closed=closed):
                    self.new_dir()
                    content = self.put("frame.img", frame(data=noise(122)))
                    output_name = "frame" + OUTPUT_SUFFIX[program]
                    expected, status, _ = model.PROGRAMS[program](content, "frame.img", ["-v"])
                    proc = self.run_with(program, "-v", "frame.img", stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, closed=closed)
                    self.assertEqual(proc.returncode, status)
                    out = self.get(output_name)
                    self.assertEqual(len(out), len(expected), "size of the output")
                    self.assertTrue(out == expected, "the output holds nothing else")
                    self.assertEqual(self.tree(), {"frame.img", output_name})

    @unittest.skipUnless(os.environ.get("FRAMECAST_STATIC_PROGRAMS"),
                         "a dynamic loader or a sanitizer's runtime opens files before main")
    def test_a_descriptor_that_cannot_be_filled_ends_the_run_with_a_reason(self):
        # No descriptor may be opened: the closed standard input stays closed.
        for program in PROGRAMS:
            if program_path(program) is None:
                continue
            with self.subTest(program=program):
                self.new_dir()
                self.put("frame.img", frame(data=noise(124)))
                proc = self.run_with(program, "frame.img", closed=(0,), open_files=0)
                wording = WORDING.get(program, "posix")
                self.assertEqual(proc.stderr, golden.fill(f"{wording}-cannot-prepare.txt",
                                                          program=program,
                                                          reason=os.strerror(errno.EMFILE)))
                self.assertEqual((proc.returncode, proc.stdout), (1, b""))
                self.assertEqual(self.tree(), {"frame.img"})

    def test_probecast_report_goes_nowhere_quietly(self):
        self.require("probecast")
        self.put("frame.img", frame(data=noise(123)))
        normal = self.run_with("probecast", "-v", "frame.img")
        proc = self.run_with("probecast", "-v", "frame.img", stdout=subprocess.DEVNULL,
                             closed=(1,))
        self.assertEqual((proc.returncode, proc.stderr), (normal.returncode, normal.stderr))


# --- huecast's work file --------------------------------------------------------------------

class UntrustedWorkFileTest(HardeningCase):
    """A work file another user could read or lock is refused before it is
    locked, emptied or removed."""

    def test_refused_and_left_as_it_was(self):
        self.require("huecast")

        def two_links(case):
            os.link(case.path(WORK_FILE), case.path("other name"))

        def another_owner(case):
            os.chmod(case.path(WORK_FILE), 0o666)
            os.chown(case.path(WORK_FILE), OTHER_UID, OTHER_UID)

        for plant in (two_links, another_owner):
            with self.subTest(plant=plant.__name__):
                if plant is another_owner and os.geteuid() != 0:
                    self.skipTest("giving a file to another user needs root")
                self.new_dir()
                content = self.put("frame.img", frame(data=noise(124)))
                stale = self.put(WORK_FILE, junk(5000, 125))
                plant(self)
                before = os.lstat(self.path(WORK_FILE))
                names = self.tree()
                proc = self.run_with("huecast", "frame.img")
                self.assertRunMatches(proc, 3, ASSERT_WORK_FILE)
                after = os.lstat(self.path(WORK_FILE))
                self.assertTrue(self.get(WORK_FILE) == stale, "the work file is not emptied")
                self.assertEqual((after.st_ino, after.st_nlink, after.st_uid, after.st_mode,
                                  after.st_mtime_ns),
                                 (before.st_ino, before.st_nlink, before.st_uid, before.st_mode,
                                  before.st_mtime_ns))
                self.assertEqual(self.tree(), names, "no bitmap is left")
                self.assertTrue(self.get("frame.img") == content)


class WorkFileLockTest(HardeningCase):
    def test_waits_for_the_lock_and_says_so_once(self):
        self.require("huecast")
        content = self.put("frame.img", frame(data=noise(126)))
        first = self.hold_work_file()
        with self.launch("huecast", "frame.img", argv0="./hc") as proc:
            shown = self.read_error_until(proc, waiting_notice("./hc"))
            self.assertEqual(shown, waiting_notice("./hc"))
            # A second wait in the same run, on a file put at the name while
            # it waited for the first, is not announced again.
            self.put("next", b"held by the next run\n")
            second = os.open(self.path("next"), os.O_RDWR)
            fcntl.flock(second, fcntl.LOCK_EX)
            os.rename(self.path("next"), self.path(WORK_FILE))
            os.close(first)
            inode = os.fstat(second).st_ino
            self.wait_until(proc, lambda: (proc.pid, inode) in blocked_flock_waiters(),
                            "a wait for the second lock")
            os.close(second)
            result = self.finish(proc)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(shown + result.stderr, waiting_notice("./hc"))
        self.assertTrue(self.get("frame.BMP") == model.huecast(content, "frame.img", [])[0])
        self.assertEqual(self.tree(), {"frame.img", "frame.BMP"})

    def test_signal_while_waiting_leaves_the_other_runs_file(self):
        self.require("huecast")
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name):
                self.new_dir()
                self.put("frame.img", frame(data=noise(127)))
                held = self.hold_work_file()
                try:
                    with self.launch("huecast", "frame.img") as proc:
                        self.read_error_until(proc, waiting_notice(program_path("huecast")))
                        proc.send_signal(number)
                        result = self.finish(proc)
                    self.assertEqual(result.returncode, -number)
                    self.assertEqual(os.lstat(self.path(WORK_FILE)).st_ino,
                                     os.fstat(held).st_ino)
                    self.assertEqual(self.get(WORK_FILE), b"held by another run\n")
                    # The bitmap, created before the wait, is not looked at.
                    self.assertEqual(self.tree() - {"frame.BMP"}, {"frame.img", WORK_FILE})
                finally:
                    os.close(held)

    def test_signal_during_the_run_removes_its_work_file(self):
        # The frame comes through a pipe that holds only its first rows, so
        # that the run, holding its work file, waits for the rest.
        self.require("huecast")
        for number in TERMINATION_SIGNALS:
            with self.subTest(signal=number.name):
                self.new_dir()
                os.mkfifo(self.path("frame.img"))
                feed = os.open(self.path("frame.img"), os.O_RDWR)
                try:
                    os.write(feed, frame(data=noise(128))[:5120 + 40 * 512])
                    with self.launch("huecast", "frame.img") as proc:
                        self.wait_until(proc, lambda: os.path.lexists(self.path(WORK_FILE)),
                                        "the work file")
                        proc.send_signal(number)
                        result = self.finish(proc)
                finally:
                    os.close(feed)
                self.assertEqual(result.returncode, -number)
                self.assertNotIn(WORK_FILE, self.tree())


if __name__ == "__main__":
    if not any(program_path(p) for p in PROGRAMS):
        sys.exit("hardening_test.py: set HUECAST, GREYCAST, WRAPCAST and PROBECAST "
                 "to the built programs")
    unittest.main(verbosity=2)
