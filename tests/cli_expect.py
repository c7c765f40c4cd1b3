"""Frames and expected texts for the process-level tests of cli_test.py.

Frames are built here byte by byte: an optional 128-byte MacBinary prefix,
the container's header (5120 bytes for IMG, 128 for NVR) and 244 blocks of
512 bytes of frame data. Prefix and header hold junk on purpose: no program
may read them.

The expected texts are returned as bytes, exactly as the programs must write
them on the standard error stream.
"""

import os
import random
import struct

BLOCK_BYTES = 512
FRAME_DATA_BYTES = 244 * BLOCK_BYTES  # 124928
PREFIX_BYTES = 128
HEADER_BYTES = {"img": 5120, "nvr": 128}

# Output sizes of a complete run.
COLOUR_BMP_BYTES = 541554
GREY_FULL_BYTES = 181578
GREY_SMALL_BYTES = 81090
NVR_BYTES = 125056
WORK_FILE_BYTES = 241 * 3072  # 740352
WORK_FILE = "huecast.000"

OUTPUT_SUFFIX = {"huecast": ".BMP", "greycast": ".BMP", "wrapcast": ".NVR"}
OUTPUT_BYTES = {"huecast": COLOUR_BMP_BYTES, "greycast": GREY_FULL_BYTES, "wrapcast": NVR_BYTES}


def junk(count, seed):
    return random.Random(seed).randbytes(count)


def flat(value):
    """Frame data in which every sample is `value`."""
    return bytes([value]) * FRAME_DATA_BYTES


def noise(seed):
    """Frame data of random samples."""
    return junk(FRAME_DATA_BYTES, seed)


def data_start(kind, mac=False):
    return HEADER_BYTES[kind] + (PREFIX_BYTES if mac else 0)


def frame(kind="img", data=None, mac=False, seed=7):
    """A complete frame file of `kind` around `data` (flat 100 by default)."""
    if data is None:
        data = flat(100)
    assert len(data) == FRAME_DATA_BYTES
    prefix = junk(PREFIX_BYTES, seed + 1) if mac else b""
    return prefix + junk(HEADER_BYTES[kind], seed) + data


def name_bytes(name):
    return os.fsencode(name)


def true_false(flag):
    return "true" if flag else "false"


def low16(number):
    """The signed low 16 bits of an integer, as an option value is kept."""
    value = number & 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


# --- Usage texts -------------------------------------------------------------

HUECAST_DEFAULTS = dict(r=64, g=58, b=100, s=150, G=0.5, n=3, l=-1, h=-1, B=10, m=False)


def usage(program, invoked, **values):
    """The usage text of `program` invoked as `invoked`, showing `values`
    (letters as keys) where they differ from the defaults."""
    name = name_bytes(invoked)
    if program == "wrapcast":
        return (b"usage: " + name + b" [options] img_file [nvr_file]\r\n"
                b"\r\nOptions:\r\n"
                b"\t -v \t (v)erbose flag\r\n"
                b"\t -m \t skip MacBinary-Header (input)\r\n"
                b"\t -h1 \t write NVR-Header for Mac\r\n")
    head = b"usage: " + name + b" [options] img_file [bmp_file]\n"
    if program == "greycast":
        brightness = values.get("B", 0)
        return head + ("\nOptions:\n"
                       "\t -v \t (v)erbose flag\n"
                       "\t -s \t generate (s)mall image\n"
                       f"\t -B??? \t Brightness(-255..255 default={brightness})\n"
                       "\t -S \t (S)harpen image\n"
                       "\t -m \t use (m)ac-Binary for input\n").encode()
    v = HUECAST_DEFAULTS | values
    return head + ("\nOptions:\n"
                   "\t -v \t verbose flag\n"
                   f"\t -r??? \t Red factor  (default={v['r']})\n"
                   f"\t -g??? \t Green factor  (default={v['g']})\n"
                   f"\t -b??? \t Blue factor  (default={v['b']})\n"
                   f"\t -s??? \t Saturation  (default={v['s']})\n"
                   f"\t -G??? \t Gamma value  (default={v['G']:f})\n"
                   f"\t -n??? \t Norm percentage  (default={v['n']})\n"
                   f"\t -l??? \t Low intensity  (default={v['l']})\n"
                   f"\t -h??? \t High intensity  (default={v['h']})\n"
                   f"\t -B??? \t Brightness  (default={v['B']})\n"
                   "\t -m \t use (m)ac-Binary for input\n").encode()


# --- Settings reports --------------------------------------------------------

