#!/usr/bin/env python3
"""portledger-cli sweep end to end, inside a private network namespace (scripts/netns-run).

usage: cli_sweep.py PORTLEDGER_CLI SNMP_TEST_AGENT FIXTURE_DIR SEND_TRACE_LIB

Serves the sweep's fixture network (tests/data/sweep) with snmp-test-agent on 127.0.1.N and
checks the documented JSON shape, the CSV rows, the exit status, the usage errors, with the
send trace preloaded every address a sweep sent a datagram to, and with a store of sightings a
device that moved between two sweeps. access-1 has an agent of its own, so that it can change.
"""
import csv
import io
import json
import os
import pty
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

CLI, AGENT, FIXTURES, SEND_TRACE = sys.argv[1:5]
del sys.argv[1:5]

# No inventory beside the program: a private copy. The default store of sightings lives in the
# settings folder: a private one too.
_PRIVATE_DIR = tempfile.TemporaryDirectory(prefix="cli-sweep-")
CLI = shutil.copy(CLI, os.path.join(_PRIVATE_DIR.name, "portledger-cli"))
os.environ["XDG_CONFIG_HOME"] = os.path.join(_PRIVATE_DIR.name, "config")

NETWORK = {"127.0.1.1": "core", "127.0.1.2": "dist-1", "127.0.1.3": "dist-2", "127.0.1.11": "access-1",
           "127.0.1.12": "access-2", "127.0.1.13": "access-3", "127.0.1.14": "access-4"}
FAST = ["--timeout", "200", "--retries", "0"]

agents = {}


