#!/usr/bin/env python3
"""Prints the test classes of a unittest script, one a line, in the order
the loader runs them: the classes that hold at least one test.

    test_classes.py SCRIPT

The build registers one test per class, so that the long scripts run side
by side and each class reports on its own.
"""

import importlib.machinery
import os
import sys
import types
import unittest


def test_classes(script):
    directory = os.path.dirname(os.path.abspath(script))
    sys.path.insert(0, directory)
    name = os.path.splitext(os.path.basename(script))[0]
    module = types.ModuleType(name)
    module.__file__ = os.path.abspath(script)
    sys.modules[name] = module
    importlib.machinery.SourceFileLoader(name, module.__file__).exec_module(module)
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
