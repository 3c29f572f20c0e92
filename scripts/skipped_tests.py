#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Prints each test that ctest skipped, with the reason the test gave, from ctest's JUnit file.

Usage: skipped_tests.py JUNIT_XML
One line per skipped test: "NAME: REASON".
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


def main(path):
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        if case.find("skipped") is None:
            continue
        print(f"{case.get('name')}: {reason_of(case.findtext('system-out') or '')}")


if __name__ == "__main__":
    main(sys.argv[1])
