#!/usr/bin/env python3
"""portledger-cli over IPv6 end to end, inside a private network namespace (scripts/netns-run).

usage: cli_ipv6.py PORTLEDGER_CLI SNMP_TEST_AGENT FIXTURE_DIR SEND_TRACE_LIB

snmp-test-agent serves core-v6 (tests/data/ipv6) on [::1] only and edge-v4 on 127.0.0.61. A
query of [::1]:1161 shows core-v6's ports; a sweep from edge-v4 reaches core-v6, which edge-v4's
LLDP table gives only as ::1, when --allow holds ::1, and the send trace shows every datagram
the sweep sent; find takes the IPv6 address of a learnt device in any standard form.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI, AGENT, FIXTURES, SEND_TRACE = sys.argv[1:5]
del sys.argv[1:5]

_PRIVATE_DIR = tempfile.TemporaryDirectory(prefix="cli-ipv6-")
CLI = shutil.copy(CLI, os.path.join(_PRIVATE_DIR.name, "portledger-cli"))
os.environ["XDG_CONFIG_HOME"] = os.path.join(_PRIVATE_DIR.name, "config")
FAST = ["--timeout", "300", "--retries", "1"]

agents = []


def start_agent(*served):
    agent = subprocess.Popen([AGENT, "--community", "lantor"] + [f"{a}={FIXTURES}/{n}.snmprec" for a, n in served],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    for line in agent.stdout:
        lines.append(line)
        if line.startswith("ready"):
            agents.append(agent)
            return "".join(lines)
    raise RuntimeError("snmp-test-agent did not start:\n" + "".join(lines))


def setUpModule():
    if os.environ.get("PL_IN_NETNS") != "1":
        raise unittest.SkipTest("must run inside scripts/netns-run")
    # The query's port (1161) and the sweep's (161); edge-v4 is core-v6's neighbour on both.
    start_agent(("[::1]:1161", "core-v6"), ("127.0.0.61:1161", "edge-v4"), ("[::1]", "core-v6"),
                ("127.0.0.61", "edge-v4"))


def tearDownModule():
    for agent in agents:
        agent.terminate()
        agent.wait()
        agent.stdout.close()


def cli(*args, env=None):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60, env=env)


def traced(*args):
    """The run and the "ADDRESS:PORT" line of each datagram it sent."""
    with tempfile.TemporaryDirectory(prefix="cli-ipv6-trace-") as folder:
        trace = os.path.join(folder, "sends")
        r = cli(*args, env=dict(os.environ, LD_PRELOAD=SEND_TRACE, PL_SEND_TRACE=trace))
        sends = set()
        if os.path.exists(trace):
            with open(trace) as f:
                sends = {line.strip() for line in f}
        return r, sends


class Query(unittest.TestCase):
    def test_the_agent_binds_loopback_only(self):
        r = subprocess.run([AGENT, f"[::2]:1161={FIXTURES}/core-v6.snmprec"], capture_output=True, text=True,
                           timeout=30)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("binds only to 127.x.x.x or ::1", r.stdout + r.stderr)

    def test_rows_of_a_switch_reachable_only_over_ipv6(self):
        for typed in ("[::1]:1161", "[0:0:0:0:0:0:0:1]:1161"):
            with self.subTest(typed=typed):
                r, sends = traced(*FAST, "--format", "json", typed)
                self.assertEqual(r.returncode, 0, r.stderr)
                doc = json.loads(r.stdout)
                self.assertEqual(doc["error"], "")
                rows = {row["port"]: row for row in doc["rows"]}
                self.assertEqual(sorted(rows), ["1", "2", "3", "4"])
                # One ip text: IPv4 and IPv6 joined as the IP cells are.
                self.assertEqual((rows["1"]["deviceMacAddress"], rows["1"]["ip"]),
                                 ("00-50-56-06-00-21", "10.6.0.33, 2001:db8:6::21"))
                self.assertEqual(rows["2"]["ip"], "2001:db8:6::22")
                # Both families given: IPv4 shown and asked. Only IPv6: asked over IPv6.
                self.assertEqual((rows["3"]["deviceName"], rows["3"]["ip"], rows["3"]["deviceMacAddress"]),
                                 ("edge-v4", "127.0.0.61", "02-00-04-00-00-04"))
                self.assertEqual((rows["4"]["deviceName"], rows["4"]["ip"], rows["4"]["deviceMacAddress"]),
                                 ("loop-v6", "::1", "02-00-06-00-00-04"))
                self.assertEqual(sends, {"[::1]:1161", "127.0.0.61:1161"})

    def test_refused_texts_send_nothing(self):
        cases = {
            "ff02::1": "'ff02::1' is a multicast address (ff00::/8): nothing was sent.",
            "fe80::1": "'fe80::1' is a link-local address (fe80::/10) without a zone: nothing was sent.",
            "[::]:1161": "'[::]:1161' is the unspecified address (::): nothing was sent.",
            "2001:db8::1::": "'2001:db8::1::' is not an IPv4 or IPv6 address",
            "[::1]:0": "'[::1]:0' is not an IPv4 or IPv6 address (brackets hold an IPv6 address, and a port "
                       "follows as [address]:port)",
        }
        for typed, message in cases.items():
            with self.subTest(typed=typed):
                r, sends = traced(*FAST, typed)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr.strip(), "portledger-cli: " + message)
                self.assertEqual(sends, set())


class Sweep(unittest.TestCase):
    def test_the_ipv6_only_neighbour_is_swept_inside_the_prefixes(self):
        r, sends = traced("sweep", *FAST, "127.0.0.61", "--allow", "127.0.0.0/8", "--allow", "::1",
                          "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        doc = json.loads(r.stdout)
        switches = {s["address"]: s for s in doc["switches"]}
        self.assertEqual(sorted(switches), ["127.0.0.61", "::1"])
        self.assertEqual((switches["::1"]["name"], switches["::1"]["hop"], switches["::1"]["error"]),
                         ("core-v6", 1, ""))
        [uplink] = switches["127.0.0.61"]["neighbours"]
        self.assertEqual((uplink["name"], uplink["address"], uplink["state"]), ("core-v6", "::1", "swept"))
        self.assertEqual(sends, {"127.0.0.61:161", "[::1]:161"})

    def test_outside_the_prefixes_no_packet_goes_to_it(self):
        r, sends = traced("sweep", *FAST, "127.0.0.61", "--allow", "127.0.0.0/8", "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        doc = json.loads(r.stdout)
        self.assertEqual([s["address"] for s in doc["switches"]], ["127.0.0.61"])
        [uplink] = doc["switches"][0]["neighbours"]
        self.assertEqual((uplink["address"], uplink["state"]), ("::1", "outside"))
        self.assertEqual(sends, {"127.0.0.61:161"})

    def test_ipv6_prefixes_wider_than_32_are_refused(self):
        r = cli("sweep", "127.0.0.61", "--allow", "2001:db8::/31")
        self.assertEqual(r.returncode, 2)
        self.assertIn('--allow: "2001:db8::/31" is wider than /32', r.stderr)

    def test_find_takes_any_standard_form_of_a_stored_ipv6_address(self):
        with tempfile.TemporaryDirectory(prefix="cli-ipv6-store-") as folder:
            udl = os.path.join(folder, "Sightings.udl")
            with open(udl, "w") as f:
                f.write("[oledb]\nProvider=SQLite;Data Source=" + os.path.join(folder, "sightings.db") + "\n")
            r = cli("sweep", *FAST, "[::1]", "--allow", "::1", "--store", udl)
            self.assertEqual(r.returncode, 0, r.stderr)
            for text in ("2001:db8:6::22", "2001:0DB8:0006:0000:0000:0000:0000:0022", "[2001:db8:6:0::22]"):
                with self.subTest(text=text):
                    r = cli("find", text, "--store", udl, "--format", "json")
                    self.assertEqual(r.returncode, 0, r.stderr)
                    [device] = json.loads(r.stdout)["devices"]
                    self.assertEqual(device["macAddress"], "00-50-56-06-00-22")
                    self.assertEqual([(p["switchAddress"], p["port"]) for p in device["places"]], [("::1", "Gi1/0/2")])


if __name__ == "__main__":
    unittest.main()
