#!/usr/bin/python3
"""The test command's summary after ctest: every skipped test with the reason it gave, and the
tests that passed only when ctest ran them again (the test command runs each test once; with
ctest's --repeat a retry is never silent).

Usage: test-report.py BUILD_DIR JUNIT_FILE
  BUILD_DIR   the ctest build folder (its Testing/Temporary/LastTest.log lists every attempt)
  JUNIT_FILE  ctest's --output-junit file (the final status and output of every test)

The reason of a skip is what the test said: for a GoogleTest test the message of its GTEST_SKIP
(the lines after "Skipped" up to "[  SKIPPED ]"), for a script skipped by its SKIP_RETURN_CODE its
last line of output. Answers 0 (the summary never changes the test command's result)."""
import os
import re
import sys
import xml.etree.ElementTree as ET


def attempts(log_path):
    """[(test name, passed, output)] in the order ctest ran them, one entry per attempt."""
    if not os.path.exists(log_path):
        return []
    text = open(log_path, encoding="utf-8", errors="replace").read()
    runs = []
    for block in re.split(r"^-{58}\n\n", text, flags=re.M):
        m = re.search(r"^\d+/\d+ Test: (.+)$", block, re.M)
        if not m:
            continue
        out = re.search(r"^Output:\n-{58}\n(.*?)<end of output>", block, re.M | re.S)
        passed = "\nTest Passed." in block or "\nTest Pass Reason:" in block
        runs.append((m.group(1).strip(), passed, out.group(1) if out else ""))
    return runs


def first_lines_of_failure(output, most=6):
    """The lines of a failed attempt that say why: GoogleTest's failures and what follows them,
    else the last lines."""
    lines = [l for l in output.splitlines() if l.strip()]
    for i, l in enumerate(lines):
        if re.search(r": Failure$|^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:|Timeout", l):
            return lines[i:i + most]
    return lines[-most:]


def gtest_skip_reason(output):
    lines = output.splitlines()
    for i, l in enumerate(lines):
        if re.search(r"(^|: )Skipped$", l):
            said = []
            for k in lines[i + 1:]:
                if k.startswith("[  SKIPPED ]"):
                    break
                if k.strip():
                    said.append(k.strip())
            return " ".join(said)
    return ""


def skips(junit_path):
    """[(test name, reason)] of the skipped tests, in the file's order."""
    if not os.path.exists(junit_path):
        return []
    found = []
    for case in ET.parse(junit_path).getroot().iter("testcase"):
        skipped = case.find("skipped")
        if skipped is None:
            continue
        out = case.findtext("system-out") or ""
        how = skipped.get("message", "")
        if how.startswith("SKIP_REGULAR_EXPRESSION"):
            reason = gtest_skip_reason(out)
        else:
            said = [l.strip() for l in out.splitlines() if l.strip()]
            reason = said[-1] if said else ""
            if how and how not in ("SKIP_RETURN_CODE=77",) and not said:
                reason = how
        found.append((case.get("name", "?"), reason or "(the test gave no reason)"))
    return found


def main():
    build, junit = sys.argv[1], sys.argv[2]
    runs = attempts(os.path.join(build, "Testing", "Temporary", "LastTest.log"))
    by_test = {}
    for name, passed, output in runs:
        by_test.setdefault(name, []).append((passed, output))
    retried = [(n, a) for n, a in by_test.items() if len(a) > 1 and a[-1][0]]
    still_failing = [(n, a) for n, a in by_test.items() if len(a) > 1 and not a[-1][0]]
    print()
    print("Tests that passed only when run again: %d" % len(retried))
    for name, tries in retried:
        failed = [o for p, o in tries if not p]
        print("  %s: failed %d of %d runs; the first failure:" % (name, len(failed), len(tries)))
        for line in first_lines_of_failure(failed[0]):
            print("      " + line)
    if still_failing:
        print("Tests that failed in every run: %d" % len(still_failing))
        for name, tries in still_failing:
            print("  %s (%d runs)" % (name, len(tries)))
    skipped = skips(junit)
    print("Skipped tests: %d" % len(skipped))
    for name, reason in skipped:
        print("  %s: %s" % (name, reason))
    return 0


if __name__ == "__main__":
    sys.exit(main())
