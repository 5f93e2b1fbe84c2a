"""The desktop integration files: the MIME package is read by the freedesktop MIME database
(update-mime-database into a private data folder), which then maps "*.qdl" in any case to the
flowchart type; the desktop entry is a valid application entry that opens that type with the
file as one argument (desktop-file-validate judges it where it is installed)."""
import configparser
import os
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def main(folder):
    mime = os.path.join(folder, "marlowin-mime.xml")
    entry = os.path.join(folder, "marlowin.desktop")
    work = tempfile.mkdtemp(prefix="desktop-check-")
    try:
        packages = os.path.join(work, "mime", "packages")
        os.makedirs(packages)
        shutil.copy(mime, packages)
        r = subprocess.run(["update-mime-database", os.path.join(work, "mime")], capture_output=True, text=True,
                           timeout=60)
        check(r.returncode == 0 and "error" not in r.stderr.lower(), "update-mime-database reads the package: " + r.stderr)
        globs = open(os.path.join(work, "mime", "globs2")).read() if os.path.exists(
            os.path.join(work, "mime", "globs2")) else ""
        check("application/x-marlowin-flowchart:*.qdl" in globs, "the database maps *.qdl to the flowchart type")
        check(os.path.exists(os.path.join(work, "mime", "application", "x-marlowin-flowchart.xml")),
              "the database holds the type")

        cp = configparser.ConfigParser(interpolation=None)
        cp.optionxform = str
        cp.read(entry)
        e = cp["Desktop Entry"] if cp.has_section("Desktop Entry") else {}
        check(e.get("Type") == "Application", "an application entry")
        check(e.get("Exec", "").split() == ["marlowin", "%f"], "the entry opens one file with marlowin")
        check("application/x-marlowin-flowchart" in e.get("MimeType", "").split(";"), "the entry opens the type")
        if shutil.which("desktop-file-validate"):
            r = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=30)
            check(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate accepts the entry: " + r.stdout)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("desktop files OK")
