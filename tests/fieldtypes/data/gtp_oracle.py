"""Makes a GTPv1-C Create PDP Context Request with scapy, writes it as pcap and prints the
octets of its IEs next to what tshark shows for them, one "name value" pair a line."""
import os
import re
import subprocess
import sys
import tempfile

from scapy.all import IP, UDP, wrpcap
from scapy.contrib.gtp import (GTPCreatePDPContextRequest, GTPHeader, IE_AccessPointName, IE_IMSI,
                               IE_MSInternationalNumber, IE_QoS, IE_Routing)

FIELDS = ["e212.imsi", "e212.mcc", "e212.mnc", "e164.country_code", "gtp.apn", "gtp.qos_max_ul",
          "gtp.qos_max_dl", "gtp.qos_trans_delay"]


def main():
    imsi = IE_IMSI(imsi="262011234567890")
    rai = IE_Routing(MCC="262", MNC="01", LAC=0x1234, RAC=0x56)
    msisdn = IE_MSInternationalNumber(length=8, digits="4915112345678")
    apn = IE_AccessPointName(APN="internet.mnc001.mcc262.gprs")
    qos = IE_QoS(length=15, allocation_retention_prioiry=1, delay_class=3, reliability_class=3,
                 peak_troughput=9, precedence_class=2, mean_troughput=31, traffic_class=2,
                 delivery_order=2, delivery_of_err_sdu=3, max_sdu_size=150, max_bitrate_up=100,
                 max_bitrate_down=200, redidual_ber=7, sdu_err_ratio=4, transfer_delay=20,
                 traffic_handling_prio=1, guaranteed_bit_rate_up=64, guaranteed_bit_rate_down=64)
    req = GTPCreatePDPContextRequest(IE_list=[imsi, rai, qos, apn, msisdn])
    pkt = IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=2123, dport=2123) / GTPHeader(teid=0) / req
    fd, path = tempfile.mkstemp(suffix=".pcap")
    os.close(fd)
    try:
        wrpcap(path, [pkt])
        args = ["tshark", "-r", path, "-T", "fields", "-E", "separator=|"]
        for f in FIELDS:
            args += ["-e", f]
        out = subprocess.run(args, capture_output=True, text=True, timeout=60, check=True).stdout
        verbose = subprocess.run(["tshark", "-r", path, "-V"], capture_output=True, text=True, timeout=60,
                                 check=True).stdout
    finally:
        os.unlink(path)
    values = out.strip().split("|")
    print("imsi_ie", bytes(imsi)[1:].hex())
    print("rai_ie", bytes(rai)[1:4].hex())
    print("msisdn_ie", bytes(msisdn)[4:].hex())
    print("apn_ie", bytes(apn)[3:].hex())
    qb = bytes(qos)
    print("qos_max_ul_code", qb[3 + 1 + 5])
    print("qos_max_dl_code", qb[3 + 1 + 6])
    print("qos_delay_code", qb[3 + 1 + 8] >> 2)
    for f, v in zip(FIELDS, values):
        # tshark may show a field once per occurrence; the first is the one of the IE
        print(f, v.split(",")[0].replace(" ", "_") or "-")
    delay = re.search(r"Transfer delay: (\d+) ms", verbose)
    print("trans_delay_ms", delay.group(1) if delay else "-")
    return 0


if __name__ == "__main__":
    sys.exit(main())
