#!/usr/bin/env python3
"""Times tools/call through one or more builds of the server, calls interleaved,
so that whatever else the machine does falls on every build alike:

    bench/interleaved.py [--alternate] DATA_DIR TIMES PAUSE 'TOOL JSON' ... -- SERVER [SERVER ...]

Each server is started once on DATA_DIR; every call of the list goes to each
server in turn, TIMES rounds, with PAUSE seconds before each call (0: back to
back; an assistant pauses, and the library is let go in between). The first
server called after a pause is measured slower than the others whatever
build it is (the machine wakes for it); --alternate calls them in the
opposite order every other round, so that each takes the first place as
often, and each one's median is that of its times in each place, averaged,
so that their medians compare fairly. Prints per
call the median and the max in ms for each server, the last server's median
over the first's, whether their answers were the same, and the largest peak
resident memory among them."""
import json
import os
import resource
import statistics
import subprocess
import sys
import time


def main():
    args = sys.argv[1:]
    alternate = bool(args) and args[0] == "--alternate"
    if alternate:
        args = args[1:]
    if "--" not in args or len(args) < 5:
        sys.exit(__doc__)
    data, times, pause = args[0], int(args[1]), float(args[2])
    cut = args.index("--")
    calls = [call.split(" ", 1) for call in args[3:cut]]
    env = dict(os.environ, PARLINO_DATA_DIR=data)
    servers = [subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, env=env) for path in args[cut + 1:]]
    next_id = [0]

    def ask(server, method, params):
        next_id[0] += 1
        line = {"jsonrpc": "2.0", "id": next_id[0], "method": method, "params": params}
        server.stdin.write((json.dumps(line) + "\n").encode())
        server.stdin.flush()
        return json.loads(server.stdout.readline())

    for server in servers:
        ask(server, "initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                   "clientInfo": {"name": "interleaved", "version": "1"}})
    times_ms = {}
    texts = {}
    for round_number in range(times):
        order = list(enumerate(servers))
        if alternate and round_number % 2 == 1:
            order.reverse()
        for tool, arguments in calls:
            if pause:
                time.sleep(pause)
            for place, (i, server) in enumerate(order):
                start = time.perf_counter()
                answer = ask(server, "tools/call",
                             {"name": tool, "arguments": json.loads(arguments)})
                elapsed = (time.perf_counter() - start) * 1000
                per = times_ms.setdefault((tool, arguments), [[] for _ in servers])
                per[i].append((place, elapsed))
                texts.setdefault((tool, arguments), [None] * len(servers))[i] = \
                    answer["result"]["content"][0]["text"]
    for server in servers:
        server.stdin.close()
        server.wait()
    heads = "  ".join(f"{'median':>8s} {'max':>8s}" for _ in servers)
    ratio_head = f"  {'ratio':>6s}" if len(servers) > 1 else ""
    print(f"{'tool':18s} {'arguments':60s} {heads}{ratio_head}  answers")
    def median(samples):
        # Alternated, a build's times gather round two values, one for each
        # place it was called in: the median of each place, averaged, is
        # what it costs, where one median over both could land on either.
        places = sorted({place for place, _ in samples})
        return statistics.mean(
            statistics.median(t for p, t in samples if p == place) for place in places)

    for (tool, arguments), per in times_ms.items():
        cells = "  ".join(f"{median(s):8.2f} {max(t for _, t in s):8.2f}" for s in per)
        ratio = ""
        if len(servers) > 1:
            ratio = f"  {median(per[-1]) / median(per[0]):6.2f}"
        same = "same" if len(set(texts[(tool, arguments)])) == 1 else "DIFFERENT"
        print(f"{tool:18s} {arguments[:60]:60s} {cells}{ratio}  {same}")
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    print(f"largest peak resident memory: {peak:.1f} MB")


main()
