#!/usr/bin/python3
"""The module as users install it: `cmake --install` of the build into a
fresh prefix, and `pip install --no-build-isolation` of the checkout into a
virtual environment with the system's site-packages. Each installed module
is imported by a fresh interpreter, with its type stubs beside it, and
converts a frame to the bytes the build's own module gives.

Usage: install_test.py BUILD_DIR SOURCE_DIR INSTALL_DIR_UNDER_PREFIX
"""

import os
import pathlib
import subprocess
import sys
import tempfile

CHECK = """
import hashlib, sys, framecast
frame = framecast.open(bytes(range(256)) * 508, kind="img")
print(framecast.__file__)
print(hashlib.sha256(frame.colour(balance="auto").tobytes()).hexdigest())
"""


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw)


def converted(python, env_path=None):
    """The module file a fresh interpreter imports, and its picture's digest."""
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    if env_path:
        env["PYTHONPATH"] = env_path
    out = run([python, "-c", CHECK], env=env, cwd="/").stdout.split()
    return pathlib.Path(out[0]), out[1]


def main():
    build, source, site = sys.argv[1:4]
    problems = []
    _, expected = converted("/usr/bin/python3", os.path.join(build, "python"))
    with tempfile.TemporaryDirectory() as tmp:
        prefix = pathlib.Path(tmp) / "prefix"
        run(["cmake", "--install", build, "--prefix", str(prefix)])
        module, digest = converted("/usr/bin/python3", str(prefix / site))
        if module.parent != prefix / site or digest != expected:
            problems.append("cmake --install: %s, %s" % (module, digest))
        if not (module.parent / "framecast.pyi").exists():
            problems.append("cmake --install: no framecast.pyi beside " + str(module))

        venv = pathlib.Path(tmp) / "env"
        run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)])
        pip = run([str(venv / "bin" / "pip"), "install", "--no-build-isolation", "--no-index",
                   source], env=dict(os.environ, PIP_NO_CACHE_DIR="1"))
        module, digest = converted(str(venv / "bin" / "python"))
        if venv not in module.parents or digest != expected:
            problems.append("pip install: %s, %s\n%s" % (module, digest, pip.stdout))
        if not (module.parent / "framecast.pyi").exists():
            problems.append("pip install: no framecast.pyi beside " + str(module))
    for p in problems:
        print(p)
    print("install test: %s" % ("failed" if problems else "cmake --install and pip install work"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
