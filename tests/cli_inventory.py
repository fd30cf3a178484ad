#!/usr/bin/env python3
"""portledger-cli with the inventory, on the demo switch, inside a private network namespace.

usage: cli_inventory.py PORTLEDGER_CLI SNMP_TEST_AGENT DEMO_DIR

Builds the demo inventory (tools/demo/make-inventory) and checks that device names come from
--udl or from Meridex.UDL beside the program, and that a missing or broken inventory is a
warning on stderr while the run goes on.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI, AGENT, DEMO = sys.argv[1:4]
del sys.argv[1:4]
HINT = "Please use Meridex\u00ae Configuration Manager to configure the database connection."
agent = None
work = None


def setUpModule():
    global agent, work
    if os.environ.get("PL_IN_NETNS") != "1":
        raise unittest.SkipTest("must run inside scripts/netns-run")
    work = tempfile.mkdtemp(prefix="pl-cli-inv-")
    subprocess.run([os.path.join(DEMO, "make-inventory"), os.path.join(work, "inv")], check=True)
    agent = subprocess.Popen(
        [AGENT, "--community", "lantor", f"127.0.0.10={DEMO}/acc-sw-2f-01.snmprec",
         f"127.0.0.11={DEMO}/core-sw01.snmprec", f"127.0.0.12={DEMO}/backup-srv01.snmprec"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in agent.stdout:
        if line.startswith("ready"):
            return
    raise RuntimeError("snmp-test-agent did not start")


def tearDownModule():
    if agent:
        agent.terminate()
        agent.wait(5)
    if work:
        shutil.rmtree(work, ignore_errors=True)


def run(*args, cli=CLI):
    p = subprocess.run([cli, "--format", "json", *args, "127.0.0.10"], capture_output=True, timeout=60)
    return p.returncode, json.loads(p.stdout.decode("utf-8")), p.stderr.decode("utf-8")


def names(doc):
    """port -> device name, and MAC -> name of the child rows."""
    ports = {r["port"]: r["deviceName"] for r in doc["rows"] if r["port"]}
    children = {c["deviceMacAddress"]: c["deviceName"] for r in doc["rows"] for c in r["children"]}
    return ports, children


class Inventory(unittest.TestCase):
    def check_named(self, doc):
        ports, children = names(doc)
        expected_ports = {
            "1": "SALES\\PC-ANNA",               # learnt MAC
            "5": "SEP001B54C20501",              # CDP neighbour without a MAC keeps its own name
            "12": "",                            # stored as 54:e1:ad:...
            "17": "",                            # stored in lower case
            "24": "SERVERS\\BACKUP-SRV01",       # LLDP neighbour: the inventory name wins
            "25": "NETWORK\\CORE-SW01",          # CDP neighbour
        }
        for port, name in expected_ports.items():
            self.assertEqual(ports[port], name, f"port {port}")
        self.assertEqual(children["3C-52-82-10-06-01"], "LAB\\HP-LAB-01")
        self.assertEqual(children["3C-52-82-10-06-03"], "")

    def test_udl_option(self):
        rc, doc, err = run("--udl", os.path.join(work, "inv", "Meridex.UDL"))
        self.assertEqual((rc, err), (0, ""))
        self.check_named(doc)

    def test_meridex_udl_beside_the_program(self):
        prog = os.path.join(work, "inv", "portledger-cli")
        shutil.copy2(CLI, prog)
        rc, doc, err = run(cli=prog)
        self.assertEqual((rc, err), (0, ""))
        self.check_named(doc)

    def test_no_inventory_means_no_names_and_no_warning(self):
        # A copy in a folder of its own: scripts/demo puts a Meridex.UDL beside the built program.
        alone = os.path.join(work, "alone")
        os.makedirs(alone, exist_ok=True)
        prog = os.path.join(alone, "portledger-cli")
        shutil.copy2(CLI, prog)
        rc, doc, err = run(cli=prog)
        self.assertEqual((rc, err), (0, ""))
        ports, _ = names(doc)
        self.assertEqual(ports["1"], "")
        self.assertEqual(ports["25"], "core-sw01.example.net")

    def test_missing_or_broken_inventory_is_a_warning(self):
        broken = os.path.join(work, "broken")
        os.makedirs(broken, exist_ok=True)
        subprocess.run(["sqlite3", os.path.join(broken, "inventory.sqlite"), "CREATE TABLE Other (x);"], check=True)
        shutil.copy2(os.path.join(DEMO, "Meridex.UDL"), broken)
        missing = os.path.join(work, "nowhere", "Meridex.UDL")
        cases = [
            (missing, f'portledger-cli: warning: Could not find "{missing}".\n\n{HINT}\n'),
            (os.path.join(broken, "Meridex.UDL"), "portledger-cli: warning: the inventory could not be read: "
                                                  "no such table: SysInfo\n"),
        ]
        for udl, warning in cases:
            with self.subTest(udl=udl):
                rc, doc, err = run("--udl", udl)
                self.assertEqual((rc, err), (0, warning))
                self.assertEqual(names(doc)[0]["1"], "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