def start_agent(key, served):
    agent = subprocess.Popen([AGENT, "--community", "lantor"] + [f"{a}={FIXTURES}/{n}.snmprec" for a, n in served],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    for line in agent.stdout:
        lines.append(line)
        if line.startswith("ready"):
            agents[key] = agent
            return
    raise RuntimeError("snmp-test-agent did not start:\n" + "".join(lines))


def stop_agent(key):
    agent = agents.pop(key, None)
    if agent:
        agent.terminate()
        agent.wait()
        agent.stdout.close()


def setUpModule():
    if os.environ.get("PL_IN_NETNS") != "1":
        raise unittest.SkipTest("must run inside scripts/netns-run")
    start_agent("network", [(a, n) for a, n in NETWORK.items() if a != "127.0.1.11"])
    start_agent("access-1", [("127.0.1.11", "access-1")])
    start_agent("special", [("127.0.1.50", "special")])


def tearDownModule():
    for key in list(agents):
        stop_agent(key)


def sweep(*args):
    return subprocess.run([CLI, "sweep", *FAST, *args], capture_output=True, text=True, timeout=60)


SHAPE = {
    "top": {"seed": str, "settings": str, "startedAt": int, "finishedAt": int, "cancelled": bool, "switches": list,
            "mismatches": list},
    "switch": {"address": str, "name": str, "hop": int, "error": str, "uplinks": list, "neighbours": list,
               "devices": list},
    "uplink": {"ifIndex": int, "port": str},
    "neighbour": {"ifIndex": int, "port": str, "name": str, "remotePort": str, "address": str, "bridge": bool,
                  "capabilities": str, "state": str},
    "device": {"mac": str, "ips": list, "vendor": str, "name": str, "ifIndex": int, "port": str,
               "vlan": (int, type(None)), "placement": str},
}


class Json(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.result = sweep("127.0.1.1", "--allow", "127.0.0.0/8", "--format", "json")
        cls.doc = json.loads(cls.result.stdout)

    def expect_shape(self, obj, kind):
        fields = set(SHAPE[kind])
        if kind == "switch" and obj["error"]:
            # A failed switch says what to check, as a failed query does.
            fields.add("advice")
            self.assertIsInstance(obj["advice"], str)
        self.assertEqual(set(obj), fields, kind)
        for field, types in SHAPE[kind].items():
            self.assertIsInstance(obj[field], types, f"{kind}.{field}")

    def test_exit_status_and_documented_shape(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual(self.result.stderr, "")
        self.expect_shape(self.doc, "top")
        for s in self.doc["switches"]:
            self.expect_shape(s, "switch")
            for kind, key in (("uplink", "uplinks"), ("neighbour", "neighbours"), ("device", "devices")):
                for item in s[key]:
                    self.expect_shape(item, kind)

    def test_switches_errors_and_the_outside_neighbour(self):
        switches = {s["address"]: s for s in self.doc["switches"]}
        self.assertEqual(set(switches), set(NETWORK) | {"127.0.1.9"})
        self.assertNotEqual(switches["127.0.1.9"]["error"], "")
        self.assertEqual([a for a, s in switches.items() if s["error"]], ["127.0.1.9"])
        self.assertEqual(switches["127.0.1.9"]["advice"],
                         "127.0.1.9 refused the request at once: nothing listens on UDP port 161 there.")
        router = [n for n in switches["127.0.1.1"]["neighbours"] if n["address"] == "10.99.0.1"]
        self.assertEqual([(n["name"], n["state"], n["bridge"], n["capabilities"]) for n in router],
                         [("edge-router", "outside", False, "router")])
        self.assertNotIn("lantor", self.doc["settings"])

    def test_devices_placed(self):
        placed = {(d["mac"], s["address"], d["port"], d["placement"], d["vlan"])
                  for s in self.doc["switches"] for d in s["devices"]}
        self.assertIn(("00-50-56-00-0E-03", "127.0.1.14", "Gi0/3", "edge", 40), placed)
        self.assertIn(("00-50-56-00-77-01", "127.0.1.2", "Gi0/3", "behind", 1), placed)
        self.assertEqual(len(placed), 12)


class OtherFormats(unittest.TestCase):
    def test_csv_one_row_per_device(self):
        r = sweep("127.0.1.1", "--allow", "127.0.1.0/24", "--format", "csv")
        self.assertEqual(r.returncode, 0, r.stderr)
        rows = list(csv.reader(io.StringIO(r.stdout)))
        self.assertEqual(rows[0], ["Switch", "Switch name", "Port", "MAC address", "IP addresses", "Vendor",
                                   "Device name", "VLAN", "Placement"])
        self.assertEqual(len(rows), 13)
        self.assertIn(["127.0.1.13", "access-3", "Gi0/4", "00-50-56-00-99-01"], [row[:4] for row in rows])

    def test_text_names_the_outside_neighbour_and_the_dead_switch(self):
        r = sweep("127.0.1.1", "--allow", "127.0.0.0/8", "--hops", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("10.99.0.1 edge-router not queried: outside the allowed prefixes", r.stdout)
        self.assertIn("127.0.1.11 access-1 not queried: beyond the hop limit", r.stdout)
        self.assertRegex(r.stdout, r"127\.0\.1\.9 dead-sw, hop 1: .+\n  127\.0\.1\.9 refused the request at once: "
                                   r"nothing listens on UDP port 161 there\.\n")

    def test_arp_sources_are_read_for_each_switch(self):
        # A router outside the network's neighbours whose ARP table names a device of access-4.
        with tempfile.TemporaryDirectory(prefix="cli-sweep-arp-") as folder:
            router = os.path.join(folder, "router.snmprec")
            with open(router, "w") as f:
                f.write("1.3.6.1.2.1.1.5.0|4|router\n1.3.6.1.2.1.4.22.1.2.40.10.77.0.3|4x|005056000e03\n")
            agent = subprocess.Popen([AGENT, "--community", "lantor", f"127.0.1.60={router}"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            try:
                for line in agent.stdout:
                    if line.startswith("ready"):
                        break
                # 10.20.14.3 comes from the core's own ARP table.
                for args, ips in ((["--arp-from", "127.0.1.60"], ["10.20.14.3", "10.77.0.3"]), ([], ["10.20.14.3"])):
                    with self.subTest(args=args):
                        r = sweep("127.0.1.1", "--allow", "127.0.1.0/24", "--vlan-timeout", "300", "--format",
                                  "json", *args)
                        self.assertEqual(r.returncode, 0, r.stderr)
                        found = [d["ips"] for s in json.loads(r.stdout)["switches"] for d in s["devices"]
                                 if d["mac"] == "00-50-56-00-0E-03"]
                        self.assertEqual(found, [ips])
            finally:
                agent.terminate()
                agent.wait()
                agent.stdout.close()


class SendTrace(unittest.TestCase):
    """Each datagram the program sends is a line "ADDRESS:PORT" in the trace."""

    def traced_sweep(self, *args):
        with tempfile.TemporaryDirectory(prefix="cli-sweep-trace-") as folder:
            trace = os.path.join(folder, "sends")
            env = dict(os.environ, LD_PRELOAD=SEND_TRACE, PL_SEND_TRACE=trace)
            r = subprocess.run([CLI, "sweep", *FAST, *args], capture_output=True, text=True, timeout=60, env=env)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(trace) as f:
                return {line.strip() for line in f if line.strip()}

    def test_only_the_seed_and_allowed_neighbours_get_packets(self):
        cases = [
            # The router at 10.99.0.1 is a neighbour of the seed: listed, never sent anything.
            (["--allow", "127.0.0.0/8"], set(NETWORK) | {"127.0.1.9"}),
            # The access switches are neighbours of dist-1 and dist-2, outside this prefix: not even
            # asked for their port MACs.
            (["--allow", "127.0.1.0/30"], {"127.0.1.1", "127.0.1.2", "127.0.1.3"}),
            # The seed outside the prefixes is still queried; of its neighbours only the dead switch is inside.
            (["--allow", "127.0.1.8/29"], {"127.0.1.1", "127.0.1.9"}),
        ]
        for allow, expected in cases:
            with self.subTest(allow=allow):
                sends = self.traced_sweep("127.0.1.1", *allow)
                self.assertEqual({line.rsplit(":", 1)[0] for line in sends}, expected)
                self.assertEqual({line.rsplit(":", 1)[1] for line in sends}, {"161"})


def traced(*args):
    """The exit status and the set of addresses the program sent a datagram to."""
    with tempfile.TemporaryDirectory(prefix="cli-sweep-trace-") as folder:
        trace = os.path.join(folder, "sends")
        env = dict(os.environ, LD_PRELOAD=SEND_TRACE, PL_SEND_TRACE=trace)
        command = [CLI, "sweep", *FAST, *args[1:]] if args[0] == "sweep" else [CLI, *FAST, *args]
        r = subprocess.run(command, capture_output=True, text=True, timeout=60, env=env)
        sends = set()
        if os.path.exists(trace):
            with open(trace) as f:
                sends = {line.strip().rsplit(":", 1)[0] for line in f if line.strip()}
        return r, sends


# The special switch (127.0.1.50) has switches at 0.0.0.0, 224.0.0.5, 255.255.255.255, 169.254.1.1 and
# 240.0.0.1 as CDP neighbours, a laptop (LLDP station only) at 127.0.1.51, and an LLDP switch at "127.0.1.300".
SPECIAL_ALLOW = ["--allow", "0.0.0.0/8", "--allow", "224.0.0.0/8", "--allow", "255.0.0.0/8", "--allow",
                 "169.254.0.0/16", "--allow", "240.0.0.0/8", "--allow", "127.0.1.0/24"]


class NoPacketWhereItDoesNotBelong(unittest.TestCase):
    def test_a_sweep_sends_to_no_special_address_and_no_laptop(self):
        cases = [
            ([], {"127.0.1.50"}),
            # The laptop is asked only when every neighbour is; the special addresses never.
            (["--query-any-neighbour"], {"127.0.1.50", "127.0.1.51"}),
        ]
        for extra, expected in cases:
            with self.subTest(extra=extra):
                r, sends = traced("sweep", "127.0.1.50", *SPECIAL_ALLOW, *extra)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(sends, expected)

    def test_a_query_asks_no_neighbour_at_a_special_or_malformed_address(self):
        # Not 127.0.1.44, where the low eight bits of 127.0.1.300 lead; the laptop is asked for its port
        # as a query always did, since the switch was typed as a loopback address.
        r, sends = traced("127.0.1.50")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sends, {"127.0.1.50", "127.0.1.51"})
        self.assertIn("127.0.1.300", r.stdout)

    def test_the_neighbours_not_queried_say_why(self):
        r = sweep("127.0.1.50", *SPECIAL_ALLOW)
        self.assertEqual(r.returncode, 0, r.stderr)
        for line in ["neighbour 127.0.1.51 laptop not queried: not a switch (capabilities: station only)",
                     "neighbour 0.0.0.0 sw-0.0.0.0 not queried: an address of this host (0.0.0.0/8)",
                     "neighbour 224.0.0.5 sw-224.0.0.5 not queried: a multicast address",
                     "neighbour 255.255.255.255 sw-255.255.255.255 not queried: the broadcast address",
                     "neighbour 169.254.1.1 sw-169.254.1.1 not queried: a link-local address (169.254.0.0/16)",
                     "neighbour 240.0.0.1 sw-240.0.0.1 not queried: a reserved address (240.0.0.0/4)"]:
            self.assertIn(line, r.stdout)
        doc = json.loads(sweep("127.0.1.50", *SPECIAL_ALLOW, "--format", "json").stdout)
        neighbours = {n["name"]: (n["address"], n["state"], n["capabilities"]) for n in doc["switches"][0]["neighbours"]}
        self.assertEqual(neighbours["laptop"], ("127.0.1.51", "not-a-switch", "station only"))
        self.assertEqual(neighbours["sw-224.0.0.5"], ("224.0.0.5", "special-address", "switch, IGMP"))
        self.assertEqual(neighbours["bad-address"], ("", "no-address", "bridge"))

    def test_a_special_seed_exits_2_before_any_packet(self):
        for seed, why in [("224.0.0.5", "a multicast address"), ("0.0.0.0", "an address of this host (0.0.0.0/8)"),
                          ("255.255.255.255", "the broadcast address")]:
            with self.subTest(seed=seed):
                r, sends = traced("sweep", seed, "--allow", "127.0.0.0/8")
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr, f"portledger-cli: '{seed}' is {why}: nothing was sent.\n")
                self.assertEqual(sends, set())


class Progress(unittest.TestCase):
    def test_counts_on_a_terminal_only(self):
        master, slave = pty.openpty()
        try:
            p = subprocess.run([CLI, "sweep", *FAST, "127.0.1.1", "--allow", "127.0.0.0/8", "--parallel", "2",
                                "--format", "json"], stdout=subprocess.PIPE, stderr=slave, timeout=60)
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
        self.assertEqual(len(json.loads(p.stdout)["switches"]), 8)
        text = seen.decode()
        self.assertIn("sweep: queued 1, running 0, done 0, failed 0", text)
        self.assertIn("sweep: queued 0, running 0, done 7, failed 1", text)


class Store(unittest.TestCase):
    def tearDown(self):
        stop_agent("access-1")
        start_agent("access-1", [("127.0.1.11", "access-1")])

    def find(self, udl, text):
        r = subprocess.run([CLI, "find", text, "--store", udl, "--format", "json"], capture_output=True, text=True,
                           timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)["devices"]

    def test_a_moved_device_keeps_its_earlier_place(self):
        with tempfile.TemporaryDirectory(prefix="cli-sweep-store-") as folder:
            udl = os.path.join(folder, "Sightings.udl")
            with open(udl, "w") as f:
                f.write("[oledb]\nProvider=SQLite;Data Source=" + os.path.join(folder, "sightings.db") + "\n")
            self.assertEqual(sweep("127.0.1.1", "--allow", "127.0.0.0/8", "--store", udl).returncode, 0)
            stop_agent("access-1")
            start_agent("access-1", [("127.0.1.11", "access-1-moved")])
            r = sweep("127.0.1.1", "--allow", "127.0.0.0/8", "--store", udl)
            self.assertEqual(r.returncode, 0, r.stderr)
            [device] = self.find(udl, "0050.5600.0b03")
            self.assertEqual([(p["switchAddress"], p["port"], p["current"]) for p in device["places"]],
                             [("127.0.1.11", "Gi0/4", True), ("127.0.1.11", "Gi0/3", False)])
            # The device that stayed has one place; the switch's name came from its neighbours.
            [device] = self.find(udl, "00:50:56:00:0b:02")
            self.assertEqual([(p["switchName"], p["port"]) for p in device["places"]], [("access-1", "Gi0/2")])

    def test_without_store_the_default_store_is_used(self):
        r = sweep("127.0.1.1", "--allow", "127.0.1.0/30", "--hops", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        default = os.path.join(os.environ["XDG_CONFIG_HOME"], "Veltrana", "Sightings.udl")
        self.assertTrue(os.path.exists(default))
        r = subprocess.run([CLI, "find", "00-50-56-00-88-01", "--format", "json"], capture_output=True, text=True,
                           timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(r.stdout)["devices"][0]["places"][0]["port"], "Gi0/6")

    def test_a_store_that_cannot_be_opened_costs_no_packet(self):
        with tempfile.TemporaryDirectory(prefix="cli-sweep-trace-") as folder:
            trace = os.path.join(folder, "sends")
            env = dict(os.environ, LD_PRELOAD=SEND_TRACE, PL_SEND_TRACE=trace)
            missing = os.path.join(folder, "missing.udl")
            r = subprocess.run([CLI, "sweep", *FAST, "127.0.1.1", "--allow", "127.0.0.0/8", "--store", missing],
                               capture_output=True, text=True, timeout=60, env=env)
            self.assertEqual(r.returncode, 1)
            self.assertIn("The store of sightings at " + missing, r.stderr)
            self.assertFalse(os.path.exists(trace) and os.path.getsize(trace))


class Interrupt(unittest.TestCase):
    """A signal, or a kill, in the middle of a sweep: the switches done stay stored.

    access-1 takes requests and never answers, so dist-1, which asks it for its port's MAC,
    stays in flight while the others finish."""

    TIMEOUT_MS = 20000  # a walk that waited this out would show plainly

    def setUp(self):
        stop_agent("access-1")
        self.silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.silent.bind(("127.0.1.11", 161))
        self.silent.settimeout(30)
        self.folder = tempfile.TemporaryDirectory(prefix="cli-sweep-int-")
        self.use_store("sightings")

    def use_store(self, name):
        self.db = os.path.join(self.folder.name, name + ".db")
        self.udl = os.path.join(self.folder.name, name + ".udl")
        with open(self.udl, "w") as f:
            f.write("[oledb]\nProvider=SQLite;Data Source=" + self.db + "\n")

    def tearDown(self):
        self.silent.close()
        self.folder.cleanup()
        start_agent("access-1", [("127.0.1.11", "access-1")])

    def start_midway(self, *more):
        """A sweep with dist-1 in flight and at least three switches stored."""
        # An earlier sweep's requests (several at once) may still wait in the silent socket.
        timeout = self.silent.gettimeout()
        self.silent.settimeout(0)
        try:
            while True:
                self.silent.recvfrom(65536)
        except BlockingIOError:
            pass
        self.silent.settimeout(timeout)
        p = subprocess.Popen([CLI, "sweep", "--timeout", str(self.TIMEOUT_MS), "--retries", "2", "127.0.1.1",
                              "--allow", "127.0.0.0/8", "--parallel", "2", "--store", self.udl, *more],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            self.silent.recvfrom(65536)
            for _ in range(600):
                with sqlite3.connect(self.db) as c:
                    if c.execute("SELECT count(*) FROM sweep_switches").fetchone()[0] >= 3:
                        return p
                time.sleep(0.05)
            self.fail("three switches were not stored")
        except BaseException:
            p.kill()
            p.communicate()
            raise

    def find_router(self):
        r = subprocess.run([CLI, "find", "00-50-56-00-88-01", "--store", self.udl, "--format", "json"],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)["devices"][0]["places"][0]["port"]

    def test_a_signal_keeps_the_switches_done_and_marks_the_sweep_cancelled(self):
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=sig.name):
                self.use_store(sig.name)
                p = self.start_midway("--format", "json")
                p.send_signal(sig)
                try:
                    out, err = p.communicate(timeout=self.TIMEOUT_MS / 1000 - 5)
                finally:
                    if p.poll() is None:
                        p.kill()
                        p.communicate()
                self.assertEqual(p.returncode, status, err)
                self.assertIn("cancelled by " + sig.name, err)
                doc = json.loads(out)
                self.assertTrue(doc["cancelled"])
                done = {s["address"] for s in doc["switches"]}
                self.assertTrue({"127.0.1.1", "127.0.1.3"} <= done, done)
                self.assertNotIn("127.0.1.2", done)  # stopped in flight: neither done nor stored
                with sqlite3.connect(self.db) as c:
                    stored = {row[0] for row in c.execute("SELECT address FROM sweep_switches")}
                    ending = c.execute("SELECT ending, finished_at IS NOT NULL FROM sweeps").fetchall()
                self.assertEqual(stored, done)
                self.assertEqual(ending, [("cancelled", 1)])
                # The devices of the switches done were placed: the router on the core's port.
                self.assertEqual(self.find_router(), "Gi0/6")

    def test_a_sweep_killed_midway_is_placed_by_the_next_find(self):
        p = self.start_midway()
        p.kill()
        p.communicate()
        with sqlite3.connect(self.db) as c:
            self.assertEqual(c.execute("SELECT finished_at FROM sweeps").fetchall(), [(None,)])
        self.assertEqual(self.find_router(), "Gi0/6")
        with sqlite3.connect(self.db) as c:
            self.assertEqual(c.execute("SELECT ending FROM sweeps").fetchall(), [("abandoned",)])


class Failures(unittest.TestCase):
    def test_a_thread_that_cannot_start_is_an_error_not_an_abort(self):
        # Threads take their stack size from RLIMIT_STACK: one larger than the address space
        # allows cannot be made.
        import resource

        def limits():
            resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
            resource.setrlimit(resource.RLIMIT_STACK, (8 << 30, 8 << 30))

        with open(CLI, "rb") as f:
            if re.search(rb"__(asan|tsan)_init", f.read()):
                self.skipTest("sanitizers reserve more address space than the limit leaves")
        with tempfile.TemporaryDirectory(prefix="cli-sweep-threads-") as folder:
            udl = os.path.join(folder, "Sightings.udl")
            with open(udl, "w") as f:
                f.write("[oledb]\nProvider=SQLite;Data Source=" + os.path.join(folder, "sightings.db") + "\n")
            r = subprocess.run([CLI, "sweep", *FAST, "127.0.1.1", "--allow", "127.0.0.0/8", "--store", udl],
                               capture_output=True, text=True, timeout=60, preexec_fn=limits)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("portledger-cli: The sweep could not start a thread: ", r.stderr)

    def test_find_on_a_store_that_does_not_exist_creates_nothing(self):
        with tempfile.TemporaryDirectory(prefix="cli-find-none-") as config:
            r = subprocess.run([CLI, "find", "00-50-56-00-88-01"], capture_output=True, text=True, timeout=60,
                               env=dict(os.environ, XDG_CONFIG_HOME=config))
            self.assertEqual(r.returncode, 3, r.stderr)
            self.assertIn("does not exist", r.stderr)
            self.assertEqual(r.stdout, "")
            self.assertEqual(os.listdir(config), [])

    def test_dead_seed_exits_1(self):
        r = sweep("127.0.1.99", "--allow", "127.0.0.0/8", "--format", "json")
        self.assertEqual(r.returncode, 1)
        self.assertIn("the seed 127.0.1.99 was not reached", r.stderr)
        self.assertEqual(len(json.loads(r.stdout)["switches"]), 1)

    def test_usage_errors_exit_2(self):
        cases = [
            ([], "no address given"),
            (["127.0.1.1"], "at least one --allow"),
            (["127.0.1.1", "--allow", "10.20.1.0/16"], "host bits"),
            (["127.0.1.1", "--allow", "10.20.0.0/33"], "prefix length"),
            (["127.0.1.1", "--allow"], "--allow needs a value"),
            (["127.0.1.1", "--allow", "0.0.0.0/0"], '--allow: "0.0.0.0/0" is wider than /8'),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--allow", "10.0.0.0/7"], '"10.0.0.0/7" is wider than /8'),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--hops", "-1"], "--hops needs a number"),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--parallel", "0"], "--parallel needs a number"),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--parallel", "100000"],
             "--parallel needs a number from 1 to 64, not '100000'"),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--hops", "33"], "--hops needs a number from 0 to 32"),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--timeout", "60001"], "--timeout needs a number from 100 to 60000"),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--retries", "11"], "--retries needs a number from 0 to 10"),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--virtual"], "--virtual is not used with sweep"),
            (["127.0.1.1", "--allow", "127.0.0.0/8", "--bogus"], "unknown option '--bogus'"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = sweep(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertIn("usage: portledger-cli sweep", r.stderr)
                self.assertEqual(r.stdout, "")


if __name__ == "__main__":
    unittest.main()
