#!/usr/bin/env python3
"""Times the first tools/call of freshly started servers, which pays for what
a server learns once (the schema, the index's layout, the row sizes a ranking
wants), one or more builds in turn:

    bench/first_call.py DATA_DIR TIMES PAUSE 'TOOL JSON' -- SERVER [SERVER ...]

Each round starts every server on DATA_DIR, initializes it, waits PAUSE
seconds (as an assistant does before its first call) and times one call.
Prints each server's median, min and max in ms and every time, then whether
the answers were the same as the first server's."""
import json
import os
import statistics
import subprocess
import sys
import time


def main():
    args = sys.argv[1:]
    if "--" not in args or args.index("--") != 4 or len(args) < 6:
        sys.exit(__doc__)
    data, times, pause = args[0], int(args[1]), float(args[2])
    tool, arguments = args[3].split(" ", 1)
    servers = args[5:]
    env = dict(os.environ, PARLINO_DATA_DIR=data)
    times_ms = {server: [] for server in servers}
    texts = {}
    for _ in range(times):
        for server in servers:
            process = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, env=env)

            def ask(number, method, params):
                line = {"jsonrpc": "2.0", "id": number, "method": method, "params": params}
                process.stdin.write((json.dumps(line) + "\n").encode())
                process.stdin.flush()
                return json.loads(process.stdout.readline())

            ask(1, "initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                  "clientInfo": {"name": "first_call", "version": "1"}})
            time.sleep(pause)
            start = time.perf_counter()
            answer = ask(2, "tools/call", {"name": tool, "arguments": json.loads(arguments)})
            times_ms[server].append((time.perf_counter() - start) * 1000)
            texts.setdefault(server, answer["result"]["content"][0]["text"])
            process.stdin.close()
            process.wait()
    for server in servers:
        values = sorted(times_ms[server])
        print(f"{server}: median {statistics.median(values):.1f}, min {values[0]:.1f}, "
              f"max {values[-1]:.1f} ms; all {' '.join(f'{v:.0f}' for v in values)}")
    first = texts[servers[0]]
    print("answers:", " ".join("same" if texts[s] == first else "DIFFERENT" for s in servers))


if __name__ == "__main__":
    main()
