#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""The dev workflow ends by naming each skipped test with its reason: its test preset writes the
JUnit file that its last step reads, and the reading names each skip and nothing else.

Usage: skipped_tests_test.py SOURCE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux" tests="3" failures="0" skipped="2">
  <testcase name="Kept.Passes" status="run"><system-out>[  PASSED  ] 1 test.</system-out></testcase>
  <testcase name="Root.RunsAsNobody" status="notrun"><skipped message=""/>
    <system-out>tests/system/check_test.cpp:120: Skipped
needs root to run
  as nobody
[  SKIPPED ] Root.RunsAsNobody (0 ms)</system-out></testcase>
  <testcase name="Render.Page" status="notrun"><skipped message=""/>
    <system-out>chromium is missing</system-out></testcase>
</testsuite>
"""


def summary_of(script, junit_text):
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "junit.xml")
        if junit_text is not None:
            with open(path, "w", encoding="utf-8") as junit:
                junit.write(junit_text)
        return subprocess.run([sys.executable, script, "--summary", path], check=True,
                              capture_output=True, text=True).stdout


def main(source):
    failures = []
    script = os.path.join(source, "scripts", "skipped_tests.py")
    expected = ("2 tests skipped, and why:\n"
                "  Root.RunsAsNobody: needs root to run as nobody\n"
                "  Render.Page: chromium is missing\n")
    got = summary_of(script, JUNIT)
    if got != expected:
        failures.append(f"the summary is {got!r}")
    if summary_of(script, JUNIT.replace("<skipped message=\"\"/>", "")) != "No test was skipped.\n":
        failures.append("a run without skips is not said to be one")
    if not summary_of(script, None).startswith("No test results in "):
        failures.append("a missing JUnit file is not told")

    with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as presets_file:
        presets = json.load(presets_file)
    steps = next(w for w in presets["workflowPresets"] if w["name"] == "dev")["steps"]
    builds = {b["name"]: b for b in presets["buildPresets"]}
    tests = {t["name"]: t for t in presets["testPresets"]}
    test_steps = [s["name"] for s in steps if s["type"] == "test"]
    if steps[-1]["type"] != "build" or builds[steps[-1]["name"]].get("targets") != ["skipped_tests"]:
        failures.append("the dev workflow does not end with the skipped tests")
    for name in test_steps:
        if tests[name].get("output", {}).get("outputJUnitFile") != "junit.xml":
            failures.append(f"test preset {name} writes no junit.xml for the last step")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
