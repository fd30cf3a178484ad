#!/usr/bin/env python3
"""Writes an enterprise-9 switch with VLAN bridge instances for bench/per-vlan-vs-snmpwalk.

usage: make-vlan-switch.py DIR [VLANS] [MACS]
DIR/switch.snmprec: 48 access ports and 2 trunks, VLANS operational VLANs (100, 101, ...) and
the defaults 1002-1005 in the vendor VLAN table, VLAN 1's forwarding table on the trunks.
DIR/switch@N.snmprec: VLAN N's bridge instance (community "C@N"): its access ports and the
trunks, numbered from 1 in each instance, and MACS learnt MACs. Also DIR/vlans (one number a
line).
"""
import os
import sys

out = sys.argv[1]
nvlans = int(sys.argv[2]) if len(sys.argv) > 2 else 40
nmacs = int(sys.argv[3]) if len(sys.argv) > 3 else 100
ports = 48
trunks = [10149, 10150]
vlans = [100 + k for k in range(nvlans)]


def mac_oid(m):
    return ".".join(str(b) for b in m)


def write(name, lines):
    def key(line):
        return [int(x) for x in line.split("|", 1)[0].split(".")]
    with open(os.path.join(out, name), "w", encoding="ascii") as f:
        f.write("\n".join(sorted(lines, key=key)) + "\n")


lines = ["1.3.6.1.2.1.1.1.0|4|Bench switch with VLAN bridge instances", "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516"]
ifs = [10100 + p for p in range(1, ports + 1)] + trunks
for i in ifs:
    lines += [f"1.3.6.1.2.1.2.2.1.1.{i}|2|{i}", f"1.3.6.1.2.1.2.2.1.2.{i}|4|GigabitEthernet1/0/{i - 10100}",
              f"1.3.6.1.2.1.2.2.1.3.{i}|2|6", f"1.3.6.1.2.1.2.2.1.5.{i}|66|1000000000",
              f"1.3.6.1.2.1.2.2.1.6.{i}|4x|00000c00{i - 10000:04x}", f"1.3.6.1.2.1.2.2.1.7.{i}|2|1",
              f"1.3.6.1.2.1.2.2.1.8.{i}|2|1"]
for bp, i in enumerate(ifs, 1):
    lines += [f"1.3.6.1.2.1.17.1.4.1.1.{bp}|2|{bp}", f"1.3.6.1.2.1.17.1.4.1.2.{bp}|2|{i}"]
for vid in [1] + vlans + [1002, 1003, 1004, 1005]:
    lines += [f"1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.{vid}|2|1", f"1.3.6.1.4.1.9.9.46.1.3.1.1.4.1.{vid}|4|vlan{vid}"]
access = {10100 + p: vlans[(p - 1) % nvlans] for p in range(1, ports + 1)}
for i, vid in access.items():
    lines.append(f"1.3.6.1.4.1.9.9.68.1.2.2.1.2.{i}|2|{vid}")
for k in range(20):
    m = (0x00, 0x50, 0x56, 0x01, 0x00, k)
    lines.append(f"1.3.6.1.2.1.17.4.3.1.2.{mac_oid(m)}|2|{ports + 1}")
write("switch.snmprec", lines)

for n, vid in enumerate(vlans):
    members = [i for i, v in access.items() if v == vid] + trunks
    inst = []
    for bp, i in enumerate(members, 1):
        inst += [f"1.3.6.1.2.1.17.1.4.1.1.{bp}|2|{bp}", f"1.3.6.1.2.1.17.1.4.1.2.{bp}|2|{i}"]
    for k in range(nmacs):
        m = (0x02, 0x00, n >> 8, n & 0xFF, k >> 8, k & 0xFF)
        inst.append(f"1.3.6.1.2.1.17.4.3.1.2.{mac_oid(m)}|2|{1 + k % len(members)}")
    write(f"switch@{vid}.snmprec", inst)
with open(os.path.join(out, "vlans"), "w") as f:
    f.write("\n".join(str(v) for v in vlans) + "\n")
