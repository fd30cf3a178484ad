#!/usr/bin/env python3
"""Query times against switches far away: the test agent holds every answer HOLD ms (--hold),
each on its own, and portledger-cli queries the demo switch and a large synthetic one with
requests one at a time (--in-flight 1) and eight at once (--in-flight 8), over v1 and v2c; and an
enterprise-9 switch whose MACs are in 8 VLAN contexts.

usage (inside a private network namespace; bench/latency sets one up):
  latency.py BUILD_DIR [--macs N] [--repeats N] [--holds 0,5,20] [--sweep-switches N] [--no-sweep]

The floor of a query is the rounds on its critical path times the hold (with requests in flight
without limit): the longest chain of
requests where each needs the answer before it, counted from the run's trace log. A column walk is
one chain (v1: a request per row and one past the end; v2c: one per 25 rows and one more); the
vendor probe comes first; the VLAN contexts follow vtpVlanState, and
the neighbours' own columns follow the neighbour tables that name them. Everything else may go
at once. With at most 8 requests in flight, no run can beat its requests / 8 rounds either: the
"cap floor" is the larger of the two. The requests are counted one column per request, as one at
a time sends them: in v2c and v3 the columns walked ahead go four to a GetBulk, so a run can send
fewer and go below its cap floor. A long column walked as several chains at once (its index range
cut where slots are free) is no longer one chain: such a run can go below the floor too, and the
requests counted leave out its cuts.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(ROOT, "tools", "demo")


def requests(rows, version):
    return rows + 1 if version == "1" else rows // 25 + 1


def floor_rounds(log_text, version):
    """Rounds on the critical path of the run whose trace log this is, and its requests in all."""
    walks = []
    lines = log_text.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"Property: (.*?)  OID: (\S+)$", line)
        if m and i + 1 < len(lines) and lines[i + 1].startswith("Replies: "):
            walks.append((m.group(1), int(lines[i + 1].split()[1])))
    req = {}
    chains = []
    section = "switch"
    cdp_ready = lldp_ready = 0
    neighbour = {"cdp": [], "lldp": []}
    vlan = []
    chains_all = []
    for name, rows in walks:
        r = requests(rows, version)
        chains_all.append(r)
        if name.startswith("cdpCache"):
            section = "cdp"
            cdp_ready = max(cdp_ready, r)
            continue
        if name.startswith("lldpRem"):
            section = "lldp"
            lldp_ready = max(lldp_ready, r)
            continue
        if name.startswith("ipNetTo"):
            section = "arp"
        if section in ("cdp", "lldp") and name in ("ifDescr", "ifName", "ifPhysAddress"):
            neighbour[section].append(r)
            continue
        if " vlan " in name:
            vlan.append(r)
            continue
        req[name] = r
        chains.append(r)
    if vlan:
        chains.append(req.get("vtpVlanState", 0) + max(vlan))
    if neighbour["cdp"]:
        chains.append(cdp_ready + max(neighbour["cdp"]))
    if neighbour["lldp"]:
        chains.append(lldp_ready + max(neighbour["lldp"]))
    probe = requests(1, version)
    total = probe + sum(chains_all)
    return probe + max(chains), total


class Agent:
    def __init__(self, build, hold, specs):
        self.log = tempfile.NamedTemporaryFile(prefix="pl-latency-agent.", delete=False)
        self.proc = subprocess.Popen([os.path.join(build, "tools", "snmp-test-agent"), "--hold", str(hold),
                                      "--community", "lantor"] + specs, stdout=self.log, stderr=subprocess.STDOUT)
        for _ in range(400):
            with open(self.log.name, "rb") as f:
                if b"ready" in f.read():
                    return
            time.sleep(0.01)
        raise RuntimeError("the test agent did not start")

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        os.unlink(self.log.name)


def query(cli, host, version, in_flight, repeats):
    """Best wall time of repeats runs and the trace log of the last."""
    best = None
    log = os.path.join(os.path.dirname(cli), "Portledger.log")
    for _ in range(repeats):
        if os.path.exists(log):
            os.remove(log)
        start = time.perf_counter()
        p = subprocess.run([cli, "--format", "json", "--log", "--snmp-version", version, "--in-flight",
                            str(in_flight), host], capture_output=True)
        took = time.perf_counter() - start
        if p.returncode != 0:
            raise RuntimeError(f"portledger-cli failed: {p.stderr.decode(errors='replace')}")
        best = took if best is None else min(best, took)
    with open(log, encoding="utf-8", errors="replace") as f:
        return best, f.read(), re.sub(rb'"lastChange": "[^"]*"', b"", p.stdout)


def sweep(build, switches, hold, in_flight):
    p = subprocess.run([os.path.join(build, "bench", "bench_sweep_run"), "--switches", str(switches), "--delay-ms",
                        str(hold), "--version", "2c", "--in-flight", str(in_flight), "--parallel", "8",
                        "--no-sequential"], capture_output=True, text=True, check=True)
    m = re.search(r"sweep,\s+8 at once\s+([\d.]+) s", p.stdout)
    if not m:
        raise RuntimeError("bench_sweep_run gave no time:\n" + p.stdout + p.stderr)
    return float(m.group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--macs", type=int, default=5000)
    parser.add_argument("--repeats", type=int, default=1)
    parser.add_argument("--holds", default="0,5,20")
    parser.add_argument("--sweep-switches", type=int, default=200)
    parser.add_argument("--no-sweep", action="store_true")
    args = parser.parse_args()
    holds = [int(h) for h in args.holds.split(",")]

    work = tempfile.mkdtemp(prefix="pl-latency.")
    try:
        # A copy of the program in a folder of its own: --log writes Portledger.log beside it.
        cli = os.path.join(work, "portledger-cli")
        shutil.copy(os.path.join(args.build, "cli", "portledger-cli"), cli)
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make-large-switch.py"), work, str(args.macs)],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "neighbours")) as f:
            large_neighbours = f.read().split()
        # Enterprise 9 with its forwarding tables in VLAN contexts: the per-VLAN pass.
        vlan_dir = os.path.join(work, "vlans")
        os.mkdir(vlan_dir)
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make-vlan-switch.py"), vlan_dir, "8", "300"],
                       check=True, stdout=subprocess.DEVNULL)
        switches = [
            ("demo", "127.0.0.10",
             ["127.0.0.10=" + os.path.join(DEMO, "acc-sw-2f-01.snmprec"),
              "127.0.0.11=" + os.path.join(DEMO, "core-sw01.snmprec"),
              "127.0.0.12=" + os.path.join(DEMO, "backup-srv01.snmprec"),
              "127.0.0.21=" + os.path.join(DEMO, "acc-sw-3f-01.snmprec"),
              "127.0.0.22=" + os.path.join(DEMO, "acc-sw-1f-01.snmprec")]),
            (f"{args.macs} MACs", "127.0.0.100",
             ["127.0.0.100=" + os.path.join(work, "switch.snmprec")] +
             [n + "=" + os.path.join(work, "neighbour.snmprec") for n in large_neighbours]),
            ("8 VLANs", "127.0.0.40", ["127.0.0.40=" + os.path.join(vlan_dir, "switch.snmprec")]),
        ]
        print(f"best of {args.repeats}; floor = rounds on the critical path x hold; "
              f"cap floor = the larger of rounds and requests / 8, x hold")
        header = f"{'switch':<12} {'ver':<4} {'hold':>5} {'in-flight 1':>12} {'in-flight 8':>12} {'x':>6} " \
                 f"{'rounds':>7} {'requests':>9} {'floor':>8} {'8/floor':>8} {'8/cap floor':>12}"
        print(header)
        print("-" * len(header))
        for name, host, specs in switches:
            for hold in holds:
                agent = Agent(args.build, hold, specs)
                try:
                    for version in ("1", "2c"):
                        one, log, out1 = query(cli, host, version, 1, args.repeats)
                        eight, log8, out8 = query(cli, host, version, 8, args.repeats)
                        same = "" if (log8 == log and out8 == out1) else "  OUTPUTS DIFFER"
                        rounds, total = floor_rounds(log, version)
                        floor = rounds * hold / 1000
                        cap_floor = max(rounds, -(-total // 8)) * hold / 1000
                        ratio = f"{eight / floor:8.2f}" if floor else f"{'-':>8}"
                        cap_ratio = f"{eight / cap_floor:12.2f}" if cap_floor else f"{'-':>12}"
                        print(f"{name:<12} {'v' + version:<4} {hold:>3}ms {one:>11.3f}s {eight:>11.3f}s "
                              f"{one / eight:>6.2f} {rounds:>7} {total:>9} {floor:>7.3f}s {ratio} {cap_ratio}{same}",
                              flush=True)
                finally:
                    agent.close()
        if not args.no_sweep:
            hold = max(holds)
            one = sweep(args.build, args.sweep_switches, hold, 1)
            eight = sweep(args.build, args.sweep_switches, hold, 8)
            print(f"\nsweep of {args.sweep_switches} generated switches, v2c, parallel 8, hold {hold} ms: "
                  f"in-flight 1 {one:.3f} s, in-flight 8 {eight:.3f} s, x{one / eight:.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
