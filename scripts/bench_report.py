#!/usr/bin/env python3
"""Ratio lines from one Google Benchmark JSON file.

Benchmarks named "<work>/sealcore" (or "/cardcrypt") beside "<work>/<peer>"
get a ratio line: peer time / our time, so above 1.0 means we are faster,
with our time as a fraction of the peer's beside it. CPU time is compared,
not wall time, so the figures stay usable on a machine shared with other
work; benchmarks that time a peer in another process run in real time
(their names end in "/real_time") and are compared on it.

Each ratio is the ratio of the medians over the repetitions; its spread is
the standard deviation of the per-repetition ratios over their mean (the
k-th repetition of ours against the k-th of the peer; scripts/bench
interleaves the repetitions, so each pair ran at about the same time).
Exit status 3 when any spread is 10% or more, so that scripts/bench can run
the binary again with more repetitions.
"""
import json
import re
import statistics
import sys

OURS = ("sealcore", "cardcrypt")
MAX_SPREAD = 0.10


def main(path, final):
    runs = json.load(open(path))["benchmarks"]
    samples = {}
    skipped = {}
    for b in runs:
        name = b.get("run_name", b["name"])
        if b.get("error_occurred") or b.get("skipped"):
            skipped[name] = b.get("error_message", "skipped")
            continue
        if b.get("run_type") != "iteration":
            continue
        # Google Benchmark appends settings such as "/iterations:30".
        key = re.sub(r"/(iterations|min_time|repeats|threads):[^/]*", "", name)
        real = key.endswith("/real_time")
        key = key[: -len("/real_time")] if real else key
        value = b["real_time"] if real else b["cpu_time"]
        samples.setdefault(key, []).append(value)
    for name, message in sorted(skipped.items()):
        print(f"skipped {name}: {message}")

    wide = False
    for name, ours in samples.items():
        work, _, who = name.rpartition("/")
        if who not in OURS:
            continue
        for other, theirs in samples.items():
            w2, _, peer = other.rpartition("/")
            if w2 != work or peer in OURS:
                continue
            ratio = statistics.median(theirs) / statistics.median(ours)
            pairs = [t / o for o, t in zip(ours, theirs)]
            spread = statistics.pstdev(pairs) / statistics.mean(pairs) if len(pairs) > 1 else 0.0
            wide |= spread >= MAX_SPREAD
            if final or spread < MAX_SPREAD:
                print(f"ratio {work}: {peer} / {who} = {ratio:.2f} "
                      f"(our time {1 / ratio:.2f}x theirs; spread {100 * spread:.1f}% "
                      f"over {len(pairs)} repetitions)")
    return 3 if wide and not final else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], len(sys.argv) > 2 and sys.argv[2] == "final"))
