# SPDX-License-Identifier: GPL-3.0-or-later
# A headless Wayland compositor of a benchmark's own (sway, one output),
# pinned to a CPU when one is named, with the CPU time it has spent. As
# root it runs as the tests' compositor user (sway refuses root), made by
# tests/wayland-run.sh. Imported by the scripts' Python parts.
import glob, os, pwd, shutil, subprocess, sys, tempfile, time

from xvfb import process_cpu


class Sway:
    def __init__(self, size, cpu=None):
        pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
        self.base = tempfile.mkdtemp(prefix="qms-bench-wayland.")
        os.chmod(self.base, 0o755)
        self.runtime = f"{self.base}/runtime"
        os.mkdir(self.runtime, 0o700)
        runas = []
        if os.getuid() == 0:
            user = pwd.getpwnam("qmswl")
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
            runas = ["runuser", "-u", "qmswl", "--"]
        with open(f"{self.base}/config", "w") as f:
            f.write(f"output HEADLESS-1 mode {size} bg #000000 solid_color\ndefault_border none\n")
        os.chmod(f"{self.base}/config", 0o644)
        env = {"PATH": os.environ["PATH"], "HOME": "/nonexistent", "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.p = subprocess.Popen(pin + runas + ["env", "-i"] + [f"{k}={v}" for k, v in env.items()] +
                                  ["sway", "-c", f"{self.base}/config"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            sockets = glob.glob(f"{self.runtime}/wayland-[0-9]")
            if sockets:
                break
            if self.p.poll() is not None:
                sys.exit("sway did not start")
            time.sleep(0.05)
        else:
            sys.exit("sway gave no socket")
        self.display = os.path.basename(sockets[0])
        # The compositor itself, under the runuser and env before it.
        self.pid = int(subprocess.run(["pgrep", "-n", "-x", "sway", "-P", ",".join(self._descendants())],
                                      capture_output=True, text=True).stdout.split()[0])

    def _descendants(self):
        pids, todo = [], [self.p.pid]
        while todo:
            pid = todo.pop()
            pids.append(str(pid))
            children = f"/proc/{pid}/task/{pid}/children"
            if os.path.exists(children):
                todo += [int(c) for c in open(children).read().split()]
        return pids

    def env(self, env):
        return dict(env, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.display)

    def cpu(self):
        """User and system seconds the compositor has spent so far."""
        return process_cpu(self.pid)

    def close(self):
        self.p.terminate()
        self.p.wait()
        shutil.rmtree(self.base, ignore_errors=True)
