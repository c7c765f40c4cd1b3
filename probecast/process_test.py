#!/usr/bin/env python3
"""Process-level test of probecast on frame files written by makeframe.

The programs' paths come from the environment variables PROBECAST,
MAKEFRAME, HUECAST, GREYCAST and WRAPCAST. For each kind of file (IMG and
NVR, with and without a MacBinary header, complete, truncated, padded,
misnamed) the test checks probecast's verdict line and exit status, and then
follows the advice: it renames the file where told to, runs the command the
verdict gives (or, for wrapcast, the one its -v details give), and checks
that the output is the one the same frame gives in its plain, properly named
form.
"""

import errno
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests"))

import golden  # noqa: E402

FRAME_DATA_BYTES = 124928
HANG_GUARD_SECONDS = 120


def program(name):
    path = os.environ.get(name.upper())
    if not path or not os.access(path, os.X_OK):
        raise unittest.SkipTest(f"{name.upper()} does not name a program")
    return os.path.abspath(path)


class MadeFramesCase(unittest.TestCase):
    """probecast and makeframe, run in a fresh folder for each test."""

    @classmethod
    def setUpClass(cls):
        cls.probecast = program("probecast")
        cls.makeframe = program("makeframe")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="probecast-")
        self.addCleanup(shutil.rmtree, self.dir)

    def run_in_dir(self, argv):
        return subprocess.run(argv, cwd=self.dir, capture_output=True,
                              timeout=HANG_GUARD_SECONDS)

    def make(self, name, *options):
        result = self.run_in_dir([self.makeframe, *options, name])
        self.assertEqual(result.returncode, 0, result.stderr)


