#!/usr/bin/env python3
"""The Windows build's picture files (written by the Windows Imaging
Component), read back by independent readers.

The sample writer (its path is the first argument; run through
FRAMECAST_EMULATOR) writes the cases of picture_files_test.py. Every sample
of each PNG and TIFF file must come back through ImageMagick, and through
Pillow where it reads the kind exactly, at the picture's own bit depth and
colour type. The codecs may leave out provenance, but what they do store
must be the picture's own. A codec without 16-bit grey (wine's TIFF codec)
stores such a picture as 16-bit RGB with three equal samples a pixel. The
JPEG files (8-bit cases) carry the EXIF and XMP segments of the suite's own
writer, whatever the codec; their pixels are close to the samples.
"""

import json
import os
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from picture_files_test import (  # noqa: E402
    PILLOW_MODES, PILLOW_TIFF_MODES, Case, SampleFilesCase, TAG_BITS, TAG_DATE_TIME,
    TAG_DESCRIPTION, TAG_DOCUMENT_NAME, TAG_PHOTOMETRIC, TAG_SAMPLES_PER_PIXEL, TAG_SOFTWARE,
    TIFF_MINISBLACK, TIFF_RGB, checked_jpeg, magick_samples, mean_square_error, png_chunks,
    png_texts)

from PIL import Image  # noqa: E402

SAMPLES = None  # the sample writer's path, from the command line
# The cases of random samples, JPEG's worst.
NOISY_CASES = ("noise", "multiline")
EMULATOR = [os.environ["FRAMECAST_EMULATOR"]] if os.environ.get("FRAMECAST_EMULATOR") else []


def exiftool(path, *tags):
    out = subprocess.run(["exiftool", "-j", "-G1", "-a", *tags, path], check=True,
                         stdout=subprocess.PIPE).stdout
    return json.loads(out)[0]


def as_rgb(case):
    """The case as ImageMagick is to read it back: three samples a pixel."""
    rgb = Case.__new__(Case)
    rgb.__dict__.update(case.__dict__)
    rgb.channels = 3
    return rgb


class WicFiles(SampleFilesCase):
    @classmethod
    def sample_command(cls):
        return EMULATOR + [SAMPLES]

    def test_png(self):
        for case in self.cases:
            with self.subTest(case.name):
                path = case.path(".png")
                self.check_pixels(case, path, PILLOW_MODES)
                check = subprocess.run(["pngcheck", path], capture_output=True)
                self.assertEqual(check.returncode, 0, check.stdout)
                with open(path, "rb") as f:
                    chunks = png_chunks(f.read())
                width, height, bits, colour = struct.unpack(">IIBB", chunks[0][1][:10])
                self.assertEqual((width, height, bits), (case.width, case.height, case.bits))
                self.assertEqual(colour, 0 if case.channels == 1 else 2)
                expected = {"Software": case.software, "Title": case.source,
                            "Comment": case.command}
                if case.created:
                    expected["Creation Time"] = case.created.strftime(
                        "%-d %b %Y %H:%M:%S").encode("ascii")
                for key, (_, text) in png_texts(chunks).items():
                    if key in expected:
                        self.assertEqual(text, expected[key], key)
                # A local time never goes into tIME, which is UTC.
                self.assertNotIn("tIME", [kind for kind, _ in chunks])

    def check_grey_as_rgb(self, case, path):
        """Each 16-bit grey sample three times, through ImageMagick."""
        grey = case.raw
        wanted = b"".join(grey[i:i + 2] * 3 for i in range(0, len(grey), 2))
        self.assertEqual(magick_samples(path, as_rgb(case)), wanted, "ImageMagick")

    def test_tiff(self):
        for case in self.cases:
            with self.subTest(case.name):
                path = case.path(".tif")
                with Image.open(path) as image:
                    channels = image.tag_v2[TAG_SAMPLES_PER_PIXEL]
                if (case.channels, case.bits, channels) == (1, 16, 3):
                    self.check_grey_as_rgb(case, path)
                else:
                    self.check_pixels(case, path, PILLOW_TIFF_MODES)
                    channels = case.channels
                with Image.open(path) as image:
                    tags = image.tag_v2
                    self.assertEqual(tags[TAG_BITS], (case.bits,) * channels)
                    self.assertEqual(tags[TAG_PHOTOMETRIC],
                                     TIFF_MINISBLACK if channels == 1 else TIFF_RGB)
                    for tag, text in ((TAG_SOFTWARE, case.software),
                                      (TAG_DOCUMENT_NAME, case.source),
                                      (TAG_DESCRIPTION, case.command)):
                        if tag in tags:
                            self.assertEqual(tags[tag].encode("latin-1"), text, tag)
                    if TAG_DATE_TIME in tags:
                        self.assertEqual(tags[TAG_DATE_TIME],
                                         case.created.strftime("%Y:%m:%d %H:%M:%S"))

    def test_jpeg(self):
        for case in self.cases:
            if case.bits != 8:
                continue
            with self.subTest(case.name):
                path = case.path(".jpg")
                decoded, _, _ = checked_jpeg(self, case, path)
                # The codec's own quality and chroma: noise loses more.
                noisy = any(word in case.name for word in NOISY_CASES)
                self.assertLess(mean_square_error(decoded, case), 5000 if noisy else 400,
                                "mean square error")
                found = exiftool(path, "-validate", "-warning")
                self.assertEqual([k for k in found if k.endswith("Warning")], [])
                tags = exiftool(path)
                self.assertEqual(tags.get("IFD0:Software", "").encode(), case.software)
                self.assertEqual(tags["ExifIFD:ColorSpace"], "sRGB")
                if case.created:
                    self.assertEqual(tags["ExifIFD:DateTimeOriginal"],
                                     case.created.strftime("%Y:%m:%d %H:%M:%S"))
                else:
                    self.assertNotIn("ExifIFD:DateTimeOriginal", tags)


if __name__ == "__main__":
    SAMPLES = sys.argv.pop(1)
    unittest.main()
