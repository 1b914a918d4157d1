#!/usr/bin/env python3
"""Label names chosen to collide against names drawn at random.

    bench/label_collisions.py [--labels 80000] [--quorbel build/quorbel]
                              [--work /tmp/quorbel-collisions] [--runs 5]

Builds bench/colliding_names.cpp, which picks names that share one probe
chain of an unkeyed label hash, and writes two sources of COUNT lines
"NAME NOP": one with those names, one with random names of the same length.
Times the assembler on both with hyperfine and prints the ratio; the target is
at most 2 (the label hash takes a key drawn at random for each run, so no name
choice can make it slow). Needs g++ and Debian's hyperfine.
"""

import argparse
import json
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--labels", type=int, default=80000)
    ap.add_argument("--quorbel", default=os.path.join(ROOT, "build", "quorbel"))
    ap.add_argument("--work", default="/tmp/quorbel-collisions")
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    gen = os.path.join(a.work, "colliding_names")
    subprocess.run(["g++", "-O2", "-std=c++20", "-o", gen, os.path.join(HERE, "colliding_names.cpp")], check=True)

    names_file = os.path.join(a.work, "colliding-%d.txt" % a.labels)
    if not os.path.exists(names_file):
        with open(names_file + ".part", "w") as out:
            subprocess.run([gen, str(a.labels), "65816"], stdout=out, check=True)
        os.rename(names_file + ".part", names_file)
    colliding = open(names_file).read().split()

    rng = random.Random(65816)
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    seen = set()
    while len(seen) < a.labels:
        seen.add("L" + "".join(rng.choice(alphabet) for _ in range(11)))
    randomNames = sorted(seen)
    rng.shuffle(randomNames)

    sources = {}
    for kind, names in (("colliding", colliding), ("random", randomNames)):
        path = os.path.join(a.work, "%s%d.asm" % (kind, a.labels))
        with open(path, "w", newline="") as f:
            for n in names:
                f.write("%s NOP\r\n" % n)
        sources[kind] = path

    report = os.path.join(a.work, "times.json")
    quorbel = os.path.abspath(a.quorbel)
    cmds = ["%s %s" % (quorbel, os.path.basename(sources[k])) for k in ("random", "colliding")]
    subprocess.run(["hyperfine", "-N", "--warmup", "1", "--runs", str(a.runs), "--export-json", report] + cmds,
                   check=True, stdout=subprocess.DEVNULL, cwd=a.work)
    results = json.load(open(report))["results"]
    med = [r["median"] for r in results]
    print("%d labels: random names %.3f s, colliding names %.3f s, ratio %.2f (target at most 2)"
          % (a.labels, med[0], med[1], med[1] / med[0]))
    sys.exit(0 if med[1] <= 2 * med[0] else 1)


if __name__ == "__main__":
    main()
