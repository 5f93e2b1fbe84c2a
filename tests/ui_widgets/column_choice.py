#!/usr/bin/python3
"""Oracle of the list's column sizing: reads one table per line,
    W FILL HEADER  item,auto,title,label  item,auto,title,label ...
and prints the chosen candidate (1..4) and the widths, written from the rule in words: four
candidate sets (item widths; automatic widths; the larger of title and automatic width; item
width for the label column, automatic elsewhere), the header column at its title width in each;
a fitting set scores 10000 minus its slack, an overflowing one its slack; set 4 is taken first
and replaced only by a strictly higher score, in the order 3, 2, 1; the fill column (the last
for -1) takes up the slack."""
import sys

for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    width, fill, header = int(parts[0]), int(parts[1]), int(parts[2])
    cols = [tuple(int(v) for v in p.split(",")) for p in parts[3:]]
    sets = {1: [], 2: [], 3: [], 4: []}
    for i, (item, auto, title, label) in enumerate(cols):
        row = {1: item, 2: auto, 3: max(title, auto), 4: item if label else auto}
        for k in sets:
            sets[k].append(title if i == header else row[k])

    def score(k):
        slack = width - sum(sets[k])
        return 10000 - slack if slack >= 0 else slack

    best = 4
    for k in (3, 2, 1):
        if score(k) > score(best):
            best = k
    chosen = list(sets[best])
    f = len(cols) - 1 if fill < 0 or fill >= len(cols) else fill
    chosen[f] += width - sum(sets[best])
    print(best, " ".join(str(v) for v in chosen))
