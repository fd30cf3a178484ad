#!/usr/bin/env python3
"""Writes the demo switch and its two neighbours as .snmprec files (OID|TAG|VALUE, sorted).

acc-sw-2f-01   127.0.0.10  Cisco Catalyst 2960-X, 24 x 1G + 2 x 10G SFP+, VLANs by the vendor
                           tables, learnt MACs, a CDP core switch, an IP phone without an
                           address in CDP, an LLDP server (IPv4 and IPv6 management addresses)
core-sw01      127.0.0.11  CDP (and LLDP) neighbour on Te1/0/1
backup-srv01   127.0.0.12  LLDP neighbour on Gi1/0/24
acc-sw-3f-01   127.0.0.21  access switch on floor 3, CDP neighbour of the core (Te1/0/18)
acc-sw-1f-01   127.0.0.22  access switch on floor 1, CDP neighbour of the core (Te1/0/19)
The "-later" files are the two floor switches after laptop 8C-16-45-3F-05-05 moved from
acc-sw-3f-01 Gi1/0/5 to acc-sw-1f-01 Gi1/0/3: a second sweep records the move.

Every address that is queried is on loopback. The switch's ARP table names the IPs (10.20.x.x)
of some learnt devices; those are shown, never queried.
Run:  tools/demo/make-snmprec.py tools/demo
"""
import os
import sys

INT, STR, OID, IP, COUNTER, GAUGE, TICKS = 2, 4, 6, 64, 65, 66, 67
UPTIME = 1234567890  # sysUpTime of every agent: about 143 days


class Rec:
    def __init__(self):
        self.rows = {}

    def add(self, oid, tag, value):
        self.rows.setdefault(oid, (tag, value))

    def hexstr(self, oid, octets):
        self.rows.setdefault(oid, ("4x", bytes(octets).hex()))

    def write(self, path, header):
        def key(o):
            return [int(x) for x in o.split(".")]
        with open(path, "w", encoding="ascii") as f:
            for line in header:
                f.write("# " + line + "\n")
            for oid in sorted(self.rows, key=key):
                tag, value = self.rows[oid]
                f.write(f"{oid}|{tag}|{value}\n")


def mac(text):
    return [int(x, 16) for x in text.split("-")]


def system(r, descr, object_id, name, location):
    r.add("1.3.6.1.2.1.1.1.0", STR, descr)
    r.add("1.3.6.1.2.1.1.2.0", OID, object_id)
    r.add("1.3.6.1.2.1.1.3.0", TICKS, UPTIME)
    r.add("1.3.6.1.2.1.1.4.0", STR, "noc@example.net")
    r.add("1.3.6.1.2.1.1.5.0", STR, name)
    r.add("1.3.6.1.2.1.1.6.0", STR, location)
    r.add("1.3.6.1.2.1.1.7.0", INT, 6)


