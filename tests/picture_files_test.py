#!/usr/bin/env python3
"""The picture file writers' outputs, read back by independent readers.

The sample writer (its path is the first argument) writes every case in
PNG, TIFF and PNM with the raw samples beside them. Each file is decoded by
Pillow where it reads the kind exactly and by ImageMagick always (Pillow
reduces 16-bit RGB to 8 bits); every sample must come back. The provenance
texts, dates and sRGB tagging are checked through Pillow and, for the PNG
chunk layout and the PNM header, by reading the bytes as the formats
define them.
"""

import datetime
import io
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from xml.etree import ElementTree

from PIL import Image, ImageCms

SAMPLES = None  # the sample writer's path, from the command line

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SRGB_GAMMA = 45455
SRGB_CHROMATICITIES = (31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000)
PERCEPTUAL = 0
XMP_KEY = "XML:com.adobe.xmp"

TIFF_DEFLATE = 8
TIFF_PREDICTOR_HORIZONTAL = 2
TIFF_MINISBLACK = 1
TIFF_RGB = 2
# Pillow's modes for the samples it reads exactly, by channels and bits;
# its TIFF reader keeps 16-bit grey as I;16.
PILLOW_MODES = {(1, 8): "L", (3, 8): "RGB", (1, 16): "I", (3, 16): None}
PILLOW_TIFF_MODES = {(1, 8): "L", (3, 8): "RGB", (1, 16): "I;16", (3, 16): None}

TAG_BITS = 258
TAG_COMPRESSION = 259
TAG_PHOTOMETRIC = 262
TAG_DOCUMENT_NAME = 269
TAG_DESCRIPTION = 270
TAG_SAMPLES_PER_PIXEL = 277
TAG_SOFTWARE = 305
TAG_DATE_TIME = 306
TAG_PREDICTOR = 317
TAG_ICC = 34675


