#!/usr/bin/env python3
"""Runs every benchmark several times and prints the medians as a table.

Run through bench/run, which builds the benchmarks and provides the X display.
  --json   also print, as the last line, one JSON object with the figures
  --smoke  run each benchmark once and briefly: proves they work, measures
           nothing worth keeping
  --build=DIR  take the program and its own benchmarks (threads,
               bench/bench_sync, bench/bench_run) from another Release build
               tree, an older one for figures before a change; the peer, the
               floor, the bare references and bench_process still come from
               this one
"""

import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench-release")
BENCH = os.path.join(BUILD, "bench")

# key: (target, what it is); every target is an upper bound
TARGETS = {
    "sync_roundtrip_p50_us": (20, "synchronized call round trip, p50"),
    "sync_roundtrip_p99_us": (100, "synchronized call round trip, p99"),
    "qt_blocking_p50_us": (None, "Qt BlockingQueuedConnection, p50"),
    "sync_vs_qt_blocking_ratio": (1.0, "ours ÷ Qt's, p50"),
    "run_overhead_per_element_ms": (0.3, "run overhead per element (N 20, T 100)"),
    "stop_latency_ms": (5, "Stop in a pause → workers ended"),
    "close_latency_ms": (100, "close in a pause → process exit"),
    "startup_ms": (100, "process start → control window exposed"),
    "peak_rss_mib": (40, "peak RSS through a run of N 100"),
    "cpu_percent_of_run": (1, "CPU ÷ wall over a run of N 100, T 100"),
    "run_cpu_vs_peer_ratio": (0.15, "run's CPU ÷ the plain-Qt peer's, N 100, T 100"),
    "run_cpu_vs_floor_ratio": (1.3, "run's CPU ÷ the floor's (one label, a line per tick), N 100, T 100"),
    "startup_vs_peer_ratio": (None, "start-up to four windows ÷ the peer's"),
    "peak_rss_vs_peer_ratio": (None, "peak RSS ÷ the peer's"),
    "startup_vs_bare4_ratio": (1.0, "start-up to four windows ÷ four bare Qt windows'"),
    "peak_rss_vs_bare4_ratio": (1.05, "peak RSS ÷ four bare Qt windows'"),
    "startup_vs_label4_ratio": (None, "start-up to four windows ÷ four windows with a label each"),
    "peak_rss_vs_label4_ratio": (None, "peak RSS ÷ four windows with a label each"),
}

# The plain-Qt peer's worker threads, named after their QThread objects.
PEER_WORKERS = "--workers=Producer,Checker,Orderer"


def run(args):
    result = subprocess.run(args, check=True, stdout=subprocess.PIPE, text=True)
    return result.stdout


def last_json(text):
    return json.loads(text.strip().splitlines()[-1])


def sync_figures(smoke, build):
    reps = 1 if smoke else 5
    calls = 2000 if smoke else 100000
    out = run([os.path.join(build, "bench", "bench_sync"), f"--calls={calls}",
               f"--benchmark_repetitions={reps}", "--benchmark_format=json"])
    runs = {}
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("run_type") == "iteration":
            runs.setdefault(entry["run_name"].split("/")[0], []).append(entry)
    ours = runs["SynchronizeRoundTrip"]
    qt = runs["QtBlockingQueuedRoundTrip"]
    return {
        "sync_roundtrip_p50_us": [e["p50_us"] for e in ours],
        "sync_roundtrip_p99_us": [e["p99_us"] for e in ours],
        "qt_blocking_p50_us": [e["p50_us"] for e in qt],
        "sync_vs_qt_blocking_ratio": [a["p50_us"] / b["p50_us"] for a, b in zip(ours, qt)],
    }


def run_figures(smoke, build):
    args = [os.path.join(build, "bench", "bench_run")]
    args += ["--runs=1", "--n=3"] if smoke else ["--runs=7", "--n=20"]
    figures = last_json(run(args))
    return {
        "run_overhead_per_element_ms": figures["run_overhead_ms"],
        "stop_latency_ms": figures["stop_latency_ms"],
        "(in-process CPU % of a run of N 20)": figures["cpu_percent"],
    }


