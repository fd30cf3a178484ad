#!/usr/bin/env python3
"""portledger-cli end to end, inside a private network namespace (scripts/netns-run).

usage: cli_e2e.py PORTLEDGER_CLI SNMP_TEST_AGENT DEMO_DIR FIXTURE_DIR SENDTRACE_LIB

Serves the demo switch, its neighbours and a router with an ARP table (community "lantor") and a
small Q-BRIDGE fixture (community "s3cret") with snmp-test-agent on 127.0.0.10-13 and 127.0.0.30,
runs whole queries and checks the json, csv and text output, the exit status and stderr, and
(with the send trace preloaded) where the packets of a run went.
"""
import csv
import io
import json
import os
import pty
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

CLI, AGENT, DEMO, FIXTURES, SENDTRACE = sys.argv[1:6]
del sys.argv[1:6]

# The program reads Meridex.UDL beside itself, and scripts/demo puts one into the build folder:
# run a copy from a folder of its own so that these checks see no inventory names.
_PRIVATE_DIR = tempfile.TemporaryDirectory(prefix="cli-e2e-")
CLI = shutil.copy(CLI, os.path.join(_PRIVATE_DIR.name, "portledger-cli"))

FIELDS = ["port", "interfaceName", "portDescription", "vlan", "interfaceIndex", "switchMacAddress", "type", "speed", "duplex",
          "adminStatus", "operStatus", "lastChange", "deviceName", "deviceMacAddress", "deviceVendor", "ip", "devicePort", "cdp",
          "lldp", "children"]
CAPTIONS = ["Port", "Interface name", "Description", "VLAN", "Interface index", "MAC address", "Type", "Speed (mbit/s)", "Duplex",
            "Admin. status", "Oper. status", "Last change", "Device name", "MAC address", "Vendor", "IP", "Port", "CDP", "LLDP"]
# Short time-outs for the queries that are meant to fail.
FAST = ["--timeout", "200", "--retries", "0"]

agent = None


