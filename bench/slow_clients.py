#!/usr/bin/env python3
"""A normal client's posts to zavrel-feedback while 1,000 connections send
their head a byte a second and 1,000 more sit idle, beside the same client
with nothing else connected, in one run on one instance (SQLite, a new file
in a temporary folder).

Rounds alternate: a quiet round, then a round under the held connections,
so the machine's own load weighs on both alike. The held connections are
kept at their number by a second process (reopened as the service's
deadlines close them), so the measuring client shares no interpreter with
them.

The last lines are `ratio NAME VALUE`:
  rate_under_load  posts a second under the held connections over posts a
                   second without them (goal: at least 0.8)
  p99_ms           the 99th percentile of a post's time under them (goal:
                   at most 100)
  rss_mib          the service's peak resident memory over the whole run
                   (goal: under 100)

Usage: bench/slow_clients.py [BUILD_DIR] [SECONDS_PER_ROUND] [ROUNDS]
Everything stays on loopback and ends within the rounds' time.
"""
import http.client
import json
import multiprocessing
import os
import re
import resource
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

IDLE = 1000
SLOW = 1000


def record_body(n):
    record = {"userId": "100001", "userName": "bench", "sex": 0, "mobile": "1000000001",
              "email": "p%d@mail.com" % n, "content": "feedback", "type": 0, "area": "a",
              "subject": "s", "appId": "org.zavrel.game"}
    return urllib.parse.quote(json.dumps(record, separators=(",", ":")), safe="")


def raise_file_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def hold(port, stop, ready):
    """Keeps IDLE idle and SLOW byte-a-second connections open until told."""
    raise_file_limit()
    head = ("POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\n").encode()
    selector = selectors.DefaultSelector()
    held = {}  # socket -> (slow, bytes sent)

    def open_one(slow):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        held[s] = (slow, 0)
        selector.register(s, selectors.EVENT_READ)

    for i in range(IDLE + SLOW):
        open_one(i >= IDLE)
    ready.set()
    next_byte = time.monotonic()
    while not stop.is_set():
        for key, _ in selector.select(timeout=0.05):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if not data:  # closed by the service: another takes its place
                slow = held.pop(s)[0]
                selector.unregister(s)
                s.close()
                open_one(slow)
        if time.monotonic() >= next_byte:
            next_byte += 1.0
            for s, (slow, sent) in list(held.items()):
                if slow and sent < len(head) - 1:
                    try:
                        s.send(head[sent:sent + 1])
                        held[s] = (slow, sent + 1)
                    except OSError:
                        pass
    for s in held:
        s.close()


def post_round(port, seconds, first):
    """Posts one at a time on a keep-alive connection; their times in ms."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    times = []
    n = first
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        body = "%s" % record_body(n)
        started = time.perf_counter()
        connection.request("POST", "/api/feedback", body=body,
                           headers={"Content-Type": "application/x-www-form-urlencoded",
                                    "Idempotency-Key": "bench-%d" % n})
        response = connection.getresponse()
        response.read()
        times.append((time.perf_counter() - started) * 1000)
        if response.status != 200:
            raise SystemExit("post %d answered %d" % (n, response.status))
        n += 1
    connection.close()
    return times


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    binary = os.path.join(build, "service", "zavrel-feedback")
    folder = tempfile.mkdtemp(prefix="zavrel-slow-clients-")
    log = open(os.path.join(folder, "service.log"), "w+")
    service = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--db", os.path.join(folder, "feedback.db")],
                               stderr=log)
    try:
        port = None
        for _ in range(300):
            found = re.search(r"listening on https?://127\.0\.0\.1:(\d+)", open(log.name).read())
            if found:
                port = int(found.group(1))
                break
            time.sleep(0.05)
        if port is None:
            raise SystemExit("zavrel-feedback did not start: " + open(log.name).read())
        quiet, loaded = [], []
        n = 0
        for _ in range(rounds):
            times = post_round(port, seconds, n)
            n += len(times)
            quiet.append(times)

            stop, ready = multiprocessing.Event(), multiprocessing.Event()
            holder = multiprocessing.Process(target=hold, args=(port, stop, ready))
            holder.start()
            ready.wait(30)
            time.sleep(2)  # the slow ones have begun their heads
            times = post_round(port, seconds, n)
            n += len(times)
            loaded.append(times)
            stop.set()
            holder.join(30)
        rss = peak_rss_kib(service.pid)
    finally:
        service.send_signal(signal.SIGTERM)
        try:
            service.wait(30)
        except subprocess.TimeoutExpired:
            service.kill()
        shutil.rmtree(folder, ignore_errors=True)

    quiet_rate = sum(len(t) for t in quiet) / (seconds * rounds)
    loaded_rate = sum(len(t) for t in loaded) / (seconds * rounds)
    all_loaded = sorted(x for t in loaded for x in t)
    p99 = all_loaded[min(len(all_loaded) - 1, int(len(all_loaded) * 0.99))]
    print("posts/s without the held connections %.0f, with %d idle and %d slow ones %.0f" %
          (quiet_rate, IDLE, SLOW, loaded_rate))
    print("ratio rate_under_load %.3f" % (loaded_rate / quiet_rate))
    print("ratio p99_ms %.2f" % p99)
    print("ratio rss_mib %.1f" % (rss / 1024))


if __name__ == "__main__":
    main()
