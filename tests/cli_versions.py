#!/usr/bin/env python3
"""portledger-cli over SNMP v2c and v3 against the recordings served by snmpsim (scripts/snmpsim-run).

usage: cli_versions.py --serve SNMPSIM_RUN 127.0.0.N:161 RECORDINGS_DIR PORTLEDGER_CLI
runs itself as   snmpsim-run --endpoint 127.0.0.N:161 --agent-arg --v3-user=... RECORDINGS_DIR --
                 cli_versions.py PORTLEDGER_CLI

snmpsimd serves the v3 users of USERS below (for v3, the context names the recording). A whole run
over v2c and over v3 must give the same json as over v1, byte for byte. The passphrases are
planted: they must not appear in any output or log of a run, whatever its end.
"""
import os
import re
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
COMMUNITIES = os.environ.get("PL_SNMPSIM_COMMUNITIES", "").split()
HOST = ENDPOINT.rsplit(":", 1)[0]

AUTH = "pl-auth-Passphrase-4711"
PRIV = "pl-priv-Passphrase-0815"
# Every authentication protocol with every privacy protocol, named as the program's options may
# spell them (other letter cases, with and without the hyphen).
AUTH_SPELLINGS = ["MD5", "sha", "Sha-224", "sha256", "SHA-384", "sha-512"]
PRIV_SPELLINGS = ["des", "AES", "aes-192", "Aes256"]
USERS = {f"pl-{a.lower().replace('-', '')}-{x.lower().replace('-', '')}": (a, x)
         for a in AUTH_SPELLINGS for x in PRIV_SPELLINGS}


def agent_args():
    """The snmpsimd options of USERS, for the test's registration."""
    proto = {"md5": "MD5", "sha": "SHA", "sha224": "SHA224", "sha256": "SHA256", "sha384": "SHA384",
             "sha512": "SHA512", "des": "DES", "aes": "AES", "aes192": "AES192", "aes256": "AES256"}
    args = []
    for user, (auth, priv) in USERS.items():
        args += [f"--v3-user={user}", f"--v3-auth-key={AUTH}", f"--v3-auth-proto={proto[auth.lower().replace('-', '')]}",
                 f"--v3-priv-key={PRIV}", f"--v3-priv-proto={proto[priv.lower().replace('-', '')]}"]
    return args


