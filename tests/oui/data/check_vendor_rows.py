"""Checks the short-name rule of the vendor-table generator and that the committed table is
what the generator makes from Debian's copy of the IEEE listing. Exit status 0: all good;
77: the listing is not installed (the rule was still checked)."""
import filecmp
import os
import sys
import tempfile

root = sys.argv[1]
sys.path.insert(0, os.path.join(root, "protocols", "oui"))
import make_vendor_rows as gen  # noqa: E402

CASES = [
    ("Cisco Systems, Inc", "Cisco"),
    ("AGFEO GmbH & Co. KG", "AGFEO"),
    ("Oxyguard International A/S", "Oxyguard"),
    ("Beijing Hesun Technologies Co.Ltd.", "Beijing Hesun"),
    ("Wistron InfoComm(Kunshan)Co.,Ltd.", "Wistron InfoComm(Kunshan)"),
    ("AK-Systems Ltd", "AK-"),
    ("KAWASAKI LSI U.S.A., INC.", "KAWASAKI LSI U"),
    ("Hon Hai Precision Ind. Co.,Ltd.", "Hon Hai Precision Ind"),
    ("Cohu, Inc., Electronics Division", "Cohu, Inc., Electronics Division"),
    ("Velocity Semiconductor", "Velocity Semiconductor"),
    ("EFR Europ\u00e4ische Funk-Rundsteuerung GmbH", "EFR Europaeische Funk-Rundsteuerung"),
    ("R&amp;M AG", "R&M"),
    ("XEROX CORPORATION", "XEROX"),
    ("Hewlett Packard Enterprise", "HP"),
    ("DIGITAL EQUIPMENT CORPORATION", "DEC"),
    # Edge rows.
    ("Systems", "Systems"),
    ("Acme S.A.S.", "Acme"),
    ("Samsung Electronics Co.,Ltd", "SAMSUNG"),
    ("Europa\u0308ische Test GmbH", "Europaeische Test"),
    ("Murata Manufacturing Co., Ltd.", "Murata Manufacturing"),
    ("Borqs Beijing Ltd.", "Borqs"),
    ("SAE Magnetics (H.K.) Ltd.", "SAE Magnetics (H.K.)"),
    ("NL Technology", "NL Technology"),
    ("Grupo Acme S.A. de C.V.", "Grupo Acme"),
    ("Firma Sp. z o.o.", "Firma"),
    ("IEEE Registration Authority", "IEEE Registration Authority"),
    ("Private", "Private"),
]

failed = 0
for full, want in CASES:
    got = gen.short_name(full)
    if got != want:
        print("short name of %r: %r, want %r" % (full, got, want))
        failed += 1

listing = "/usr/share/ieee-data/oui.csv"
if not os.path.exists(listing):
    sys.exit(1 if failed else 77)
with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "VendorRows.cpp")
    sys.argv = ["make_vendor_rows.py", listing, out]
    gen.main()
    committed = os.path.join(root, "protocols", "oui", "VendorRows.cpp")
    if not filecmp.cmp(out, committed, shallow=False):
        print("the committed table differs from the one made from", listing)
        failed += 1
sys.exit(1 if failed else 0)
