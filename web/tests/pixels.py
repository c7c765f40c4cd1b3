"""Prints a picture file's pixels as Pillow reads them, an independent reader
for the browser tests: one JSON line with the size, Pillow's mode and the
RGB bytes, top row first, in base64.

    pixels.py FILE
"""
import base64
import json
import sys

from PIL import Image

with Image.open(sys.argv[1]) as picture:
    picture.load()
    mode = picture.mode
    rgb = picture.convert("RGB")
    print(json.dumps({
        "format": picture.format,
        "mode": mode,
        "width": rgb.width,
        "height": rgb.height,
        "rgb": base64.b64encode(rgb.tobytes()).decode("ascii"),
    }))
