#!/usr/bin/env bash
# The floating ball's start against the main window's, under Xvfb (no window
# manager, no compositor), signed out, against the stand-in back end, with
# fresh home folders:
#   - the ball: from its start to its first answered show request (the
#     launcher's knock on its port) with the face painted on screen;
#   - the main window: from its start to its first frame;
#   - beside each, the window thread's processor time to its first frame
#     (the report line's last number), steadier than the clock on a busy
#     machine;
#   - the resident memory of each, a few seconds after it showed;
#   - the detach press: what the home screen's "Soltar" runs (abrirBolinha,
#     its real waits), from the press to the ball's face on screen.
#
#   bash scripts/bench-bolinha.sh [runs]        (default 5 runs of each)
#
# Built with the dev-release preset (optimised, against the stand-in);
# TESSURO_BENCH_PRESET=dev measures the debug tree instead.
# Goals: ball shown <= 0.8 x the main window's first frame; ball RSS <= 0.8 x
# the signed-out main window's. The detach time is reported. The load average
# is printed to judge a noisy machine (run it wrapped in `taskset -c 2-7`).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
settle=${TESSURO_BENCH_SETTLE:-4}  # seconds before memory is read

if [ -z "${TESSURO_BENCH_UNDER_XVFB:-}" ]; then
  preset=${TESSURO_BENCH_PRESET:-dev-release}
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j3 --target tessuro tessuro-devserver bench_bolinha_detach >/dev/null
  # TESSURO_BENCH_DISPLAY=N runs the X server on :N instead of the first free one.
  display=(-a)
  if [ -n "${TESSURO_BENCH_DISPLAY:-}" ]; then display=(-n "$TESSURO_BENCH_DISPLAY"); fi
  # A session bus of its own, as a desktop has: without one every D-Bus
  # client would start a bus by itself (dbus-launch) and leave it behind.
  TESSURO_BENCH_PRESET=$preset TESSURO_BENCH_UNDER_XVFB=1 exec xvfb-run "${display[@]}" -s "-screen 0 1600x1000x24" \
    dbus-run-session -- bash "$0" "$@"
fi

exec python3 - "$runs" "$settle" <<'PY'
import os, select, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

runs, settle = int(sys.argv[1]), float(sys.argv[2])
root = os.getcwd()
build_dir = os.path.join(root, "build", os.environ["TESSURO_BENCH_PRESET"])
app = os.path.join(build_dir, "bin/tessuro")
devserver = os.path.join(build_dir, "bin/tessuro-devserver")
detach = os.path.join(build_dir, "bench/bench_bolinha_detach")
ANSWER = 42  # the protocol's answer byte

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

def rss_mb(pid):
    """Resident memory of the process and whatever it started."""
    rss = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"): rss += int(line.split()[1])
        except OSError:
            pass
    return rss / 1024

def knock(port, command=1):
    """One exchange of the loopback protocol; true when the answer byte came."""
    try:
        with socket.create_connection(("127.0.0.1", port), 0.5) as s:
            s.sendall(bytes([command]))
            s.settimeout(4)
            data = s.recv(1)
            return len(data) == 1 and data[0] == ANSWER
    except OSError:
        return False

def first_frame(proc, deadline):
    while time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], 0.05)
        if not ready: continue
        line = proc.stdout.readline()
        if not line: return None
        if line.startswith("first-frame "):
            words = line.split()
            return int(words[1]), int(words[3]) / 1e6
    return None

def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill(); proc.wait()

# One cache folder for every start, as a machine keeps it (the main window's
# login pictures are read back from the second start on).
cache_home = tempfile.mkdtemp(prefix="tessuro-bench-cache-")

def environment(home, http):
    config = os.path.join(home, "tessuro.env")
    with open(config, "w") as f:
        f.write(f"API_BASE_URL=http://127.0.0.1:{http}\n")
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_CACHE_HOME=cache_home, XDG_RUNTIME_DIR=home, TESSURO_CONFIG=config,
               TESSURO_MAIN_PORT=str(free_port()), TESSURO_BALL_PORT=str(free_port()),
               TESSURO_REPORT_FIRST_FRAME="1")
    return env