def interfaces(r, ifs, aliases=None, changed=None):
    """ifs: list of (ifIndex, descr, type, speed bit/s, mac text or '', admin, oper); aliases:
    ifIndex -> the port's description (ifAlias), None for an agent without that column; changed:
    ifIndex -> days before now its status last changed (0: not since start-up), None for an
    agent without ifLastChange."""
    r.add("1.3.6.1.2.1.2.1.0", INT, len(ifs))
    if changed is not None:
        for (i, *_rest) in ifs:
            days = changed.get(i, 0)
            r.add(f"1.3.6.1.2.1.2.2.1.9.{i}", TICKS, 0 if days == 0 else UPTIME - days * 8640000)
    if aliases is not None:
        for (i, *_rest) in ifs:
            r.add(f"1.3.6.1.2.1.31.1.1.1.18.{i}", STR, aliases.get(i, ""))
    for (i, descr, iftype, speed, m, admin, oper) in ifs:
        r.add(f"1.3.6.1.2.1.2.2.1.1.{i}", INT, i)
        r.add(f"1.3.6.1.2.1.2.2.1.2.{i}", STR, descr)
        r.add(f"1.3.6.1.2.1.2.2.1.3.{i}", INT, iftype)
        r.add(f"1.3.6.1.2.1.2.2.1.4.{i}", INT, 1500)
        r.add(f"1.3.6.1.2.1.2.2.1.5.{i}", GAUGE, min(speed, 4294967295))
        r.hexstr(f"1.3.6.1.2.1.2.2.1.6.{i}", mac(m) if m else [])
        r.add(f"1.3.6.1.2.1.2.2.1.7.{i}", INT, admin)
        r.add(f"1.3.6.1.2.1.2.2.1.8.{i}", INT, oper)
        r.add(f"1.3.6.1.2.1.31.1.1.1.1.{i}", STR, short_name(descr))
        r.add(f"1.3.6.1.2.1.31.1.1.1.15.{i}", GAUGE, speed // 1000000)


def short_name(descr):
    for long, short in (("TenGigabitEthernet", "Te"), ("GigabitEthernet", "Gi"), ("FastEthernet", "Fa")):
        if descr.startswith(long):
            return short + descr[len(long):]
    return descr


def switch():
    r = Rec()
    system(r, "Cisco IOS Software, C2960X Software (C2960X-UNIVERSALK9-M), Version 15.2(7)E8, RELEASE SOFTWARE (fc2)",
           "1.3.6.1.4.1.9.1.1208", "acc-sw-2f-01", "Building A, floor 2, rack 2F-01")
    base = "70-1F-53-A2-3C-"
    vlan_ifs = [(1, "Vlan1", 53, 1000000000, base + "C0", 2, 2), (51, "Vlan10", 53, 1000000000, base + "C1", 1, 1),
                (52, "Vlan30", 53, 1000000000, base + "C2", 1, 1), (53, "Vlan99", 53, 1000000000, base + "C3", 1, 1)]
    # Gi1/0/n: (speed, admin, oper, duplex, access VLAN)
    G, M, T = 1000000000, 100000000, 10000000
    ports = {1: (G, 1, 1, 3, 10), 2: (G, 1, 1, 3, 10), 3: (G, 1, 1, 3, 10), 4: (G, 1, 1, 3, 10),
             5: (G, 1, 1, 3, 10), 6: (G, 1, 1, 3, 10), 7: (M, 1, 1, 2, 30), 8: (G, 1, 1, 3, 10),
             9: (G, 1, 1, 3, 10), 10: (T, 2, 2, 1, 10), 11: (M, 1, 1, 3, 30), 12: (G, 1, 1, 3, 10),
             13: (G, 1, 1, 3, 10), 14: (T, 1, 2, 1, 10), 15: (T, 1, 2, 1, 10), 16: (G, 1, 1, 3, 10),
             17: (G, 1, 1, 3, 10), 18: (T, 1, 2, 1, 10), 19: (G, 1, 1, 3, 40), 20: (G, 1, 1, 3, 40),
             21: (G, 1, 1, 3, 40), 22: (M, 1, 1, 3, 30), 23: (T, 1, 7, 1, 99), 24: (G, 1, 1, 3, 99)}
    phys = [(10100 + n, f"GigabitEthernet1/0/{n}", 6, s, base + f"{0x80 + n:02X}", a, o)
            for n, (s, a, o, d, v) in ports.items()]
    phys += [(10125, "TenGigabitEthernet1/0/1", 6, 10000000000, base + "99", 1, 1),
             (10126, "TenGigabitEthernet1/0/2", 6, 10000000000, base + "9A", 1, 6)]
    other = [(14001, "FastEthernet0", 6, 100000000, base + "B0", 1, 2), (14501, "Null0", 1, 10000000000, "", 1, 1)]
    aliases = {10101: "Desk 2.01 Jensen", 10102: "Desk 2.02 Okafor", 10103: "Desk 2.03", 10104: "Desk 2.04",
               10105: "Desk 2.05 phone + PC", 10106: "Meeting room Fjord", 10107: "Printer 2F-PR1",
               10111: "Printer 2F-PR2", 10119: "AP 2F-North", 10120: "AP 2F-South", 10121: "AP 2F-Lounge",
               10122: "Printer 2F-PR3 (plotter)", 10124: "backup-srv01 eth0",
               10125: "Uplink core-sw01 Te1/0/17", 10126: "Uplink spare"}
    # Down ports: Gi1/0/10 for 3 days, Gi1/0/14 for 40, Gi1/0/18 for 100, Gi1/0/15 since start-up;
    # the ports that are up changed 2 to 20 days ago.
    changed = {10100 + n: 2 + n % 19 for n in ports}
    changed.update({10110: 3, 10114: 40, 10118: 100, 10115: 0, 10123: 60, 10125: 20, 10126: 50})
    interfaces(r, vlan_ifs + phys + other, aliases, changed)

    # Bridge ports 1..26 are Gi1/0/1..24, Te1/0/1..2.
    r.add("1.3.6.1.2.1.17.1.1.0", "4x", bytes(mac(base + "80")).hex())
    r.add("1.3.6.1.2.1.17.1.2.0", INT, 26)
    for bp in range(1, 27):
        r.add(f"1.3.6.1.2.1.17.1.4.1.1.{bp}", INT, bp)
        r.add(f"1.3.6.1.2.1.17.1.4.1.2.{bp}", INT, 10100 + bp)
    # Duplex of the Ethernet ports.
    for n, (s, a, o, d, v) in ports.items():
        r.add(f"1.3.6.1.2.1.10.7.2.1.19.{10100 + n}", INT, d)
    r.add("1.3.6.1.2.1.10.7.2.1.19.10125", INT, 3)
    r.add("1.3.6.1.2.1.10.7.2.1.19.10126", INT, 1)
    r.add("1.3.6.1.2.1.10.7.2.1.19.14001", INT, 1)

    # VTP VLAN table (domain 1): name (column 4) and the VLAN's own ifIndex (column 18, 0 when it
    # has no interface); the membership table gives each access port its VLAN number.
    vlans = [(1, "default", 1), (10, "OFFICE", 51), (30, "PRINTERS", 52), (40, "WLAN-AP", 0), (99, "MGMT", 53),
             (1002, "fddi-default", 0), (1003, "token-ring-default", 0), (1004, "fddinet-default", 0),
             (1005, "trnet-default", 0)]
    for vid, name, ifindex in vlans:
        r.add(f"1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.{vid}", INT, 1)
        r.add(f"1.3.6.1.4.1.9.9.46.1.3.1.1.4.1.{vid}", STR, name)
        r.add(f"1.3.6.1.4.1.9.9.46.1.3.1.1.18.1.{vid}", INT, ifindex)
    for n, (s, a, o, d, v) in ports.items():
        r.add(f"1.3.6.1.4.1.9.9.68.1.2.2.1.1.{10100 + n}", INT, 1)
        r.add(f"1.3.6.1.4.1.9.9.68.1.2.2.1.2.{10100 + n}", INT, v)

    # Learnt MAC addresses per bridge port.
    learnt = {
        1: ["F8-BC-12-4A-01-11"], 2: ["F8-BC-12-4A-02-22"], 3: ["54-E1-AD-7C-03-33"], 4: ["54-E1-AD-7C-04-44"],
        5: ["00-1B-54-C2-05-01", "F8-BC-12-4A-05-55"],          # IP phone and the PC behind it
        6: ["3C-52-82-10-06-01", "3C-52-82-10-06-02", "3C-52-82-10-06-03"],  # meeting-room desk switch
        7: ["00-80-77-9E-07-70"],                                # printer
        8: ["F8-BC-12-4A-08-88"], 9: ["A4-83-E7-21-09-99"], 11: ["00-80-77-9E-11-70"],
        12: ["54-E1-AD-7C-12-12"], 13: ["A4-83-E7-21-13-01", "A4-83-E7-21-13-02"],
        16: ["F8-BC-12-4A-16-16"], 17: ["54-E1-AD-7C-17-17"],
        19: ["24-DE-C6-51-19-00"], 20: ["24-DE-C6-51-20-00"],
        21: ["24-DE-C6-51-21-00", "DA-A1-19-00-21-01", "DA-A1-19-00-21-02", "6C-4A-85-33-21-03",
             "B0-BE-83-11-21-04", "F0-18-98-7A-21-05"],          # access point and its clients
        22: ["00-80-77-9E-22-70"],
        24: ["00-25-90-AB-24-01"],                               # backup-srv01 eth0
    }
    # The uplink sees the rest of the network.
    learnt[25] = ["00-08-E3-FF-FC-04"] + UPLINK_MACS
    for bp, macs in learnt.items():
        for m in macs:
            r.add("1.3.6.1.2.1.17.4.3.1.1." + ".".join(str(o) for o in mac(m)), "4x", bytes(mac(m)).hex())
            r.add("1.3.6.1.2.1.17.4.3.1.2." + ".".join(str(o) for o in mac(m)), INT, bp)
            r.add("1.3.6.1.2.1.17.4.3.1.3." + ".".join(str(o) for o in mac(m)), INT, 3)
    # The switch's own addresses sit on port 0.
    for m in (base + "C1", base + "C2", base + "C3"):
        r.add("1.3.6.1.2.1.17.4.3.1.1." + ".".join(str(o) for o in mac(m)), "4x", bytes(mac(m)).hex())
        r.add("1.3.6.1.2.1.17.4.3.1.2." + ".".join(str(o) for o in mac(m)), INT, 0)
        r.add("1.3.6.1.2.1.17.4.3.1.3." + ".".join(str(o) for o in mac(m)), INT, 4)

    arp_table(r)

    # CDP cache: the phone on Gi1/0/5 reports no address; the core switch on Te1/0/1.
    cdp = [(10105, 1, b"", "SEP001B54C20501", "Port 1", "Cisco IP Phone 7841"),
           (10125, 2, bytes([127, 0, 0, 11]), "core-sw01.example.net", "TenGigabitEthernet1/0/17",
            "cisco C9500-24Y4C")]
    for ifindex, dev, addr, devid, port, platform in cdp:
        idx = f"{ifindex}.{dev}"
        r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.3.{idx}", INT, 1)
        r.hexstr(f"1.3.6.1.4.1.9.9.23.1.2.1.1.4.{idx}", addr)
        r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.6.{idx}", STR, devid)
        r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.7.{idx}", STR, port)
        r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.8.{idx}", STR, platform)
        # Host, phone, two-port MAC relay; router, switch, IGMP.
        r.hexstr(f"1.3.6.1.4.1.9.9.23.1.2.1.1.9.{idx}", [0, 0, 0x04, 0x90] if dev == 1 else [0, 0, 0, 0x29])

    # LLDP remote systems (time mark 0, local port = bridge port): the server on Gi1/0/24 and
    # the core switch on Te1/0/1, which speaks both protocols.
    lldp = [(24, 2, 3, bytes(mac("00-25-90-AB-24-01")), "eth0", "backup-srv01.example.net",
             [(1, bytes([127, 0, 0, 12])), (2, bytes.fromhex("fe80000000000000022590fffeab2401"))]),
            (25, 1, 5, b"Te1/0/17", "TenGigabitEthernet1/0/17", "core-sw01.example.net",
             [(1, bytes([127, 0, 0, 11]))])]
    for port, rem, subtype, portid, desc, name, addrs in lldp:
        idx = f"0.{port}.{rem}"
        r.add(f"1.0.8802.1.1.2.1.4.1.1.6.{idx}", INT, subtype)
        r.hexstr(f"1.0.8802.1.1.2.1.4.1.1.7.{idx}", portid)
        r.add(f"1.0.8802.1.1.2.1.4.1.1.8.{idx}", STR, desc)
        r.add(f"1.0.8802.1.1.2.1.4.1.1.9.{idx}", STR, name)
        # Enabled capabilities: the server is a station only, the core a bridge and router.
        r.hexstr(f"1.0.8802.1.1.2.1.4.1.1.12.{idx}", [0x01, 0x00] if port == 24 else [0x28, 0x00])
        for asub, octets in addrs:
            aidx = f"{idx}.{asub}.{len(octets)}." + ".".join(str(o) for o in octets)
            r.add(f"1.0.8802.1.1.2.1.4.2.1.3.{aidx}", INT, 2)
            r.add(f"1.0.8802.1.1.2.1.4.2.1.4.{aidx}", INT, 1)
    return r


def arp_table(r):
    """The switch's ARP table on its VLAN interfaces: ipNetToMediaPhysAddress for most devices,
    ipNetToPhysicalPhysAddress alone for one printer, and an IPv6 neighbour that is not shown.
    The WLAN VLAN (40) has no interface here, so its clients get no IP."""
    office, printers = 51, 52  # ifIndex of Vlan10 and Vlan30
    media = [(office, "10.20.10.21", "F8-BC-12-4A-01-11"), (office, "10.20.10.22", "F8-BC-12-4A-02-22"),
             (office, "10.20.10.23", "54-E1-AD-7C-03-33"), (office, "10.20.10.24", "54-E1-AD-7C-04-44"),
             (office, "10.20.10.25", "F8-BC-12-4A-05-55"), (office, "10.20.10.61", "3C-52-82-10-06-01"),
             (office, "10.20.10.62", "3C-52-82-10-06-02"), (office, "10.20.10.28", "F8-BC-12-4A-08-88"),
             # A host with two addresses on its one MAC.
             (office, "10.20.10.29", "A4-83-E7-21-09-99"), (office, "10.20.10.129", "A4-83-E7-21-09-99"),
             (office, "10.20.10.32", "54-E1-AD-7C-12-12"), (office, "10.20.10.36", "F8-BC-12-4A-16-16"),
             (printers, "10.20.30.7", "00-80-77-9E-07-70"), (printers, "10.20.30.11", "00-80-77-9E-11-70")]
    for ifindex, ip, m in media:
        r.hexstr(f"1.3.6.1.2.1.4.22.1.2.{ifindex}.{ip}", mac(m))
        r.add(f"1.3.6.1.2.1.4.22.1.4.{ifindex}.{ip}", INT, 3)
    physical = [(printers, 1, [10, 20, 30, 22], "00-80-77-9E-22-70"),
                (office, 2, list(bytes.fromhex("fe80000000000000f8bc12fffe4a1111")), "F8-BC-12-4A-01-11")]
    for ifindex, family, octets, m in physical:
        r.hexstr(f"1.3.6.1.2.1.4.35.1.4.{ifindex}.{family}.{len(octets)}." + ".".join(map(str, octets)), mac(m))


def vlan_bridge_instances(plain):
    """Splits the switch's forwarding table into its VLANs' bridge instances, as an enterprise-9
    switch keeps them: the plain community keeps VLAN 1's rows; each other operational VLAN gets
    a record (served as acc-sw-2f-01@N, community "lantor@N") with its member ports, the trunks
    and its rows. Access ports go by their membership row; the trunks' and the switch's own
    rows are dealt round the VLANs. VLAN 40 numbers its bridge ports 100 higher."""
    fdb = "1.3.6.1.2.1.17.4.3.1."
    vtp_state = "1.3.6.1.4.1.9.9.46.1.3.1.1.2.1."
    vlans = sorted(int(o[len(vtp_state):]) for o, (t, v) in plain.rows.items()
                   if o.startswith(vtp_state) and v == 1 and not 1002 <= int(o[len(vtp_state):]) <= 1005)
    ifindex_of = {int(o.rsplit(".", 1)[1]): v for o, (t, v) in plain.rows.items()
                  if o.startswith("1.3.6.1.2.1.17.1.4.1.2.")}
    member = {ifi: v for ifi, v in ((int(o.rsplit(".", 1)[1]), v) for o, (t, v) in plain.rows.items()
                                    if o.startswith("1.3.6.1.4.1.9.9.68.1.2.2.1.2."))}
    trunks = [bp for bp, ifi in ifindex_of.items() if ifi not in member]
    instances = {vid: Rec() for vid in vlans if vid != 1}
    dealt = 0
    for oid in sorted((o for o in plain.rows if o.startswith(fdb + "2.")), key=lambda o: [int(x) for x in o.split(".")]):
        bp = plain.rows[oid][1]
        if bp in ifindex_of and ifindex_of[bp] in member:
            vid = member[ifindex_of[bp]]
        else:
            vid = vlans[dealt % len(vlans)]
            dealt += 1
        if vid == 1:
            continue
        suffix = oid[len(fdb + "2."):]
        rec = instances[vid]
        shift = 100 if vid == 40 else 0
        for column in (1, 2, 3):
            tag, value = plain.rows.pop(f"{fdb}{column}.{suffix}")
            rec.add(f"{fdb}{column}.{suffix}", tag, value + shift if column == 2 and value else value)
    for vid, rec in instances.items():
        shift = 100 if vid == 40 else 0
        ports = [bp for bp, ifi in ifindex_of.items() if member.get(ifi) == vid or bp in trunks]
        rec.add("1.3.6.1.2.1.17.1.1.0", *plain.rows["1.3.6.1.2.1.17.1.1.0"])
        rec.add("1.3.6.1.2.1.17.1.2.0", INT, len(ports))
        for bp in ports:
            rec.add(f"1.3.6.1.2.1.17.1.4.1.1.{bp + shift}", INT, bp + shift)
            rec.add(f"1.3.6.1.2.1.17.1.4.1.2.{bp + shift}", INT, ifindex_of[bp])
    return instances


def core():
    r = Rec()
    system(r, "Cisco IOS Software [Cupertino], Catalyst L3 Switch Software (CAT9K_IOSXE), Version 17.9.4a",
           "1.3.6.1.4.1.9.1.2494", "core-sw01.example.net", "Building A, ground floor, MDF")
    base = "00-08-E3-FF-FC-"
    ifs = [(1, "Vlan1", 53, 1000000000, base + "00", 1, 1)]
    ifs += [(8 + n, f"TenGigabitEthernet1/0/{n}", 6, 10000000000, base + f"{n:02X}", 1,
             1 if n in (17, 18, 19) else 2)
            for n in range(13, 21)]
    interfaces(r, ifs, {25: "Downlink acc-sw-2f-01", 26: "Downlink acc-sw-3f-01", 27: "Downlink acc-sw-1f-01"})
    # A core switch: bridge ports 1..8 are Te1/0/13..20 (ifIndex 21..28), all full duplex, and
    # behind each downlink it learns what that floor switch learns, and the floor switch itself.
    r.add("1.3.6.1.2.1.17.1.1.0", "4x", bytes(mac(base + "00")).hex())
    r.add("1.3.6.1.2.1.17.1.2.0", INT, 8)
    for bp in range(1, 9):
        r.add(f"1.3.6.1.2.1.17.1.4.1.1.{bp}", INT, bp)
        r.add(f"1.3.6.1.2.1.17.1.4.1.2.{bp}", INT, 20 + bp)
        r.add(f"1.3.6.1.2.1.10.7.2.1.19.{20 + bp}", INT, 3)
    behind = {5: ["70-1F-53-A2-3C-99", "F8-BC-12-4A-01-11", "F8-BC-12-4A-02-22", "00-80-77-9E-07-70",
                  "24-DE-C6-51-21-00"],
              6: ["70-1F-53-A2-4D-99", ROAMING_LAPTOP, "00-80-77-9E-31-70"] + UPLINK_MACS[0:8],
              7: ["70-1F-53-A2-1A-99", "24-DE-C6-51-11-00"] + UPLINK_MACS[11:17]}
    for bp, macs in behind.items():
        for m in macs:
            r.add("1.3.6.1.2.1.17.4.3.1.1." + ".".join(str(o) for o in mac(m)), "4x", bytes(mac(m)).hex())
            r.add("1.3.6.1.2.1.17.4.3.1.2." + ".".join(str(o) for o in mac(m)), INT, bp)
            r.add("1.3.6.1.2.1.17.4.3.1.3." + ".".join(str(o) for o in mac(m)), INT, 3)
    # CDP: the three access switches on Te1/0/17-19 (ifIndex 25-27), each on its Te1/0/1.
    cdp = [(25, 127, 0, 0, 10, "acc-sw-2f-01"), (26, 127, 0, 0, 21, "acc-sw-3f-01"),
           (27, 127, 0, 0, 22, "acc-sw-1f-01")]
    for ifindex, a, b, c, d, name in cdp:
        idx = f"{ifindex}.1"
        r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.3.{idx}", INT, 1)
        r.hexstr(f"1.3.6.1.4.1.9.9.23.1.2.1.1.4.{idx}", [a, b, c, d])
        r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.6.{idx}", STR, name)
        r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.7.{idx}", STR, "TenGigabitEthernet1/0/1")
        r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.8.{idx}", STR, "cisco WS-C2960X-48FPD-L")
        r.hexstr(f"1.3.6.1.4.1.9.9.23.1.2.1.1.9.{idx}", [0, 0, 0, 0x28])
    # The core routes the office VLAN, so its ARP table knows the roaming laptop's address.
    r.hexstr("1.3.6.1.2.1.4.22.1.2.1.10.20.10.55", mac(ROAMING_LAPTOP))
    return r


# The laptop that moves between the two floor switches.
ROAMING_LAPTOP = "8C-16-45-3F-05-05"
# Some of the MACs the 2nd-floor switch learns on its uplink live on the other floors.
UPLINK_MACS = [f"00-50-56-{0x80 + i // 16:02X}-{i:02X}-{(i * 37) % 256:02X}" for i in range(40)]


def floor_switch(name, address_octet, base, location, learnt, half_uplink=False):
    """A 12 x 1G + 1 x 10G access switch with dot1q VLANs; learnt: port -> (vlan, [mac]).
    half_uplink: the uplink runs half duplex, a mismatch with the core's end."""
    r = Rec()
    # Not a Cisco: its VLANs come from the standard Q-BRIDGE table; it still listens to CDP.
    system(r, "Aruba JL259A 2930F-24G-4SFP Switch, revision WC.16.11.0012, ROM WC.16.01.0009",
           "1.3.6.1.4.1.11.2.3.7.11.160", name, location)
    G = 1000000000
    ifs = [(10100 + n, f"GigabitEthernet1/0/{n}", 6, G, base + f"{0x80 + n:02X}", 1,
            1 if n in learnt else 2) for n in range(1, 13)]
    ifs += [(10113, "TenGigabitEthernet1/0/1", 6, 10000000000, base + "99", 1, 1)]
    interfaces(r, ifs)
    r.add("1.3.6.1.2.1.17.1.1.0", "4x", bytes(mac(base + "80")).hex())
    for bp in range(1, 14):
        r.add(f"1.3.6.1.2.1.17.1.4.1.1.{bp}", INT, bp)
        r.add(f"1.3.6.1.2.1.17.1.4.1.2.{bp}", INT, 10100 + bp)
        r.add(f"1.3.6.1.2.1.10.7.2.1.19.{10100 + bp}", INT, 2 if bp == 13 and half_uplink else 3)
        r.add(f"1.3.6.1.2.1.17.7.1.4.5.1.1.{bp}", GAUGE, learnt.get(bp, (10, []))[0])
    for vid, vlan_name in ((1, "default"), (10, "OFFICE"), (30, "PRINTERS"), (40, "WLAN-AP")):
        r.add(f"1.3.6.1.2.1.17.7.1.4.3.1.1.{vid}", STR, vlan_name)
    for bp, (vlan, macs) in learnt.items():
        for m in macs:
            r.add("1.3.6.1.2.1.17.4.3.1.1." + ".".join(str(o) for o in mac(m)), "4x", bytes(mac(m)).hex())
            r.add("1.3.6.1.2.1.17.4.3.1.2." + ".".join(str(o) for o in mac(m)), INT, bp)
            r.add("1.3.6.1.2.1.17.4.3.1.3." + ".".join(str(o) for o in mac(m)), INT, 3)
    # CDP: the core on the uplink.
    idx = "10113.1"
    r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.3.{idx}", INT, 1)
    r.hexstr(f"1.3.6.1.4.1.9.9.23.1.2.1.1.4.{idx}", [127, 0, 0, 11])
    r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.6.{idx}", STR, "core-sw01.example.net")
    r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.7.{idx}", STR,
          "TenGigabitEthernet1/0/18" if address_octet == 21 else "TenGigabitEthernet1/0/19")
    r.add(f"1.3.6.1.4.1.9.9.23.1.2.1.1.8.{idx}", STR, "cisco C9500-24Y4C")
    r.hexstr(f"1.3.6.1.4.1.9.9.23.1.2.1.1.9.{idx}", [0, 0, 0, 0x29])
    return r


