#!/usr/bin/env python3
"""Times dictation_overview through the real binary, one server for all calls:

    bench/overview_timing.py BINARY DATA_DIR [REPEATS]

For a month, a year and the whole library, each alone, with `app` and with
`query`, prints the median wall time of the calls (each month of a year for
"month") and the server's mean processor time per call, which a machine
busy with other work changes less; at the end the server's peak resident
memory. Linux only (it reads /proc)."""
import json
import os
import statistics
import subprocess
import sys
import time

binary, data = sys.argv[1], sys.argv[2]
repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
server = subprocess.Popen([binary, "--data-dir", data], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          env={"TZ": "Europe/Berlin"})
next_id = 0
TICKS = os.sysconf("SC_CLK_TCK")


def processor_ms():
    with open(f"/proc/{server.pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / TICKS


def call(method, params):
    global next_id
    next_id += 1
    server.stdin.write(json.dumps({"jsonrpc": "2.0", "id": next_id, "method": method,
                                   "params": params}) + "\n")
    server.stdin.flush()
    return json.loads(server.stdout.readline())


call("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                    "clientInfo": {"name": "overview-timing", "version": "1"}})
months = [{"since": f"2024-{m:02d}-01", "until": f"2024-{m:02d}-{28 if m == 2 else 30}"}
          for m in range(1, 13)]
periods = {"month": months, "year": [{"since": "2024-01-01", "until": "2024-12-31"}],
           "whole library": [{}]}
narrowings = {"alone": {}, "app": {"app": "slack"}, "query": {"query": "project"}}
for period, windows in periods.items():
    for narrowing, extra in narrowings.items():
        times = []
        processor = processor_ms()
        for _ in range(repeats):
            for window in windows:
                started = time.perf_counter()
                answer = call("tools/call", {"name": "dictation_overview",
                                             "arguments": {**window, **extra}})
                times.append((time.perf_counter() - started) * 1000)
                assert not answer["result"]["isError"], answer
        processor = (processor_ms() - processor) / len(times)
        print(f"{period:14} {narrowing:6} median {statistics.median(times):7.1f} ms"
              f"  min {min(times):7.1f} ms  processor {processor:7.1f} ms/call  ({len(times)} calls)")
with open(f"/proc/{server.pid}/status") as status:
    peak = next(line for line in status if line.startswith("VmHWM")).split()[1]
print(f"peak RSS {int(peak) / 1024:.1f} MB")
server.stdin.close()
server.wait()
