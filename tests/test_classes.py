#!/usr/bin/env python3
"""Prints the test classes of a unittest script, one a line, in the order
the loader runs them: the classes that hold at least one test.

    test_classes.py SCRIPT

The build registers one test per class, so that the long scripts run side
by side and each class reports on its own.
"""

import importlib.util
import os
import sys
import unittest


def test_classes(script):
    directory = os.path.dirname(os.path.abspath(script))
    sys.path.insert(0, directory)
    name = os.path.splitext(os.path.basename(script))[0]
    spec = importlib.util.spec_from_file_location(name, script)
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    classes = []

    def collect(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                collect(test)
            elif type(test).__name__ not in classes:
                classes.append(type(test).__name__)

    collect(unittest.defaultTestLoader.loadTestsFromModule(module))
    return classes


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: test_classes.py SCRIPT")
    print("\n".join(test_classes(sys.argv[1])))
