#!/usr/bin/python3
"""Runs this build of the program and a build of an earlier commit on the same inputs, and compares their bytes.

Every case is an input made from the seed and the case's number alone, so
that a case found to differ can be run again by its number. Each input is
run in several of the ways the program meets its streams: named on the
command line (a file, a FIFO written in pieces, with standard input closed),
or on standard input (a file, a file opened for reading and writing, a pipe
written at once or in pieces, lines typed on a terminal, a directory,
closed); with the options and
refusals a user may give; and with standard output going to a file, a pipe
read as it fills, a pipe no one reads, a pipe whose reader has gone, a full
device, nowhere (closed), or a terminal that standard error shares. Both
programs get the same command line, paths and environment, and their standard
output, standard error, exit status and what they leave in their working
folder and in the input file are compared.

The earlier commit (42f8a6d, the program before its engine was rewritten,
unless --revision says otherwise) is built from `git archive` with the
release preset under build/differential/REVISION; --baseline-program takes
a program already built instead, as the mutation run does to hold a fault's
program to the unchanged one (tests/mutation/run.py --check-records).

    taskset -c 0-7 tests/differential/run.py                   100,000 cases
    tests/differential/run.py --count 5000 --jobs 4
    tests/differential/run.py --case 4711                      one case, shown in full
    tests/differential/run.py --planted --count 5000           faults planted in the earlier commit are found
    tests/differential/run.py --baseline-program A --program B --count 1000 --jobs 1 --first-difference

With --planted, each fault of PLANTED below is put into a copy of the earlier
commit's sources, built, and compared with the unchanged build until the
first case that tells them apart; a fault that no case tells apart means the
comparison has gone blind. Exit status: 1 on any difference (or, with
--planted, any fault not found), 2 when the harness itself fails, 0 otherwise.
"""

import argparse
import collections
import concurrent.futures
import fcntl
import multiprocessing
import os
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import termios
import time
import traceback
import tty

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEFAULT_REVISION = "42f8a6d"
DEFAULT_PROGRAM = os.path.join(ROOT, "build", "release", "quillorn")
WORK = os.path.join(ROOT, "build", "differential")

# A run takes milliseconds; one still running after this is stuck, waiting for
# input that never comes (as one that reads a terminal on after its end does).
RUN_SECONDS = 10

# ---------------------------------------------------------------- inputs

LETTERS = bytes(range(ord("A"), ord("Z") + 1)) + bytes(range(ord("a"), ord("z") + 1))
SEPARATORS = bytes(b for b in range(256) if b not in LETTERS)
HIGH = bytes([0]) + bytes(range(0x80, 0x100))
LINE_ENDS = [b"\r\n", b"\r", b"\n", b"\r\n\r\n", b"\n\n", b"\n\r", b"\x1a", b"\r\n\x1a"]

# Run lengths around the cut after 31 letters, and its multiples.
RUN_LENGTHS = list(range(1, 41)) + [30, 31, 32, 33, 34] * 4 + [62, 63, 64, 65, 66, 95, 96, 97, 127, 128, 200]

# The sizes the input is read in: the first reads fill 8 KiB or a little less,
# the later ones 64 KiB once 256 KiB have been read; a pipe's own size is 64 KiB.
READ_SIZES = [4096, 8192, 16384, 24576, 65536, 262144, 262144 + 65536, 262144 + 2 * 65536, 1 << 20]

_fixed = random.Random("blocks")
# Long stretches are cut from these, which is far quicker than drawing every byte.
SEPARATOR_BLOCK = bytes(_fixed.choices(SEPARATORS, k=1 << 16))
LETTER_BLOCK = bytes(_fixed.choices(LETTERS, k=1 << 18))


def pieces_of_run(length):
    """How many words a run of letters gives: 31 letters each, the 32nd dropped."""
    return length // 32 + (1 if length % 32 else 0)


def letters(rng, n):
    return bytes(rng.choices(LETTERS, k=n))


def case_form(rng, word):
    """The word with each letter's case chosen at random."""
    return bytes(c ^ 0x20 if rng.random() < 0.5 else c for c in word)