def floor3(later):
    learnt = {n: (10, [UPLINK_MACS[n - 1]]) for n in range(1, 9)}
    learnt[9] = (30, ["00-80-77-9E-31-70"])  # printer
    if not later:
        learnt[5] = (10, [UPLINK_MACS[4], ROAMING_LAPTOP])
    learnt[13] = (1, ["00-08-E3-FF-FC-12"])  # the core's port, over the uplink
    return floor_switch("acc-sw-3f-01", 21, "70-1F-53-A2-4D-", "Building A, floor 3, rack 3F-01", learnt)


def floor1(later):
    learnt = {n: (10, [UPLINK_MACS[10 + n]]) for n in range(1, 7)}
    learnt[11] = (40, ["24-DE-C6-51-11-00"])  # access point
    if later:
        learnt[3] = (10, [UPLINK_MACS[13], ROAMING_LAPTOP])
    learnt[13] = (1, ["00-08-E3-FF-FC-13"])
    return floor_switch("acc-sw-1f-01", 22, "70-1F-53-A2-1A-", "Building A, floor 1, rack 1F-01", learnt,
                        half_uplink=True)


def server():
    r = Rec()
    system(r, "Linux backup-srv01 6.1.0-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 x86_64",
           "1.3.6.1.4.1.8072.3.2.10", "backup-srv01.example.net", "Building A, floor 2, rack 2F-01")
    interfaces(r, [(1, "lo", 24, 10000000, "", 1, 1), (2, "eth0", 6, 1000000000, "00-25-90-AB-24-01", 1, 1),
                   (3, "eth1", 6, 0, "00-25-90-AB-24-02", 1, 2)])
    return r


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    note = ["Generated by tools/demo/make-snmprec.py; edit that script, not this file."]
    plain = switch()
    for vid, rec in vlan_bridge_instances(plain).items():
        rec.write(os.path.join(out, f"acc-sw-2f-01@{vid}.snmprec"),
                  [f"VLAN {vid}'s bridge instance of the demo access switch (community lantor@{vid})"] + note)
    plain.write(os.path.join(out, "acc-sw-2f-01.snmprec"), ["Demo access switch, served on 127.0.0.10"] + note)
    core().write(os.path.join(out, "core-sw01.snmprec"), ["Demo CDP/LLDP neighbour, served on 127.0.0.11"] + note)
    server().write(os.path.join(out, "backup-srv01.snmprec"), ["Demo LLDP neighbour, served on 127.0.0.12"] + note)
    for later in (False, True):
        tail = "-later" if later else ""
        when = [", after the laptop moved" if later else ""]
        floor3(later).write(os.path.join(out, f"acc-sw-3f-01{tail}.snmprec"),
                            ["Demo floor-3 access switch, served on 127.0.0.21" + when[0]] + note)
        floor1(later).write(os.path.join(out, f"acc-sw-1f-01{tail}.snmprec"),
                            ["Demo floor-1 access switch, served on 127.0.0.22" + when[0]] + note)


if __name__ == "__main__":
    main()
