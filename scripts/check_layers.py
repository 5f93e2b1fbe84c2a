#!/usr/bin/python3
"""Checks that the folders of a library include only their own headers and those of the layers
below them, in the order its umbrella header states ("// Layers, bottom first: a, b, c.")."""
import os
import re
import sys


def main(root):
    lib = os.path.basename(os.path.normpath(root))
    umbrella = open(os.path.join(root, lib + ".h"), encoding="utf-8").read()
    m = re.search(r"^// Layers, bottom first: (.*)\.$", umbrella, re.M)
    if not m:
        print("no layer order in %s.h" % lib)
        return 1
    order = [name.strip() for name in m.group(1).split(",")]
    rank = {name: i for i, name in enumerate(order)}
    faults = []
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        if folder not in rank:
            faults.append("folder %s is not in the layer order" % folder)
            continue
        for name in sorted(os.listdir(path)):
            text = open(os.path.join(path, name), encoding="utf-8").read()
            for inc in re.findall(r'^#include "%s/([^"]+)"' % re.escape(lib), text, re.M):
                target = inc.split("/")[0] if "/" in inc else None
                if target is None:
                    faults.append("%s/%s includes the umbrella or top-level header %s" % (folder, name, inc))
                elif target not in rank:
                    faults.append("%s/%s includes %s of an unknown folder" % (folder, name, inc))
                elif rank[target] > rank[folder]:
                    faults.append("%s/%s includes %s of the higher layer %s" % (folder, name, inc, target))
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