class Versions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A copy of the program in a folder of its own: --log writes Portledger.log beside it.
        cls.dir = tempfile.mkdtemp(prefix="cli_versions.")
        cls.cli = os.path.join(cls.dir, "portledger-cli")
        shutil.copy(CLI, cls.cli)
        cls.outputs = []

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def run_cli(self, args, env=None, timeout_ms=1000):
        full = dict(os.environ)
        full.pop("PORTLEDGER_AUTH_PASSPHRASE", None)
        full.pop("PORTLEDGER_PRIV_PASSPHRASE", None)
        full.update(env or {})
        p = subprocess.run([self.cli, "--format", "json", "--log", "--timeout", str(timeout_ms), "--retries", "1",
                            "--vlan-timeout", "100"]
                           + args + [HOST], capture_output=True, env=full, timeout=120)
        log = os.path.join(self.dir, "Portledger.log")
        # Every run, failed or not, writes its trace log (a usage error ends before any run).
        if p.returncode != 2:
            self.assertTrue(os.path.exists(log), "no Portledger.log")
        logged = b""
        if os.path.exists(log):
            with open(log, "rb") as f:
                logged = f.read()
            os.remove(log)
        for text in (p.stdout, p.stderr, logged):
            for secret in (AUTH, PRIV):
                self.assertNotIn(secret.encode(), text, f"a passphrase leaks with {args}")
        # When a port's status changed is reckoned back from the moment of reading: the runs differ
        # only in the seconds between them.
        p.stdout = re.sub(rb'"lastChange": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"', b'"lastChange": "(time)"', p.stdout)
        return p

    def v3(self, user, community, auth=AUTH, priv=PRIV, timeout_ms=1000):
        a, x = USERS.get(user, ("sha", "aes"))
        return self.run_cli(["--snmp-version", "3", "--user", user, "--level", "authPriv", "--auth-protocol", a,
                             "--priv-protocol", x, "--context", community],
                            {"PORTLEDGER_AUTH_PASSPHRASE": auth, "PORTLEDGER_PRIV_PASSPHRASE": priv}, timeout_ms)

    def test_same_json_as_v1(self):
        self.assertEqual(sorted(COMMUNITIES), ["arista-7150s", "cisco-ios-c3750"])
        for community in COMMUNITIES:
            v1 = self.run_cli(["--community", community])
            self.assertEqual(v1.returncode, 0, v1.stderr)
            self.assertGreater(len(v1.stdout), 1000)
            runs = {"2c": ["--snmp-version", "2c", "--community", community],
                    "2c-getnext": ["--snmp-version", "2C", "--max-repetitions", "0", "--community", community],
                    "2c-small-bulk": ["--snmp-version", "2c", "--max-repetitions", "3", "--community", community]}
            for name, args in runs.items():
                with self.subTest(community=community, run=name):
                    p = self.run_cli(args)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    self.assertEqual(p.stdout, v1.stdout)
            for user in USERS:
                with self.subTest(community=community, user=user):
                    p = self.v3(user, community)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    self.assertEqual(p.stdout, v1.stdout)

    def test_passphrase_files(self):
        community = COMMUNITIES[0]
        v1 = self.run_cli(["--community", community])
        auth = os.path.join(self.dir, "auth")
        priv = os.path.join(self.dir, "priv")
        with open(auth, "w") as f:
            f.write(AUTH + "\n")
        with open(priv, "w") as f:
            f.write(PRIV + "\r\nsecond line\n")
        p = self.run_cli(["--snmp-version", "3", "--user", "pl-sha-aes", "--level", "authpriv",
                          "--auth-passphrase-file", auth, "--priv-passphrase-file", priv, "--context", community])
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stdout, v1.stdout)

    def test_errors_are_clear(self):
        community = COMMUNITIES[0]
        # snmpsim sends no USM reports: what it cannot authenticate or decrypt it leaves
        # unanswered, and the time-out names what to check.
        cases = [
            ("wrong auth passphrase", dict(auth="pl-wrong-Passphrase-1"), 1, "check the user's"),
            ("wrong priv passphrase", dict(priv="pl-wrong-Passphrase-2"), 1, "check the user's"),
            ("unknown user", dict(user="pl-nobody"), 1, "check the user's"),
            ("too short", dict(auth="short-7"), 2, "too short"),
            ("missing priv", dict(priv=""), 2, "PORTLEDGER_PRIV_PASSPHRASE"),
        ]
        for name, case, rc, text in cases:
            with self.subTest(name):
                user = case.get("user", "pl-sha-aes")
                p = self.v3(user, community, auth=case.get("auth", AUTH), priv=case.get("priv", PRIV),
                            timeout_ms=300)
                self.assertEqual(p.returncode, rc, p.stderr)
                self.assertIn(text, p.stderr.decode(errors="replace"))
                # The planted wrong passphrase stays hidden too.
                for planted in (case.get("auth"), case.get("priv")):
                    if planted:
                        self.assertNotIn(planted.encode(), p.stdout + p.stderr)


if __name__ == "__main__":
    if SERVE:
        snmpsim_run, endpoint, recordings, cli = SERVE
        # The v3 keys go to snmpsimd in a file, never on a command line.
        fd, args_file = tempfile.mkstemp(prefix="cli_versions.args.")
        with os.fdopen(fd, "w") as f:
            f.write("\n".join(agent_args()) + "\n")
        served = [snmpsim_run, "--endpoint", endpoint, "--agent-args-file", args_file]
        os.environ["PL_CLI_VERSIONS_ARGS_FILE"] = args_file
        os.execv(snmpsim_run, served + [recordings, "--", sys.executable, os.path.abspath(__file__), cli] + sys.argv[1:])
    # snmpsimd has read its copy by now.
    if os.environ.get("PL_CLI_VERSIONS_ARGS_FILE"):
        os.unlink(os.environ.pop("PL_CLI_VERSIONS_ARGS_FILE"))
    if not ENDPOINT or not COMMUNITIES:
        print("no recordings served: run this through scripts/snmpsim-run", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
