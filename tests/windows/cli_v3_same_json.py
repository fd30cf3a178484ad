#!/usr/bin/env python3
"""portledger-cli.exe over SNMP v3 authPriv (SHA-256, AES) under wine gives the Linux build's output.

usage: cli_v3_same_json.py --serve SNMPSIM_RUN 127.0.0.N:161 RECORDINGS_DIR LINUX_CLI WINDOWS_CLI WINE_RUN WINEPREFIX
runs itself through snmpsim-run, which serves each recording to the v3 user below (the context
names the recording). Both programs query each recording with the same options and must print the
same stdout and stderr and end with the same status. The passphrases reach both programs through
the environment only, and appear in no output.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

USER = "pl-sha256-aes"
AUTH = "pl-auth-Passphrase-4711"
PRIV = "pl-priv-Passphrase-0815"

if sys.argv[1] == "--serve":
    snmpsim_run, endpoint, recordings = sys.argv[2:5]
    rest = sys.argv[5:]
    # The keys go to snmpsimd in a file, never on a command line.
    fd, args_file = tempfile.mkstemp(prefix="cli_v3_same_json.args.")
    with os.fdopen(fd, "w") as f:
        f.write(f"--v3-user={USER}\n--v3-auth-key={AUTH}\n--v3-auth-proto=SHA256\n"
                f"--v3-priv-key={PRIV}\n--v3-priv-proto=AES\n")
    os.environ["PL_V3_ARGS_FILE"] = args_file
    os.execv(snmpsim_run, [snmpsim_run, "--endpoint", endpoint, "--agent-args-file", args_file, recordings, "--",
                           sys.executable, os.path.abspath(__file__)] + rest)

LINUX_CLI, WINDOWS_CLI, WINE_RUN, WINEPREFIX = sys.argv[1:5]
del sys.argv[1:5]
ENDPOINT = os.environ.get("PL_SNMPSIM_ENDPOINT", "")
COMMUNITIES = os.environ.get("PL_SNMPSIM_COMMUNITIES", "").split()
HOST = ENDPOINT.rsplit(":", 1)[0]


class SameJsonOverV3(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Copies in folders of their own: each reads Meridex.UDL beside itself when it is there.
        cls.dir = tempfile.mkdtemp(prefix="cli_v3_same_json.")
        os.mkdir(os.path.join(cls.dir, "win"))
        cls.linux = shutil.copy(LINUX_CLI, os.path.join(cls.dir, "portledger-cli"))
        cls.windows = shutil.copy(WINDOWS_CLI, os.path.join(cls.dir, "win", "portledger-cli.exe"))
        # The Windows program reads the vendor registries from the ieee-data folder beside it.
        os.symlink("/usr/share/ieee-data", os.path.join(cls.dir, "win", "ieee-data"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def run_both(self, community):
        args = ["--format", "json", "--timeout", "2000", "--retries", "1", "--vlan-timeout", "200",
                "--snmp-version", "3", "--user", USER, "--level", "authPriv", "--auth-protocol", "SHA-256",
                "--priv-protocol", "AES", "--context", community, HOST]
        env = dict(os.environ, PORTLEDGER_AUTH_PASSPHRASE=AUTH, PORTLEDGER_PRIV_PASSPHRASE=PRIV)
        linux = subprocess.run([self.linux] + args, capture_output=True, env=env, timeout=300)
        windows = subprocess.run([WINE_RUN, WINEPREFIX, self.windows] + args, capture_output=True, env=env,
                                 timeout=300)
        return linux, windows

    def test_same_output(self):
        for community in COMMUNITIES:
            with self.subTest(recording=community):
                linux, windows = self.run_both(community)
                # A port's last change is counted back from the moment of reading.
                for out in (linux, windows):
                    out.stdout = re.sub(rb'"lastChange": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"',
                                        b'"lastChange": "(time)"', out.stdout)
                self.assertEqual(linux.returncode, 0, linux.stderr.decode(errors="replace"))
                self.assertIn(b'"rows"', linux.stdout)
                self.assertEqual(windows.stdout, linux.stdout, windows.stderr.decode(errors="replace"))
                self.assertEqual(windows.stderr, linux.stderr)
                self.assertEqual(windows.returncode, linux.returncode)
                for out in (linux, windows):
                    for secret in (AUTH, PRIV):
                        self.assertNotIn(secret.encode(), out.stdout + out.stderr)


if __name__ == "__main__":
    if os.environ.get("PL_V3_ARGS_FILE"):
        os.unlink(os.environ.pop("PL_V3_ARGS_FILE"))  # snmpsimd has read it by now
    if not ENDPOINT or not COMMUNITIES:
        print("no recordings served: run this through scripts/snmpsim-run", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
