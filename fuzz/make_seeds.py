#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses (corpus/core_fuzz,
corpus/rc_fuzz): hand-made schedules for the core, the program's own resource
script and icon, and the test suite's sample scripts (the folders also keep
inputs the fuzzers found that are worth keeping). Run from this folder;
the output is committed."""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Button IDs in the order the core harness numbers them: the option groups as
# listed in core/settings.cpp, then "now!" and "Reset to default".
GROUPS = [[11, 12, 13], [21, 22, 23], [31, 32, 33, 34], [41, 42, 43, 44], [111, 112, 113],
          [51, 52, 53], [61, 62, 63], [71, 72, 73], [81, 82, 83], [91, 92, 93, 94],
          [101, 102, 103, 104, 105, 106]]
BUTTONS = [i for g in GROUPS for i in g] + [84, 1001]
# The buttons whose click builds a new block: window size, zoom, count, reset.
NEW_BLOCK = GROUPS[3] + GROUPS[4] + GROUPS[5] + [1001]


def side(n):
    """The 16-bit code of a screen side (1 to 16384): the smallest range of
    the harness's screenSide that holds it."""
    for top, mask in ((0x0000, 0x3F), (0x8000, 0x1FF), (0xC000, 0x7FF), (0xE000, 0xFFF), (0xF000, 0x3FFF)):
        if n - 1 <= mask:
            return top | (n - 1)
    raise ValueError(n)


def core(seed, w, h, *steps):
    out = struct.pack("<IHH", seed, side(w), side(h))
    for s in steps:
        if isinstance(s, tuple):  # ("frames", n) or ("screen", w, h)
            if s[0] == "frames":
                n = s[1]
                while n > 0:
                    out += bytes([0x7F + min(n, 0x70)])
                    n -= min(n, 0x70)
            else:
                out += bytes([0xF0]) + struct.pack("<HH", side(s[1]), side(s[2]))
        else:
            out += bytes([BUTTONS.index(s)])
    return out


def frames(n):
    return ("frames", n)


# Each input has a work budget (WORK_BUDGET in core_fuzz.cpp): the default
# start takes about a third of it, a 300-particle frame never fits and a
# 100-particle frame on a small picture fits two or three times, so most
# seeds first make the picture and the swarm small. A click or frame past the
# budget is left out; the names say what runs.
CORE = {
    # The program's start; 300 frames of the default swarm are left out.
    "defaults_frames_over_budget": core(0xF00DF00D, 1024, 768, frames(300)),
    "tiny_random_desktop_2x": core(1, 1, 1, 44, 51, 31, 112, frames(5), 34, frames(5)),
    "tiny_4x_desktop_3x3": core(2, 3, 3, 113, 44, 51, 31, frames(5)),
    # Every button that needs no new block, on a 1x1 picture with 100 particles.
    "every_plain_button_once": core(3, 1, 1, 44, 51, *[b for b in BUTTONS if b not in NEW_BLOCK]),
    "window_sizes_at_4x": core(4, 1, 1, 113, 42, 44, 41),
    "desktop_1x1_600_big_no_limit": core(4, 1, 1, 44, 53, 63, 94, 23, frames(60), 84, frames(60)),
    # The desktop of a 16384x16384 screen is too large and left out; the
    # picture at 4x is centred on the huge screen.
    "huge_desktop": core(5, 16384, 16384, 44, 113, 44, 51, frames(2)),
    "huge_thin_desktop_16384x4": core(9, 16384, 4, 44, 51),
    "odd_desktop_zoom_round_trip": core(6, 137, 77, 44, 113, 111, 112, frames(2)),
    # A desktop picture follows the screen; the 400x300 one is centred on it.
    "screen_changes": core(7, 64, 48, 113, 44, ("screen", 2, 16384), ("screen", 5, 7)),
    "screen_changes_centred": core(11, 64, 48, ("screen", 16384, 16384), ("screen", 7, 5), 113, ("screen", 1, 1)),
    "long_cycle_now": core(8, 1, 1, 44, 51, 83, 84, frames(3), 82, 81, frames(3)),
    "reset_from_tiny": core(10, 1, 1, 44, 51, 113, 1001),
}


def rc_seeds():
    seeds = {}
    with open(os.path.join(ROOT, "resources", "particles.rc"), "rb") as f:
        seeds["program_script"] = b"\0" + f.read()
    with open(os.path.join(ROOT, "resources", "caticon.ico"), "rb") as f:
        ico = f.read()
    seeds["program_icon_32"] = b"\1" + bytes([31]) + ico
    seeds["program_icon_16"] = b"\1" + bytes([15]) + ico
    with open(os.path.join(ROOT, "tests", "resources", "sample_scripts.h")) as f:
        samples = re.findall(r'R"rc\((.*?)\)rc"', f.read(), re.S)
    for i, text in enumerate(samples):
        seeds["sample_script_%d" % i] = b"\0" + text.encode()
    return seeds


def write(folder, seeds):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


write("core_fuzz", CORE)
write("rc_fuzz", rc_seeds())
