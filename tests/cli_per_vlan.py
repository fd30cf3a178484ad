#!/usr/bin/env python3
"""portledger-cli reads the forwarding table of each VLAN of an enterprise-9 switch from snmpsim.

usage: cli_per_vlan.py --serve SNMPSIM_RUN 127.0.0.N:161 FIXTURES_DIR PORTLEDGER_CLI
runs itself under snmpsim-run, serving the fixture switch vendor9-vlans: the community
"vendor9-vlans" is VLAN 1's bridge instance, "vendor9-vlans@10" and "vendor9-vlans@20" are those
of VLANs 10 and 20 (20 numbers its bridge ports on its own). Under v3 snmpsim picks the file by
the context: "vlan-10" and "vlan-20" serve the same instances.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

if sys.argv[1] == "--serve":
    SERVE = sys.argv[2:6]
    del sys.argv[1:6]
else:
    SERVE = None
    CLI = sys.argv[1]
    del sys.argv[1]
ENDPOINT = os.environ.get("PL_SNMPSIM_ENDPOINT", "")
HOST = ENDPOINT.rsplit(":", 1)[0]
SWITCH = "vendor9-vlans"
USER = "pl-vlans"
AUTH = "pl-auth-Vlan-Passphrase-17"
PRIV = "pl-priv-Vlan-Passphrase-23"

# Bridge port (the plain instance's numbering) -> the MACs the run must put there.
EXPECTED = {"1": ["00-00-0A-00-01-01"], "2": ["00-00-0A-00-10-02"], "3": ["00-00-0A-00-20-03"],
            "4": ["00-00-0A-00-10-04", "00-00-0A-00-20-04"]}


def macs(doc):
    found = {}
    for row in doc["rows"]:
        children = [c["deviceMacAddress"] for c in row.get("children", [])]
        found[row["port"]] = children or ([row["deviceMacAddress"]] if row.get("deviceMacAddress") else [])
    return found


class PerVlan(unittest.TestCase):
    def run_cli(self, args, env=None):
        full = dict(os.environ)
        full.update(env or {})
        p = subprocess.run([CLI, "--format", "json", "--timeout", "1000", "--retries", "1", "--vlan-timeout", "300"]
                           + args + [HOST], capture_output=True, env=full, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        for secret in (AUTH, PRIV):
            self.assertNotIn(secret.encode(), p.stdout + p.stderr)
        doc = json.loads(p.stdout)
        self.assertEqual(doc["error"], "")
        return doc

    def test_each_vlan_on_its_ports(self):
        runs = {"v1": ["--community", SWITCH],
                "v2c": ["--snmp-version", "2c", "--community", SWITCH],
                "v3 context vlan-N": ["--snmp-version", "3", "--user", USER, "--level", "authPriv",
                                      "--auth-protocol", "SHA-256", "--priv-protocol", "AES", "--context", SWITCH]}
        env = {"PORTLEDGER_AUTH_PASSPHRASE": AUTH, "PORTLEDGER_PRIV_PASSPHRASE": PRIV}
        for name, args in runs.items():
            with self.subTest(name):
                self.assertEqual(macs(self.run_cli(args, env)), EXPECTED)

    def test_switched_off_reads_vlan_1_only(self):
        found = macs(self.run_cli(["--community", SWITCH, "--no-per-vlan"]))
        self.assertEqual(found, {"1": ["00-00-0A-00-01-01"], "2": [], "3": [], "4": []})


if __name__ == "__main__":
    if SERVE:
        snmpsim_run, endpoint, fixtures, cli = SERVE
        data = tempfile.mkdtemp(prefix="cli_per_vlan.")
        for vlan in ("", "@10", "@20"):
            shutil.copy(os.path.join(fixtures, SWITCH + vlan + ".snmprec"), data)
            if vlan:
                shutil.copy(os.path.join(fixtures, SWITCH + vlan + ".snmprec"),
                            os.path.join(data, "vlan-" + vlan[1:] + ".snmprec"))
        # The v3 keys go to snmpsimd in a file, never on a command line.
        args_file = os.path.join(data, "agent-args")
        with open(args_file, "w") as f:
            f.write(f"--v3-user={USER}\n--v3-auth-key={AUTH}\n--v3-auth-proto=SHA256\n"
                    f"--v3-priv-key={PRIV}\n--v3-priv-proto=AES\n")
        os.environ["PL_CLI_PER_VLAN_DATA"] = data
        os.execv(snmpsim_run, [snmpsim_run, "--endpoint", endpoint, "--agent-args-file", args_file, data, "--",
                               sys.executable, os.path.abspath(__file__), cli] + sys.argv[1:])
    # snmpsim-run has copied the data and the options by now.
    if os.environ.get("PL_CLI_PER_VLAN_DATA"):
        shutil.rmtree(os.environ.pop("PL_CLI_PER_VLAN_DATA"), ignore_errors=True)
    if not ENDPOINT:
        print("nothing served: run this through scripts/snmpsim-run", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
