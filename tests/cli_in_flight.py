#!/usr/bin/env python3
"""portledger-cli with requests one at a time and eight at once, against the real recordings
served by snmpsim (scripts/snmpsim-run).

usage: snmpsim-run --endpoint 127.0.0.N:161 RECORDINGS_DIR -- cli_in_flight.py PORTLEDGER_CLI

Over v1 and v2c, a run with --in-flight 8 must give the text table, the json and the trace log
of a run with --in-flight 1 byte for byte (the last-change times aside, which are reckoned back
from the moment of reading).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv[1]
del sys.argv[1]
ENDPOINT = os.environ.get("PL_SNMPSIM_ENDPOINT", "")
COMMUNITIES = os.environ.get("PL_SNMPSIM_COMMUNITIES", "").split()
HOST = ENDPOINT.rsplit(":", 1)[0]
# ISO times (json) and the table's date and time of a last change.
TIMES = re.compile(rb"\d{4}-\d\d-\d\d[T ]\d\d:\d\d(:\d\d)?Z?")


class InFlight(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A copy of the program in a folder of its own: --log writes Portledger.log beside it.
        cls.dir = tempfile.mkdtemp(prefix="cli_in_flight.")
        cls.cli = os.path.join(cls.dir, "portledger-cli")
        shutil.copy(CLI, cls.cli)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def run_cli(self, community, version, in_flight, fmt):
        """stdout and the trace log of one run."""
        log = os.path.join(self.dir, "Portledger.log")
        if os.path.exists(log):
            os.remove(log)
        # Recordings hold no VLAN bridge instances: a short time-out for those contexts.
        p = subprocess.run([self.cli, "--format", fmt, "--log", "--community", community, "--snmp-version", version,
                            "--in-flight", str(in_flight), "--timeout", "2000", "--retries", "1",
                            "--vlan-timeout", "200", HOST], capture_output=True, timeout=240)
        self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace"))
        with open(log, "rb") as f:
            logged = f.read()
        return TIMES.sub(b"(time)", p.stdout), logged

    def test_same_outputs_and_log_one_at_a_time_and_at_once(self):
        self.assertEqual(sorted(COMMUNITIES), ["arista-7150s", "cisco-ios-c3750"])
        for community in COMMUNITIES:
            for version in ("1", "2c"):
                for fmt in ("text", "json"):
                    with self.subTest(community=community, version=version, format=fmt):
                        one, one_log = self.run_cli(community, version, 1, fmt)
                        eight, eight_log = self.run_cli(community, version, 8, fmt)
                        self.assertGreater(len(one), 1000)
                        self.assertGreater(len(one_log), 1000)
                        self.assertEqual(eight, one)
                        self.assertEqual(eight_log, one_log)


if __name__ == "__main__":
    if not ENDPOINT or not COMMUNITIES:
        print("no recordings served: run this through scripts/snmpsim-run", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
