# SPDX-License-Identifier: GPL-3.0-or-later
# An X server of a benchmark's own, pinned to a CPU when one is named, with
# the CPU time it has spent. Imported by the scripts' Python parts, and run
# as a program to give a script a server of its own:
#   python3 bench/xvfb.py SCREEN SCRIPT ARGS...
# With QMS_BENCH_DISPLAYS=FIRST-LAST the server takes the first free display
# of that range (so two benchmark runs on one machine, each given its own
# range, never share a server and never meet other programs' servers);
# without it Xvfb picks a free display itself (-displayfd). The root window
# is black (-br), so that a picture is told from an empty screen.
import os, subprocess, sys, time


def display_range():
    asked = os.environ.get("QMS_BENCH_DISPLAYS", "").strip()
    if not asked:
        return None
    first, _, last = asked.partition("-")
    try:
        first, last = int(first), int(last or first)
    except ValueError:
        sys.exit(f"QMS_BENCH_DISPLAYS={asked}: give a range of display numbers, e.g. 100-199")
    if first < 0 or last < first:
        sys.exit(f"QMS_BENCH_DISPLAYS={asked}: give a range of display numbers, e.g. 100-199")
    return range(first, last + 1)


def process_cpu(pid):
    """User and system seconds a running process has spent so far."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Xvfb:
    def __init__(self, screen, cpu=None):
        self.pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
        self.args = ["-screen", "0", screen, "-nolisten", "tcp", "-br"]
        numbers = display_range()
        if numbers is None:
            self._start_anywhere()
        else:
            self._start_in(numbers)

    def _launch(self, display):
        """Starts Xvfb (on DISPLAY, or on one it picks); the display number
        it reports once it listens, or None when it ended first."""
        r, w = os.pipe()
        self.p = subprocess.Popen(self.pin + ["Xvfb"] + display + ["-displayfd", str(w)] + self.args,
                                  pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        got = b""
        while not got.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                break
            got += c
        os.close(r)
        return got.decode().strip() or None

    def _start_anywhere(self):
        number = self._launch([])
        if number is None:
            sys.exit("Xvfb did not start")
        self.display = f":{number}"

    def _start_in(self, numbers):
        # Xvfb takes a display's lock file atomically and ends at once when
        # another server holds it: the next number is tried then.
        for n in numbers:
            if os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            if self._launch([f":{n}"]) == str(n):
                self.display = f":{n}"
                return
            self.p.wait()
        sys.exit(f"no free X display in QMS_BENCH_DISPLAYS={os.environ['QMS_BENCH_DISPLAYS']}")

    def env(self, base=None):
        """An environment whose programs draw on this server."""
        return dict(base if base is not None else os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11",
                    SDL_AUDIODRIVER="dummy")

    def cpu(self):
        """User and system seconds the server has spent so far."""
        return process_cpu(self.p.pid)

    def close(self):
        self.p.terminate()
        self.p.wait()


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: xvfb.py SCREEN SCRIPT ARGS...")
    x = Xvfb(sys.argv[1])
    env = x.env()
    env["BENCH_XVFB_PID"] = str(x.p.pid)
    # No system-wide settings of the machine's own stand in for a missing control.ini.
    env["XDG_CONFIG_DIRS"] = f"/nonexistent/qms-bench-{os.getpid()}"
    try:
        status = subprocess.run(["bash"] + sys.argv[2:], env=env).returncode
    finally:
        x.close()
    sys.exit(status)