def cut(block, rng, n):
    """n bytes of a block, from a place the generator chooses; longer than the block, it repeats."""
    if n <= len(block):
        at = rng.randrange(len(block) - n + 1)
        return block[at : at + n]
    return (block * (n // len(block) + 1))[:n]


def separator(rng):
    """A separator run as texts have them: a blank mostly, any other byte that is no letter sometimes."""
    r = rng.random()
    if r < 0.55:
        return b" "
    if r < 0.7:
        return rng.choice(LINE_ENDS)
    if r < 0.85:
        return bytes(rng.choices(SEPARATORS, k=rng.randint(1, 4)))
    if r < 0.95:
        return bytes(rng.choices(HIGH, k=rng.randint(1, 3)))
    return cut(SEPARATOR_BLOCK, rng, rng.randint(5, 200))


def joined(rng, words, separate=separator, lead=None, trail=None):
    """The words with separators between them, maybe before the first and after the last."""
    lead = rng.random() < 0.3 if lead is None else lead
    trail = rng.random() < 0.7 if trail is None else trail
    parts = [separate(rng)] if lead else []
    for i, w in enumerate(words):
        if i:
            parts.append(separate(rng))
        parts.append(w)
    if trail and words:
        parts.append(separate(rng))
    return b"".join(parts)


def vocabulary(rng, size):
    """Words that share beginnings, as real words do: a, ab, abc, and longer ones past 8 letters."""
    stems = [letters(rng, rng.randint(1, 12)) for _ in range(max(1, size // 3))]
    words = []
    while len(words) < size:
        stem = rng.choice(stems)
        r = rng.random()
        if r < 0.3:
            words.append(stem[: rng.randint(1, len(stem))])
        elif r < 0.6:
            words.append(stem + letters(rng, rng.randint(1, 20)))
        else:
            words.append(letters(rng, rng.choice(RUN_LENGTHS[:31])))
    return [w[:31] for w in words]


def distinct_words(rng, n):
    """n words no two equal ignoring case: a number in letters, after a prefix, in random case."""
    prefix = letters(rng, rng.randint(0, 20)).lower()
    words = []
    for i in range(n):
        digits = bytearray()
        v = i
        while True:
            digits.append(ord("a") + v % 26)
            v //= 26
            if v == 0:
                break
        words.append(case_form(rng, prefix + bytes(digits) + b"z"))  # at most 24 letters: never cut
    order = rng.random()
    if order < 0.2:
        words.sort(key=bytes.lower)
    elif order < 0.4:
        words.sort(key=bytes.lower, reverse=True)
    else:
        rng.shuffle(words)
    return words


def shape_empty(rng):
    return b""


def shape_separators(rng):
    n = rng.choice([1, 2, rng.randint(1, 64), rng.randint(1, 5000), rng.choice(READ_SIZES) + rng.randint(-64, 64)])
    pool = rng.choice([SEPARATORS, HIGH, b"\r\n", b" ", b"\x00", b"\x1a"])
    if len(pool) == 1:
        return pool * n
    if n > 5000:
        return cut(SEPARATOR_BLOCK, rng, n)
    return bytes(rng.choices(pool, k=n))


def shape_high_bytes(rng):
    words = [case_form(rng, w) for w in vocabulary(rng, rng.randint(1, 40))]
    text = [rng.choice(words) for _ in range(rng.randint(1, 300))]
    return joined(rng, text, lambda r: bytes(r.choices(HIGH, k=r.randint(1, 3))))


def shape_line_ends(rng):
    words = vocabulary(rng, rng.randint(1, 30))
    text = [case_form(rng, rng.choice(words)) for _ in range(rng.randint(1, 400))]
    return joined(rng, text, lambda r: r.choice(LINE_ENDS) if r.random() < 0.8 else b" ")


def shape_runs(rng):
    runs = [letters(rng, rng.choice(RUN_LENGTHS)) for _ in range(rng.randint(1, 60))]
    if rng.random() < 0.3:
        runs = [r.lower()[:1] * len(r) for r in runs]  # a run of one letter: its pieces are repeats
    return joined(rng, runs)


def shape_case_groups(rng):
    words = vocabulary(rng, rng.randint(1, 12))
    text = [case_form(rng, rng.choice(words)) for _ in range(rng.randint(2, rng.choice([20, 200, 2000])))]
    return joined(rng, text)


def shape_repeats(rng):
    word = letters(rng, rng.choice(RUN_LENGTHS[:31]))
    n = rng.choice([1, 2, 3, rng.randint(1, 100), rng.randint(1, 5001), 4998, 4999, 5000, 5001])
    vary = rng.random() < 0.5
    return joined(rng, [case_form(rng, word) if vary else word for _ in range(n)],
                  (lambda r: b" ") if rng.random() < 0.5 else separator)


def shape_distinct(rng):
    n = rng.choice([rng.randint(1, 300), rng.randint(1, 4999), rng.randint(4990, 4999)])
    return joined(rng, distinct_words(rng, n))


def shape_limit(rng):
    """Word counts around the limit: the 5,000th word ends the run, a piece of a cut run or the last byte."""
    target = rng.choice([4998, 4999, 4999, 5000, 5000, 5001, rng.randint(4990, 5010)])
    words = vocabulary(rng, rng.randint(1, 50))
    fresh = distinct_words(rng, target) if rng.random() < 0.5 else None
    parts, count = [], 0
    while count < target:
        left = target - count
        r = rng.random()
        if r < 0.05 and left >= 2:
            # A cut run; with two words left, its second piece is the 5,000th.
            run = letters(rng, rng.choice([33, 64, 65, 96]))
            if pieces_of_run(len(run)) > left:
                run = letters(rng, 33)
            parts.append(run)
            count += pieces_of_run(len(run))
            continue
        parts.append(fresh[count] if fresh is not None else case_form(rng, rng.choice(words)))
        count += 1
    return joined(rng, parts)


def shape_random_bytes(rng):
    return rng.randbytes(rng.choice([rng.randint(1, 100), rng.randint(1, 4000), rng.randint(1, 70000)]))


def shape_letters(rng):
    """One run of letters: its pieces of 31, near the limit too (5,000 pieces take 159,969 letters)."""
    n = rng.choice([rng.randint(1, 200), rng.randint(1, 170000), 4999 * 32 + rng.randint(-40, 40),
                    5000 * 32 + rng.randint(-40, 40)])
    text = cut(LETTER_BLOCK, rng, n) if rng.random() < 0.7 else b"a" * n
    return text + (separator(rng) if rng.random() < 0.5 else b"")


def shape_long(rng):
    """Inputs longer than the reads, of a length near one of their sizes, with words across their ends."""
    length = rng.choice(READ_SIZES) + rng.randint(-64, 64)
    most = rng.choice([4000, 4999, 6000])
    gap = max(2, length // min(most, 4000) - 20)
    words = vocabulary(rng, rng.randint(1, 200))
    parts, size, count = [], 0, 0
    while size < length:
        if count < most:
            w = rng.choice(words) if rng.random() < 0.5 else letters(rng, rng.choice(RUN_LENGTHS))
            parts.append(case_form(rng, w) if rng.random() < 0.3 else w)
            size += len(w)
            count += pieces_of_run(len(w))
        s = cut(SEPARATOR_BLOCK, rng, rng.randint(1, 2 * gap)) if rng.random() < 0.8 else separator(rng)
        parts.append(s)
        size += len(s)
    return b"".join(parts)[:length]


# Word lengths where a stored word's reads of 6, 8, 16 or 32 letters at a time
# begin and end, and the cut after 31.
EDGE_LENGTHS = [1, 2, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 18, 19, 23, 24, 25, 29, 30, 31, 32]


def relative(rng, stem):
    """A word like the stem: a letter changed near its end, a letter's case, one letter fewer or more, or any case."""
    word = bytearray(stem)
    r = rng.random()
    late = rng.randrange(max(0, len(word) - rng.randint(1, 8)), len(word))
    if r < 0.3:
        word[late] = rng.choice(LETTERS)
    elif r < 0.5:
        word[late] ^= 0x20
    elif r < 0.65 and len(word) > 1:
        del word[-1]
    elif r < 0.85:
        word += letters(rng, 1)
    else:
        word = bytearray(case_form(rng, bytes(word)))
    return bytes(word)


def shape_prefixes(rng):
    """Families of words that share a long beginning and differ late, in case, or in length by one."""
    families = []
    for _ in range(rng.choice([1, 2, rng.randint(1, 8), rng.randint(1, 60)])):
        stem = letters(rng, rng.choice(EDGE_LENGTHS))
        family = [stem]
        for _ in range(rng.choice([1, 2, rng.randint(1, 16), rng.randint(1, 80)])):
            family.append(relative(rng, rng.choice(family))[:33])
        families.append(family)
    n = rng.choice([rng.randint(1, 50), rng.randint(1, 500), rng.randint(1, 4999)])
    text = []
    for _ in range(n):
        w = rng.choice(rng.choice(families))
        text.append(case_form(rng, w) if rng.random() < 0.2 else w)
    return joined(rng, text, (lambda r: b" ") if rng.random() < 0.6 else separator)


# The sizes of the blocks the program reads, stores and writes in: the scans'
# blocks, their strides, the output buffer, the heap's chunk, the reads.
BLOCK_SIZES = [16, 32, 64, 128, 1024, 4096, 8192, 16384, 65536]


def filler(rng, size):
    """size bytes of words and separators, ending in a separator unless size is 0."""
    parts, length = [], 0
    while length < size - 1:
        w = letters(rng, min(rng.choice(EDGE_LENGTHS[:-1]), size - 1 - length))
        s = separator(rng)[: max(1, size - length - len(w))]
        parts += [w, s]
        length += len(w) + len(s)
    text = b"".join(parts)
    return (text + b" " * size)[:size] if size else b""


def shape_block_ends(rng):
    """Inputs that fill a block to its exact end: a word that ends there, or straddles it, or the input's end."""
    block = rng.choice(BLOCK_SIZES)
    r = rng.random()
    if r < 0.6:
        # A word whose end is a block's end (of one, two or three blocks), give or take two bytes.
        length = rng.choice(EDGE_LENGTHS + [33, 40, 63, 64, 65])
        end = block * rng.choice([1, 1, 1, 2, 3]) + rng.randint(-2, 2)
        start = max(0, end - length)
        text = filler(rng, start) + letters(rng, end - start)
        tail = rng.choice([b"", b" ", separator(rng), b" " + filler(rng, rng.randint(1, 200))])
        return text + tail
    # Words of one length, distinct or repeated, as many as fill the block
    # with their bytes and a NUL each, or with their lines and CR LF each.
    length = rng.choice(EDGE_LENGTHS[:-1])
    per = length + rng.choice([1, 2])
    n = min(4999, max(1, block // per + rng.randint(-2, 2)))
    if rng.random() < 0.5:
        # Each a number in letters of that length, the last letters varying fastest.
        stem = letters(rng, length)
        words = []
        for i in range(n):
            word, v = bytearray(stem), i
            for k in range(length - 1, -1, -1):
                word[k] = ord("a") + (v + word[k]) % 26
                v //= 26
                if v == 0:
                    break
            words.append(case_form(rng, bytes(word)))
    else:
        pool = [letters(rng, length) for _ in range(rng.randint(1, 40))]
        words = [rng.choice(pool) for _ in range(n)]
    return joined(rng, words, (lambda r: b" ") if rng.random() < 0.7 else separator, lead=False)


SHAPES = [
    (shape_empty, 2), (shape_separators, 6), (shape_high_bytes, 8), (shape_line_ends, 8), (shape_runs, 12),
    (shape_case_groups, 14), (shape_repeats, 8), (shape_distinct, 12), (shape_limit, 8),
    (shape_random_bytes, 10), (shape_letters, 4), (shape_long, 4), (shape_prefixes, 14), (shape_block_ends, 14),
]


def generate(seed, case):
    """The case's input and its generator, from the seed and the number alone."""
    rng = random.Random(f"{seed}:{case}")
    shape = rng.choices([s for s, _ in SHAPES], weights=[w for _, w in SHAPES])[0]
    return rng, shape.__name__[len("shape_"):], shape(rng)


# ---------------------------------------------------------------- modes

# "@file" is the input's path (the FIFO's for a FIFO), "@missing" a path that
# does not exist, "@dir" a directory.
READING_STDIN = [[], ["-q"], ["-Q"], ["-qx"], ["-quiet"], ["-q", "-q"], ["-q", "-Q"]]
READING_OPERAND = [["@file"], ["-q", "@file"], ["-Q", "@file"], ["-quiet", "@file"], ["@file", "-q"],
                   ["@file", "-x"], ["@file", "@missing"]]
# Command lines that end the run with a message: refused, or naming what can't be opened or read.
FAILING = [["-"], ["--"], ["-x"], ["-5"], [b"-\xe9"], ["-x", "@missing"], ["-x", "@file", "@file"],
           ["-q", "-q", "-q"], ["@file", "@file", "@file"], ["@missing"], ["-q", "@missing"], ["@dir"],
           ["@file*"], [""], ["-q", ""], ["/proc/self/mem"]]

# Where the input comes from: standard input, or the operand (with standard input holding other words, or closed).
SOURCES = {"stdin-file": 16, "stdin-read-write": 6, "stdin-pipe": 16, "stdin-pieces": 14, "stdin-console": 5,
           "stdin-closed": 3, "stdin-directory": 3, "operand": 16, "operand-stdin-closed": 6, "operand-fifo": 8}
# Where standard output goes; "console" is a terminal that standard error shares
# (and standard input too, for input typed on it).
OUTPUTS = {"file": 30, "pipe": 20, "console": 12, "full-device": 10, "closed": 10, "unread-pipe-4k": 5,
           "unread-pipe-64k": 5, "reader-gone": 8}

Mode = collections.namedtuple("Mode", "source args output cuts environment")

# With --fault-harness, the programs compared are fault harnesses (tests/quillorn_faults),
# and each run arms one of the faults that its environment names, or none.
FAULT_MAIN = os.path.join(ROOT, "tests", "support", "fault_main.cpp")
FAULT_VALUES = [0, 1, 2, 3, 4, 5, 8, 16, 31, 32, 33, 100, 1000, 1024, 4096, 8192, 16384, 65536]
_fault_variables = []


def fault_variables():
    """The variables through which the fault harness arms its faults, as its source reads them."""
    with open(FAULT_MAIN, encoding="utf-8") as f:
        return sorted(set(re.findall(r'"(QUILLORN_[A-Z_]+)"', f.read())))


def choose(rng, table):
    return rng.choices(list(table), weights=list(table.values()))[0]


def choose_modes(rng, size, count):
    modes = []
    for _ in range(count):
        source = choose(rng, SOURCES)
        if source == "stdin-console" and size > 65536:
            source = "stdin-pieces"  # typed a line at a time, a long input would take long
        reading = READING_OPERAND if source.startswith("operand") else READING_STDIN
        args = rng.choice(FAILING) if rng.random() < 0.1 else rng.choice(reading)
        cuts = ()
        if source in ("stdin-pieces", "operand-fifo"):
            # Up to eight pieces of at most 4 KiB, short ones often, each read
            # whole before the next is written; what is left goes at once.
            at, points = 0, []
            for _ in range(rng.randint(1, 8)):
                if at >= size:
                    break
                at += rng.randint(1, min(4096, max(1, rng.choice([size - at, 64, 40]))))
                points.append(min(at, size))
            cuts = tuple(points)
        output = "console" if source == "stdin-console" else choose(rng, OUTPUTS)
        environment = ()
        if _fault_variables and rng.random() < 0.9:
            value = rng.choice(FAULT_VALUES + [rng.randint(0, 5000)])
            environment = ((rng.choice(_fault_variables), str(value)),)
        modes.append(Mode(source, tuple(args), output, cuts, environment))
    return modes


def describe(mode):
    args = " ".join(repr(a) for a in mode.args) or "no arguments"
    pieces = f" in pieces ending at {list(mode.cuts)}" if mode.cuts else ""
    armed = "".join(f", {k}={v}" for k, v in mode.environment)
    return f"input {mode.source}{pieces}, {args}, output {mode.output}{armed}"


# ---------------------------------------------------------------- running


class Scratch:
    """A worker's files: the input, other words for standard input, the outputs, a FIFO, an empty folder to run in."""

    def __init__(self, root):
        self.root = tempfile.mkdtemp(prefix="w", dir=root)
        self.input = os.path.join(self.root, "input")
        self.other = os.path.join(self.root, "other")
        self.out = os.path.join(self.root, "out")
        self.err = os.path.join(self.root, "err")
        self.fifo = os.path.join(self.root, "fifo")
        self.folder = os.path.join(self.root, "folder")
        os.mkdir(self.folder)
        os.mkfifo(self.fifo)
        with open(self.other, "wb") as f:
            f.write(b"words on stdin")

    def argument(self, arg, source):
        if isinstance(arg, bytes):
            return arg
        target = self.fifo if source == "operand-fifo" else self.input
        return (arg.replace("@file", target).replace("@missing", self.input + ".missing")
                .replace("@dir", self.folder).encode())


Result = collections.namedtuple("Result", "out err status left changed timed_out")

# What the keys that edit a typed line are set to; the input never holds it.
EDIT_KEY = b"\x05"
# The longest line typed: a terminal holds at most 4,095 bytes of a line.
TYPED_LINE = 4000


def terminal(typed_input):
    """A pseudo-terminal that passes bytes unchanged (master, slave); for typed input, a line at a time.

    Typed lines end at LF, and Ctrl-D hands over what is typed, ending the
    input where nothing is; every key that edits a line is the one byte the
    typed input never holds.
    """
    master, slave = os.openpty()
    tty.setraw(slave)
    if typed_input:
        mode = termios.tcgetattr(slave)
        mode[3] |= termios.ICANON
        mode[6][termios.VEOF] = b"\x04"
        for key in (termios.VERASE, termios.VKILL, termios.VEOL, termios.VEOL2):
            mode[6][key] = EDIT_KEY
        termios.tcsetattr(slave, termios.TCSANOW, mode)
    return master, slave


def typed(data):
    """The input as typed: Ctrl-D and the edit key made blanks, lines cut to fit, then
    the end of the input, and a line after it that a program which reads on would take."""
    text = data.translate(bytes(32 if b in (4, EDIT_KEY[0]) else b for b in range(256)))
    lines = []
    for line in text.split(b"\n"):
        lines.append(b"\n".join(line[i : i + TYPED_LINE] for i in range(0, max(1, len(line)), TYPED_LINE)))
    text = b"\n".join(lines)
    # After letters with no line end, the first Ctrl-D hands them over and the second ends the input.
    end = b"\x04" if text.endswith(b"\n") or not text else b"\x04\x04"
    return text + end + b"late\n"


def wait_drained(fd, pidfd):
    """Waits until the pipe at fd is empty, its piece taken by one read; False if the program ended first."""
    buf = bytearray(4)
    while True:
        fcntl.ioctl(fd, termios.FIONREAD, buf)
        if int.from_bytes(buf, sys.byteorder) == 0:
            return True
        if select.select([pidfd], [], [], 0.0002)[0]:
            return False


def open_fifo(path, pidfd):
    """The FIFO opened for writing once the program has opened it for reading; None if it ended first."""
    while True:
        try:
            return os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            if select.select([pidfd], [], [], 0.0002)[0]:
                return None


def feed(fd, data, cuts, pidfd):
    """Writes the pieces one at a time, then the rest at once, for as long as the program runs."""
    start = 0
    for end in cuts:
        try:
            os.write(fd, data[start:end])
        except OSError:
            return len(data)
        start = end
        if not wait_drained(fd, pidfd):
            return len(data)
    return start


def command_of(program, argv):
    """The file to start and its arguments: the program, or for (qemu, program) qemu-user running it with the same argument 0."""
    if isinstance(program, tuple):
        qemu, path = program
        return qemu, [qemu, b"-0", argv[0], path] + argv[1:]
    return program, argv


def run(program, mode, data, scratch):
    """Runs the program once in the mode, on the input already in scratch.input."""
    actions, close_after = [], []

    def give(fd, target):
        actions.append((os.POSIX_SPAWN_DUP2, fd, target))
        close_after.append(fd)

    writer, cuts, sending = None, mode.cuts, data
    captured = {}  # the output pipe's or the terminal's bytes, by descriptor
    source = mode.source
    if source == "stdin-console":
        master, slave = terminal(True)
        for target in (0, 1, 2):
            actions.append((os.POSIX_SPAWN_DUP2, slave, target))
        close_after.append(slave)
        captured[master] = bytearray()
        # Typed through a descriptor of its own, which the loop below closes once all is typed.
        writer, sending = os.dup(master), typed(data)
        os.set_blocking(writer, False)
    elif source in ("stdin-file", "stdin-read-write"):
        give(os.open(scratch.input, os.O_RDWR if source == "stdin-read-write" else os.O_RDONLY), 0)
    elif source in ("stdin-pipe", "stdin-pieces"):
        r, writer = os.pipe()
        os.set_blocking(writer, False)
        give(r, 0)
    elif source in ("stdin-closed", "operand-stdin-closed"):
        actions.append((os.POSIX_SPAWN_CLOSE, 0))
    elif source == "stdin-directory":
        give(os.open(scratch.folder, os.O_RDONLY | os.O_DIRECTORY), 0)
    else:
        give(os.open(scratch.other, os.O_RDONLY), 0)

    output = mode.output
    unread = None
    if source == "stdin-console":
        pass
    elif output == "console":
        master, slave = terminal(False)
        give(slave, 1)
        actions.append((os.POSIX_SPAWN_DUP2, slave, 2))
        captured[master] = bytearray()
    else:
        if output == "file":
            give(os.open(scratch.out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 1)
        elif output == "pipe":
            r, w = os.pipe()
            captured[r] = bytearray()
            give(w, 1)
        elif output == "full-device":
            give(os.open("/dev/full", os.O_WRONLY), 1)
        elif output == "closed":
            actions.append((os.POSIX_SPAWN_CLOSE, 1))
        elif output.startswith("unread-pipe"):
            # Non-blocking at the program's end too, and of a fixed size, so that
            # its writes fail at the same byte whatever the system's default.
            unread, w = os.pipe2(os.O_NONBLOCK)
            fcntl.fcntl(w, fcntl.F_SETPIPE_SZ, 4096 if output.endswith("4k") else 65536)
            give(w, 1)
        elif output == "reader-gone":
            r, w = os.pipe()
            os.close(r)
            give(w, 1)
        give(os.open(scratch.err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 2)

    # Both programs get the same argument 0 and environment: empty, or arming a fault harness's fault.
    argv = [b"quillorn"] + [scratch.argument(a, source) for a in mode.args]
    global _child
    path, argv = command_of(program, argv)
    pid = _child = os.posix_spawn(path, argv, dict(mode.environment), file_actions=actions,
                                  setsigdef=(signal.SIGPIPE,))
    for fd in close_after:
        os.close(fd)
    pidfd = os.pidfd_open(pid)
    deadline = time.monotonic() + RUN_SECONDS
    timed_out = False

    if source == "operand-fifo":
        writer = open_fifo(scratch.fifo, pidfd)
    sent = feed(writer, sending, cuts, pidfd) if writer is not None else len(sending)
    if writer is not None and sent >= len(sending):
        os.close(writer)
        writer = None

    poller = select.poll()
    for fd in captured:
        poller.register(fd, select.POLLIN)
    if writer is not None:
        poller.register(writer, select.POLLOUT)
    poller.register(pidfd, select.POLLIN)
    reading = set(captured)
    ended = False
    while reading or writer is not None or not ended:
        left = deadline - time.monotonic()
        if left <= 0 and not timed_out:
            os.kill(pid, signal.SIGKILL)
            timed_out = True
        for fd, _ in poller.poll(100 if timed_out else left * 1000):
            if fd == pidfd:
                ended = True
                poller.unregister(pidfd)
                if writer is not None:  # what it did not read it never will
                    poller.unregister(writer)
                    os.close(writer)
                    writer = None
            elif fd == writer:
                try:
                    sent += os.write(writer, sending[sent : sent + 65536])
                except BlockingIOError:
                    continue
                except OSError:  # the program closed its input, or ended
                    sent = len(sending)
                if sent >= len(sending):
                    poller.unregister(writer)
                    os.close(writer)
                    writer = None
            elif fd in reading:
                try:
                    chunk = os.read(fd, 65536)
                except BlockingIOError:  # a terminal made non-blocking for typing, with nothing yet
                    continue
                except OSError:  # a terminal whose program side is closed
                    chunk = b""
                if chunk:
                    captured[fd] += chunk
                else:
                    poller.unregister(fd)
                    os.close(fd)
                    reading.discard(fd)
    os.close(pidfd)
    _, status = os.waitpid(pid, 0)
    _child = None
    status = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)

    err = b""
    if captured:
        out = bytes(next(iter(captured.values())))
    elif output == "file":
        with open(scratch.out, "rb") as f:
            out = f.read()
    elif unread is not None:
        chunks = []
        while chunk := os.read(unread, 65536):  # the program has ended: this ends at the pipe's end
            chunks.append(chunk)
        os.close(unread)
        out = b"".join(chunks)
    else:
        out = b""
    if output != "console":
        with open(scratch.err, "rb") as f:
            err = f.read()
    left_behind = tuple(sorted(os.listdir(scratch.folder)))
    for name in left_behind:
        path = os.path.join(scratch.folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    with open(scratch.input, "rb") as f:
        changed = f.read() != data
    if changed:  # the next run gets the input as it was
        with open(scratch.input, "wb") as f:
            f.write(data)
    return Result(out, err, status, left_behind, changed, timed_out)


# ---------------------------------------------------------------- comparing


def first_difference(a, b):
    n = min(len(a), len(b))
    return next((i for i in range(n) if a[i] != b[i]), n)


def explain(reference, tested):
    """What differs between two results, one line for each thing."""
    lines = []
    for field in ("out", "err"):
        a, b = getattr(reference, field), getattr(tested, field)
        if a != b:
            at = first_difference(a, b)
            name = "standard output" if field == "out" else "standard error"
            lines.append(f"{name}: {len(a)} bytes against {len(b)}, first apart at byte {at}: "
                         f"{a[max(0, at - 20) : at + 20]!r} against {b[max(0, at - 20) : at + 20]!r}")
    if reference.status != tested.status:
        lines.append(f"exit status: {reference.status} against {tested.status}")
    if reference.left != tested.left:
        lines.append(f"left in its folder: {list(reference.left)} against {list(tested.left)}")
    if reference.changed != tested.changed:
        said = {False: "left as it was", True: "written to"}
        lines.append(f"the input file: {said[reference.changed]} against {said[tested.changed]}")
    for name, r in (("reference", reference), ("tested", tested)):
        if r.timed_out:
            lines.append(f"the {name} program was still running after {RUN_SECONDS} s")
    return lines


_scratch = None
_stop = None
_child = None


def stop_worker(signum, frame):
    """Ends the worker, and the program it runs, which may wait for ever on a FIFO no one will open."""
    if _child is not None:
        os.kill(_child, signal.SIGKILL)
    os._exit(1)


def start_worker(root, stop):
    global _scratch, _stop
    _scratch, _stop = Scratch(root), stop
    signal.signal(signal.SIGTERM, stop_worker)
    # A program that leaves a file behind leaves it where the run can see it.
    os.chdir(_scratch.folder)


def run_case(reference, tested, seed, case, modes_per_case):
    """Both programs in each of the case's modes: (shape, size, [(mode number, mode, lines of difference)], runs)."""
    rng, shape, data = generate(seed, case)
    with open(_scratch.input, "wb") as f:
        f.write(data)
    differences, sources, outputs = [], collections.Counter(), collections.Counter()
    for number, mode in enumerate(choose_modes(rng, len(data), modes_per_case)):
        a = run(reference, mode, data, _scratch)
        b = run(tested, mode, data, _scratch)
        sources[mode.source] += 1
        outputs[mode.output] += 1
        if a != b or a.timed_out:
            differences.append((number, describe(mode), explain(a, b)))
    return case, shape, len(data), differences, sources, outputs


def run_chunk(task):
    reference, tested, seed, cases, modes_per_case, stop_at_first = task
    results = []
    for case in cases:
        if _stop.is_set():
            break
        results.append(run_case(reference, tested, seed, case, modes_per_case))
        if stop_at_first and results[-1][3]:
            _stop.set()
    return results


def compare(reference, tested, seed, cases, modes_per_case, jobs, root, stop_at_first=False, show=True):
    """Runs the cases over jobs workers; returns the tally and every case that differs, by number."""
    tally = {"cases": 0, "runs": 0, "bytes": 0, "shapes": collections.Counter(),
             "sources": collections.Counter(), "outputs": collections.Counter()}
    differing = {}
    chunk = max(1, min(50, len(cases) // (jobs * 8) or 1))
    tasks = [(reference, tested, seed, cases[i : i + chunk], modes_per_case, stop_at_first)
             for i in range(0, len(cases), chunk)]
    # Set once a difference is found when only the first is wanted: the
    # workers finish the case they run and take no more.
    stop = multiprocessing.Event()
    step = max(10000, len(cases) // 10)
    # The pool is closed and joined, never terminated: a worker killed in the
    # middle of its task may take the pool's locks with it, and leave the
    # program it runs waiting for ever on a FIFO no one will open.
    pool = multiprocessing.Pool(jobs, initializer=start_worker, initargs=(root, stop))
    try:
        for results in pool.imap_unordered(run_chunk, tasks):
            for case, shape, size, differences, sources, outputs in results:
                tally["cases"] += 1
                tally["runs"] += sum(sources.values())
                tally["bytes"] += size
                tally["shapes"][shape] += 1
                tally["sources"].update(sources)
                tally["outputs"].update(outputs)
                if differences:
                    differing[case] = (shape, size, differences)
                    # The first few in full, the next ones a line each; the summary counts them all.
                    if show and len(differing) <= 100:
                        report(seed, case, shape, size, differences, brief=len(differing) > 10)
                if show and tally["cases"] % step == 0:
                    print(f"... {tally['cases']} of {len(cases)} cases run", file=sys.stderr, flush=True)
        pool.close()
    except BaseException:
        pool.terminate()
        raise
    finally:
        pool.join()
    return tally, differing


# What the command that runs a case again must add to name the programs compared, when they are not the defaults.
_again_programs = ""
_again_options = ""


def report(seed, case, shape, size, differences, brief=False):
    again = (f"tests/differential/run.py{_again_programs}{_again_options} --seed {seed} --case {case}" if seed
             else f"tests/differential/run.py{_again_programs}{_again_options} --case {case}")
    for number, mode, lines in differences:
        print(f"case {case} mode {number} ({shape}, {size} bytes; {mode}) differs; again: {again}", flush=True)
        if not brief:
            for line in lines:
                print(f"    {line}", flush=True)


# ---------------------------------------------------------------- building


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True, text=True).stdout.strip()


def commit_of(revision):
    """The revision's commit, abbreviated; a clear stop where this checkout lacks it."""
    try:
        return git("rev-parse", "--short", revision + "^{commit}")
    except subprocess.CalledProcessError:
        raise RuntimeError(f"no commit {revision} in {ROOT} (a shallow clone lacks it: git fetch --unshallow)")


def build_revision(revision, folder, edits=()):
    """The release program of the revision's sources, with each edit (path, old, new) made."""
    program = os.path.join(folder, "build", "release", "quillorn")
    # What was built there, so that a folder holding other sources or edits is built afresh.
    stamp, built_from = os.path.join(folder, ".built"), repr((git("rev-parse", revision + "^{commit}"), edits))
    if os.path.exists(program) and os.path.exists(stamp):
        with open(stamp, encoding="utf-8") as f:
            if f.read() == built_from:
                return program
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    archive = subprocess.Popen(["git", "-C", ROOT, "archive", "--format=tar", revision], stdout=subprocess.PIPE)
    with tarfile.open(fileobj=archive.stdout, mode="r|") as tar:
        # The archive is this repository's own; a Python that can still say so is told.
        tar.extractall(folder, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
    if archive.wait() != 0:
        raise RuntimeError(f"git archive {revision} failed")
    for path, old, new in edits:
        source = os.path.join(folder, path)
        with open(source, encoding="utf-8") as f:
            text = f.read()
        if text.count(old) != 1:
            raise RuntimeError(f"{path} of {revision} does not hold the text to change once: {old!r}")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))
    environment = dict(os.environ)
    environment.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    built = subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=folder, env=environment,
                           capture_output=True, text=True)
    if built.returncode != 0 or not os.path.exists(program):
        raise RuntimeError(f"the release build of {revision} in {folder} failed:\n{built.stdout}{built.stderr}")
    with open(stamp, "w", encoding="utf-8") as f:
        f.write(built_from)
    return program


# Faults planted in the earlier commit's sources, each of which some case must
# tell apart from the unchanged build, each an edit or two (path, old, new) of
# one place. Some show in every mode; others only in one way of running the
# program (a terminal, a pipe no one reads, a directory, three arguments), so
# that a way the cases never take would leave its fault unfound.
PLANTED_REVISION = DEFAULT_REVISION
PLANTED = [
    ("a message", [("src/wordlist/reader.cpp", '"\\ntoo many words\\n"', '"\\ntoo many words \\n"')]),
    ("the line end of a word", [("src/wordlist/writer.cpp", "at[length] = '\\r';\n        at[length + 1] = '\\n';\n        pos",
                                 "at[length] = '\\n';\n        at[length + 1] = '\\n';\n        pos")]),
    ("the last word at the end of input", [("src/wordlist/reader.cpp", "            if (n == 0)\n                return -1;",
                                            "            if (n < 32)\n                return -1;")]),
    ("the status of a failed write", [("src/driver/main.cpp", "output\\n\");\n        exit_process(1);",
                                       "output\\n\");\n        exit_process(2);")]),
    ("a word split across two reads", [("src/wordlist/reader.cpp", "        if (!fill_buffer(input)) {",
                                        "        if (!fill_buffer(input) || (n = 0) != 0) {")]),
    ("the form a group keeps", [("src/wordlist/order.cpp", "goes_on_from(s.ends, first + i, first + j - 1);",
                                 "goes_on_from(s.ends, first + i + 1, first + j);")]),
    ("the word limit", [("src/wordlist/wordlist.h", "MAX_WORDS = 5000;", "MAX_WORDS = 5001;")]),
    ("a terminal taken for a file", [("src/platform/os_posix.cpp", "return isatty(handle) == 1;",
                                      "return isatty(handle) == 2;")]),
    ("the output buffer's size", [("src/platform/stream.cpp", "OUTPUT_BUFFER_SIZE = 1024;", "OUTPUT_BUFFER_SIZE = 1000;")]),
    ("a short read taken for the end", [("src/platform/stream.cpp", "    if (n <= 0) {\n        s->at_end = true;",
                                          "    if (n <= 2) {\n        s->at_end = true;")]),
    ("a failed read taken for the end", [("src/platform/os_posix.cpp", "return n < 0 ? -1 : static_cast<long>(n);",
                                          "return n < 0 ? 0 : static_cast<long>(n);")]),
    ("a directory opened", [("src/platform/os_posix.cpp", "|| S_ISDIR(st.st_mode)", "|| S_ISSOCK(st.st_mode)")]),
    ("three arguments taken", [("src/driver/main.cpp", "if (argc > 3)", "if (argc > 4)")]),
    ("-Q not quiet", [("src/driver/main.cpp", "|| (*arg)[1] == 'Q'", "|| (*arg)[1] == 'q'")]),
    ("a FIFO refused", [("src/platform/os_posix.cpp", "    if (S_ISFIFO(st.st_mode))\n",
                         "    if (S_ISFIFO(st.st_mode) && (close(fd), true))\n        return -1;\n    if (S_ISFIFO(st.st_mode))\n")]),
    ("standard input written to", [("src/platform/os_posix.cpp", "void os_close(int handle)\n{\n",
                                    "void os_close(int handle)\n{\n    (void)!write(handle, \"\", handle == 0);\n")]),
    ("a file left behind", [("src/platform/os_posix.cpp", "    int fd = open(name, O_RDONLY | O_CLOEXEC);",
                             "    close(open(\"words.lock\", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));\n"
                             "    int fd = open(name, O_RDONLY | O_CLOEXEC);")]),
    ("reading on after the end", [("src/platform/stream.cpp", "    if (s->at_end || s->failed || !s->open)\n        return false;\n    if (!s->ready)",
                                   "    if (s->failed || !s->open)\n        return false;\n    if (!s->ready)")]),
    ("a reader gone unseen", [("src/driver/main.cpp", "#include <stdint.h>", "#include <signal.h>\n#include <stdint.h>"),
                              ("src/driver/main.cpp", "    check_arg_count(argc);", "    signal(SIGPIPE, SIG_IGN);\n    check_arg_count(argc);")]),
]


# ---------------------------------------------------------------- the run


def keep_standard_descriptors():
    """Opens /dev/null on a standard descriptor this process was started without, so that no file takes it."""
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError:
            opened = os.open("/dev/null", os.O_RDWR)
            if opened != fd:
                os.dup2(opened, fd)
                os.close(opened)


def summary(tally, differing, started, jobs):
    def counts(counter):
        return ", ".join(f"{k} {v}" for k, v in sorted(counter.items()))

    print(f"cases: {tally['cases']} inputs of {tally['bytes']} bytes in all, {tally['runs']} runs of each program")
    print(f"  inputs: {counts(tally['shapes'])}")
    print(f"  input through: {counts(tally['sources'])}")
    print(f"  output to: {counts(tally['outputs'])}")
    runs = sum(len(d[2]) for d in differing.values())
    print(f"differences: {runs} runs in {len(differing)} cases")
    print(f"wall time: {time.monotonic() - started:.0f} s with {jobs} jobs")


def check_planted(args, reference, root):
    """Each planted fault must be told apart from the unchanged build; returns how many were not."""
    def build(fault):
        name, edits = fault
        return build_revision(PLANTED_REVISION, os.path.join(WORK, "planted", name.replace(" ", "-").replace("'", "")),
                              edits)

    # Each build is small and mostly serial (a link-time optimised link): a few at once, four cores each.
    with concurrent.futures.ThreadPoolExecutor(max(1, min(4, args.jobs // 4))) as builds:
        programs = list(builds.map(build, PLANTED))
    missed = 0
    for (name, edits), program in zip(PLANTED, programs):
        path = edits[0][0]
        started = time.monotonic()
        _, differing = compare(reference, program, args.seed, list(range(args.first, args.first + args.count)),
                               args.modes, args.jobs, root, stop_at_first=True, show=False)
        if differing:
            case = min(differing)
            shape, size, differences = differing[case]
            print(f"planted {name} ({path}): found by case {case} ({shape}, {size} bytes; {differences[0][1]}) "
                  f"in {time.monotonic() - started:.1f} s")
        else:
            missed += 1
            print(f"planted {name} ({path}): NOT FOUND in {args.count} cases")
    return missed


def main():
    parser = argparse.ArgumentParser(description="Compare this build of the program with an earlier commit's, byte for byte.")
    parser.add_argument("--program", default=DEFAULT_PROGRAM, help="the program to test (default: build/release/quillorn)")
    parser.add_argument("--qemu", metavar="EMULATOR",
                        help="run the program to test under this qemu-user emulator, such as qemu-aarch64-static")
    parser.add_argument("--revision", default=DEFAULT_REVISION, help=f"the commit to compare with (default: {DEFAULT_REVISION})")
    parser.add_argument("--baseline-program", metavar="PATH",
                        help="compare with this program instead of a build of --revision (as the mutation run does)")
    parser.add_argument("--fault-harness", action="store_true",
                        help="the programs are fault harnesses: each run arms one of their faults, or none")
    parser.add_argument("--first-difference", action="store_true",
                        help="stop at the first case that differs (with --jobs 1, the lowest-numbered)")
    parser.add_argument("--count", type=int, default=100000, help="cases to run (default: 100000)")
    parser.add_argument("--first", type=int, default=0, help="the number of the first case (default: 0)")
    parser.add_argument("--seed", type=int, default=0, help="the seed the inputs are made from (default: 0)")
    parser.add_argument("--modes", type=int, default=4, help="ways each input is run (default: 4)")
    parser.add_argument("--case", type=int, help="run this one case and show every run of it")
    parser.add_argument("--save", metavar="FILE", help="with --case, write the case's input to FILE")
    parser.add_argument("--planted", action="store_true", help="check that faults planted in the earlier commit are found")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="cases run at once (default: the cores this process may use)")
    args = parser.parse_args()
    if args.planted and args.baseline_program:
        parser.error("--planted compares builds of its own; it takes no --baseline-program")
    keep_standard_descriptors()
    if args.fault_harness:
        _fault_variables.extend(fault_variables())
        global _again_options
        _again_options = " --fault-harness"

    started = time.monotonic()
    try:
        # The planted faults are changes of one commit's sources, compared with that commit.
        revision = PLANTED_REVISION if args.planted else args.revision
        tested = os.path.abspath(args.program)
        if args.baseline_program:
            reference = os.path.abspath(args.baseline_program)
            if not os.access(reference, os.X_OK):
                print(f"no program at {reference}", file=sys.stderr)
                return 2
        else:
            reference = build_revision(revision, os.path.join(WORK, commit_of(revision)))
        global _again_programs
        if args.baseline_program:
            _again_programs += f" --baseline-program {shown_path(reference)}"
        elif args.revision != DEFAULT_REVISION:
            _again_programs += f" --revision {args.revision}"
        if tested != DEFAULT_PROGRAM:
            _again_programs += f" --program {shown_path(tested)}"
        if not args.planted and not os.access(tested, os.X_OK):
            print(f"no program at {tested}: build it first (cmake --workflow --preset release)", file=sys.stderr)
            return 2
        if args.qemu:
            qemu = shutil.which(args.qemu)
            if qemu is None:
                print(f"no {args.qemu} here: install qemu-user-static", file=sys.stderr)
                return 2
            tested = (qemu, tested)
        root = tempfile.mkdtemp(prefix="quillorn-differential-")
        try:
            if args.planted:
                return 1 if check_planted(args, reference, root) else 0
            if args.case is not None:
                return replay(args, reference, tested, root)
            tally, differing = compare(reference, tested, args.seed, list(range(args.first, args.first + args.count)),
                                       args.modes, args.jobs, root, stop_at_first=args.first_difference)
            summary(tally, differing, started, args.jobs)
            return 1 if differing else 0
        finally:
            shutil.rmtree(root, ignore_errors=True)
    except (RuntimeError, subprocess.CalledProcessError) as error:
        print(error, file=sys.stderr)
        return 2
    except BrokenPipeError:  # what reads this run's lines went away, as `| head` does
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 2
    except Exception:  # a fault of the harness's own, or of this machine (no terminal to be had): not a difference
        traceback.print_exc()
        return 2


def shown_path(path):
    """A path as a command to run again gives it: from the checkout's root when it lies inside."""
    inside = os.path.relpath(path, ROOT)
    return path if inside.startswith("..") else inside


def replay(args, reference, tested, root):
    """One case, each of its runs shown with both programs' results."""
    start_worker(root, multiprocessing.Event())
    rng, shape, data = generate(args.seed, args.case)
    if args.save:
        with open(args.save, "wb") as f:
            f.write(data)
    with open(_scratch.input, "wb") as f:
        f.write(data)
    print(f"case {args.case}: {shape}, {len(data)} bytes: {data[:80]!r}{' ...' if len(data) > 80 else ''}")
    same = True
    for number, mode in enumerate(choose_modes(rng, len(data), args.modes)):
        a = run(reference, mode, data, _scratch)
        b = run(tested, mode, data, _scratch)
        print(f"mode {number}: {describe(mode)}: {'the same' if a == b and not a.timed_out else 'DIFFERENT'}")
        print(f"    status {a.status}, {len(a.out)} bytes out, standard error {a.err[:200]!r}")
        for line in explain(a, b):
            print(f"    {line}")
        same = same and a == b and not a.timed_out
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
