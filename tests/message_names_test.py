#!/usr/bin/env python3
"""Names in the converters' messages: one rule for every message.

A name's control characters (C0, DEL and C1, U+0080 to U+009F) and its
bytes that are not UTF-8 are shown as escapes, byte by byte, so that no
name can retitle or clear the terminal; a name without them is shown as it
is, as before. Each message that names a file is tried with hostile names:
a file that can't be opened, an output that can't be created, the input
given as its own output, the short-frame warning, the folder form's "not
converted" and the settings report of -v.

The programs come from the environment variables HUECAST, GREYCAST and
WRAPCAST; the expected texts are the golden files with the names shown by
cli_expect.displayed_name, a model of the rule written from its description.
"""

import errno
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import golden  # noqa: E402
from cli_expect import (  # noqa: E402
    WORDING, cant_open, data_start, displayed_name, frame, noise, same_file,
    short_frame_warning)
from cli_test import ProgramCase, program_path  # noqa: E402

PROGRAMS = ("huecast", "greycast", "wrapcast")
# Stems of hostile names, and of names that print as they always did.
HOSTILE = [b"\x1b]0;owned\x07\x1b[2J", b"csi\xc2\x9b31m", b"raw\x9b2J", b"latin\xe9",
           b"line\nbreak", b"del\x7f", b"nel\xc2\x85", b"cut\xe6\x97", b"back\\\x1b"]
PLAIN = [b"my frame", b"caf\xc3\xa9 \xe6\x97\xa5", b"C:\\frames\\x", b"it's"]


def is_safe(text):
    """No control character but the line ends, no C1 control and nothing
    but well-formed UTF-8."""
    try:
        chars = text.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return all(ch in "\r\n" or not (ord(ch) < 0x20 or 0x7F <= ord(ch) <= 0x9F) for ch in chars)


class MessageNamesTest(ProgramCase):
    def run_bytes(self, program, *args):
        """Runs `program` in the case directory with byte-string arguments."""
        return self.run_program(program, *[os.fsdecode(a) for a in args])

    def put_bytes(self, name, content):
        with open(os.path.join(os.fsencode(self.dir), name), "wb") as f:
            f.write(content)

    def check_messages(self, stem):
        """Every message for the name `stem` + ".img", in each converter."""
        name = stem + b".img"
        shown = displayed_name(name)
        for program in PROGRAMS:
            suffix = b".NVR" if program == "wrapcast" else b".BMP"
            line_end = b"\r\n" if WORDING[program] == "dos" else b"\n"
            with self.subTest(program=program, name=name):
                self.new_dir()
                missing = self.run_bytes(program, name)
                self.assertRun(missing, 1, cant_open(program, shown, os.strerror(errno.ENOENT)))

                self.put_bytes(name, frame(data=noise(81))[:6000])
                short = self.run_bytes(program, name)
                self.assertRun(short, 0, short_frame_warning(program, shown,
                                                             6000 - data_start("img")))

                itself = self.run_bytes(program, name, name)
                self.assertRun(itself, 1, same_file(program, shown, shown))

                nowhere = os.path.join(b"missing", stem + suffix)
                unmade = self.run_bytes(program, name, nowhere)
                self.assertEqual(unmade.returncode, 1)
                self.assertTrue(unmade.stderr.startswith(displayed_name(nowhere)), unmade.stderr)

                self.put_bytes(name, frame(data=noise(82)))
                verbose = self.run_bytes(program, "-v", name, b"out" + suffix)
                self.assertEqual(verbose.returncode, 0, verbose.stderr)
                self.assertIn(b" from " + shown + b" to out" + suffix, verbose.stderr)

                os.makedirs(os.path.join(os.fsencode(self.dir), b"x"))
                os.makedirs(os.path.join(os.fsencode(self.dir), b"y"))
                self.put_bytes(os.path.join(b"x", name), frame(data=noise(83)))
                self.put_bytes(os.path.join(b"y", name), frame(data=noise(84)))
                os.makedirs(os.path.join(os.fsencode(self.dir), b"out"))
                folder = self.run_bytes(program, "--output-dir=out", os.path.join(b"x", name),
                                        os.path.join(b"y", name))
                self.assertRun(folder, 1, golden.fill(
                    f"{WORDING[program]}-same-output.txt",
                    input=displayed_name(os.path.join(b"y", name)),
                    output=displayed_name(os.path.join(b"out", stem + suffix)),
                    earlier=displayed_name(os.path.join(b"x", name))))
                # The look at the content: an NVR frame under an IMG name.
                self.put_bytes(name, frame("nvr", noise(85)))
                content = self.run_bytes(program, name, b"c" + suffix)
                self.assertEqual(content.returncode, 0, content.stderr)
                self.assertTrue(content.stderr.startswith(shown + b": warning: "),
                                content.stderr)
                checked = [missing, short, itself, unmade, verbose, folder, content]
                if program != "wrapcast":
                    # An output name's extension of a format not written.
                    refused = stem + (b".pgm" if program == "huecast" else b".ppm")
                    unwritable = self.run_bytes(program, name, refused)
                    self.assertEqual(unwritable.returncode, 1)
                    self.assertIn(b": " + displayed_name(refused) + b": cannot write ",
                                  unwritable.stderr)
                    checked.append(unwritable)
                for proc in checked:
                    self.assertTrue(is_safe(proc.stderr), proc.stderr)
                    self.assertTrue(proc.stderr.endswith(line_end), proc.stderr)

    def test_hostile_names_are_escaped(self):
        for stem in HOSTILE:
            self.assertNotEqual(displayed_name(stem + b".img"), stem + b".img")
            self.check_messages(stem)

    def test_other_names_print_as_they_are(self):
        for stem in PLAIN:
            self.assertEqual(displayed_name(stem + b".img"), stem + b".img")
            self.check_messages(stem)


if __name__ == "__main__":
    if not any(program_path(p) for p in PROGRAMS):
        sys.exit("message_names_test.py: set HUECAST, GREYCAST and WRAPCAST to the programs")
    unittest.main(verbosity=2)
