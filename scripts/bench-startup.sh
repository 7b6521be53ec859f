#!/usr/bin/env bash
# Start-up cost of the app against a bare Qt Widgets window, under Xvfb:
# time from process start to the first frame on screen, and the resident
# memory of the whole process tree a few seconds after start (signed out,
# against the stand-in back end, with fresh home folders).
#
#   bash scripts/bench-startup.sh [runs]        (default 5 runs of each)
#
# TESSURO_BENCH_PRESET=default measures the release build (both programs);
# TESSURO_BENCH_APP names another build of the executable to compare.
#
# The yardstick of the goal is a bare Qt Widgets window painting the login's
# first-frame texts in the same faces, sizes and spacings, its fonts set up
# as the app sets them up (bench_login_texts_window). Beside it: an empty
# window as the linker leaves it (Qt Widgets only), and the same window with
# every library the app needs at start loaded (bench_bare_window_modules; the
# script checks the two load the same set).
# Goals: the first frame and the window thread's CPU time to it <= 1.15 x the
# texts window's; RSS <= 50 MB. The spread of the first frames and the load
# average are printed to judge a noisy machine.
#
# TESSURO_BENCH_INSTRUCTIONS=1 then starts the texts window and the app once
# more each under callgrind and prints the instructions the window thread ran
# up to the first frame (the count repeats from start to start, unlike the
# clock), and those of the font set-up thread.
#
# Each start has fresh home folders but the cache folder, which the runs of
# one program share after one start that is not counted: what a start finds
# there (the login screen's blurred pictures) is what every start but a
# machine's first finds. TESSURO_BENCH_COLD=1 gives every start an empty one.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
settle=${TESSURO_BENCH_SETTLE:-4}  # seconds before memory is read

if [ -z "${TESSURO_BENCH_UNDER_XVFB:-}" ]; then
  preset=${TESSURO_BENCH_PRESET:-dev}
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j3 --target tessuro tessuro-devserver bench_bare_window bench_bare_window_modules \
    bench_login_texts_window >/dev/null
  # A session bus of its own, as a desktop has: without one every D-Bus
  # client would start a bus by itself (dbus-launch) and leave it behind.
  TESSURO_BENCH_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" \
    dbus-run-session -- bash "$0" "$@"
fi

exec python3 - "$runs" "$settle" <<'PY'
import os, select, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

runs, settle = int(sys.argv[1]), float(sys.argv[2])
root = os.getcwd()
build_dir = os.path.join(root, "build", os.environ.get("TESSURO_BENCH_PRESET") or "dev")
app = os.environ.get("TESSURO_BENCH_APP") or os.path.join(build_dir, "bin/tessuro")
bare = os.path.join(build_dir, "bench/bench_bare_window")
bare_modules = os.path.join(build_dir, "bench/bench_bare_window_modules")
texts = os.path.join(build_dir, "bench/bench_login_texts_window")

