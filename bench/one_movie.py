# SPDX-License-Identifier: GPL-3.0-or-later
# The world a benchmark run of the saver plays in: a disc holding one movie,
# and a Windows folder whose drives.ini finds it (and, when asked, whose
# control.ini sets the placement). Imported by the scripts' Python parts.
import os, shutil

def one_movie_windows(d, movie, placement=None):
    """Makes D/disc with MOVIE as its only movie and D/win; returns D/win."""
    os.makedirs(f"{d}/disc/MOVIE", exist_ok=True)
    shutil.copy(movie, f"{d}/disc/MOVIE/001.MOV")
    with open(f"{d}/disc/QMMV.SD", "w") as f:
        f.write("[Define]\r\nNumMovie=1\r\n")
    os.makedirs(f"{d}/win", exist_ok=True)
    with open(f"{d}/win/drives.ini", "w") as f:
        f.write(f"[Drives]\r\nE=cdrom,{d}/disc\r\n")
    if placement is not None:
        key = "表示位置".encode("cp932")
        with open(f"{d}/win/control.ini", "wb") as f:
            f.write(b"[ScreenSaver.QuellMoor Movie]\r\n" + key + f"={placement}\r\n".encode())
    return f"{d}/win"