def greycast_report(input_name, output_name, small=False, B=0, sharpen=False, mac=False):
    return (b"Convering from " + name_bytes(input_name) + b" to " + name_bytes(output_name)
            + (".\n"
               f"  (s)mall image={true_false(small)}\n"
               f"  (B)rightness={B}\n"
               f"  (S)harpen image={true_false(sharpen)}\n"
               f"  (m)ac-Binary={true_false(mac)}\n").encode())


def wrapcast_report(input_name, output_name, mac=False, mode=b"0"):
    """`mode` is the one byte shown for the header mode."""
    return (b"Convering from " + name_bytes(input_name) + b" to " + name_bytes(output_name)
            + b".\r\n  (m)ac-Binary=" + true_false(mac).encode()
            + b"\r\n  (h)eader mode=" + mode + b"\r\n")


def huecast_report(input_name, output_name, **values):
    v = HUECAST_DEFAULTS | values
    return (b"Convering from " + name_bytes(input_name) + b" to " + name_bytes(output_name)
            + (".\n"
               f"  (r)factor={v['r']}/100, (g)factor={v['g']}/100, (b)factor={v['b']}/100\n"
               f"  (n)orm_percentage={v['n']}/100\n"
               f"  (s)aturation={v['s']}/100\n"
               f"  (G)amma_value={v['G']:f}\n"
               f"  (B)rightness={v['B']}/10\n"
               f"  (l)ow_i={v['l']}, (h)igh_i={v['h']}\n"
               f"  (m)ac-Binary={true_false(v['m'])}\n").encode())


INTERPOLATING = b"Interpolating:["
DETERMINING = b"  Determining:["
WRITING = b"      Writing:["


def progress_bar(label):
    """One pass's bar: the empty frame, a carriage return, the label again,
    20 stars and a line feed."""
    return label + b" " * 20 + b"]\r" + label + b"*" * 20 + b"\n"


def huecast_bars(levels_pass):
    bars = progress_bar(INTERPOLATING)
    if levels_pass:
        bars += progress_bar(DETERMINING)
    return bars + progress_bar(WRITING)


# --- Messages ----------------------------------------------------------------

def line_end(program):
    return b"\r\n" if program == "wrapcast" else b"\n"


def cant_open(program, name, system_text):
    if program == "wrapcast":
        return name_bytes(name) + b" -- can't open\r\n"
    return name_bytes(name) + b": " + system_text.encode() + b"\n"


def cant_write(program, name, system_text):
    if program == "wrapcast":
        return name_bytes(name) + b" -- can't write\r\n"
    return name_bytes(name) + b": " + system_text.encode() + b"\n"


def same_file(program, input_name, output_name):
    return (name_bytes(input_name) + b", " + name_bytes(output_name)
            + b" -- can't specify same file" + line_end(program))


def short_frame_warning(program, input_name, held):
    return (name_bytes(input_name) + f": warning: frame data holds {held} of 124928 bytes".encode()
            + line_end(program))


ASSERT_WORK_FILE = (rb"Assertion failed: rgbfp != NULL, file huecast, line [1-9][0-9]*\n"
                    rb"Abnormal program termination\n")
ASSERT_READ_BACK = (rb"Assertion failed: fread\( RGBbase, sizeof RGBbase, 1, rgbfp \) == 1, "
                    rb"file huecast, line [1-9][0-9]*\n"
                    rb"Abnormal program termination\n")


# --- File layouts ------------------------------------------------------------

def bmp_header(file_size, pixel_offset, width, height, bits, image_size, colours):
    return b"BM" + struct.pack("<IHHIIiiHHIIiiII", file_size, 0, 0, pixel_offset, 40, width,
                               height, 1, bits, 0, image_size, 0, 0, colours, colours)


COLOUR_HEADER = bmp_header(COLOUR_BMP_BYTES, 54, 500, 361, 24, 541500, 0)
GREY_FULL_HEADER = bmp_header(GREY_FULL_BYTES, 1078, 500, 361, 8, 180500, 256)
GREY_SMALL_HEADER = bmp_header(GREY_SMALL_BYTES, 1078, 332, 241, 8, 80012, 256)
GREY_PALETTE = bytes(b for i in range(256) for b in (i, i, i, 0))

PLAIN_BLOCK = bytes.fromhex("00000000800001E8000710CC000A2D00")
MAC_BLOCK = bytes.fromhex("02000000800001E8800A1607CC170200")


def nvr_header(mac_block):
    return b"NIVOR" + (MAC_BLOCK if mac_block else PLAIN_BLOCK) + bytes(107)


def rows_from_top(bitmap, row_bytes, rows, pixel_start):
    """The stored rows of a bottom-up bitmap, top of the image first."""
    return [bitmap[pixel_start + (rows - 1 - t) * row_bytes:pixel_start + (rows - t) * row_bytes]
            for t in range(rows)]