def loaded_libraries(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    return {line.split()[0] for line in out.splitlines() if "=>" in line}

missing = loaded_libraries(app) ^ loaded_libraries(bare_modules)
if missing:
    sys.exit("the yardstick does not load the app's libraries; differs in: " + " ".join(sorted(missing)))
devserver = os.path.join(build_dir, "bin/tessuro-devserver")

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
    frame = cpu = thread = None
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
            thread = int(words[3]) / 1e6 if len(words) > 3 else float("nan")
    time.sleep(settle)
    rss, pss = memory_kb(proc.pid)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill(); proc.wait()
    if frame is None: sys.exit(f"no first frame reported by {argv[0]}")
    return frame, rss / 1024, pss / 1024, cpu, thread

http, tls = free_port(), free_port()
server = subprocess.Popen([devserver, "--port", str(http), "--tls-port", str(tls)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
programs = {"bare": bare, "modules": bare_modules, "texts": texts, "app": app}
results = {name: [] for name in programs}
cold = os.environ.get("TESSURO_BENCH_COLD") == "1"
counting = os.environ.get("TESSURO_BENCH_INSTRUCTIONS") == "1"
instructions = {}
caches = {name: tempfile.mkdtemp(prefix="tessuro-bench-cache-") for name in programs}

def fresh_home(name):
    home = tempfile.mkdtemp(prefix="tessuro-bench-")
    config = os.path.join(home, "tessuro.env")
    with open(config, "w") as f:
        f.write(f"API_BASE_URL=http://127.0.0.1:{http}\n")
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=f"{home}/cache" if cold else caches[name], XDG_RUNTIME_DIR=home,
               TESSURO_CONFIG=config, TESSURO_MAIN_PORT=str(free_port()),
               TESSURO_BALL_PORT=str(free_port()))
    return home, env

def count_instructions(program, env):
    out = tempfile.mkdtemp(prefix="tessuro-bench-callgrind-")
    argv = ["valgrind", "--tool=callgrind", "--separate-threads=yes",
            "--dump-before=*PaintWatcher::event(QEvent*)", f"--callgrind-out-file={out}/cg.out", program]
    proc = subprocess.Popen(argv, env=dict(env, TESSURO_REPORT_FIRST_FRAME="1"), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], 0.5)
        if ready and proc.stdout.readline().startswith("first-frame"): break
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(20)
    except subprocess.TimeoutExpired:
        proc.kill(); proc.wait()
    # The dump at the report holds the window thread alone; the font set-up
    # thread (the second, started first) is read as it ended.
    def total(name):
        try:
            with open(os.path.join(out, name)) as f:
                for line in f:
                    if line.startswith("totals:"): return int(line.split()[1])
        except OSError:
            pass
        return 0
    counts = [total("cg.out.1-01"), total("cg.out-02")]
    shutil.rmtree(out, ignore_errors=True)
    return counts
try:
    for _ in range(50):
        try:
            socket.create_connection(("127.0.0.1", http), 0.2).close(); break
        except OSError:
            time.sleep(0.1)
    for i in range(-1 if not cold else 0, runs):
        for name in programs:
            home, env = fresh_home(name)
            measured = measure([programs[name]], env)
            if i >= 0: results[name].append(measured)
            shutil.rmtree(home, ignore_errors=True)
    if counting:
        for name in ("texts", "app"):
            home, env = fresh_home(name)
            instructions[name] = count_instructions(programs[name], env)
            shutil.rmtree(home, ignore_errors=True)
finally:
    server.terminate(); server.wait()
    for folder in caches.values(): shutil.rmtree(folder, ignore_errors=True)

def med(name, k): return statistics.median(r[k] for r in results[name])
print(f"{runs} runs each, medians; memory read {settle:g} s after start; "
      f"{'empty cache folders' if cold else 'cache folder kept between starts'}\n")
print(f"{'':22}{'bare window':>14}{'+ app modules':>15}{'login texts':>13}{'tessuro':>10}   goal")
def row(title, k, fmt, goal=""):
    print(f"{title:22}{med('bare', k):14{fmt}}{med('modules', k):15{fmt}}{med('texts', k):13{fmt}}"
          f"{med('app', k):10{fmt}}   {goal}")
def against_texts(k):
    limit, value = 1.15 * med("texts", k), med("app", k)
    return value <= limit, f"<= {limit:.0f} (1.15 x texts): {'ok' if value <= limit else 'MISSED'}"
frame_ok, frame_goal = against_texts(0)
row("first frame (ms)", 0, ".0f", frame_goal)
ra = med("app", 1)
row("RSS, tree (MB)", 1, ".1f", f"<= 50: {'ok' if ra <= 50 else 'MISSED'}")
row("PSS, tree (MB)", 2, ".1f")
# CPU time up to the first frame: less sensitive to the load of other
# programs than the clock. The process's mixes in fontconfig's thread.
row("CPU to frame (ms)", 3, ".0f")
thread_ok, thread_goal = against_texts(4)
row("  window thread (ms)", 4, ".0f", thread_goal)
def spread(name, k):
    values = sorted(r[k] for r in results[name])
    return f"{values[0]:.0f}-{values[-1]:.0f}"
print(f"{'first frame, range':22}{spread('bare', 0):>14}{spread('modules', 0):>15}{spread('texts', 0):>13}"
      f"{spread('app', 0):>10}")
print(f"tessuro against the login texts window: {med('app', 0) / med('texts', 0):.2f} x on the clock, "
      f"{med('app', 4) / med('texts', 4):.2f} x in window-thread CPU; "
      f"against the empty window: {med('app', 0) / med('bare', 0):.2f} x")
for name, (window, fonts) in instructions.items():
    print(f"instructions, {name}: window thread to the first frame {window / 1e6:.1f} M, "
          f"font set-up thread {fonts / 1e6:.1f} M")
if instructions.get("texts", [0])[0] and instructions.get("app", [0])[0]:
    print(f"  window thread, tessuro against the texts window: {instructions['app'][0] / instructions['texts'][0]:.2f} x")
print(f"load average {' '.join(open('/proc/loadavg').read().split()[:3])}")
ok = frame_ok and thread_ok and ra <= 50
sys.exit(0 if ok else 1)
PY