class ProbecastOnMadeFrames(MadeFramesCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.programs = {name: program(name) for name in ("huecast", "greycast", "wrapcast")}

    def probe(self, *names):
        result = self.run_in_dir([self.probecast, *names])
        self.assertEqual(result.stderr, b"")
        return result.returncode, result.stdout.decode()

    def follow(self, line, program_name):
        """Renames the file as the verdict says, runs the verdict's command
        with `program_name` and returns the bitmap and the messages."""
        name, _, rest = line.partition(": ")
        advice = rest.split("; ", 1)[1]
        if advice.startswith("rename to "):
            new_name = advice[len("rename to "):].split(",")[0].split(":")[0]
            os.rename(os.path.join(self.dir, name), os.path.join(self.dir, new_name))
        command = shlex.split(advice[advice.index("huecast "):])
        self.assertEqual(command[0], "huecast")
        command[0] = self.programs[program_name]
        result = self.run_in_dir(command)
        self.assertEqual(result.returncode, 0, result.stderr)
        bmp = os.path.splitext(command[-1])[0] + ".BMP"
        with open(os.path.join(self.dir, bmp), "rb") as f:
            return f.read(), result.stderr.decode()

    def rewrap_as_advised(self, name):
        """Runs probecast -v on `name`, renames the file as it says, runs its
        re-wrap command and returns the NVR file written and the messages."""
        result = self.run_in_dir([self.probecast, "-v", name])
        self.assertEqual(result.stderr, b"")
        details = {}
        for line in result.stdout.decode().splitlines()[1:]:
            self.assertTrue(line.startswith("  "), line)
            label, _, text = line[2:].partition(": ")
            details[label] = text
        if "rename" in details:
            old, new = shlex.split(details["rename"].split(" (e.g. ")[0].replace(" to ", " ", 1))
            os.rename(os.path.join(self.dir, old), os.path.join(self.dir, new))
        command, _, written = details["re-wrap"].partition("  (writes ")
        argv = shlex.split(command)
        self.assertEqual(argv[0], "wrapcast")
        argv[0] = self.programs["wrapcast"]
        result = self.run_in_dir(argv)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.dir, written.rstrip(")")), "rb") as f:
            return f.read(), result.stderr.decode()

    def clear_dir(self, keep):
        for leftover in os.listdir(self.dir):
            if leftover not in keep:
                os.remove(os.path.join(self.dir, leftover))

    def reference(self, program_name, *options):
        """The bitmap of the chart frame in its plain form."""
        self.make("ref.nvr", "--nvr", *options)
        result = self.run_in_dir([self.programs[program_name], "ref.nvr"])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.dir, "ref.BMP"), "rb") as f:
            return f.read()

    def test_complete_and_misnamed_files_convert_as_advised(self):
        cases = [
            # name, makeframe options, verdict after the name, status
            ("plain.img", [], "IMG, no prefix, complete, name agrees; huecast plain.img", 0),
            ("mac.img", ["--macbinary"],
             "IMG, MacBinary prefix, complete, name agrees; use -m: huecast -m mac.img", 0),
            ("plain.nvr", ["--nvr"],
             "NVR, no prefix, complete, name agrees; huecast plain.nvr", 0),
            ("mac.NVR", ["--nvr", "--macbinary"],
             "NVR, MacBinary prefix, complete, name agrees; use -m: huecast -m mac.NVR", 0),
            ("padded.img", ["--macbinary", "--pad", "1000"],
             "IMG, MacBinary prefix, complete, 1000 extra bytes, name agrees; "
             "use -m: huecast -m padded.img", 0),
            ("nvr named.img", ["--nvr"],
             "NVR, no prefix, complete, named .img; "
             "rename to nvr named.nvr: huecast 'nvr named.nvr'", 2),
            ("img_as.NVR", ["--macbinary"],
             "IMG, MacBinary prefix, complete, named .NVR; "
             "rename to img_as.IMG, use -m: huecast -m img_as.IMG", 2),
            ("frame.raw", [],
             "IMG, no prefix, complete, no frame extension; "
             "rename to frame.img: huecast frame.img", 2),
        ]
        for program_name in ("greycast", "huecast"):
            expected = self.reference(program_name)
            for name, options, verdict, status in cases:
                with self.subTest(program=program_name, name=name):
                    self.make(name, *options)
                    got_status, out = self.probe(name)
                    self.assertEqual(out, f"{name}: {verdict}\n")
                    self.assertEqual(got_status, status)
                    bitmap, messages = self.follow(out.rstrip("\n"), program_name)
                    self.assertEqual(messages, "")
                    self.assertEqual(bitmap, expected)
                    self.clear_dir({"ref.nvr", "ref.BMP"})
        # makeframe's NVR header is the one wrapcast writes by default, so
        # re-wrapping any of the files gives back the plain NVR file.
        with open(os.path.join(self.dir, "ref.nvr"), "rb") as f:
            plain_nvr = f.read()
        for name, options, _, _ in cases:
            with self.subTest(program="wrapcast", name=name):
                self.make(name, *options)
                nvr, messages = self.rewrap_as_advised(name)
                self.assertEqual(messages, "")
                self.assertEqual(nvr, plain_nvr)
                self.clear_dir({"ref.nvr", "ref.BMP"})

    def test_truncated_files_agree_with_the_converters_warning(self):
        cases = [
            ("a.img", [], 5120),
            ("b.img", [], 70000),
            ("c.img", ["--macbinary"], 128),
            ("d.img", ["--macbinary"], 130047),
            ("e.nvr", ["--nvr"], 5),
            ("f.nvr", ["--nvr", "--macbinary"], 131),
            ("g.nvr", ["--nvr", "--macbinary"], 40000),
        ]
        for name, options, size in cases:
            with self.subTest(name=name, size=size):
                self.make(name, *options, "--truncate", str(size))
                status, out = self.probe(name)
                self.assertEqual(status, 2)
                start = (128 if "--macbinary" in options else 0) + (
                    128 if "--nvr" in options else 5120)
                held = max(size - start, 0)
                self.assertIn(f", truncated ({held} of {FRAME_DATA_BYTES} bytes), name agrees; ",
                              out)
                _, messages = self.follow(out.rstrip("\n"), "greycast")
                self.assertEqual(messages, golden.fill("posix-short-frame.txt", input=name,
                                                       held=held).decode())

    def test_unknown_content_needs_attention(self):
        self.make("cut.img", "--truncate", "5119")  # ends inside the IMG header
        self.make("headless.nvr", "--nvr", "--macbinary", "--truncate", "128")
        with open(os.path.join(self.dir, "notes.txt"), "wb") as f:
            f.write(b"not a frame\n")
        status, out = self.probe("cut.img", "headless.nvr", "notes.txt")
        self.assertEqual(status, 2)
        self.assertEqual(out, "cut.img: unknown content, 5119 bytes; not a frame file\n"
                              "headless.nvr: NVR, MacBinary prefix, truncated (0 of 124928 bytes),"
                              " name agrees; use -m: huecast -m headless.nvr\n"
                              "notes.txt: unknown content, 12 bytes; not a frame file\n")

    def test_usage_errors(self):
        self.make("good.img")
        for argv in ([], ["-v"], ["-x", "good.img"], ["-", "good.img"], ["--", "good.img"]):
            with self.subTest(argv=argv):
                result = self.run_in_dir([self.probecast, *argv])
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr,
                                 golden.fill("probecast-usage.txt", program=self.probecast))

    def test_unwritable_report_is_an_error(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        self.make("good.img")
        with open("/dev/full", "wb") as full:
            result = subprocess.run([self.probecast, "-v", "good.img"], cwd=self.dir,
                                    stdout=full, stderr=subprocess.PIPE,
                                    timeout=HANG_GUARD_SECONDS)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         golden.fill("posix-stdout-error.txt", program=self.probecast,
                                     error="No space left on device"))

    def test_full_device_is_named_after_a_file_error(self):
        # A file that can't be read flushes the reports before its message:
        # the full device's own error is the one told at the end.
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        self.make("good.img")
        missing = b"missing.img: " + os.strerror(errno.ENOENT).encode() + b"\n"
        for argv in (["good.img", "missing.img"], ["missing.img", "good.img"],
                     ["--json", "good.img", "missing.img"], ["-v", "good.img", "missing.img"]):
            with self.subTest(argv=argv):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([self.probecast, *argv], cwd=self.dir, stdout=full,
                                            stderr=subprocess.PIPE, timeout=HANG_GUARD_SECONDS)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr,
                                 missing + golden.fill("posix-stdout-error.txt",
                                                       program=self.probecast,
                                                       error=os.strerror(errno.ENOSPC)))

    def test_endless_devices_are_counted_only_as_far_as_it_matters(self):
        devices = ("/dev/zero", "/dev/urandom")
        for device in devices:
            if not os.path.exists(device):
                self.skipTest(f"no {device}")
        links = {"zero.img": "/dev/zero", "zero.nvr": "/dev/zero", "noise.NVR": "/dev/urandom"}
        for link, device in links.items():
            os.symlink(device, os.path.join(self.dir, link))
        status, out = self.probe("zero.img", "zero.nvr", "noise.NVR", "/dev/zero")
        self.assertEqual(status, 2)
        self.assertEqual(out, "zero.img: IMG, no prefix, complete, more than 128 extra bytes, "
                              "name agrees; huecast zero.img\n"
                              "zero.nvr: unknown content, more than 130176 bytes; "
                              "not a frame file\n"
                              "noise.NVR: unknown content, more than 130176 bytes; "
                              "not a frame file\n"
                              "/dev/zero: unknown content, more than 130176 bytes; "
                              "not a frame file\n")
        result = self.run_in_dir([self.probecast, "-v", "zero.img"])
        self.assertEqual(result.returncode, 0, result.stderr)
        details = result.stdout.decode()
        self.assertIn("\n  size: more than 130176 bytes\n", details)
        self.assertIn("\n  extra bytes: more than 128 after the frame data, ignored by the "
                      "converters\n", details)
        self.assertNotIn("note:", details)

    def test_pipes_are_counted_exactly_up_to_the_largest_size_that_matters(self):
        if not os.path.exists("/dev/stdin"):
            self.skipTest("no /dev/stdin")
        os.symlink("/dev/stdin", os.path.join(self.dir, "pipe.img"))
        largest = 130176  # a complete IMG file with a MacBinary prefix
        cases = [
            (largest - 1, "complete, 127 extra bytes"),
            (largest, "complete, 128 extra bytes"),
            (largest + 1, "complete, more than 128 extra bytes"),
            (4 * 1024 * 1024, "complete, more than 128 extra bytes"),
        ]
        for size, words in cases:
            with self.subTest(size=size):
                result = subprocess.run([self.probecast, "pipe.img"], cwd=self.dir,
                                        input=bytes(size), capture_output=True,
                                        timeout=HANG_GUARD_SECONDS)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout.decode(),
                                 f"pipe.img: IMG, no prefix, {words}, name agrees; "
                                 "huecast pipe.img\n")

    def test_names_with_control_characters_stay_on_one_line_and_paste_into_bash(self):
        bash = shutil.which("bash", path="/bin:/usr/bin")
        if bash is None:
            self.skipTest("no bash")
        # The converters under their own names, for the pasted commands.
        bin_dir = os.path.join(self.dir, "bin")
        os.mkdir(bin_dir)
        for name, path in self.programs.items():
            os.symlink(path, os.path.join(bin_dir, name))
        bash_env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        cases = [
            # name, makeframe options, name after renaming, verdict line
            ("two\nlines.img", ["--nvr"], "two\nlines.nvr",
             "two\\nlines.img: NVR, no prefix, complete, named .img; "
             "rename to two\\nlines.nvr: huecast $'two\\nlines.nvr'"),
            ("\033[31mred.nvr", ["--nvr"], None,
             "\\033[31mred.nvr: NVR, no prefix, complete, name agrees; "
             "huecast $'\\033[31mred.nvr'"),
            # A backslash before an escape's letter is doubled, quotes are kept.
            ("a\tb\\n 'c'.NVR", ["--macbinary"], "a\tb\\n 'c'.IMG",
             "a\\tb\\\\n 'c'.NVR: IMG, MacBinary prefix, complete, named .NVR; "
             "rename to a\\tb\\\\n 'c'.IMG, use -m: huecast -m $'a\\tb\\\\n \\'c\\'.IMG'"),
            # Without control characters, a name keeps its form.
            ("back\\slash it's.img", [], None,
             "back\\slash it's.img: IMG, no prefix, complete, name agrees; "
             "huecast 'back\\slash it'\\''s.img'"),
        ]
        expected = self.reference("greycast")
        for name, options, renamed, verdict in cases:
            with self.subTest(name=name):
                self.make(name, *options)
                status, out = self.probe(name)
                self.assertEqual(out, verdict + "\n")
                self.assertEqual(status, 0 if renamed is None else 2)

                # -v: each detail on its own line, no control character
                # but the line ends; its commands, pasted into bash, rename
                # the file and convert it.
                result = self.run_in_dir([self.probecast, "-v", name])
                self.assertEqual(result.stderr, b"")
                text = result.stdout.decode()
                lines = text.splitlines()
                self.assertEqual(lines[0], verdict)
                details = {}
                for line in lines[1:]:
                    self.assertTrue(line.startswith("  "), line)
                    label, _, rest = line[2:].partition(": ")
                    details[label] = rest
                self.assertFalse([c for c in text if ord(c) < 0x20 and c != "\n"], text)
                script = []
                if renamed is not None:
                    script.append(details["rename"].split(" (e.g. ", 1)[1][:-1])
                script.append(details["grey"].split("  (writes ", 1)[0])
                result = subprocess.run([bash, "-c", " && ".join(script)], cwd=self.dir,
                                        env=bash_env, capture_output=True,
                                        timeout=HANG_GUARD_SECONDS)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                bmp = os.path.splitext(renamed or name)[0] + ".BMP"
                with open(os.path.join(self.dir, bmp), "rb") as f:
                    self.assertEqual(f.read(), expected)
                self.clear_dir({"ref.nvr", "ref.BMP", "bin"})

    def test_names_in_messages_are_escaped(self):
        result = self.run_in_dir([self.probecast, "gone\n\033c.img"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr,
                         golden.fill("posix-file-error.txt", name=b"gone\\n\\033c.img",
                                     error="No such file or directory"))

    def test_status_is_the_worst_of_all_files(self):
        self.make("good.img")
        self.make("cut.nvr", "--nvr", "--truncate", "1000")
        self.assertEqual(self.probe("good.img")[0], 0)
        self.assertEqual(self.probe("good.img", "cut.nvr")[0], 2)
        os.mkdir(os.path.join(self.dir, "folder.img"))
        result = self.run_in_dir([self.probecast, "cut.nvr", "gone.img", "folder.img", "good.img"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         golden.fill("posix-file-error.txt", name="gone.img",
                                     error="No such file or directory")
                         + golden.fill("posix-file-error.txt", name="folder.img",
                                       error="Is a directory"))
        self.assertEqual(result.stdout.decode().count("\n"), 2)


if __name__ == "__main__":
    unittest.main()
