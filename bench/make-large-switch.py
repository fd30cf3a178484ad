#!/usr/bin/env python3
"""Writes a large synthetic Q-BRIDGE switch and its neighbours as .snmprec files.

usage: make-large-switch.py DIR [MACS] [UPLINK_SHARE]

DIR/switch.snmprec: 48 access ports and 4 10G uplinks (ifSpeed saturated, ifHighSpeed set),
8 VLANs with their VLAN interfaces, MACS learnt MACs (default 5,000) in each forwarding table,
CDP neighbours on 5 ports and LLDP neighbours on 5 others, answering on 127.0.0.101-110.
The MACs are spread over all ports in turn; with UPLINK_SHARE (0 to 1) that share of them is
learnt on the first uplink (bridge port 49), as on a core switch, and the rest spread.
DIR/neighbour.snmprec: what each neighbour serves (24 ports).
DIR/columns: the switch's columns that a run walks, one OID a line.
Only 127.0.0.0/8 addresses appear anywhere.
"""
import os
import sys

PORTS, UPLINKS, VLANS = 48, 4, 8
NEIGHBOURS = [f"127.0.0.{101 + i}" for i in range(10)]


def mac(n):
    return [0x02, 0x00, (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF, 0x01]


def bridge_port(n, macs, share):
    if share is not None and n < round(macs * share):
        return PORTS + 1
    return 1 + n % (PORTS + UPLINKS)


def switch(macs, share=None):
    lines = [
        "1.3.6.1.2.1.1.1.0|4|Synthetic 52-port switch",
        "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.4526.100.2.2",
        "1.3.6.1.2.1.1.5.0|4|bench-sw",
    ]
    ports = [(1000 + p, p) for p in range(1, PORTS + UPLINKS + 1)]  # (ifIndex, bridge port)
    vlan_ids = [1] + [10 * v for v in range(1, VLANS)]
    vlan_ifs = [(2000 + v, v) for v in vlan_ids]
    ifaces = ports + [(i, None) for i, _ in vlan_ifs]
    for col, fn in [
        (1, lambda i, bp: ("2", str(i))),
        (2, lambda i, bp: ("4", f"Port {bp}" if bp else f"Vlan{i - 2000}")),
        (3, lambda i, bp: ("2", "6" if bp else "53")),
        (5, lambda i, bp: ("66", "4294967295" if bp and bp > PORTS else "1000000000" if bp else "0")),
        (6, lambda i, bp: ("4x", f"00005e{i:06x}")),
        (7, lambda i, bp: ("2", "1")),
        (8, lambda i, bp: ("2", "1" if not bp or bp % 3 else "2")),
    ]:
        for i, bp in ifaces:
            tag, value = fn(i, bp)
            lines.append(f"1.3.6.1.2.1.2.2.1.{col}.{i}|{tag}|{value}")
    for i, bp in ports:
        lines.append(f"1.3.6.1.2.1.10.7.2.1.19.{i}|2|3")
        lines.append(f"1.3.6.1.2.1.17.1.4.1.1.{bp}|2|{bp}")
        lines.append(f"1.3.6.1.2.1.17.1.4.1.2.{bp}|2|{i}")
        lines.append(f"1.3.6.1.2.1.17.7.1.4.5.1.1.{bp}|66|{vlan_ids[bp % VLANS]}")
        lines.append(f"1.3.6.1.2.1.31.1.1.1.15.{i}|66|{10000 if bp > PORTS else 1000}")
    for v in vlan_ids:
        lines.append(f"1.3.6.1.2.1.17.7.1.4.3.1.1.{v}|4|vlan-{v}")
    for n in range(macs):
        octets = ".".join(str(o) for o in mac(n))
        bp = bridge_port(n, macs, share)
        lines.append(f"1.3.6.1.2.1.17.4.3.1.2.{octets}|2|{bp}")
        lines.append(f"1.3.6.1.2.1.17.7.1.2.2.1.2.{vlan_ids[bp % VLANS]}.{octets}|2|{bp}")
    # CDP on bridge ports 49-52 and 1, LLDP on 2-6.
    cdp_ports, lldp_ports = [49, 50, 51, 52, 1], [2, 3, 4, 5, 6]
    for k, bp in enumerate(cdp_ports):
        i, ip = 1000 + bp, NEIGHBOURS[k]
        hexip = "".join(f"{int(o):02x}" for o in ip.split("."))
        lines += [
            f"1.3.6.1.4.1.9.9.23.1.2.1.1.4.{i}.1|4x|{hexip}",
            f"1.3.6.1.4.1.9.9.23.1.2.1.1.6.{i}.1|4|cdp-neighbour-{k + 1}",
            f"1.3.6.1.4.1.9.9.23.1.2.1.1.7.{i}.1|4|Gi0/{k + 1}",
        ]
    for k, bp in enumerate(lldp_ports):
        ip = NEIGHBOURS[5 + k]
        lines += [
            f"1.0.8802.1.1.2.1.4.1.1.7.0.{bp}.1|4|port{k + 1}",
            f"1.0.8802.1.1.2.1.4.1.1.8.0.{bp}.1|4|gi0/{k + 11}",
            f"1.0.8802.1.1.2.1.4.1.1.9.0.{bp}.1|4|lldp-neighbour-{k + 1}",
            f"1.0.8802.1.1.2.1.4.2.1.3.0.{bp}.1.1.4.{ip}|2|2",
        ]
    lines.append("1.3.6.1.6.3.10.2.1.1.0|4x|8000000003000000000000")
    return lines


def neighbour():
    lines = ["1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.8072.3.2.10"]
    for p in range(1, 25):
        lines.append(f"1.3.6.1.2.1.2.2.1.2.{p}|4|Gi0/{p}")
        lines.append(f"1.3.6.1.2.1.2.2.1.6.{p}|4x|00000c0100{p:02x}")
    lines.append("1.3.6.1.2.1.2.2.1.7.1|2|1")
    return lines


COLUMNS = """1.3.6.1.2.1.1.2 1.3.6.1.2.1.2.2.1.1 1.3.6.1.2.1.2.2.1.2 1.3.6.1.2.1.2.2.1.6
1.3.6.1.2.1.2.2.1.3 1.3.6.1.2.1.2.2.1.5 1.3.6.1.2.1.31.1.1.1.15 1.3.6.1.2.1.2.2.1.7
1.3.6.1.2.1.2.2.1.8 1.3.6.1.2.1.17.1.4.1.1 1.3.6.1.2.1.17.1.4.1.2 1.3.6.1.2.1.10.7.2.1.19
1.3.6.1.2.1.17.7.1.4.5.1.1 1.3.6.1.2.1.17.7.1.4.3.1.1 1.3.6.1.2.1.17.4.3.1.2
1.3.6.1.2.1.17.7.1.2.2.1.2 1.3.6.1.4.1.9.9.23.1.2.1.1.4 1.3.6.1.4.1.9.9.23.1.2.1.1.6
1.3.6.1.4.1.9.9.23.1.2.1.1.7 1.0.8802.1.1.2.1.4.1.1.7 1.0.8802.1.1.2.1.4.1.1.8
1.0.8802.1.1.2.1.4.1.1.9 1.0.8802.1.1.2.1.4.2.1.3""".split()


def main():
    out = sys.argv[1]
    macs = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    share = float(sys.argv[3]) if len(sys.argv) > 3 else None
    os.makedirs(out, exist_ok=True)
    for name, lines in [("switch", switch(macs, share)), ("neighbour", neighbour())]:
        with open(os.path.join(out, f"{name}.snmprec"), "w") as f:
            f.write("\n".join(lines) + "\n")
    with open(os.path.join(out, "columns"), "w") as f:
        f.write("\n".join(COLUMNS) + "\n")
    with open(os.path.join(out, "neighbours"), "w") as f:
        f.write("\n".join(NEIGHBOURS) + "\n")


if __name__ == "__main__":
    main()
