#!/usr/bin/env python3
"""The body of bench/sweep-interrupted, run inside the private network namespace.

usage: sweep_interrupted.py BUILD [TIMEOUT_MS]

The network is a tree: switch n (127.0.2.n) has its parent on port 1 and its children 3n-1,
3n and 3n+1 on ports 2-4 (CDP, switch capability); ports 5-24 each have two hosts. Only
127.0.0.0/8 addresses appear anywhere.
"""
import json
import os
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

SWITCHES, PORTS, SILENT_EVERY = 200, 24, 25
SWITCH_CAPS_CDP = "00000028"


def address(n):
    return "127.0.2.%d" % n


def children(n):
    return [c for c in (3 * n - 1, 3 * n, 3 * n + 1) if 2 <= c <= SWITCHES]


def parent(n):
    return (n + 1) // 3 if n > 1 else None


def snmprec(n):
    out = ["1.3.6.1.2.1.1.1.0|4|Generated switch %d" % n, "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.4526.100.2.2",
           "1.3.6.1.2.1.1.5.0|4|sw-%d" % n]
    ports = range(1, PORTS + 1)
    for col, fn in [(1, lambda p: "2|%d" % p), (2, lambda p: "4|Gi0/%d" % p), (3, lambda p: "2|6"),
                    (5, lambda p: "66|1000000000"), (6, lambda p: "4x|02%04x00%02x" % (n, p)),
                    (7, lambda p: "2|1"), (8, lambda p: "2|1")]:
        out += ["1.3.6.1.2.1.2.2.1.%d.%d|%s" % (col, p, fn(p)) for p in ports]
    out += ["1.3.6.1.2.1.10.7.2.1.19.%d|2|3" % p for p in ports]
    for col in (1, 2):
        out += ["1.3.6.1.2.1.17.1.4.1.%d.%d|2|%d" % (col, p, p) for p in ports]
    fdb = []
    for p in range(5, PORTS + 1):
        for k in (1, 2):
            fdb.append(((0x02, 0x00, n >> 8, n & 0xFF, p, k), p))
    out += ["1.3.6.1.2.1.17.4.3.1.2.%s|2|%d" % (".".join(str(b) for b in mac), p) for mac, p in sorted(fdb)]
    out += ["1.3.6.1.2.1.17.7.1.4.5.1.1.%d|66|1" % p for p in ports]
    out += ["1.3.6.1.2.1.31.1.1.1.15.%d|66|1000" % p for p in ports]
    cdp = {}
    if parent(n):
        cdp[1] = ("sw-%d" % parent(n), "Gi0/%d" % (2 + children(parent(n)).index(n)), address(parent(n)))
    for i, c in enumerate(children(n)):
        cdp[2 + i] = ("sw-%d" % c, "Gi0/1", address(c))
    for col, i in [(4, 2), (6, 0), (7, 1), (9, None)]:
        for p in sorted(cdp):
            if col == 4:
                v = "4x|" + "".join("%02x" % int(o) for o in cdp[p][2].split("."))
            elif col == 9:
                v = "4x|" + SWITCH_CAPS_CDP
            else:
                v = "4|" + cdp[p][i]
            out.append("1.3.6.1.4.1.9.9.23.1.2.1.1.%d.%d.1|%s" % (col, p, v))
    return "\n".join(out) + "\n"


def main():
    build = sys.argv[1]
    timeout_ms = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    cli = os.path.join(build, "portledger", "portledger-cli")
    agent_exe = os.path.join(build, "tools", "snmp-test-agent")
    with tempfile.TemporaryDirectory(prefix="pl-bench-sweep-int-") as work:
        os.environ["XDG_CONFIG_HOME"] = os.path.join(work, "config")
        specs, silent = [], []
        for n in range(1, SWITCHES + 1):
            if n % SILENT_EVERY == 0:
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                s.bind((address(n), 161))
                silent.append(s)
                continue
            path = os.path.join(work, "sw-%d.snmprec" % n)
            with open(path, "w") as f:
                f.write(snmprec(n))
            specs.append("%s=%s" % (address(n), path))
        agent = subprocess.Popen([agent_exe, "--community", "lantor", *specs], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
        try:
            for line in agent.stdout:
                if line.startswith("ready"):
                    break
            else:
                sys.exit("the test agent did not start")
            db = os.path.join(work, "sightings.db")
            udl = os.path.join(work, "Sightings.udl")
            with open(udl, "w") as f:
                f.write("[oledb]\nProvider=SQLite;Data Source=%s\n" % db)
            out_path = os.path.join(work, "sweep.json")
            with open(out_path, "w") as out, open(os.path.join(work, "sweep.err"), "w") as err:
                started = time.monotonic()
                sweep = subprocess.Popen([cli, "sweep", address(1), "--allow", "127.0.2.0/24", "--hops", "10",
                                          "--timeout", str(timeout_ms), "--retries", "1", "--store", udl,
                                          "--format", "json"], stdout=out, stderr=err)
                stored = 0
                while sweep.poll() is None:
                    if os.path.exists(db):
                        try:
                            with sqlite3.connect(db, timeout=1) as c:
                                stored = c.execute("SELECT count(*) FROM sweep_switches").fetchone()[0]
                        except sqlite3.OperationalError:
                            pass
                    if stored >= SWITCHES // 2:
                        break
                    time.sleep(0.01)
                signalled = time.monotonic()
                sweep.send_signal(signal.SIGINT)
                status = sweep.wait()
                ended = time.monotonic()
            with open(out_path) as f:
                done = len(json.load(f)["switches"])
            with sqlite3.connect(db) as c:
                stored = c.execute("SELECT count(*) FROM sweep_switches").fetchone()[0]
                ending = c.execute("SELECT ending FROM sweeps").fetchone()[0]
                sightings = c.execute("SELECT count(*) FROM sightings").fetchone()[0]
            with open(os.path.join(work, "sweep.err")) as f:
                message = f.read().strip().splitlines()
        finally:
            agent.terminate()
            agent.wait()
            for s in silent:
                s.close()
    took = ended - signalled
    limit = timeout_ms / 1000 + 1
    print("network: %d switches (%d silent), time-out %d ms, 1 retry" % (SWITCHES, len(silent), timeout_ms))
    print("SIGINT after %.2f s, with %d switches stored" % (signalled - started, SWITCHES // 2))
    print("exit status %d; sweep marked '%s'; %s" % (status, ending, message[-1] if message else ""))
    print("switches done %d, stored %d: %s" % (done, stored, "equal" if done == stored else "NOT EQUAL"))
    print("sightings placed from the stored switches: %d" % sightings)
    print("SIGINT to exit: %.3f s (limit %.1f s: %s)" % (took, limit, "met" if took <= limit else "MISSED"))
    return 0 if done == stored and took <= limit and status == 130 else 1


if __name__ == "__main__":
    sys.exit(main())
