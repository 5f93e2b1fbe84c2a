"""The test command's summary (scripts/test-report.py) over a real ctest run: a small project
with a test that fails once and passes when run again, one that fails in every run, a GoogleTest
test that skips with a message, a script that skips with exit status 77 after saying why, a
script that skips saying nothing and a test that passes, run with the output options of
scripts/run-tests.sh and ctest's retries (--repeat until-pass:3). The summary names the retried test with its first failure, the test that
always failed, and each skipped test with its reason. Argument: the source folder."""
import os
import subprocess
import sys
import tempfile

PROJECT = r"""
cmake_minimum_required(VERSION 3.20)
project(report NONE)
enable_testing()
add_test(NAME flaky COMMAND sh -c "if [ -f once ]; then echo fine; else touch once; echo 'x.cpp:3: Failure'; echo 'Expected: 1'; exit 1; fi")
add_test(NAME broken COMMAND sh -c "echo 'always wrong'; exit 1")
add_test(NAME GtestLike.SkipsWithAMessage COMMAND sh -c "echo '[ RUN      ] GtestLike.SkipsWithAMessage'; echo 'a.cpp:9: Skipped'; echo 'dnsmasq did not start: address in use'; echo '[  SKIPPED ] GtestLike.SkipsWithAMessage (1 ms)'")
set_tests_properties(GtestLike.SkipsWithAMessage PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME script_skip COMMAND sh -c "echo starting; echo 'tcpdump cannot capture here: permission denied' >&2; exit 77")
set_tests_properties(script_skip PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME silent_skip COMMAND sh -c "exit 77")
set_tests_properties(silent_skip PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME good COMMAND true)
"""


def main():
    root = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        src, build = os.path.join(tmp, "src"), os.path.join(tmp, "build")
        os.mkdir(src)
        with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        subprocess.run(["cmake", "-S", src, "-B", build], check=True, capture_output=True, timeout=120)
        junit = os.path.join(build, "Testing", "ctest-results.xml")
        run = subprocess.run(["ctest", "-j", "2", "--repeat", "until-pass:3", "--output-junit", junit,
                              "--test-output-size-passed", "65536", "--test-output-size-failed", "1048576",
                              "--test-output-truncation", "middle"], cwd=build, capture_output=True, text=True,
                             timeout=120)
        if run.returncode == 0:
            failures.append("ctest passed although a test always fails")
        report = subprocess.run(["/usr/bin/python3", os.path.join(root, "scripts", "test-report.py"), build, junit],
                                capture_output=True, text=True, timeout=60)
        out = report.stdout
        if report.returncode != 0:
            failures.append("the report failed: " + report.stderr)
        for want in ["Tests that passed only when run again: 1",
                     "  flaky: failed 1 of 2 runs; the first failure:",
                     "      x.cpp:3: Failure",
                     "Tests that failed in every run: 1",
                     "  broken (3 runs)",
                     "Skipped tests: 3",
                     "  GtestLike.SkipsWithAMessage: dnsmasq did not start: address in use",
                     "  script_skip: tcpdump cannot capture here: permission denied",
                     "  silent_skip: (the test gave no reason)"]:
            if want not in out.splitlines():
                failures.append("missing line %r" % want)
        if "good" in out:
            failures.append("a passing test is named")
    for f in failures:
        print(f)
    if failures:
        print("--- the report was:\n" + out)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
