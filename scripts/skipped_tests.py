#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Prints each test that ctest skipped, with the reason the test gave, from ctest's JUnit file.

Usage: skipped_tests.py [--summary] JUNIT_XML
One line per skipped test: "NAME: REASON". With --summary, a heading with their count first, or a
line that says none was skipped, for the end of a test run on the terminal.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# GoogleTest writes "FILE:LINE: Skipped", then the message, then "[  SKIPPED ] NAME".
GTEST_SKIP = re.compile(r"^.*:\d+: Skipped\n(.*?)\n\[  SKIPPED \]", re.MULTILINE | re.DOTALL)


def reason_of(output):
    found = GTEST_SKIP.search(output)
    text = found.group(1) if found else output
    return " ".join(text.split()) or "no reason given"


def skipped_tests(path):
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            yield f"{case.get('name')}: {reason_of(case.findtext('system-out') or '')}"


def main(arguments):
    summary = arguments[:1] == ["--summary"]
    path = arguments[-1]
    if not summary:
        for line in skipped_tests(path):
            print(line)
        return
    try:
        lines = list(skipped_tests(path))
    except (OSError, ElementTree.ParseError):
        print(f"No test results in {path}: run the tests first.")
        return
    if not lines:
        print("No test was skipped.")
        return
    print(f"{len(lines)} test{'s' if len(lines) != 1 else ''} skipped, and why:")
    for line in lines:
        print(f"  {line}")


if __name__ == "__main__":
    main(sys.argv[1:])
