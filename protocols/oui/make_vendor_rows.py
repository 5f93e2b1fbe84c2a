#!/usr/bin/python3
"""Writes VendorRows.cpp, the rows of the hardware vendor table, from the IEEE MA-L listing.

Usage: make_vendor_rows.py [oui.csv] [VendorRows.cpp]
(defaults: /usr/share/ieee-data/oui.csv of Debian's ieee-data, and VendorRows.cpp next to
this script). Only the Python standard library is used. The rows keep the listing's order; a
repeated OUI stays repeated, so that the later row wins when the table is built. The output is
committed: builds need neither the listing nor this script.
"""
import csv
import os
import sys
import unicodedata

# Keys of the pieces that are cut from the end of a name: legal forms, generic words and
# place words, written lower case without dots.
CUT_KEYS = {
    "a/s", "ab", "ag", "aps", "as", "asa", "bv", "co", "company", "corp", "corporation", "doo",
    "ev", "gmbh", "inc", "incorporated", "incorporation", "jsc", "kft", "kg", "kk", "lda",
    "limited", "llc", "llp", "lp", "ltd", "ltda", "mbh", "nv", "ohg", "ojsc", "oy", "pte", "pty",
    "(pty)", "sa", "sarl", "sas", "sl", "spa", "spj", "spol", "srl", "sro",
    "alliance", "communications", "consortium", "corporate", "ent", "enterprise", "group",
    "(group)", "holding", "industries", "industry", "international", "int'l", "intern'l",
    "internat'l", "mfg", "networks", "r&d", "systems", "technologies", "technology",
    "hk", "(hk)",
}
# Legal forms of several words: their pieces may span blanks.
MULTI_WORD_KEYS = {"sa de cv", "sp z oo", "spol s ro"}

# Stems (compared without regard to case) whose short name is a brand.
BRANDS = {
    "samsung electronics": "SAMSUNG",
    "samsung semiconductor": "SAMSUNG",
    "hewlett packard": "HP",
    "lg electronics": "LG",
    "lg electronics (mobile communications)": "LG",
    "digital equipment": "DEC",
    "asustek computer": "ASUSTek",
    "vivo mobile communication": "vivo",
    "xiaomi electronics": "XIAOMI",
    "deutsche telephonwerke": "DeTeWe",
    "a beltronica-companhia de comunicacoes": "Beltronica",
}

# Full names whose short name was chosen by hand rather than by the rule.
OVERRIDES = {
    "Borqs Beijing Ltd.": "Borqs",
    "SAE Magnetics (H.K.) Ltd.": "SAE Magnetics (H.K.)",
    "NL Technology": "NL Technology",
}

# Renderings that come before the general one (base letter of a decomposed letter).
RENDER = {
    "ä": "ae", "ö": "oe", "ü": "ue", "Ä": "AE", "Ö": "OE", "Ü": "UE", "ß": "ss",
    "\u00ae": "(R)", "\u2013": "-", "\u2014": "-", "\u00b5": "u",
    "æ": "ae", "Æ": "AE", "ø": "o", "Ø": "O", "ł": "l", "Ł": "L", "đ": "d", "Đ": "D",
    "ı": "i", "\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"', "\u200b": "",
}


def to_ascii(text):
    # A letter written as a base letter and a combining mark counts as the composed letter.
    text = unicodedata.normalize("NFC", text)
    out = []
    for ch in text:
        if ord(ch) < 128:
            out.append(ch)
        elif ch in RENDER:
            out.append(RENDER[ch])
        else:
            # Accented letters give their base letter; full-width forms and special blanks
            # give their plain ASCII form; anything else without an ASCII form is left out.
            base = unicodedata.normalize("NFKD", ch)
            out.append("".join(c for c in base if ord(c) < 128))
    return "".join(out)


def piece_key(piece):
    key = piece.lower().replace(".", "")
    words = key.replace(",", " ").split()
    return " ".join(words)


def cut_one(name):
    """Cuts the longest trailing piece whose key is a cut key; None when there is none."""
    for p in range(1, len(name)):
        prev, first = name[p - 1], name[p]
        if (prev.isascii() and prev.isalnum()) or first in " ,":
            continue
        piece = name[p:]
        key = piece_key(piece)
        if " " in piece or "," in piece:
            if key in MULTI_WORD_KEYS:
                return name[:p]
            continue
        if key in CUT_KEYS:
            return name[:p]
    return None


def short_name(full):
    if full in OVERRIDES:
        return OVERRIDES[full]
    name = full.replace("&amp;", "&")
    name = to_ascii(name)
    name = name.rstrip(" ,.")
    while True:
        cut = cut_one(name)
        if cut is None:
            break
        name = cut.rstrip(" ,.;&+")
    brand = BRANDS.get(name.lower())
    if brand:
        return brand
    if not name.strip():
        # Nothing of the name has an ASCII form: fall back to the rendered full name.
        name = to_ascii(full).strip() or "?"
    return name


def c_literal(text):
    out = ['"']
    for b in text.encode("utf-8"):
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F and b != 0x3F:
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/ieee-data/oui.csv"
    dst = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "VendorRows.cpp")
    rows = []
    with open(src, encoding="utf-8", newline="") as f:
        reader = csv.reader(f)
        header = next(reader)
        if header[:3] != ["Registry", "Assignment", "Organization Name"]:
            sys.exit("unexpected header: %r" % header)
        for rec in reader:
            if len(rec) < 3 or rec[0] != "MA-L":
                continue
            oui = int(rec[1], 16)
            full = rec[2]
            if not full:
                continue
            rows.append((oui, short_name(full), full))
    # Equal texts are stored once.
    texts = {}
    for _, s, f in rows:
        for t in (s, f):
            if t not in texts:
                texts[t] = len(texts)
    lines = [
        "// Generated by make_vendor_rows.py from the IEEE MA-L listing (oui.csv); do not edit.",
        "// clang-format off",
        '#include "protocols/oui/VendorTable.h"',
        "",
        "namespace {",
        "",
        "constexpr const char* kTexts[] = {",
    ]
    for t in texts:
        lines.append("    %s," % c_literal(t))
    lines += ["};", "", "} // namespace", "", "constinit const ZuVendorRow kVendorRows[] = {"]
    for oui, s, f in rows:
        lines.append("    {0x%06X, kTexts[%d], kTexts[%d]}," % (oui, texts[s], texts[f]))
    lines += ["};", "", "const size_t kVendorRowCount = sizeof(kVendorRows) / sizeof(kVendorRows[0]);", ""]
    with open(dst, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
