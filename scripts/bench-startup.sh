#!/usr/bin/env bash
# Start-up cost of the app against a bare Qt Widgets window, under Xvfb:
# time from process start to the first frame on screen, and the resident
# memory of the whole process tree a few seconds after start (signed out,
# against the stand-in back end, with fresh home folders).
#
#   bash scripts/bench-startup.sh [runs]        (default 5 runs of each)
#
# TESSURO_BENCH_APP names another build of the executable to compare.
#
# Goals: first frame <= 1.5 x the bare window's; RSS <= 80 MB. The CPU time to
# the first frame and the load average are printed to judge a noisy machine.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
settle=${TESSURO_BENCH_SETTLE:-4}  # seconds before memory is read

if [ -z "${TESSURO_BENCH_UNDER_XVFB:-}" ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j3 --target tessuro tessuro-devserver bench_bare_window >/dev/null
  # A session bus of its own, as a desktop has: without one every D-Bus
  # client would start a bus by itself (dbus-launch) and leave it behind.
  TESSURO_BENCH_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" \
    dbus-run-session -- bash "$0" "$@"
fi

exec python3 - "$runs" "$settle" <<'PY'
import os, select, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

runs, settle = int(sys.argv[1]), float(sys.argv[2])
root = os.getcwd()
app = os.environ.get("TESSURO_BENCH_APP") or os.path.join(root, "build/dev/bin/tessuro")
bare = os.path.join(root, "build/dev/bench/bench_bare_window")
devserver = os.path.join(root, "build/dev/bin/tessuro-devserver")

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]

def tree(pid):
    out = [pid]
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                for child in f.read().split():
                    out += tree(int(child))
    except OSError:
        pass
    return out

def memory_kb(pid):
    rss = pss = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"): rss += int(line.split()[1])
                    elif line.startswith("Pss:"): pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss

def measure(argv, env):
    env = dict(env, TESSURO_REPORT_FIRST_FRAME="1")
    start = time.monotonic_ns()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    frame = cpu = None
    deadline = time.monotonic() + 30
    while frame is None and time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], 0.5)
        if not ready: continue
        line = proc.stdout.readline()
        if not line: break
        if line.startswith("first-frame "):
            words = line.split()
            frame = (int(words[1]) - start) / 1e6
            cpu = int(words[2]) / 1e6 if len(words) > 2 else float("nan")
    time.sleep(settle)
    rss, pss = memory_kb(proc.pid)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill(); proc.wait()
    if frame is None: sys.exit(f"no first frame reported by {argv[0]}")
    return frame, rss / 1024, pss / 1024, cpu

http, tls = free_port(), free_port()
server = subprocess.Popen([devserver, "--port", str(http), "--tls-port", str(tls)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
results = {"bare": [], "app": []}
try:
    for _ in range(50):
        try:
            socket.create_connection(("127.0.0.1", http), 0.2).close(); break
        except OSError:
            time.sleep(0.1)
    for i in range(runs):
        for name in ("bare", "app"):
            home = tempfile.mkdtemp(prefix="tessuro-bench-")
            config = os.path.join(home, "tessuro.env")
            with open(config, "w") as f:
                f.write(f"API_BASE_URL=http://127.0.0.1:{http}\n")
            env = dict(os.environ)
            env.update(HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
                       XDG_CACHE_HOME=f"{home}/cache", XDG_RUNTIME_DIR=home,
                       TESSURO_CONFIG=config, TESSURO_MAIN_PORT=str(free_port()),
                       TESSURO_BALL_PORT=str(free_port()))
            results[name].append(measure([bare if name == "bare" else app], env))
            shutil.rmtree(home, ignore_errors=True)
finally:
    server.terminate(); server.wait()

def med(name, k): return statistics.median(r[k] for r in results[name])
print(f"{runs} runs each, medians; memory read {settle:g} s after start\n")
print(f"{'':22}{'bare window':>14}{'tessuro':>12}   goal")
fb, fa = med("bare", 0), med("app", 0)
print(f"{'first frame (ms)':22}{fb:14.0f}{fa:12.0f}   <= {1.5 * fb:.0f} (1.5 x bare): {'ok' if fa <= 1.5 * fb else 'MISSED'}")
rb, ra = med("bare", 1), med("app", 1)
print(f"{'RSS, tree (MB)':22}{rb:14.1f}{ra:12.1f}   <= 80: {'ok' if ra <= 80 else 'MISSED'}")
print(f"{'PSS, tree (MB)':22}{med('bare', 2):14.1f}{med('app', 2):12.1f}")
# CPU time of the process up to its first frame: less sensitive to the load
# of other programs than the wall time the goal is about.
print(f"{'CPU to frame (ms)':22}{med('bare', 3):14.0f}{med('app', 3):12.0f}")
print(f"load average {' '.join(open('/proc/loadavg').read().split()[:3])}")
ok = fa <= 1.5 * fb and ra <= 80
sys.exit(0 if ok else 1)
PY