def process_figures(smoke, threads):
    """The program, the plain-Qt peer and the bare references, run in turn:
    each pair of the program and the peer runs one after the other, in
    alternating order, so that both meet the same load of the machine; a
    ratio is taken within each pair."""
    pairs = 1 if smoke else 7
    n = "--n=10" if smoke else "--n=100"
    process = os.path.join(BENCH, "bench_process")
    peer = os.path.join(BENCH, "bench_peer")
    bare = os.path.join(BENCH, "bench_bare")
    bare4 = os.path.join(BENCH, "bench_bare4")
    label4 = os.path.join(BENCH, "bench_label4")
    found = {}

    def add(key, value):
        found.setdefault(key, []).append(value)

    floor = os.path.join(BENCH, "bench_floor")
    for i in range(pairs):
        # The program, the peer and the floor one right after the other, the
        # order turned by one at each round, so that each meets the machine's
        # load as the others do.
        runs = {
            "ours": [process, f"--exe={threads}", "--windows=4", n],
            "peer": [process, f"--exe={peer}", "--windows=4", PEER_WORKERS, n],
            "floor": [process, f"--exe={floor}", n],
        }
        order = ["ours", "peer", "floor"]
        order = order[i % 3:] + order[:i % 3]
        got = {name: last_json(run(runs[name])) for name in order}
        ours, theirs, least = got["ours"], got["peer"], got["floor"]
        four = last_json(run([process, f"--exe={bare4}", "--windows=4", "--bare"]))
        labels = last_json(run([process, f"--exe={label4}", "--windows=4", "--bare"]))
        for key in ("startup_ms", "peak_rss_mib", "close_latency_ms", "cpu_percent_of_run"):
            add(key, ours[key])
        add("run_cpu_vs_peer_ratio",
            ours["run_cpu_exact_ms"] / max(theirs["run_cpu_exact_ms"], 1e-9))
        add("run_cpu_vs_floor_ratio",
            ours["run_cpu_exact_ms"] / max(least["run_cpu_exact_ms"], 1e-9))
        add("startup_vs_peer_ratio", ours["startup_all_ms"] / theirs["startup_all_ms"])
        add("peak_rss_vs_peer_ratio", ours["peak_rss_mib"] / theirs["peak_rss_mib"])
        add("startup_vs_bare4_ratio", ours["startup_all_ms"] / four["startup_all_ms"])
        add("peak_rss_vs_bare4_ratio", ours["peak_rss_mib"] / four["peak_rss_mib"])
        add("startup_vs_label4_ratio", ours["startup_all_ms"] / labels["startup_all_ms"])
        add("peak_rss_vs_label4_ratio", ours["peak_rss_mib"] / labels["peak_rss_mib"])
        add("(program: start-up to four windows ms)", ours["startup_all_ms"])
        add("(program: run CPU ms)", ours["run_cpu_exact_ms"])
        add("(peer: run CPU ms)", theirs["run_cpu_exact_ms"])
        add("(floor: run CPU ms)", least["run_cpu_exact_ms"])
        add("(peer: start-up to four windows ms)", theirs["startup_all_ms"])
        add("(peer: peak RSS MiB)", theirs["peak_rss_mib"])
        add("(four bare windows: start-up ms)", four["startup_all_ms"])
        add("(four bare windows: RSS MiB)", four["peak_rss_mib"])
        add("(four windows with a label each: start-up ms)", labels["startup_all_ms"])
        add("(four windows with a label each: RSS MiB)", labels["peak_rss_mib"])
        if i < (1 if smoke else 5):
            reference = last_json(run([process, f"--exe={bare}", "--bare"]))
            for key in ("startup_ms", "peak_rss_mib", "close_latency_ms"):
                add(f"(bare Qt program: {key})", reference[key])
    return found


def main():
    smoke = "--smoke" in sys.argv[1:]
    want_json = "--json" in sys.argv[1:]
    build = BUILD
    for arg in sys.argv[1:]:
        if arg.startswith("--build="):
            build = os.path.abspath(arg[len("--build="):])
    figures = {}
    figures.update(sync_figures(smoke, build))
    figures.update(run_figures(smoke, build))
    figures.update(process_figures(smoke, os.path.join(build, "threads")))

    rows = []
    for key, values in figures.items():
        target, what = TARGETS.get(key, (None, ""))
        median = statistics.median(values)
        verdict = "" if target is None else ("met" if median <= target else "NOT MET")
        rows.append((key, f"{median:.3f}", f"{min(values):.3f}–{max(values):.3f}",
                     str(len(values)), "" if target is None else f"≤ {target}", verdict, what))
    header = ("figure", "median", "min–max", "runs", "target", "", "what")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    line = lambda row: "  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip()
    print(line(header))
    print(line(tuple("-" * w for w in widths)))
    for row in rows:
        print(line(row))
    if smoke:
        print("(smoke run: figures are not representative)")
    if want_json:
        print(json.dumps({key: round(statistics.median(figures[key]), 4) for key in TARGETS}))


if __name__ == "__main__":
    main()
