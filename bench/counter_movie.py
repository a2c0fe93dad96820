# SPDX-License-Identifier: GPL-3.0-or-later
# Movies whose frames carry their number, to be read off the screen by
# BUILD/bench/frame_reader: testsrc2 with a black band across the middle
# holding 1 + BITS blocks (the first always white, then bit b of the frame
# number white when set). The band is centred and half the movie wide, so it
# stays whole on the screen whether the movie is shown scaled into a box or
# at its own size cut to a smaller screen. Made once and kept.
import os, subprocess

BITS = 11  # up to 2047 frames


def counter_movie(folder, width, height, rate, seconds):
    path = f"{folder}/counter-{width}x{height}-{rate}-{seconds}s.mov"
    if os.path.exists(path):
        return path
    os.makedirs(folder, exist_ok=True)
    block, band = block_width(width), height // 8
    x0, y0 = (width - block * (BITS + 1)) // 2, (height - band) // 2
    boxes = [f"drawbox=x={x0}:y={y0}:w={block * (BITS + 1)}:h={band}:color=black:t=fill",
             f"drawbox=x={x0}:y={y0}:w={block}:h={band}:color=white:t=fill"]
    boxes += [f"drawbox=x={x0 + block * (b + 1)}:y={y0}:w={block}:h={band}:color=white:t=fill:"
              f"enable='mod(floor(n/{1 << b}),2)'" for b in range(BITS)]
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size={width}x{height}:rate={rate}:duration={seconds}", "-vf", ",".join(boxes),
                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-movie_timescale", "600",
                    "-video_track_timescale", "600", "-f", "mov", path + ".part"], check=True)
    os.rename(path + ".part", path)
    return path


def block_width(width):
    return width // (2 * (BITS + 1))


def reader_args(width, screen_w, screen_h, scale):
    """frame_reader's Y X0 STEP BITS for a movie WIDTH pixels wide shown
    centred on a SCREEN_W x SCREEN_H screen, SCALE screen pixels across
    to one of the movie's."""
    step = block_width(width) * scale
    x0 = screen_w / 2 - step * (BITS + 1) / 2 + step / 2
    return [str(screen_h // 2), f"{x0:.2f}", f"{step:.3f}", str(BITS)]
