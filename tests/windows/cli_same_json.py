#!/usr/bin/env python3
"""portledger-cli.exe under wine gives the Linux build's JSON, byte for byte.

usage: cli_same_json.py LINUX_CLI WINDOWS_CLI WINE_RUN WINEPREFIX SNMP_TEST_AGENT DEMO_DIR RECORDINGS_DIR IPV6_DIR

Inside scripts/netns-run: the Linux snmp-test-agent serves the demo switch and its neighbours
(community "lantor", 127.0.0.10-12), each recording (community = its base name, 127.0.0.20 on)
and the switch reachable only over IPv6 (core-v6, [::1]:1161, with an IPv6-only neighbour);
both programs, built from the same tree, query each agent and their stdout, stderr and exit
status must be the same.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

LINUX_CLI, WINDOWS_CLI, WINE_RUN, WINEPREFIX, AGENT, DEMO, RECORDINGS, IPV6 = sys.argv[1:9]
del sys.argv[1:9]

# Both read Meridex.UDL beside themselves when it is there, before the user's configuration folder:
# copies in folders of their own, each with the demo inventory, name the same devices whatever
# the machine's user has set up.
_PRIVATE = tempfile.TemporaryDirectory(prefix="cli-same-json-")
LINUX_CLI = shutil.copy(LINUX_CLI, os.path.join(_PRIVATE.name, "portledger-cli"))
os.mkdir(os.path.join(_PRIVATE.name, "win"))
WINDOWS_CLI = shutil.copy(WINDOWS_CLI, os.path.join(_PRIVATE.name, "win", "portledger-cli.exe"))
for folder in (_PRIVATE.name, os.path.join(_PRIVATE.name, "win")):
    subprocess.run([os.path.join(DEMO, "make-inventory"), folder], check=True)
# The Windows program reads the vendor registries from the ieee-data folder beside it.
os.symlink("/usr/share/ieee-data", os.path.join(_PRIVATE.name, "win", "ieee-data"))

RECORDING_FILES = sorted(glob.glob(os.path.join(RECORDINGS, "*.snmprec")))
TARGETS = [("demo switch", "127.0.0.10", "lantor")] + [
    (os.path.basename(f), f"127.0.0.{20 + i}", os.path.basename(f)[: -len(".snmprec")])
    for i, f in enumerate(RECORDING_FILES)] + [("IPv6 switch", "[::1]:1161", "core-v6")]

agent = None


def setUpModule():
    global agent
    if os.environ.get("PL_IN_NETNS") != "1":
        raise unittest.SkipTest("must run inside scripts/netns-run")
    if len(RECORDING_FILES) < 2:
        raise RuntimeError(f"expected the recordings in {RECORDINGS}")
    args = [AGENT, "--community", "lantor", f"127.0.0.10={DEMO}/acc-sw-2f-01.snmprec",
            f"127.0.0.11={DEMO}/core-sw01.snmprec", f"127.0.0.12={DEMO}/backup-srv01.snmprec"]
    for _, address, community in TARGETS[1:-1]:
        args += ["--community", community, f"{address}={RECORDINGS}/{community}.snmprec"]
    args += ["--community", "core-v6", f"[::1]:1161={IPV6}/core-v6.snmprec"]
    agent = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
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


def run(command):
    p = subprocess.run(command, capture_output=True, timeout=300)
    # A port's last change is counted back from the moment of reading: the two runs differ there.
    out = re.sub(rb'"lastChange": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"', b'"lastChange": "(time)"', p.stdout)
    return p.returncode, out, p.stderr


class SameJson(unittest.TestCase):
    def test_every_target(self):
        for name, address, community in TARGETS:
            args = ["--format", "json", "--community", community, "--timeout", "1000", "--retries", "1", address]
            with self.subTest(target=name):
                linux = run([LINUX_CLI, *args])
                windows = run([WINE_RUN, WINEPREFIX, WINDOWS_CLI, *args])
                self.assertEqual(linux[0], 0, linux[2].decode(errors="replace"))
                self.assertIn(b'"rows"', linux[1])
                if name == "demo switch":
                    self.assertIn(b'"deviceName": "SALES\\\\PC-ANNA"', linux[1])
                if name == "IPv6 switch":
                    self.assertIn(b'"ip": "10.6.0.33, 2001:db8:6::21"', linux[1])
                self.assertEqual(windows[0], linux[0], windows[2].decode(errors="replace"))
                self.assertEqual(windows[2], linux[2])
                self.assertEqual(windows[1], linux[1])


if __name__ == "__main__":
    unittest.main()
