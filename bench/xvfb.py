# An X server of a benchmark's own: Xvfb on the display it picks itself
# (-displayfd), pinned to a CPU when one is named, with the CPU time it has
# spent. Imported by the scripts' Python parts.
import os, subprocess, sys


def process_cpu(pid):
    """User and system seconds a running process has spent so far."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Xvfb:
    def __init__(self, screen, cpu=None):
        pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
        r, w = os.pipe()
        self.p = subprocess.Popen(pin + ["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp"],
                                  pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                sys.exit("Xvfb did not start")
            number += c
        os.close(r)
        self.display = ":" + number.decode().strip()

    def cpu(self):
        """User and system seconds the server has spent so far."""
        return process_cpu(self.p.pid)

    def close(self):
        self.p.terminate()
        self.p.wait()
