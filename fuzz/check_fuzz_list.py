"""Checks that scripts/fuzz.sh --list names every fuzz target: exactly the targets the build
defines (argument 2, a CMake list) and those it left out for libraries it lacks (argument 3), each
once, each with its source in fuzz/targets. Argument 1 is the source folder."""
import os
import subprocess
import sys


def cmake_list(text):
    return [t for t in text.split(";") if t]


def main():
    root, defined, left_out = sys.argv[1], cmake_list(sys.argv[2]), cmake_list(sys.argv[3])
    out = subprocess.run(["bash", os.path.join(root, "scripts", "fuzz.sh"), "--list"], capture_output=True,
                         text=True, timeout=60)
    if out.returncode != 0:
        print("scripts/fuzz.sh --list failed:", out.stderr)
        return 1
    listed = out.stdout.split()
    failures = []
    doubled = sorted({t for t in listed if listed.count(t) > 1})
    if doubled:
        failures.append("named more than once: " + " ".join(doubled))
    expected = set(defined) | set(left_out)
    missing = sorted(expected - set(listed))
    if missing:
        failures.append("defined but not listed: " + " ".join(missing))
    unknown = sorted(set(listed) - expected)
    if unknown:
        failures.append("listed but neither defined nor left out: " + " ".join(unknown))
    both = sorted(set(defined) & set(left_out))
    if both:
        failures.append("both defined and left out: " + " ".join(both))
    sources = sorted(t for t in listed if not os.path.isfile(os.path.join(root, "fuzz", "targets", t + ".cpp")))
    if sources:
        failures.append("listed without a source in fuzz/targets: " + " ".join(sources))
    for f in failures:
        print(f)
    print("%d targets listed, %d defined, %d left out" % (len(listed), len(defined), len(left_out)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