def setUpModule():
    global agent
    if os.environ.get("PL_IN_NETNS") != "1":
        raise unittest.SkipTest("must run inside scripts/netns-run")
    agent = subprocess.Popen(
        [AGENT, "--community", "lantor", f"127.0.0.10={DEMO}/acc-sw-2f-01.snmprec",
         f"127.0.0.11={DEMO}/core-sw01.snmprec", f"127.0.0.12={DEMO}/backup-srv01.snmprec",
         f"127.0.0.13={FIXTURES}/arp-router.snmprec", f"127.0.0.21={DEMO}/acc-sw-3f-01.snmprec",
         f"127.0.0.22={DEMO}/acc-sw-1f-01.snmprec",
         "--community", "s3cret", f"127.0.0.30={FIXTURES}/qbridge-text.snmprec"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    for line in agent.stdout:
        lines.append(line)
        if line.startswith("ready"):
            return
    raise RuntimeError("snmp-test-agent did not start:\n" + "".join(lines))


def tearDownModule():
    if agent:
        agent.terminate()
        agent.wait(5)


def run(*args, cli=CLI):
    p = subprocess.run([cli, *args], capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8")


def by_port(rows):
    return {r["port"]: r for r in rows if r["port"]}


class DemoSwitchJson(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rc, cls.out, cls.err = run("--format", "json", "127.0.0.10")
        cls.doc = json.loads(cls.out)
        cls.ports = by_port(cls.doc["rows"])

    def test_exit_status_and_quiet_stderr(self):
        # stderr is no terminal here, so no progress either.
        self.assertEqual((self.rc, self.err), (0, ""))
        self.assertEqual(self.doc["host"], "127.0.0.10")
        self.assertEqual(self.doc["error"], "")
        self.assertEqual(list(self.doc), ["host", "error", "rows"])

    def test_every_row_has_the_contract_fields(self):
        self.assertEqual(len(self.doc["rows"]), 26)
        for row in self.doc["rows"]:
            self.assertEqual(list(row), FIELDS)
            for f in FIELDS[:16]:
                if f != "lastChange":
                    self.assertIsInstance(row[f], str, f)
            # The demo switch gives ifLastChange and sysUpTime: every change is known.
            self.assertRegex(row["lastChange"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
            self.assertIsInstance(row["cdp"], bool)
            self.assertIsInstance(row["lldp"], bool)
            for child in row["children"]:
                self.assertEqual(list(child), ["deviceName", "deviceMacAddress", "deviceVendor", "ip"])
        self.assertEqual([r["port"] for r in self.doc["rows"]], [str(n) for n in range(1, 27)])

    def test_switch_cells(self):
        # port: interfaceName, portDescription, vlan, interfaceIndex, switchMacAddress, type, speed, duplex,
        # admin, oper
        cases = {
            "1": ("GigabitEthernet1/0/1", "Desk 2.01 Jensen", "OFFICE", "10101", "70-1F-53-A2-3C-81", "csmacd", "1000", "full duplex", "up", "up"),
            "7": ("GigabitEthernet1/0/7", "Printer 2F-PR1", "PRINTERS", "10107", "70-1F-53-A2-3C-87", "csmacd", "100", "half duplex", "up", "up"),
            "10": ("GigabitEthernet1/0/10", "", "OFFICE", "10110", "70-1F-53-A2-3C-8A", "csmacd", "10", "unknown", "down", "down"),
            "19": ("GigabitEthernet1/0/19", "AP 2F-North", "WLAN-AP", "10119", "70-1F-53-A2-3C-93", "csmacd", "1000", "full duplex", "up", "up"),
            "23": ("GigabitEthernet1/0/23", "", "MGMT", "10123", "70-1F-53-A2-3C-97", "csmacd", "10", "unknown", "up", "lowerLayerDown"),
            # 10G: ifSpeed saturated, ifHighSpeed 10000; a trunk port has no VLAN membership.
            "25": ("TenGigabitEthernet1/0/1", "Uplink core-sw01 Te1/0/17", "", "10125", "70-1F-53-A2-3C-99", "csmacd", "10000", "full duplex", "up", "up"),
            "26": ("TenGigabitEthernet1/0/2", "Uplink spare", "", "10126", "70-1F-53-A2-3C-9A", "csmacd", "10000", "unknown", "up", "notPresent"),
        }
        keys = FIELDS[1:11]
        for port, want in cases.items():
            with self.subTest(port=port):
                self.assertEqual(tuple(self.ports[port][k] for k in keys), want)

    def test_device_band(self):
        # port: deviceName, deviceMacAddress, ip, devicePort, cdp, lldp, number of children
        cases = {
            # A learnt device's IPs from the switch's ARP table, then its IPv6 neighbour table.
            "1": ("", "F8-BC-12-4A-01-11", "10.20.10.21, fe80::f8bc:12ff:fe4a:1111", "", False, False, 0),
            # CDP neighbour without an address: shown, not queried, its port's MACs hidden.
            "5": ("SEP001B54C20501", "", "", "Port 1", True, False, 0),
            "6": ("Several devices (3)", "", "", "", False, False, 3),
            "10": ("", "", "", "", False, False, 0),
            "13": ("Several devices (2)", "", "", "", False, False, 2),
            "21": ("Several devices (6)", "", "", "", False, False, 6),
            # LLDP neighbour: the IPv4 management address, not the IPv6 one; MAC from its ifTable.
            "24": ("backup-srv01.example.net", "00-25-90-AB-24-01", "127.0.0.12", "eth0", False, True, 0),
            # CDP neighbour that LLDP reports as well; 41 learnt MACs hidden behind it.
            "25": ("core-sw01.example.net", "00-08-E3-FF-FC-11", "127.0.0.11", "TenGigabitEthernet1/0/17", True, True, 0),
        }
        for port, want in cases.items():
            with self.subTest(port=port):
                r = self.ports[port]
                got = (r["deviceName"], r["deviceMacAddress"], r["ip"], r["devicePort"], r["cdp"], r["lldp"],
                       len(r["children"]))
                self.assertEqual(got, want)

    def test_vendors_from_the_ieee_registries(self):
        # A port's one MAC, a neighbour's MAC, and children: registered and locally administered.
        self.assertEqual(self.ports["1"]["deviceVendor"], "Dell Inc.")
        self.assertEqual(self.ports["24"]["deviceVendor"], "Super Micro Computer, Inc.")
        self.assertEqual(self.ports["25"]["deviceVendor"], "Cisco Systems, Inc")
        self.assertEqual(self.ports["5"]["deviceVendor"], "")
        self.assertEqual(self.ports["6"]["deviceVendor"], "")
        self.assertEqual([c["deviceVendor"] for c in self.ports["21"]["children"]],
                         ["Aruba, a Hewlett Packard Enterprise Company", "Apple, Inc.", "Apple, Inc.",
                          "(locally administered)", "(locally administered)", "Apple, Inc."])

    def test_children_in_walk_order(self):
        self.assertEqual(self.ports["6"]["children"],
                         [{"deviceName": "", "deviceMacAddress": m, "deviceVendor": "Hewlett Packard", "ip": ip}
                          for m, ip in (("3C-52-82-10-06-01", "10.20.10.61"), ("3C-52-82-10-06-02", "10.20.10.62"),
                                        ("3C-52-82-10-06-03", ""))])
        self.assertEqual([c["deviceMacAddress"] for c in self.ports["21"]["children"]],
                         ["24-DE-C6-51-21-00", "6C-4A-85-33-21-03", "B0-BE-83-11-21-04", "DA-A1-19-00-21-01",
                          "DA-A1-19-00-21-02", "F0-18-98-7A-21-05"])


class LearntDeviceIps(unittest.TestCase):
    """IPs from ARP tables: the switch's own and a router's (--arp-from), shown and never contacted."""

    SOURCES = ["127.0.0.13", "127.0.0.98"]  # the router, and a source where nothing answers

    @classmethod
    def setUpClass(cls):
        # Listeners on the two loopback addresses the router's ARP table names.
        cls.traps = []
        for address in ("127.0.0.77", "127.0.0.78"):
            trap = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            trap.bind((address, 161))
            trap.setblocking(False)
            cls.traps.append(trap)
        cls.trace = os.path.join(_PRIVATE_DIR.name, "send-trace")
        env = dict(os.environ, LD_PRELOAD=SENDTRACE, PL_SEND_TRACE=cls.trace)
        args = ["--format", "json", "--timeout", "500", "--retries", "0"]
        for source in cls.SOURCES:
            args += ["--arp-from", source]
        p = subprocess.run([CLI, *args, "127.0.0.10"], capture_output=True, timeout=60, env=env)
        cls.rc, cls.err = p.returncode, p.stderr.decode("utf-8")
        cls.ports = by_port(json.loads(p.stdout)["rows"])
        with open(cls.trace, encoding="ascii") as f:
            cls.sent = f.read().split()

    @classmethod
    def tearDownClass(cls):
        for trap in cls.traps:
            trap.close()

    def test_the_switch_arp_table_fills_ip_cells(self):
        self.assertEqual((self.rc, self.err), (0, ""))
        self.assertEqual(self.ports["9"]["ip"], "10.20.10.29, 10.20.10.129")  # one MAC, two IPs
        self.assertEqual(self.ports["22"]["ip"], "10.20.30.22")  # only in ipNetToPhysicalTable
        # The router's same entry adds nothing; the switch's IPv6 neighbour entry follows the IPv4 one.
        self.assertEqual(self.ports["1"]["ip"], "10.20.10.21, fe80::f8bc:12ff:fe4a:1111")
        # A neighbour keeps its own address; the IP phone has none, its PC's IP stays hidden.
        self.assertEqual(self.ports["25"]["ip"], "127.0.0.11")
        self.assertEqual(self.ports["5"]["ip"], "")

    def test_an_arp_source_adds_ips_the_switch_lacks(self):
        self.assertEqual((self.ports["19"]["ip"], self.ports["20"]["ip"]), ("10.20.40.19", "10.20.40.20"))
        self.assertEqual([c["ip"] for c in self.ports["21"]["children"]],
                         ["", "127.0.0.77", "127.0.0.78", "", "", ""])
        rc, out, _ = run("--format", "json", "127.0.0.10")
        self.assertEqual(rc, 0)
        self.assertEqual(by_port(json.loads(out)["rows"])["19"]["ip"], "")

    def test_no_packet_goes_to_a_learnt_address(self):
        queried = {"127.0.0.10", "127.0.0.11", "127.0.0.12", *self.SOURCES}
        self.assertIn("127.0.0.10:161", self.sent)
        self.assertEqual({line.rsplit(":", 1)[0] for line in self.sent} - queried, set())
        for trap in self.traps:
            with self.assertRaises(BlockingIOError):
                trap.recvfrom(2048)


class DemoSwitchOtherFormats(unittest.TestCase):
    def test_virtual_rows_follow_the_port_rows(self):
        rc, out, _ = run("--format", "json", "--virtual", "127.0.0.10")
        self.assertEqual(rc, 0)
        rows = json.loads(out)["rows"]
        self.assertEqual(len(rows), 32)
        self.assertTrue(all(r["port"] for r in rows[:26]))
        virtual = rows[26:]
        self.assertEqual([(r["interfaceIndex"], r["interfaceName"], r["type"], r["vlan"]) for r in virtual],
                         [("1", "Vlan1", "propVirtual", ""), ("51", "Vlan10", "propVirtual", ""),
                          ("52", "Vlan30", "propVirtual", ""), ("53", "Vlan99", "propVirtual", ""),
                          ("14001", "FastEthernet0", "csmacd", ""), ("14501", "Null0", "other", "")])
        for r in virtual:
            self.assertEqual([r[k] for k in ("port", "speed", "duplex", "adminStatus", "operStatus", "deviceName",
                                             "deviceMacAddress", "deviceVendor", "ip", "devicePort")], [""] * 10)
            self.assertEqual((r["cdp"], r["lldp"], r["children"]), (False, False, []))
        self.assertEqual(virtual[1]["switchMacAddress"], "70-1F-53-A2-3C-C1")
        self.assertEqual(virtual[5]["switchMacAddress"], "")

    def test_csv_children_after_their_port(self):
        rc, out, err = run("--format", "csv", "127.0.0.10")
        self.assertEqual((rc, err), (0, ""))
        lines = list(csv.reader(io.StringIO(out)))
        self.assertEqual(lines[0], CAPTIONS)
        self.assertEqual(len(lines), 1 + 26 + 3 + 2 + 6)
        self.assertTrue(all(len(line) == 19 for line in lines))
        i = next(n for n, line in enumerate(lines) if line[0] == "6")
        self.assertEqual(lines[i][2], "Meeting room Fjord")
        self.assertEqual(lines[i][12], "Several devices (3)")
        for k, mac in enumerate(("3C-52-82-10-06-01", "3C-52-82-10-06-02", "3C-52-82-10-06-03")):
            ip = ("10.20.10.61", "10.20.10.62", "")[k]
            self.assertEqual(lines[i + 1 + k], [""] * 12 + ["", mac, "Hewlett Packard", ip, "", "false", "false"])
        self.assertEqual(lines[i + 4][0], "7")
        core = next(line for line in lines if line[0] == "25")
        self.assertEqual(core[12:], ["core-sw01.example.net", "00-08-E3-FF-FC-11", "Cisco Systems, Inc", "127.0.0.11",
                                     "TenGigabitEthernet1/0/17", "true", "true"])

    def test_text_is_an_aligned_table(self):
        rc, out, err = run("127.0.0.10")
        self.assertEqual((rc, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(len(lines), 1 + 26 + 11)
        header = lines[0]
        self.assertTrue(header.startswith("Port  Interface name"))
        # Speed is right-aligned under its caption; the device name starts where its caption does.
        speed_end = header.index("Speed (mbit/s)") + len("Speed (mbit/s)")
        name_col = header.index("Device name")
        core = next(line for line in lines if "TenGigabitEthernet1/0/1 " in line)
        self.assertEqual(core[speed_end - 5:speed_end], "10000")
        self.assertTrue(core[name_col:].startswith("core-sw01.example.net"))
        child = lines[lines.index(next(line for line in lines if "Several devices (3)" in line)) + 1]
        self.assertEqual(child[:name_col].strip(), "")
        self.assertTrue(child[name_col:].strip().startswith("3C-52-82-10-06-01"))


class SaysWhyEmpty(unittest.TestCase):
    def test_interfaces_without_bridge_port(self):
        # The server answers with its interfaces, none of them a bridge port.
        for fmt in ("text", "json"):
            with self.subTest(fmt=fmt):
                rc, out, err = run("--format", fmt, "127.0.0.12")
                self.assertEqual(rc, 0)
                self.assertEqual(err, "portledger-cli: 127.0.0.12 answered with 3 interfaces but no bridge port: "
                                      "it may be a router, or its bridge table needs another community or context. "
                                      "Give --virtual to see the interfaces.\n")
        rc, out, err = run("--format", "json", "--virtual", "127.0.0.12")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual([r["interfaceName"] for r in json.loads(out)["rows"]], ["lo", "eth0", "eth1"])

    def test_core_switch_has_bridge_ports(self):
        # The floor switches at 127.0.0.21-22 are not served here: their MACs are not asked long.
        rc, out, err = run(*FAST, "--format", "json", "127.0.0.11")
        self.assertEqual((rc, err), (0, ""))
        ports = by_port(json.loads(out)["rows"])
        self.assertEqual(sorted(ports, key=int), [str(n) for n in range(1, 9)])
        # Te1/0/17-19 lead to the floor switches: their neighbours are shown, described by the core.
        self.assertEqual([(ports[p]["interfaceName"], ports[p]["portDescription"], ports[p]["deviceName"])
                          for p in ("5", "6", "7")],
                         [("TenGigabitEthernet1/0/17", "Downlink acc-sw-2f-01", "acc-sw-2f-01"),
                          ("TenGigabitEthernet1/0/18", "Downlink acc-sw-3f-01", "acc-sw-3f-01"),
                          ("TenGigabitEthernet1/0/19", "Downlink acc-sw-1f-01", "acc-sw-1f-01")])
        self.assertEqual(ports["1"]["operStatus"], "down")
        self.assertEqual(ports["7"]["duplex"], "full duplex")


class FreePorts(unittest.TestCase):
    """The demo switch's down ports: Gi1/0/10 for 3 days, Gi1/0/14 for 40, Gi1/0/18 for 100,
    Gi1/0/15 since start-up (143 days), Gi1/0/23 (lower layer down) for 60, Te1/0/2 (not present)
    for 50."""

    def free(self, *args):
        with tempfile.TemporaryDirectory(prefix="cli-e2e-free-") as folder:
            rc, out, err = run("free", "127.0.0.10", "--store", os.path.join(folder, "none.udl"), *args)
            self.assertEqual(err, "portledger-cli: the store of sightings does not have 127.0.0.10: only the "
                                  "switch's own state was counted\n")
            return rc, out

    def test_days(self):
        for days, want in ((None, ["GigabitEthernet1/0/14", "GigabitEthernet1/0/15", "GigabitEthernet1/0/18",
                                   "GigabitEthernet1/0/23", "TenGigabitEthernet1/0/2"]),
                           ("45", ["GigabitEthernet1/0/15", "GigabitEthernet1/0/18", "GigabitEthernet1/0/23",
                                   "TenGigabitEthernet1/0/2"]),
                           ("2", ["GigabitEthernet1/0/10", "GigabitEthernet1/0/14", "GigabitEthernet1/0/15",
                                  "GigabitEthernet1/0/18", "GigabitEthernet1/0/23", "TenGigabitEthernet1/0/2"])):
            with self.subTest(days=days):
                rc, out = self.free("--format", "json", *(["--days", days] if days else []))
                self.assertEqual(rc, 0)
                doc = json.loads(out)
                self.assertEqual((doc["switch"], doc["days"], doc["storeHasSwitch"]),
                                 ("127.0.0.10", int(days or 30), False))
                self.assertEqual([p["port"] for p in doc["ports"]], want)
                started = [p for p in doc["ports"] if p["port"] == "GigabitEthernet1/0/15"][0]
                self.assertEqual(started["unchanged"], "since start-up (142 d)")
                self.assertIsNone(started["lastDevice"])

    def test_text_and_bad_days(self):
        rc, out = self.free("--days", "90")
        self.assertEqual(rc, 0)
        lines = out.splitlines()
        self.assertEqual(lines[0].split(), ["Port", "Description", "Last", "change", "Last", "device"])
        self.assertEqual([line.split()[0] for line in lines[1:]], ["GigabitEthernet1/0/15", "GigabitEthernet1/0/18"])
        rc, out, err = run("free", "127.0.0.10", "--days", "0")
        self.assertEqual((rc, out), (2, ""))
        self.assertIn("--days must be a whole number from 1 to 36500, not '0'", err)


class DemoNetworkSweep(unittest.TestCase):
    """The demo network swept from the access switch: floor 1's uplink runs half duplex against
    the core's full duplex, and the sweep says so; no other link disagrees."""

    def sweep(self, *args):
        with tempfile.TemporaryDirectory(prefix="cli-e2e-store-") as folder:
            udl = os.path.join(folder, "Sightings.udl")
            with open(udl, "w") as f:
                f.write("[oledb]\nProvider=SQLite;Data Source=" + os.path.join(folder, "sightings.db") + "\n")
            return run("sweep", "127.0.0.10", "--allow", "127.0.0.0/24", "--store", udl, *args)

    def test_duplex_mismatch_in_text_and_json(self):
        want = "duplex mismatch: core-sw01.example.net Te1/0/19 full, acc-sw-1f-01 Te1/0/1 half"
        rc, out, err = self.sweep()
        self.assertEqual(rc, 0, err)
        self.assertEqual([line for line in out.splitlines() if "mismatch" in line], [want])
        rc, out, err = self.sweep("--format", "json")
        self.assertEqual(rc, 0, err)
        [mismatch] = json.loads(out)["mismatches"]
        self.assertEqual((mismatch["kind"], mismatch["text"]), ("duplex", want))
        self.assertEqual([(e["address"], e["port"], e["duplex"]) for e in mismatch["ends"]],
                         [("127.0.0.11", "TenGigabitEthernet1/0/19", "full duplex"),
                          ("127.0.0.22", "TenGigabitEthernet1/0/1", "half duplex")])


class OddTexts(unittest.TestCase):
    def test_json_decodes_utf8_else_latin1_and_escapes(self):
        rc, out, err = run("--format", "json", "--community", "s3cret", "127.0.0.30")
        self.assertEqual((rc, err), (0, ""))
        self.assertIn('Port 1, \\"uplink\\"', out)
        self.assertIn("tab\\there", out)
        ports = by_port(json.loads(out)["rows"])
        self.assertEqual(ports["1"]["interfaceName"], 'Port 1, "uplink"')
        self.assertEqual(ports["2"]["interfaceName"], "B\u00fcro")
        self.assertEqual(ports["3"]["interfaceName"], "tab\there")
        # Q-BRIDGE VLANs: a name in Latin-1, a VLAN without a name.
        self.assertEqual([ports[p]["vlan"] for p in "123"], ["default", "F\u00f6rs\u00e4ljning", ""])
        # 25G from ifHighSpeed, 2.5G from the unsigned 32-bit ifSpeed.
        self.assertEqual([ports[p]["speed"] for p in "123"], ["25000", "1000", "2500"])
        # One MAC reported by both forwarding tables and two filtering databases is listed once.
        self.assertEqual(ports["2"]["deviceMacAddress"], "5C-26-0A-00-00-01")
        self.assertEqual([c["deviceMacAddress"] for c in ports["3"]["children"]],
                         ["5C-26-0A-00-00-02", "5C-26-0A-00-00-03"])

    def test_csv_quotes_and_text_stays_aligned(self):
        rc, out, _ = run("--format", "csv", "--community", "s3cret", "127.0.0.30")
        self.assertEqual(rc, 0)
        self.assertIn('"Port 1, ""uplink"""', out)
        lines = list(csv.reader(io.StringIO(out)))
        self.assertEqual([line[1] for line in lines[1:4]], ['Port 1, "uplink"', "B\u00fcro", "tab\there"])
        rc, out, _ = run("--community", "s3cret", "127.0.0.30")
        self.assertEqual(rc, 0)
        lines = out.splitlines()
        self.assertNotIn("\t", out)
        speed_end = lines[0].index("Speed (mbit/s)") + len("Speed (mbit/s)")
        self.assertEqual([line[speed_end - 5:speed_end] for line in lines[1:4]], ["25000", " 1000", " 2500"])


class Failures(unittest.TestCase):
    def test_dead_host_exits_1_with_the_message(self):
        start = time.monotonic()
        rc, out, err = run("--format", "json", *FAST, "127.0.0.99")
        self.assertLess(time.monotonic() - start, 5)
        self.assertEqual(rc, 1)
        doc = json.loads(out)
        self.assertEqual(doc["rows"], [])
        self.assertNotEqual(doc["error"], "")
        # A refusal at once is said alone: the run's "retries reached" would contradict it.
        self.assertEqual(err, "portledger-cli: 127.0.0.99 refused the request at once: "
                         "nothing listens on UDP port 161 there.\n")

    def test_wrong_community_gets_no_answer(self):
        rc, _, err = run(*FAST, "127.0.0.30")
        self.assertEqual(rc, 1)
        # The plain sentence first, then the run's own text as one detail line.
        lines = err.splitlines()
        self.assertEqual(lines[0], "portledger-cli: No answer from 127.0.0.30 after 1 try of 0.2 s: check the "
                                   "address, the community, and that the switch allows SNMP from this host.", err)
        self.assertEqual(len(lines), 2, err)
        self.assertTrue(lines[1].startswith("portledger-cli: detail: Error, setting for number of retries reached. "
                                            "Due to previous exception: "), err)
        rc, _, err = run("--community", " s3cret ", "127.0.0.30")
        self.assertEqual((rc, err), (0, ""))

    def test_usage_errors_exit_2(self):
        cases = [[], ["--format"], ["--format", "xml", "127.0.0.10"], ["--bogus", "127.0.0.10"],
                 ["127.0.0.10", "127.0.0.11"], ["--community"], ["--timeout", "abc", "127.0.0.10"],
                 ["--retries", "-1", "127.0.0.10"], ["  "], ["--udl"]]
        for args in cases:
            with self.subTest(args=args):
                rc, out, err = run(*args)
                self.assertEqual((rc, out), (2, ""))
                self.assertTrue(err.startswith("portledger-cli: "), err)
                self.assertIn("usage: portledger-cli", err)

    def test_failed_text_run_prints_no_table(self):
        rc, out, err = run(*FAST, "127.0.0.99")
        self.assertEqual((rc, out), (1, ""))
        self.assertTrue(err.startswith("portledger-cli: "), err)

    def test_bad_addresses_exit_2_before_any_packet(self):
        # Where the parts' low eight bits would have sent 127.0.0.300, and where 0.0.0.0 goes.
        trap = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        trap.bind(("127.0.0.44", 161))
        trap.setblocking(False)
        this_host = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        this_host.bind(("127.0.0.1", 161))
        this_host.setblocking(False)
        try:
            cases = {
                "999.1.1.1": "'999.1.1.1' is not an IPv4 or IPv6 address",
                "127.0.0.300": "'127.0.0.300' is not an IPv4 or IPv6 address",
                "1.2.3": "'1.2.3' is not an IPv4 or IPv6 address",
                "0x7f.0.0.1": "'0x7f.0.0.1' is not an IPv4 or IPv6 address",
                "not-an-ip": "'not-an-ip' is not an IPv4 or IPv6 address, and no IPv4 or IPv6 address was found for that host name",
                "0.0.0.0": "'0.0.0.0' is an address of this host (0.0.0.0/8): nothing was sent.",
                "224.0.0.5": "'224.0.0.5' is a multicast address: nothing was sent.",
                "255.255.255.255": "'255.255.255.255' is the broadcast address: nothing was sent.",
                "240.0.0.1": "'240.0.0.1' is a reserved address (240.0.0.0/4): nothing was sent.",
                "169.254.1.1": "'169.254.1.1' is a link-local address (169.254.0.0/16): nothing was sent.",
            }
            for address, message in cases.items():
                with self.subTest(address=address):
                    rc, out, err = run(*FAST, address)
                    self.assertEqual((rc, out, err), (2, "", "portledger-cli: " + message + "\n"))
                with self.subTest(arp_source=address):
                    rc, out, err = run(*FAST, "--arp-from", "127.0.0.13", "--arp-from", address, "127.0.0.10")
                    self.assertEqual((rc, out, err), (2, "", "portledger-cli: --arp-from: " + message + "\n"))
            for socket_ in (trap, this_host):
                with self.assertRaises(BlockingIOError):
                    socket_.recvfrom(2048)
        finally:
            trap.close()
            this_host.close()

    def test_a_host_name_that_resolves_is_queried(self):
        # A silent listener on 127.0.0.1:161: the run fails, but its request arrives there.
        listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        listener.bind(("127.0.0.1", 161))
        listener.setblocking(False)
        try:
            rc, out, err = run("--format", "json", *FAST, "localhost")
            self.assertEqual(rc, 1)
            self.assertEqual(json.loads(out)["host"], "localhost")
            self.assertTrue(err.startswith("portledger-cli: "), err)
            request, _ = listener.recvfrom(2048)
            self.assertIn(b"lantor", request)
        finally:
            listener.close()

    def test_help_and_version(self):
        # The bare words are subcommands, never host names to look up.
        for args in (["--help"], ["help"]):
            rc, out, err = run(*args)
            self.assertEqual((rc, err), (0, ""), args)
            self.assertTrue(out.startswith("usage: portledger-cli"), args)
            commands = out.split("Commands:\n")[1].split("Query of one switch:")[0]
            self.assertEqual([line.split()[0] for line in commands.splitlines()],
                             ["sweep", "find", "free", "map", "help", "version"], args)
        # Not first, such a word is refused as an address before any name lookup.
        for word in ("help", "version", "find", "sweep"):
            rc, out, err = run("--timeout", "100", word)
            self.assertEqual((rc, out), (2, ""), word)
            self.assertTrue(err.startswith("portledger-cli: '%s' is a command, not an address" % word), err)
        for args in (["--version"], ["version"]):
            rc, out, err = run(*args)
            self.assertEqual((rc, err), (0, ""), args)
            # From the program's own version resource.
            self.assertRegex(out, r"^portledger-cli \d+\.\d+\.\d+\.\d+\n\(c\) \d{4} Veltrana\n$", args)


class Secrets(unittest.TestCase):
    def test_community_from_the_environment_or_a_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "community")
            with open(path, "w") as f:
                f.write(" s3cret \nsecond line\n")
            cases = [
                ([], {"PORTLEDGER_COMMUNITY": " s3cret "}, 0),
                (["--community-file", path], {}, 0),
                # The argument wins over the variable; the file over the variable too.
                (["--community", "s3cret"], {"PORTLEDGER_COMMUNITY": "wrong"}, 0),
                (["--community-file", path], {"PORTLEDGER_COMMUNITY": "wrong"}, 0),
                ([], {"PORTLEDGER_COMMUNITY": "wrong"}, 1),
            ]
            for args, env, status in cases:
                with self.subTest(args=args, env=env):
                    p = subprocess.run([CLI, *FAST, *args, "127.0.0.30"], capture_output=True, timeout=60,
                                       env=dict(os.environ, **env))
                    self.assertEqual(p.returncode, status, p.stderr)
                    self.assertNotIn(b"s3cret", p.stderr)

    def test_secrets_leave_the_environment_and_cores_are_off(self):
        # A silent agent keeps the query waiting while its process is looked at.
        listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        listener.bind(("127.0.0.46", 161))
        listener.settimeout(20)
        env = dict(os.environ, PORTLEDGER_COMMUNITY="community-x71", PORTLEDGER_AUTH_PASSPHRASE="auth-pass-x72",
                   PORTLEDGER_PRIV_PASSPHRASE="priv-pass-x73", PL_OTHER="kept")
        p = subprocess.Popen([CLI, "--timeout", "5000", "--retries", "0", "127.0.0.46"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env)
        try:
            request, _ = listener.recvfrom(2048)
            self.assertIn(b"community-x71", request)
            with open(f"/proc/{p.pid}/environ", "rb") as f:
                environ = f.read()
            with open(f"/proc/{p.pid}/cmdline", "rb") as f:
                cmdline = f.read()
            with open(f"/proc/{p.pid}/limits") as f:
                limits = f.read()
        finally:
            p.kill()
            p.communicate()
            listener.close()
        for secret in (b"community-x71", b"auth-pass-x72", b"priv-pass-x73"):
            self.assertNotIn(secret, environ)
            self.assertNotIn(secret, cmdline)
        self.assertIn(b"PL_OTHER=kept", environ)
        core = [line.split() for line in limits.splitlines() if line.startswith("Max core file size")]
        self.assertEqual(core[0][4:6], ["0", "0"], limits)

    def test_files_must_be_regular_and_small(self):
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "fifo")
            os.mkfifo(fifo)
            big = os.path.join(d, "big")
            with open(big, "wb") as f:
                f.write(b"x" * (1024 * 1024 + 1))
            v3 = ["--snmp-version", "3", "--user", "u", "--level", "authNoPriv", "--auth-passphrase-file"]
            cases = [
                (["--udl", "/dev/zero"], "--udl: cannot read '/dev/zero': not a regular file"),
                (["--udl", fifo], f"--udl: cannot read '{fifo}': not a regular file"),
                (["--udl", big], f"--udl: cannot read '{big}': larger than 1 MiB"),
                (["--community-file", fifo], f"--community-file: cannot read '{fifo}': not a regular file"),
                (v3 + ["/dev/zero"], "--auth-passphrase-file: cannot read '/dev/zero': not a regular file"),
                (v3 + [fifo], f"--auth-passphrase-file: cannot read '{fifo}': not a regular file"),
            ]
            for args, message in cases:
                with self.subTest(args=args):
                    # A FIFO without a writer must not hang the program, nor /dev/zero fill its memory.
                    rc, out, err = run(*FAST, *args, "127.0.0.10")
                    self.assertEqual((rc, out), (2, ""))
                    self.assertIn("portledger-cli: " + message + "\n", err)


class ProgressAndLog(unittest.TestCase):
    def test_progress_only_on_a_terminal(self):
        master, slave = pty.openpty()
        try:
            p = subprocess.run([CLI, "--format", "json", "127.0.0.10"], stdout=subprocess.PIPE, stderr=slave,
                               timeout=60)
            os.close(slave)
            slave = -1
            seen = b""
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                seen += chunk
        finally:
            if slave >= 0:
                os.close(slave)
            os.close(master)
        self.assertEqual(p.returncode, 0)
        self.assertEqual(len(json.loads(p.stdout)["rows"]), 26)
        text = seen.decode()
        for percent in ("  5%", " 48%", " 52%", "100%"):
            self.assertIn("127.0.0.10: " + percent, text)

    def test_log_beside_the_program_only_when_asked(self):
        with tempfile.TemporaryDirectory() as d:
            for sub, args in (("on", ["--log"]), ("off", [])):
                os.mkdir(os.path.join(d, sub))
                shutil.copy(CLI, os.path.join(d, sub, "portledger-cli"))
                rc, _, err = run(*args, "127.0.0.10", cli=os.path.join(d, sub, "portledger-cli"))
                self.assertEqual(rc, 0)
                # Where the log went is said, as the program's folder may not be writable.
                self.assertEqual(
                    err, f"portledger-cli: trace log written to {os.path.join(d, sub, 'Portledger.log')}\n" if args else ""
                )
            self.assertFalse(os.path.exists(os.path.join(d, "off", "Portledger.log")))
            with open(os.path.join(d, "on", "Portledger.log"), "rb") as f:
                log = f.read()
            self.assertTrue(log.startswith(b"Property: ifIndex  OID: 1.3.6.1.2.1.2.2.1.1\r\nReplies: 32\r\n"), log[:80])
            self.assertIn(b"Property: lldpRemIndex  OID: 1.0.8802.1.1.2.1.4.2.1.3\r\n", log)
            self.assertNotIn(b"\n", log.replace(b"\r\n", b""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
