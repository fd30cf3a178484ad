#!/usr/bin/env python3
"""portledger-cli against real switch recordings served by snmpsim (scripts/snmpsim-run).

usage: snmpsim-run --endpoint 127.0.0.N:161 RECORDINGS_DIR -- cli_recordings.py PORTLEDGER_CLI RECORDINGS_DIR \
       SENDTRACE_LIB

For every served recording (community = file base name) one whole run must complete, and its
rows must show what the recording implies: the bridge ports with their interfaces, VLANs,
speeds (ifHighSpeed for saturated ports), duplex, status, learnt MACs, and the ports that have
CDP or LLDP neighbours with those neighbours, and the IPs the ARP table gives learnt devices. The
neighbours' own addresses are loopback addresses where nothing answers, so their MAC addresses
stay empty. The ARP tables hold real (non-loopback) addresses: the send trace shows that the run
sent to the switch and its neighbours only.
Fails when no recording is served.
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile
import unittest

CLI, RECORDINGS, SENDTRACE = sys.argv[1:4]
del sys.argv[1:4]
ENDPOINT = os.environ.get("PL_SNMPSIM_ENDPOINT", "")
COMMUNITIES = os.environ.get("PL_SNMPSIM_COMMUNITIES", "").split()

IFTYPES = {1: "other", 2: "regular1822", 3: "hdh1822", 4: "ddnX25", 5: "rfc877x25", 6: "csmacd",
           7: "iso88023Csmacd", 32: "frameRelay", 37: "atm", 53: "propVirtual", 62: "fastEther", 94: "adsl",
           142: "ipForward", 149: "atmVirtual"}
STATUS = {1: "up", 2: "down", 3: "testing", 5: "dormant", 6: "notPresent", 7: "lowerLayerDown"}
DUPLEX = {1: "unknown", 2: "half duplex", 3: "full duplex"}


def load_registries(folder="/usr/share/ieee-data"):
    """{hex digits of a prefix: organisation} from the IEEE csv files; 9, 7 and 6 digit prefixes."""
    import csv
    names = {}
    for name in ("oui.csv", "mam.csv", "iab.csv", "oui36.csv"):  # later files win, MA-S last
        with open(os.path.join(folder, name), newline="", encoding="utf-8") as f:
            for rec in csv.DictReader(f):
                names[rec["Assignment"].upper()] = rec["Organization Name"]
    return names


REGISTRIES = load_registries()


def vendor(mac):
    digits = mac.replace("-", "").upper()
    if len(digits) != 12:
        return ""
    if int(digits[:2], 16) & 0x02:
        return "(locally administered)"
    for n in (9, 7, 6):
        if digits[:n] in REGISTRIES:
            return REGISTRIES[digits[:n]]
    return ""


def text(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def ident(raw):
    """A neighbour name, port or id: hex octets when it holds a control byte, else text."""
    if any(b < 0x20 or b == 0x7F for b in raw):
        return "-".join(f"{b:02X}" for b in raw)
    return text(raw)


def lldp_id(subtype, raw, port):
    """An LLDP chassis id or port id by its subtype: MAC form, IPv4/IPv6 address, else ident()."""
    if subtype == (3 if port else 4) and len(raw) == 6:
        return mac_text(raw)
    if subtype == (4 if port else 5) and raw:
        if raw[0] == 1 and len(raw) == 5:
            return ".".join(str(b) for b in raw[1:])
        if raw[0] == 2 and len(raw) == 17:
            return ":".join(f"{(raw[i] << 8) | raw[i + 1]:x}" for i in range(1, 17, 2))
    return ident(raw)


def to_int(raw, default):
    try:
        v = int(raw.decode("ascii") if isinstance(raw, bytes) else raw)
    except (ValueError, UnicodeDecodeError):
        return default
    return v if -2**31 <= v < 2**31 else default


def mac_text(octets):
    return "-".join(f"{b:02X}" for b in octets[:6])


class Recording:
    """The recording as the agent serves it: value bytes by OID, walked in numeric order."""

    def __init__(self, path):
        self.values = {}
        with open(path, "rb") as f:
            for line in f:
                line = line.rstrip(b"\r\n")
                if not line or line.startswith(b"#"):
                    continue
                oid, tag, value = line.split(b"|", 2)
                oid = tuple(int(x) for x in oid.decode().split("."))
                if oid in self.values:
                    continue
                self.values[oid] = bytes.fromhex(value.decode()) if tag.endswith(b"x") else value
        self.order = sorted(self.values)

    def walk(self, prefix):
        p = tuple(int(x) for x in prefix.split("."))
        return [(o, self.values[o]) for o in self.order if o[:len(p)] == p and len(o) > len(p)]

    def numbers(self, prefix):
        return [to_int(v, 0) for _, v in self.walk(prefix)]


def arp_ips(rec):
    """{MAC text: its IPv4 addresses joined by ", "} from ipNetToMediaPhysAddress, then the
    IPv4 rows of ipNetToPhysicalPhysAddress for addresses the first lacked."""
    ips, seen = {}, set()
    rows = [(o[11:], v) for o, v in rec.walk("1.3.6.1.2.1.4.22.1.2") if len(o) == 15]
    rows += [(o[13:], v) for o, v in rec.walk("1.3.6.1.2.1.4.35.1.4") if len(o) == 17 and o[11:13] == (1, 4)]
    for octets, v in rows:
        ip = ".".join(str(c) for c in octets)
        if len(v) != 6 or ip in seen:
            continue
        seen.add(ip)
        ips.setdefault(mac_text(v), []).append(ip)
    return {m: ", ".join(a) for m, a in ips.items()}


def expected_rows(rec):
    """The port rows that a run of this recording gives, keyed by bridge port."""
    ifindex = [to_int(v, 0) for _, v in rec.walk("1.3.6.1.2.1.2.2.1.1")]
    n = len(ifindex)
    e = [{"ifIndex": i, "descr": "", "alias": "", "mac": "", "type": 0, "speed": 0, "admin": 0, "oper": 0, "bridge": -1,
          "vlanId": -1, "vlan": "", "duplex": 0, "devices": [], "remote": None} for i in ifindex]

    def column(prefix, key, conv):
        for k, (_, v) in enumerate(rec.walk(prefix)[:n]):
            e[k][key] = conv(v)

    column("1.3.6.1.2.1.2.2.1.2", "descr", text)
    column("1.3.6.1.2.1.2.2.1.6", "mac", mac_text)
    column("1.3.6.1.2.1.2.2.1.3", "type", lambda v: to_int(v, 0))
    column("1.3.6.1.2.1.2.2.1.5", "speed", lambda v: int(v) if 0 <= int(v) < 2**32 else 0)
    column("1.3.6.1.2.1.2.2.1.7", "admin", lambda v: to_int(v, 0))
    column("1.3.6.1.2.1.2.2.1.8", "oper", lambda v: to_int(v, 0))
    high = {o[-1]: int(v) for o, v in rec.walk("1.3.6.1.2.1.31.1.1.1.15")}
    for x in e:
        if x["speed"] == 4294967295 and x["ifIndex"] in high:
            x["speed"] = high[x["ifIndex"]] * 1000000
    alias = {o[-1]: text(v) for o, v in rec.walk("1.3.6.1.2.1.31.1.1.1.18")}
    for x in e:
        x["alias"] = alias.get(x["ifIndex"], "")

    def by_ifindex(i):
        return next((x for x in e if x["ifIndex"] == i), None)

    def by_bridge(p):
        return next((x for x in e if x["bridge"] == p), None)

    ports = rec.numbers("1.3.6.1.2.1.17.1.4.1.1")
    for p, i in zip(ports, rec.numbers("1.3.6.1.2.1.17.1.4.1.2")):
        x = by_ifindex(i)
        if x:
            x["bridge"] = p
    for o, v in rec.walk("1.3.6.1.2.1.10.7.2.1.19"):
        x = by_ifindex(o[-1])
        if x:
            x["duplex"] = to_int(v, 1)

    vendor9 = rec.values.get((1, 3, 6, 1, 2, 1, 1, 2, 0), b"").split(b".")[6:7] == [b"9"]
    if vendor9:
        names = {o[-1]: text(v) for o, v in rec.walk("1.3.6.1.4.1.9.9.46.1.3.1.1.4")}
        for o, v in rec.walk("1.3.6.1.4.1.9.9.68.1.2.2.1.2"):
            x = by_ifindex(o[-1])
            if x:
                x["vlanId"] = to_int(v, -1)
                x["vlan"] = names.get(x["vlanId"], "")
    else:
        for o, v in rec.walk("1.3.6.1.2.1.17.7.1.4.5.1.1"):
            x = by_bridge(o[-1])
            if x:
                x["vlanId"] = to_int(v, -1)
        for o, v in rec.walk("1.3.6.1.2.1.17.7.1.4.3.1.1"):
            for x in e:
                if x["vlanId"] != -1 and x["vlanId"] == o[-1]:
                    x["vlan"] = text(v)

    for prefix, first in (("1.3.6.1.2.1.17.4.3.1.2", 11), ("1.3.6.1.2.1.17.7.1.2.2.1.2", 14)):
        for o, v in rec.walk(prefix):
            x = by_bridge(to_int(v, 0))
            if x:
                m = "-".join(f"{c:02X}" for c in o[first:])
                if m not in x["devices"]:
                    x["devices"].append(m)

    cdp = rec.walk("1.3.6.1.4.1.9.9.23.1.2.1.1.4")
    ids = [ident(v) for _, v in rec.walk("1.3.6.1.4.1.9.9.23.1.2.1.1.6")]
    cports = [ident(v) for _, v in rec.walk("1.3.6.1.4.1.9.9.23.1.2.1.1.7")]
    for k, (o, v) in enumerate(cdp):
        x = by_ifindex(o[-2])
        if x:
            x["remote"] = {"name": ids[k], "port": cports[k], "ip": ".".join(str(b) for b in v) if len(v) <= 4 else "",
                           "cdp": True, "lldp": False}
    lldp = rec.walk("1.0.8802.1.1.2.1.4.1.1.7")
    descs = [ident(v) for _, v in rec.walk("1.0.8802.1.1.2.1.4.1.1.8")]
    sysnames = [ident(v) for _, v in rec.walk("1.0.8802.1.1.2.1.4.1.1.9")]
    chassis_types = [to_int(v, 0) for _, v in rec.walk("1.0.8802.1.1.2.1.4.1.1.4")]
    chassis = [v for _, v in rec.walk("1.0.8802.1.1.2.1.4.1.1.5")]
    port_types = [to_int(v, 0) for _, v in rec.walk("1.0.8802.1.1.2.1.4.1.1.6")]
    for k, (o, port_id) in enumerate(lldp):
        x = by_bridge(o[12])
        if x and not x["remote"]:
            name, port = sysnames[k], descs[k]
            if not name and k < len(chassis) and chassis[k]:
                name = lldp_id(chassis_types[k] if k < len(chassis_types) else 0, chassis[k], False)
            if not port and port_id:
                port = lldp_id(port_types[k] if k < len(port_types) else 0, port_id, True)
            x["remote"] = {"name": name, "port": port, "ip": "", "cdp": False, "lldp": True}
    for o, _ in rec.walk("1.0.8802.1.1.2.1.4.2.1.3"):
        x = by_bridge(o[12])
        if x and x["remote"] and o[14] == 1 and o[15] == 4:
            x["remote"]["ip"] = ".".join(str(c) for c in o[16:20])
            x["remote"]["lldp"] = True

    arp = arp_ips(rec)
    rows = {}
    for x in e:
        if x["bridge"] == -1:
            continue
        row = {"port": str(x["bridge"]), "interfaceName": x["descr"],
               "portDescription": x["alias"], "vlan": x["vlan"],
               "interfaceIndex": str(x["ifIndex"]), "switchMacAddress": x["mac"],
               "type": IFTYPES.get(x["type"], "other"), "speed": str(x["speed"] // 1000000),
               "duplex": DUPLEX.get(x["duplex"], ""), "adminStatus": STATUS.get(x["admin"], "unknown"),
               "operStatus": STATUS.get(x["oper"], "unknown"), "deviceName": "", "deviceMacAddress": "",
               "deviceVendor": "", "ip": "", "devicePort": "", "cdp": False, "lldp": False, "children": []}
        r, d = x["remote"], x["devices"]
        if r:
            row.update(deviceName=r["name"], ip=r["ip"], devicePort=r["port"], cdp=r["cdp"], lldp=r["lldp"])
        elif len(d) == 1:
            row["deviceMacAddress"] = d[0]
            row["deviceVendor"] = vendor(d[0])
            row["ip"] = arp.get(d[0], "")
        elif len(d) > 1:
            row["deviceName"] = f"Several devices ({len(d)})"
            row["children"] = [{"deviceName": "", "deviceMacAddress": m, "deviceVendor": vendor(m),
                                "ip": arp.get(m, "")} for m in d]
        rows[row["port"]] = row
    return rows


def neighbour_addresses(rec):
    """Every IPv4 address the CDP cache and the LLDP management table give neighbours."""
    cdp = {".".join(str(b) for b in v) for _, v in rec.walk("1.3.6.1.4.1.9.9.23.1.2.1.1.4") if len(v) == 4}
    lldp = {".".join(str(c) for c in o[16:20]) for o, _ in rec.walk("1.0.8802.1.1.2.1.4.2.1.3")
            if o[14:16] == (1, 4)}
    return cdp | lldp


def learnt_ips(rows):
    """How many learnt devices (port rows without a neighbour, and children) show an IP."""
    return sum(1 for r in rows.values() if not (r["cdp"] or r["lldp"]) and r["ip"]) + \
        sum(1 for r in rows.values() for c in r["children"] if c["ip"])


class Recordings(unittest.TestCase):
    def check(self, community):
        host = ENDPOINT.rsplit(":", 1)[0]
        with tempfile.TemporaryDirectory(prefix="cli-recordings-") as folder:
            trace = os.path.join(folder, "send-trace")
            env = dict(os.environ, LD_PRELOAD=SENDTRACE, PL_SEND_TRACE=trace)
            # Recordings hold no VLAN bridge instances: a short time-out for those contexts.
            p = subprocess.run([CLI, "--format", "json", "--community", community, "--timeout", "1000", "--retries",
                                "1", "--vlan-timeout", "200", host], capture_output=True, timeout=240, env=env)
            with open(trace, encoding="ascii") as f:
                sent = {line.rsplit(":", 1)[0] for line in f.read().split()}
        self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace"))
        doc = json.loads(p.stdout)
        rec = Recording(os.path.join(RECORDINGS, community + ".snmprec"))
        self.assertIn(host, sent)
        self.assertEqual(sent - {host} - neighbour_addresses(rec), set())
        self.assertEqual(sent & {ip for ips in arp_ips(rec).values() for ip in ips.split(", ")}, set())
        self.assertEqual(doc["error"], "")
        got = {r["port"]: r for r in doc["rows"]}
        want = expected_rows(rec)
        self.assertGreater(len(want), 0)
        self.assertEqual(sorted(got, key=int), sorted(want, key=int))
        uptime = [int(v) for _, v in rec.walk("1.3.6.1.2.1.1.3")]
        changes = {o[-1]: int(v) for o, v in rec.walk("1.3.6.1.2.1.2.2.1.9")}
        for port in want:
            with self.subTest(community=community, port=port):
                # Reckoned back from the moment of reading: an ISO time a change that can be told
                # exactly; null when the agent gives none, or changed before its uptime wrapped.
                change = got[port].pop("lastChange")
                ticks = changes.get(int(want[port]["interfaceIndex"]), -1)
                if not uptime or uptime[0] < 0 or ticks < 0 or ticks > uptime[0]:
                    self.assertIsNone(change)
                else:
                    when = datetime.datetime.strptime(change, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)
                    age = (uptime[0] if ticks == 0 else uptime[0] - ticks) // 100
                    now = datetime.datetime.now(datetime.timezone.utc)
                    self.assertLess(abs((now - when).total_seconds() - age), 600)
                self.assertEqual(got[port], want[port])
        return want

    def test_cisco_c3750(self):
        self.assertIn("cisco-ios-c3750", COMMUNITIES, "cisco-ios-c3750.snmprec is not served")
        rows = self.check("cisco-ios-c3750")
        # The CDP cache names neighbours on several ports; the recording has no LLDP neighbours.
        self.assertGreaterEqual(sum(r["cdp"] for r in rows.values()), 2)
        self.assertFalse(any(r["lldp"] for r in rows.values()))
        # Its ARP table (9 rows) names none of the MACs of its plain-community forwarding table:
        # no learnt device has an IP here.
        self.assertEqual(learnt_ips(rows), 0)

    def test_arista_7150s(self):
        self.assertIn("arista-7150s", COMMUNITIES, "arista-7150s.snmprec is not served")
        rows = self.check("arista-7150s")
        self.assertIn("10000", {r["speed"] for r in rows.values()})
        self.assertGreaterEqual(learnt_ips(rows), 3)
        self.assertTrue(any(r["lldp"] and r["ip"] for r in rows.values()))
        # These LLDP neighbours give no port description: their port ids (interface names) show.
        self.assertEqual((rows["47"]["devicePort"], rows["48"]["devicePort"]), ("Ethernet23", "Ethernet24"))


if __name__ == "__main__":
    if not ENDPOINT or not COMMUNITIES:
        print(f"no recordings served from {RECORDINGS}: run this through scripts/snmpsim-run", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
