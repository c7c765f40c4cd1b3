"""Expected texts of the programs, kept byte for byte in golden/.

A golden file holds one text exactly as a program writes it, line ends
included (wrapcast's end in CR LF). What depends on the case is marked by a
placeholder: {{name}} must be given a value, {{name=default}} shows its
default unless one is given. Everything outside the placeholders is the
program's fixed wording and is never built here.
"""

import os
import re

GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
PLACEHOLDER = re.compile(rb"\{\{([A-Za-z_]+)(?:=([^}]*))?\}\}")


def read(golden_file):
    with open(os.path.join(GOLDEN_DIR, golden_file), "rb") as f:
        return f.read()


def as_bytes(value):
    """A value for a placeholder: bytes as they are, a name as the system
    encodes it, anything else as its text."""
    if isinstance(value, bytes):
        return value
    return os.fsencode(value if isinstance(value, str) else str(value))


def _substitute(golden_file, values, literal, value_of, default_of):
    template = read(golden_file)
    used = set()
    pieces = []
    at = 0
    for match in PLACEHOLDER.finditer(template):
        pieces.append(literal(template[at:match.start()]))
        key = match.group(1).decode()
        if key in values:
            used.add(key)
            pieces.append(value_of(values[key]))
        elif match.group(2) is not None:
            pieces.append(default_of(match.group(2)))
        else:
            raise KeyError(f"{golden_file}: no value for {{{{{key}}}}}")
        at = match.end()
    pieces.append(literal(template[at:]))
    unknown = set(values) - used
    if unknown:
        raise KeyError(f"{golden_file} has no placeholder for {sorted(unknown)}")
    return b"".join(pieces)


def fill(golden_file, /, **values):
    """The text of `golden_file` with its placeholders replaced."""
    return _substitute(golden_file, values, lambda text: text, as_bytes, lambda default: default)


def pattern(golden_file, /, **patterns):
    """A regular expression (bytes) for the text of `golden_file`: its
    wording matched literally, each placeholder by the pattern given."""
    return _substitute(golden_file, patterns, re.escape, as_bytes, re.escape)