def measure_main(env):
    start = time.monotonic_ns()
    proc = subprocess.Popen([app], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    frame = first_frame(proc, time.monotonic() + 30)
    time.sleep(settle)
    rss = rss_mb(proc.pid)
    stop(proc)
    if frame is None: sys.exit("the main window reported no first frame")
    return (frame[0] - start) / 1e6, rss, frame[1]

def measure_ball(env):
    port = int(env["TESSURO_BALL_PORT"])
    start = time.monotonic_ns()
    proc = subprocess.Popen([app, "--bolinha"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    # The launcher's knock, as often as a refused connection allows.
    answered = None
    deadline = time.monotonic() + 30
    while answered is None and time.monotonic() < deadline:
        if knock(port): answered = time.monotonic_ns()
        else: time.sleep(0.005)
    frame = first_frame(proc, time.monotonic() + 30) if answered else None
    time.sleep(settle)
    rss = rss_mb(proc.pid)
    stop(proc)
    if answered is None or frame is None: sys.exit("the ball never answered with its face on screen")
    return (max(answered, frame[0]) - start) / 1e6, rss, frame[1]

def measure_detach(env, home):
    out = subprocess.run([detach, app, os.path.join(home, "ball.out")], env=env, capture_output=True, text=True,
                         timeout=60)
    marks = {}
    for line in out.stdout.splitlines():
        words = line.split()
        if len(words) >= 2: marks[words[0]] = words[1:]
    pid = int(marks.get("ball-pid", ["0"])[0])
    if pid > 0:  # the ball the press started
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    if marks.get("opened", ["falhou"])[0] != "aberta" or "ball-on-screen" not in marks:
        sys.exit("the detach press did not bring a ball on screen: " + out.stdout + out.stderr)
    return (int(marks["ball-on-screen"][0]) - int(marks["detach-press"][0])) / 1e6

http, tls = free_port(), free_port()
server = subprocess.Popen([devserver, "--port", str(http), "--tls-port", str(tls)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
results = {"main": [], "ball": [], "detach": []}
try:
    for _ in range(50):
        try:
            socket.create_connection(("127.0.0.1", http), 0.2).close(); break
        except OSError:
            time.sleep(0.1)
    for i in range(runs):
        for name in ("main", "ball", "detach"):
            home = tempfile.mkdtemp(prefix="tessuro-bench-")
            env = environment(home, http)
            if name == "main": results[name].append(measure_main(env))
            elif name == "ball": results[name].append(measure_ball(env))
            else: results[name].append((measure_detach(env, home), float("nan"), float("nan")))
            shutil.rmtree(home, ignore_errors=True)
finally:
    server.terminate(); server.wait()
    shutil.rmtree(cache_home, ignore_errors=True)

def med(name, k): return statistics.median(r[k] for r in results[name])
main_frame, ball_shown = med("main", 0), med("ball", 0)
main_rss, ball_rss = med("main", 1), med("ball", 1)
main_cpu, ball_cpu = med("main", 2), med("ball", 2)
print(f"{runs} runs each, medians, {os.environ['TESSURO_BENCH_PRESET']} build; memory read {settle:g} s after showing\n")
print(f"main window, start to first frame      {main_frame:8.0f} ms   window thread {main_cpu:.0f} ms")
print(f"ball, start to answered show with face {ball_shown:8.0f} ms   ({ball_shown / main_frame:.2f} x) goal <= {0.8 * main_frame:.0f} (0.8 x): "
      f"{'ok' if ball_shown <= 0.8 * main_frame else 'MISSED'}; window thread {ball_cpu:.0f} ms "
      f"({ball_cpu / main_cpu:.2f} x)")
print(f"main window RSS, signed out            {main_rss:8.1f} MB")
print(f"ball RSS                               {ball_rss:8.1f} MB   goal <= {0.8 * main_rss:.1f} (0.8 x): "
      f"{'ok' if ball_rss <= 0.8 * main_rss else 'MISSED'}")
print(f"detach press to the ball on screen     {med('detach', 0):8.0f} ms   "
      f"(min {min(r[0] for r in results['detach']):.0f}, max {max(r[0] for r in results['detach']):.0f})")
print(f"load average {' '.join(open('/proc/loadavg').read().split()[:3])}")
ok = ball_shown <= 0.8 * main_frame and ball_rss <= 0.8 * main_rss
sys.exit(0 if ok else 1)
PY