class Case:
    def __init__(self, line, directory):
        fields = line.split()
        self.name = fields[0]
        self.width, self.height, self.channels, self.bits = map(int, fields[1:5])
        texts = [b"" if f == "-" else bytes.fromhex(f) for f in fields[5:8]]
        self.software, self.source, self.command = texts
        self.created = None if fields[8] == "-" else datetime.datetime.fromisoformat(fields[8])
        self.base = os.path.join(directory, self.name)
        with open(self.base + ".raw", "rb") as raw:
            self.raw = raw.read()

    def path(self, suffix):
        return self.base + suffix

    def values(self):
        """The samples as integers."""
        if self.bits == 8:
            return list(self.raw)
        return list(struct.unpack(">%dH" % (len(self.raw) // 2), self.raw))

    def maxval(self):
        return (1 << self.bits) - 1


def checked_jpeg(test, case, path):
    """ImageMagick accepts the JPEG at `path` and Pillow reads it with the
    case's size and mode: its samples, its ICC profile (None without) and
    its EXIF."""
    subprocess.run(["identify", "-regard-warnings", path], check=True,
                   stdout=subprocess.DEVNULL)
    with Image.open(path) as image:
        test.assertEqual(image.format, "JPEG")
        test.assertEqual(image.size, (case.width, case.height))
        test.assertEqual(image.mode, "L" if case.channels == 1 else "RGB")
        return image.tobytes(), image.info.get("icc_profile"), image.getexif()


def mean_square_error(decoded, case):
    return sum((a - b) ** 2 for a, b in zip(decoded, case.raw)) / len(case.raw)


def magick_samples(path, case):
    """The file's samples as ImageMagick reads them, 16-bit big-endian or 8-bit."""
    kind = "gray" if case.channels == 1 else "rgb"
    out = subprocess.run(
        ["convert", path, "-depth", str(case.bits), "-endian", "MSB", kind + ":-"],
        check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return out.stdout


def pillow_values(image):
    """Pillow's samples as a flat list of integers."""
    if image.mode in ("L", "RGB"):
        return list(image.tobytes())
    return list(image.getdata())


def png_chunks(data):
    """(type, body) of each chunk, checking the signature and every CRC."""
    assert data[:8] == PNG_SIGNATURE
    chunks = []
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert zlib.crc32(kind + body) == crc, kind
        chunks.append((kind.decode("ascii"), body))
        at += 12 + length
    return chunks


def png_texts(chunks):
    """{keyword: (chunk type, text bytes)} from tEXt and iTXt chunks."""
    texts = {}
    for kind, body in chunks:
        if kind == "tEXt":
            key, text = body.split(b"\0", 1)
            texts[key.decode("latin-1")] = (kind, text)
        elif kind == "iTXt":
            key, rest = body.split(b"\0", 1)
            assert rest[0] == 0, "uncompressed"
            language, translated, text = rest[2:].split(b"\0", 2)
            assert language == b"" and translated == b""
            texts[key.decode("latin-1")] = (kind, text)
    return texts


def text_chunk_kind(text):
    """Which chunk the writer is to use for a text."""
    if all(b < 0x80 for b in text):
        return "tEXt"
    try:
        text.decode("utf-8")
        return "iTXt"
    except UnicodeDecodeError:
        return "tEXt"


def text_encoding(text):
    """How a reader decodes a text of the writer: UTF-8 if it is, else Latin-1."""
    try:
        text.decode("utf-8")
        return "utf-8"
    except UnicodeDecodeError:
        return "latin-1"


def xmp_source(packet):
    """dc:source of an XMP packet, parsed as XML ("" when it has none)."""
    root = ElementTree.fromstring(packet)
    found = root.find(".//{http://purl.org/dc/elements/1.1/}source")
    return "" if found is None else found.text


def pnm_header(data):
    """(magic, comment lines, width, height, maxval, pixel start) by the Netpbm rules."""
    lines = []
    at = 0
    tokens = []
    comments = []
    while len(tokens) < 4:
        end = data.index(b"\n", at)
        line = data[at:end]
        at = end + 1
        if line.startswith(b"#"):
            comments.append(line)
        else:
            tokens += line.split()
        lines.append(line)
    return tokens[0], comments, int(tokens[1]), int(tokens[2]), int(tokens[3]), at


class SampleFilesCase(unittest.TestCase):
    """Runs the sample writer once into a temporary folder and reads its
    list of cases; checks a file's samples with the independent readers."""

    @classmethod
    def sample_command(cls):
        return [SAMPLES]

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        subprocess.run(cls.sample_command() + [cls.work.name], check=True)
        with open(os.path.join(cls.work.name, "cases.txt")) as listing:
            cls.cases = [Case(line, cls.work.name) for line in listing if line.strip()]

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def check_pixels(self, case, path, pillow_modes):
        """Every sample through ImageMagick, and through Pillow when it reads the
        kind: `pillow_modes` gives Pillow's mode by channels and bits, None
        where Pillow can't read the samples exactly."""
        pillow_mode = pillow_modes[(case.channels, case.bits)]
        self.assertEqual(magick_samples(path, case), case.raw, "ImageMagick")
        if pillow_mode is None:
            return
        with Image.open(path) as image:
            self.assertEqual(image.size, (case.width, case.height))
            self.assertEqual(image.mode, pillow_mode)
            self.assertEqual(pillow_values(image), case.values(), "Pillow")


class PictureFiles(SampleFilesCase):
    def test_cases_cover_kinds_sizes_and_extremes(self):
        kinds = {(c.channels, c.bits) for c in self.cases}
        self.assertEqual(kinds, {(1, 8), (3, 8), (1, 16), (3, 16)})
        sizes = {(c.width, c.height) for c in self.cases}
        self.assertTrue({(1, 1), (333, 7)} <= sizes)
        for channels, bits in kinds:
            values = set()
            for c in self.cases:
                if (c.channels, c.bits) == (channels, bits):
                    values |= set(c.values())
            self.assertTrue({0, (1 << bits) - 1} <= values, (channels, bits))

    def test_png(self):
        for case in self.cases:
            with self.subTest(case.name):
                path = case.path(".png")
                self.check_pixels(case, path, PILLOW_MODES)
                with open(path, "rb") as f:
                    chunks = png_chunks(f.read())
                kinds = [kind for kind, _ in chunks]
                self.assertEqual(kinds[0], "IHDR")
                self.assertEqual(kinds[-1], "IEND")
                width, height, bits, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
                self.assertEqual((width, height, bits), (case.width, case.height, case.bits))
                self.assertEqual(colour, 0 if case.channels == 1 else 2)
                self.assertEqual(interlace, 0)
                body = dict(chunks)
                self.assertEqual(body["sRGB"], bytes([PERCEPTUAL]))
                self.assertEqual(struct.unpack(">I", body["gAMA"])[0], SRGB_GAMMA)
                self.assertEqual(struct.unpack(">8I", body["cHRM"]), SRGB_CHROMATICITIES)
                self.assertLess(kinds.index("sRGB"), kinds.index("IDAT"))

                expected = {"Software": case.software, "Title": case.source, "Comment": case.command}
                expected = {k: v for k, v in expected.items() if v}
                texts = png_texts(chunks)
                check = subprocess.run(["pngcheck", path], capture_output=True)
                self.assertEqual(check.returncode, 0, check.stdout)
                # A local time: as text without a zone, never as tIME (UTC).
                self.assertNotIn("tIME", body)
                if case.created:
                    kind, stamp = texts.pop("Creation Time")
                    self.assertEqual(kind, "tEXt")
                    self.assertEqual(datetime.datetime.strptime(stamp.decode("ascii"),
                                                                "%d %b %Y %H:%M:%S"),
                                     case.created)
                else:
                    self.assertNotIn("Creation Time", texts)
                kind, xmp = texts.pop(XMP_KEY)
                self.assertEqual(kind, "iTXt")
                self.assertEqual(xmp_source(xmp), case.source.decode(text_encoding(case.source)))
                self.assertLess(kinds.index("eXIf"), kinds.index("IDAT"))
                self.assertEqual(kinds.count("eXIf"), 1)
                self.assertEqual({k: v for k, (_, v) in texts.items()}, expected)
                for key, (kind, text) in texts.items():
                    self.assertEqual(kind, text_chunk_kind(text), key)
                with Image.open(path) as image:
                    image.load()
                    self.assertEqual(image.info.get("srgb"), PERCEPTUAL)
                    shown = {k: v for k, v in image.text.items()
                             if k not in ("Creation Time", XMP_KEY)}
                    wanted = {k: v.decode("utf-8" if text_chunk_kind(v) == "iTXt" else "latin-1")
                              for k, v in expected.items()}
                    self.assertEqual(shown, wanted)

    def test_tiff(self):
        for case in self.cases:
            with self.subTest(case.name):
                path = case.path(".tif")
                self.check_pixels(case, path, PILLOW_TIFF_MODES)
                with Image.open(path) as image:
                    tags = image.tag_v2
                    self.assertEqual(tags[TAG_BITS], (case.bits,) * case.channels)
                    self.assertEqual(tags[TAG_SAMPLES_PER_PIXEL], case.channels)
                    self.assertEqual(tags[TAG_COMPRESSION], TIFF_DEFLATE)
                    self.assertEqual(tags[TAG_PREDICTOR], TIFF_PREDICTOR_HORIZONTAL)
                    self.assertEqual(tags[TAG_PHOTOMETRIC],
                                     TIFF_MINISBLACK if case.channels == 1 else TIFF_RGB)
                    for tag, text in ((TAG_SOFTWARE, case.software), (TAG_DOCUMENT_NAME, case.source),
                                      (TAG_DESCRIPTION, case.command)):
                        if text:
                            self.assertEqual(tags[tag].encode("latin-1"), text, tag)
                        else:
                            self.assertNotIn(tag, tags)
                    if case.created:
                        self.assertEqual(tags[TAG_DATE_TIME],
                                         case.created.strftime("%Y:%m:%d %H:%M:%S"))
                    else:
                        self.assertNotIn(TAG_DATE_TIME, tags)
                    profile = ImageCms.ImageCmsProfile(io.BytesIO(image.info["icc_profile"]))
                    space = "GRAY" if case.channels == 1 else "RGB "
                    self.assertEqual(profile.profile.xcolor_space, space)
                    self.assertEqual(profile.profile.profile_description,
                                     "Grey, sRGB tone curve" if case.channels == 1 else "sRGB built-in")

    def test_srgb_profiles_match_the_standard(self):
        """sRGB's primaries, white and tone curve, seen through Little CMS via Pillow."""
        rgb = next(c for c in self.cases if c.channels == 3 and c.bits == 8)
        grey = next(c for c in self.cases if c.channels == 1 and c.bits == 8)
        reference = ImageCms.createProfile("sRGB")
        with Image.open(rgb.path(".tif")) as image:
            image.load()
            embedded = ImageCms.ImageCmsProfile(io.BytesIO(image.info["icc_profile"]))
            probe = Image.frombytes("RGB", (4, 1), bytes([0, 0, 0, 255, 0, 0, 40, 128, 200, 255, 255, 255]))
            to_lab = ImageCms.buildTransform(embedded, ImageCms.createProfile("LAB"), "RGB", "LAB")
            ref_lab = ImageCms.buildTransform(reference, ImageCms.createProfile("LAB"), "RGB", "LAB")
            self.assertEqual(ImageCms.applyTransform(probe, to_lab).tobytes(),
                             ImageCms.applyTransform(probe, ref_lab).tobytes())
        with Image.open(grey.path(".tif")) as image:
            image.load()
            embedded = ImageCms.ImageCmsProfile(io.BytesIO(image.info["icc_profile"]))
            ramp = Image.frombytes("L", (256, 1), bytes(range(256)))
            to_srgb = ImageCms.buildTransform(embedded, reference, "L", "RGB")
            out = ImageCms.applyTransform(ramp, to_srgb).tobytes()
            for level in range(256):
                for value in out[3 * level:3 * level + 3]:
                    self.assertLessEqual(abs(value - level), 1, level)

    def test_jpeg(self):
        """8-bit cases at quality 100: close to the samples through Pillow and
        ImageMagick, which accepts the file; the profile and sizes as written."""
        for case in self.cases:
            if case.bits != 8:
                continue
            with self.subTest(case.name):
                path = case.path(".jpg")
                decoded, icc, exif = checked_jpeg(self, case, path)
                profile = ImageCms.ImageCmsProfile(io.BytesIO(icc))
                self.assertEqual(profile.profile.xcolor_space,
                                 "GRAY" if case.channels == 1 else "RGB ")
                self.assertEqual(exif.get(TAG_SOFTWARE, ""), case.software.decode("latin-1"))
                magick = magick_samples(path, case)
                self.assertEqual(len(magick), len(case.raw))
                # Noise and single pixels are JPEG's worst case; the error stays bounded.
                self.assertLess(mean_square_error(decoded, case), 40 if "noise" in case.name else 16,
                                "mean square error")

    def test_pnm(self):
        for case in self.cases:
            with self.subTest(case.name):
                path = case.path(".pnm")
                self.check_pixels(case, path, PILLOW_MODES)
                with open(path, "rb") as f:
                    data = f.read()
                magic, comments, width, height, maxval, start = pnm_header(data)
                self.assertEqual(magic, b"P5" if case.channels == 1 else b"P6")
                self.assertEqual(data[:3], magic + b"\n")
                self.assertEqual((width, height, maxval), (case.width, case.height, case.maxval()))
                self.assertEqual(data[start:], case.raw)
                expected = []
                for label, text in ((b"Software", case.software), (b"Source", case.source),
                                    (b"Command", case.command)):
                    if text:
                        first, *more = text.split(b"\n")
                        expected.append(b"# " + label + b": " + first)
                        expected += [b"# " + line for line in more]
                if case.created:
                    expected.append(b"# Created: " + case.created.strftime("%Y-%m-%d %H:%M:%S").encode())
                self.assertEqual(comments, expected)
                described = subprocess.run(["pamfile", path], check=True, stdout=subprocess.PIPE).stdout
                self.assertIn(b"%d by %d" % (case.width, case.height), described)
                self.assertIn(b"maxval %d" % case.maxval(), described)


if __name__ == "__main__":
    SAMPLES = sys.argv.pop(1)
    unittest.main()
