#!/usr/bin/python3
"""Plants one fault at a time in the program's sources and runs the test suite on each.

Each fault is a small change of one place: a comparison shifted or turned
round, an arithmetic or logical operator swapped, a constant off by one, a
condition negated, a statement deleted, a return value changed. A fault the
suite does not notice "survives", and is printed with its file, line and
change; one that a reviewer judged to change nothing observable is listed in
equivalent.txt beside this script and is not printed again.

Every job works in a copy of the tree of its own under --work, with a debug
build (the suite) and a release build (the program users run) configured once
and rebuilt incrementally for each fault. A fault whose release program comes
out byte for byte the same as without it changes nothing the program does, and
is not run: the compiler found it equivalent, or it lies in code the program
never links (what only tests call). The fault seams, tests/support/faults.cpp,
are mutated too, and held to the bytes of the fault harness that links them
instead of the program's: a seam that no longer makes its fault happen must
fail the suite as surely as a fault in the program. A fault that survives
the suite is tried once more under AddressSanitizer and UndefinedBehavior-
Sanitizer, as CI runs the suite too: a write past a buffer may change no
byte. Faults in the portable scan are built with the portable scan chosen.

A record is proven, not asserted: every survivor, new or recorded, is run
side by side with the unchanged tree, each as its release build, on the
first cases of tests/differential/run.py (fault harnesses with their faults
armed), and the run prints, under a new survivor, whether any byte, status
or file differed, with the first case that shows it and the command that
runs it again. A recorded survivor that differs fails the run: its reason is
wrong. --check-records does that for the records alone, building only the
release programs and running no suite.

Run it from anywhere in the checkout, on cores you pick:
    taskset -c 0-11 tests/mutation/run.py                 every product file
    taskset -c 0-11 tests/mutation/run.py --diff main     the lines changed since main
    tests/mutation/run.py src/platform/process.cpp        one file
    taskset -c 0-3 tests/mutation/run.py --check-records  every record, side by side
    tests/mutation/run.py --latest --most 24 --jobs 2     as CI runs it: the latest change of code
The exit status is 1 while a survivor is neither killed nor recorded, or a
record is told apart side by side, 2 on a harness failure (a tree whose own
suite fails, a broken record), 0 otherwise.
"""

import argparse
import hashlib
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RECORD = os.path.join(ROOT, "tests", "mutation", "equivalent.txt")

# Sources the program is not built from on this system, or that only tests
# link: a fault there can't change the program, and each would only cost a build.
NOT_LINKED = {
    "src/platform/os_win32.cpp": "the Windows build's",
}
# Built only when the portable scan is chosen.
PORTABLE_ONLY = {"src/platform/block_portable.h"}
# Linked into a test harness, not into the program: a fault there is told from
# one that changes nothing by the harness's bytes, and the suite tries it.
HARNESS_ONLY = {"tests/support/faults.cpp": ("quillorn_faults", os.path.join("tests", "quillorn_faults"))}

# ---------------------------------------------------------------- tokens

TOKEN = re.compile(
    r"""(?P<space>\s+)
      | (?P<comment>//[^\n]*|/\*.*?\*/)
      | (?P<string>"(?:\\.|[^"\\\n])*")
      | (?P<char>'(?:\\.|[^'\\\n])+')
      | (?P<number>(?:0[xX][0-9a-fA-F']+|[0-9][0-9']*)[uUlL]*)
      | (?P<name>[A-Za-z_]\w*)
      | (?P<op><<=|>>=|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|%=|&=|\|=|\^=|::|[-+*/%<>=!&|^~?:;,.(){}\[\]#])
    """,
    re.VERBOSE | re.DOTALL,
)


class Tok:
    __slots__ = ("kind", "text", "start", "end", "line")

    def __init__(self, kind, text, start, end, line):
        self.kind, self.text, self.start, self.end, self.line = kind, text, start, end, line


def tokenize(text):
    """The code's tokens, with comments, strings and preprocessor lines left out."""
    tokens = []
    pos, line = 0, 1
    at_line_start = True
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if m is None:
            raise ValueError(f"can't read the character at line {line}: {text[pos]!r}")
        kind = m.lastgroup
        piece = m.group()
        if kind == "op" and piece == "#" and at_line_start:
            # A preprocessor line, with its continuations, is never mutated.
            end = pos
            while True:
                nl = text.find("\n", end)
                if nl < 0:
                    end = len(text)
                    break
                if text[nl - 1] != "\\":
                    end = nl
                    break
                end = nl + 1
            line += text.count("\n", pos, end)
            pos = end
            continue
        if kind not in ("space", "comment"):
            tokens.append(Tok(kind, piece, pos, m.end(), line))
            at_line_start = False
        if "\n" in piece:
            at_line_start = True
        line += piece.count("\n")
        pos = m.end()
    return tokens


TYPE_WORDS = {
    "void", "bool", "char", "short", "int", "long", "unsigned", "signed", "auto", "const", "constexpr",
    "static", "inline", "volatile", "struct", "using", "typename", "size_t", "ssize_t", "uintptr_t",
    "__m128i", "stream", "sink", "word_table", "chunk_link", "fold_table", "sort_room", "exit_catcher",
    "compare_fn", "siginfo_t", "termios",
}
CASTS = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast", "bit_cast", "template", "numeric_limits"}
KEYWORDS = {"return", "if", "while", "for", "do", "else", "case", "sizeof", "throw", "new", "delete", "co_return"}


def is_type_word(word):
    return word in TYPE_WORDS or word.endswith("_t")


def ends_operand(tok):
    """Whether tok can end an operand, so that an operator after it is binary."""
    if tok is None:
        return False
    if tok.kind in ("number", "char"):
        return True
    if tok.kind == "name":
        return tok.text not in KEYWORDS and not is_type_word(tok.text)
    return tok.text in (")", "]")


# ---------------------------------------------------------------- the code's shape


class Function:
    def __init__(self, name, returns, body_open, body_close):
        self.name, self.returns, self.body_open, self.body_close = name, returns, body_open, body_close


def matching(tokens, i, opening, closing):
    """The index of the token that closes the bracket at i."""
    depth = 0
    for j in range(i, len(tokens)):
        if tokens[j].text == opening:
            depth += 1
        elif tokens[j].text == closing:
            depth -= 1
            if depth == 0:
                return j
    raise ValueError(f"unbalanced {opening} at line {tokens[i].line}")


def without_attributes(head):
    """The tokens of a declaration's head less its attributes, such as [[noreturn]]."""
    kept, depth = [], 0
    for k, h in enumerate(head):
        if h.text == "[" and (depth > 0 or k + 1 < len(head) and head[k + 1].text == "["):
            depth += 1
        elif h.text == "]" and depth > 0:
            depth -= 1
        elif depth == 0:
            kept.append(h)
    return kept


def find_functions(tokens):
    """The function bodies: a brace after name(...) that follows a statement's start."""
    functions = []
    i = 0
    head_start = 0
    while i < len(tokens):
        t = tokens[i].text
        if t in (";", "}"):
            head_start = i + 1
        elif t == "{":
            head = without_attributes(tokens[head_start:i])
            close = matching(tokens, i, "{", "}")
            paren = next((k for k in range(len(head)) if head[k].text == "("), None)
            words = [h.text for h in head]
            if paren is not None and paren > 0 and head[paren - 1].kind == "name" and "=" not in words[:paren]:
                name = head[paren - 1].text
                returns = " ".join(words[: paren - 1])
                functions.append(Function(name, returns, i, close))
                i = close + 1
                head_start = i
                continue
            head_start = i + 1
        i += 1
    return functions


def return_kind(returns):
    words = returns.replace("*", " * ").split()
    words = [w for w in words if w not in ("static", "inline", "constexpr", "const", "std", "::", "READS_PAST_BLOCKS")]
    if not words or words[-1] == "void":
        return None
    if words[-1] == "*":
        return "pointer"
    if words[-1] == "bool":
        return "bool"
    if all(w in ("unsigned", "int", "long", "short", "char", "signed") or w.endswith("_t") for w in words):
        return "integer"
    return None


# ---------------------------------------------------------------- faults


class Fault:
    __slots__ = ("path", "function", "operator", "line", "edits", "id", "before", "after")

    def __init__(self, path, function, operator, line, edits):
        self.path, self.function, self.operator, self.line, self.edits = path, function, operator, line, edits


RELATIONAL = {
    "<": ["<=", ">="], "<=": ["<", ">"], ">": [">=", "<="], ">=": [">", "<"],
    "==": ["!="], "!=": ["=="],
}
ARITHMETIC = {
    "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["*"],
    "&": ["|"], "|": ["&"], "^": ["|"], "<<": [">>"], ">>": ["<<"],
    "&&": ["||"], "||": ["&&"],
    "+=": ["-="], "-=": ["+="], "|=": ["&="], "&=": ["|="], "<<=": [">>="], ">>=": ["<<="],
    "++": ["--"], "--": ["++"],
}


def shifted_number(text, by):
    m = re.fullmatch(r"(0[xX][0-9a-fA-F']+|[0-9][0-9']*)([uUlL]*)", text)
    digits, suffix = m.group(1).replace("'", ""), m.group(2)
    value = int(digits, 16) if digits[:2] in ("0x", "0X") else int(digits, 8 if len(digits) > 1 and digits[0] == "0" else 10)
    value += by
    if value < 0:
        return None
    if digits[:2] in ("0x", "0X"):
        return f"0x{value:X}{suffix}"
    return f"{value}{suffix}"


ESCAPES = {"\\0": 0, "\\n": 10, "\\r": 13, "\\t": 9, "\\\\": 92, "\\'": 39}


def shifted_char(text, by):
    body = text[1:-1]
    if body in ESCAPES:
        code = ESCAPES[body]
    elif body.startswith("\\x"):
        code = int(body[2:], 16)
    elif len(body) == 1:
        code = ord(body)
    else:
        return None
    code += by
    if not 0 <= code <= 255:
        return None
    c = chr(code)
    if c.isalnum() or c in "@[]^_`{}~!#$%&()*+,-./:;<=>?|":
        return f"'{c}'"
    return f"'\\x{code:02X}'"


def in_static_assert(tokens):
    """The indexes of tokens inside static_assert(...), whose faults would only stop the build."""
    inside = set()
    for i, t in enumerate(tokens):
        if t.text == "static_assert" and i + 1 < len(tokens) and tokens[i + 1].text == "(":
            inside.update(range(i, matching(tokens, i + 1, "(", ")") + 1))
    return inside


def template_brackets(tokens):
    """The indexes of < and > that bracket template arguments, not comparisons."""
    brackets = set()
    for i, t in enumerate(tokens):
        if t.text == "<" and i > 0 and tokens[i - 1].text in CASTS | {"numeric_limits"}:
            depth = 0
            for j in range(i, len(tokens)):
                if tokens[j].text == "<":
                    depth += 1
                elif tokens[j].text == ">":
                    depth -= 1
                elif tokens[j].text == ">>":
                    depth -= 2
                if tokens[j].text in ("<", ">", ">>"):
                    brackets.add(j)
                if depth <= 0:
                    break
    return brackets


def statement_is_declaration(toks):
    first = toks[0]
    if first.kind != "name":
        return False
    if is_type_word(first.text) or first.text in ("std",) and len(toks) > 2 and is_type_word(toks[2].text):
        return True
    # name name ...: a declaration of a variable of a type of the program's own.
    return len(toks) > 1 and toks[1].kind == "name"


def plant(path, text):
    """Every fault of the operator set in one file, in the order of the file."""
    tokens = tokenize(text)
    functions = find_functions(tokens)
    asserted = in_static_assert(tokens)
    brackets = template_brackets(tokens)
    owner = [None] * len(tokens)
    for f in functions:
        for k in range(f.body_open, f.body_close + 1):
            owner[k] = f
    faults = []

    def add(operator, index, edits):
        f = owner[index]
        faults.append(Fault(path, f.name if f else "(file scope)", operator, tokens[index].line, edits))

    # Tokens in an attribute such as [[gnu::noinline]] are never operands.
    for i, t in enumerate(tokens):
        if i in asserted:
            continue
        prev = tokens[i - 1] if i > 0 else None
        nxt = tokens[i + 1] if i + 1 < len(tokens) else None
        if t.kind == "number":
            if prev is not None and prev.text == "[" and i > 1 and tokens[i - 2].text == "[":
                continue
            for by in (1, -1):
                new = shifted_number(t.text, by)
                if new is not None:
                    add("constant", i, [(t.start, t.end, new)])
        elif t.kind == "char":
            for by in (1, -1):
                new = shifted_char(t.text, by)
                if new is not None:
                    add("constant", i, [(t.start, t.end, new)])
        elif t.text in ("true", "false"):
            add("constant", i, [(t.start, t.end, "false" if t.text == "true" else "true")])
        elif owner[i] is None:
            continue
        elif t.text in RELATIONAL and i not in brackets and ends_operand(prev):
            for new in RELATIONAL[t.text]:
                add("relational", i, [(t.start, t.end, new)])
        elif t.text in ARITHMETIC and i not in brackets:
            if t.text in ("++", "--"):
                add("arithmetic", i, [(t.start, t.end, ARITHMETIC[t.text][0])])
                continue
            if not ends_operand(prev):
                continue
            if t.text in ("*", "&") and (nxt is None or nxt.text in (")", ",", ">", "const", "=")):
                continue
            for new in ARITHMETIC[t.text]:
                add("arithmetic", i, [(t.start, t.end, new)])

    for f in functions:
        plant_in_body(tokens, f, add)
    return faults


def single_comparison(condition):
    """Whether a condition is one comparison, whose negation the turned-round comparison plants already."""
    depth, found = 0, 0
    for t in condition:
        if t.text in ("(", "["):
            depth += 1
        elif t.text in (")", "]"):
            depth -= 1
        elif depth == 0 and t.text in ("&&", "||", "?"):
            return False
        elif depth == 0 and t.text in RELATIONAL:
            found += 1
    return found == 1


def plant_in_body(tokens, f, add):
    i = f.body_open + 1
    stmt_start = i
    kind = return_kind(f.returns)
    while i < f.body_close:
        t = tokens[i]
        if t.text in ("if", "while", "for") and tokens[i + 1].text == "(":
            close = matching(tokens, i + 1, "(", ")")
            if t.text == "for":
                semis = [k for k in range(i + 2, close) if tokens[k].text == ";"]
                if len(semis) == 2 and semis[1] > semis[0] + 1 and not single_comparison(tokens[semis[0] + 1 : semis[1]]):
                    a, b = tokens[semis[0] + 1], tokens[semis[1] - 1]
                    add("negated", i, [(a.start, a.start, "!("), (b.end, b.end, ")")])
            elif not (t.text == "if" and tokens[i + 2].text == "constexpr"):
                # An if with a statement before its condition has the condition after the semicolon.
                semis = [k for k in range(i + 2, close) if tokens[k].text == ";"]
                first = semis[-1] + 1 if semis else i + 2
                if not single_comparison(tokens[first:close]):
                    a, b = tokens[first], tokens[close - 1]
                    add("negated", i, [(a.start, a.start, "!("), (b.end, b.end, ")")])
            i = close + 1
            stmt_start = i
            continue
        if t.text in ("{", "}", "else", "do") or t.text == ":" and tokens[i - 1].text in ("default",):
            i += 1
            stmt_start = i
            continue
        if t.text == ";":
            stmt = tokens[stmt_start:i]
            if stmt:
                plant_statement(stmt, tokens[i], kind, add, stmt_start)
            i += 1
            stmt_start = i
            continue
        if t.text in ("(", "["):
            i = matching(tokens, i, t.text, ")" if t.text == "(" else "]") + 1
            continue
        i += 1


def plant_statement(stmt, semi, kind, add, index):
    first = stmt[0]
    if first.text == "return":
        if len(stmt) == 1:
            add("deleted", index, [(first.start, semi.end, "{}")])
            return
        expr = " ".join(s.text for s in stmt[1:])
        a, b = stmt[1], stmt[-1]
        if kind == "bool":
            add("returned", index, [(a.start, a.start, "!("), (b.end, b.end, ")")])
        elif kind == "pointer" and expr != "nullptr":
            add("returned", index, [(a.start, b.end, "nullptr")])
        elif kind == "integer":
            add("returned", index, [(a.start, b.end, "1" if expr == "0" else "0")])
        return
    if statement_is_declaration(stmt) or first.text in ("using", "static_assert", "case", "default"):
        return
    add("deleted", index, [(first.start, semi.end, "{}")])


def apply(text, edits):
    for start, end, new in sorted(edits, reverse=True):
        # A change that spans lines keeps them, so that no line of the file moves.
        new += "\n" * text.count("\n", start, end)
        text = text[:start] + new + text[end:]
    return text


def describe(fault, text):
    """The fault's line before and after, and an identification that survives line shifts."""
    mutated = apply(text, fault.edits)
    before = text.splitlines()[fault.line - 1].strip()
    after = mutated.splitlines()[fault.line - 1].strip()
    fault.before, fault.after = before, after


def identify(faults):
    # The same change of the same line in one function is told apart by its rank there.
    seen = {}
    for fault in faults:
        key = (fault.path, fault.function, fault.before, fault.after)
        seen[key] = seen.get(key, 0) + 1
        digest = hashlib.sha1("\0".join(map(str, key + (seen[key],))).encode()).hexdigest()
        fault.id = digest[:10]


# ---------------------------------------------------------------- what to mutate


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True, text=True).stdout


def product_files():
    files = [f for f in git("ls-files", "-co", "--exclude-standard", "src").split()
             if f.endswith((".cpp", ".h")) and f not in NOT_LINKED]
    return sorted(set(files) | set(HARNESS_ONLY))


def changed_lines(revision, files):
    """The lines of each file that differ from revision: line numbers of the working tree."""
    lines = {}
    diff = git("diff", "-U0", revision, "--", *files)
    path = None
    for row in diff.splitlines():
        if row.startswith("+++ "):
            path = row[6:] if row.startswith("+++ b/") else None
        elif row.startswith("@@") and path is not None:
            m = re.search(r"\+(\d+)(?:,(\d+))?", row)
            start, count = int(m.group(1)), int(m.group(2) or 1)
            lines.setdefault(path, set()).update(range(start, start + count))
    return lines


def record_stub(fault):
    """The fault as its line in the record starts; the reason follows after a colon."""
    return f"{fault.path} {fault.id} `{fault.before}` -> `{fault.after}` in {fault.function}"


def read_record():
    """The accepted survivors: (file, id) -> the line that accepts it."""
    record = {}
    if not os.path.exists(RECORD):
        return record
    with open(RECORD, encoding="utf-8") as f:
        for number, row in enumerate(f, 1):
            row = row.rstrip("\n")
            if not row.strip() or row.startswith("#"):
                continue
            fields = row.split(None, 2)
            if len(fields) < 3 or not re.fullmatch(r"[0-9a-f]{10}", fields[1]):
                sys.exit(f"{RECORD}:{number}: a record is FILE ID CHANGE: REASON")
            if ": " not in fields[2].split("`")[-1]:
                sys.exit(f"{RECORD}:{number}: the record gives no reason")
            if (fields[0], fields[1]) in record:
                sys.exit(f"{RECORD}:{number}: {fields[0]} {fields[1]} is recorded twice")
            record[(fields[0], fields[1])] = row
    return record


# ---------------------------------------------------------------- the jobs


class Copy:
    """One job's tree and its builds, each configured once."""

    def __init__(self, work, number, files, width):
        self.number = number
        self.tree = os.path.join(work, f"job-{number}")
        self.files = files
        self.width = width
        self.builds = {}
        self.baselines = {}

    def sync(self):
        # Only files whose bytes differ are written, so that the builds stay up to date.
        for rel in self.files:
            src = os.path.join(ROOT, rel)
            dst = os.path.join(self.tree, rel)
            with open(src, "rb") as f:
                data = f.read()
            if os.path.exists(dst):
                with open(dst, "rb") as f:
                    if f.read() == data:
                        continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(dst, "wb") as f:
                f.write(data)
            shutil.copymode(src, dst)

    def build_dir(self, variant):
        """The build of a variant, ("debug" or "release", portable or not), made at first use."""
        if variant in self.builds:
            return self.builds[variant]
        preset, portable = variant
        folder = os.path.join(self.tree, "build", "mutation-" + preset + ("-portable" if portable else ""))
        command = ["cmake", "--preset", preset, "-B", folder,
                   "-DQUILLORN_PORTABLE_SCAN=" + ("ON" if portable else "OFF")]
        # A folder left by an earlier run may hold a configuration the presets
        # have since outgrown (another toolchain, say): it is made afresh once.
        if run_limited(command, self.tree, 600, self.tree)[0] is not True:
            shutil.rmtree(folder, ignore_errors=True)
            self.run(command, 600, "configure")
        # The jobs share the cores for their first builds: twelve jobs' builds at
        # ninja's own width would run a compiler a core twelve times over, and
        # exhaust the memory.
        self.run(["ninja", f"-j{self.width}", "-C", folder], 1200, "build")
        self.builds[variant] = folder
        return folder

    def baseline(self, portable, program, limit):
        """A release program of the unchanged tree, its builds made and its suite passed first."""
        if (portable, program) not in self.baselines:
            release = self.build_dir(("release", portable))
            debug = self.build_dir(("debug", portable))
            if not any(key[0] == portable for key in self.baselines):
                self.run(["ctest", "--test-dir", debug, *QUICK_SUITE, "--no-tests=error", "--timeout", str(limit)],
                         4 * limit, "the suite")
            # The sanitized build of this variant is made when a fault first survives the suite.
            with open(os.path.join(release, program), "rb") as f:
                self.baselines[(portable, program)] = f.read()
        return self.baselines[(portable, program)]

    def release_baseline(self, portable, program):
        """The unchanged tree's release program, for a record check, which runs no suite."""
        if (portable, program) not in self.baselines:
            with open(os.path.join(self.build_dir(("release", portable)), program), "rb") as f:
                self.baselines[(portable, program)] = f.read()
        return self.baselines[(portable, program)]

    def run(self, command, limit, what):
        ok, output = run_limited(command, self.tree, limit, self.tree)
        if ok is not True:
            raise RuntimeError(f"{what} of the unchanged tree in {self.tree} failed:\n{output[-4000:]}")


def stray_processes(tree):
    """Processes still running a program built in the tree: what a killed suite left behind."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        if exe.startswith(tree + os.sep):
            found.append(int(pid))
    return found


def run_limited(command, cwd, limit, tree, environment=None):
    """Runs a command in a session of its own: (True, output), (False, output), or (None, output) past the limit."""
    proc = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, start_new_session=True,
                            env={**os.environ, **(environment or {})})
    try:
        output, _ = proc.communicate(timeout=limit)
        result = proc.returncode == 0
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        output, _ = proc.communicate()
        result = None
    # A program a test started, and that outlived the test, is ended by its id.
    for pid in stray_processes(tree):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return result, output.decode("utf-8", "replace")


def variant_of(path):
    return path in PORTABLE_ONLY


def preset_environment(name):
    """The environment the named test preset sets, as the suite runs under it."""
    with open(os.path.join(ROOT, "CMakePresets.json"), encoding="utf-8") as f:
        presets = json.load(f)
    for preset in presets.get("testPresets", []):
        if preset["name"] == name:
            return preset.get("environment", {})
    return {}


SANITIZER_ENVIRONMENT = preset_environment("asan")

# The suite as the README's test command runs it: the tests labelled slow, a
# gibibyte through a pipe, are CI's alone.
QUICK_SUITE = ["--label-exclude", "slow"]

# Seconds one test may take: the slowest takes well under one, and a fault that
# makes the program wait or spin for ever must not hold its job for long.
TEST_LIMIT = 20

# The same under the sanitizers, which make the fault tests in one process
# (Faults.AllInOneProcess) take 12 to 15 seconds alone on two cores: with
# every job's suite sharing the cores, 20 seconds cut it short, and a fault
# that changed nothing was counted as killed.
SANITIZED_TEST_LIMIT = 3 * TEST_LIMIT


def run_suite(copy, build, limit, environment, test_limit=TEST_LIMIT):
    """The suite's outcome: killed, timeout or survived."""
    # A test cut short, by the stop at the first failure or by the limit, leaves
    # its scratch files behind: the suite keeps them in a folder of the copy's
    # own, emptied after each run, so that a whole run does not fill /tmp.
    scratch = os.path.join(copy.tree, "build", "scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    try:
        # Two at a time: CTest then runs first the tests that failed in this copy's last
        # run, which a fault in the same file mostly fails as well.
        ok, _ = run_limited(["ctest", "--test-dir", build, *QUICK_SUITE, "-j2", "--stop-on-failure", "--no-tests=error",
                             "--timeout", str(test_limit)], copy.tree, limit, copy.tree,
                            {**environment, "TMPDIR": scratch})
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if ok is None:
        return "timeout"
    return "survived" if ok else "killed"


# ---------------------------------------------------------------- side by side

DIFFERENTIAL = os.path.join(ROOT, "tests", "differential", "run.py")

# Cases of the differential run's that a side-by-side check runs, on one core:
# about ten seconds for a fault that changes nothing.
CHECK_CASES = 1000

# Seconds a side-by-side check may take: each of its runs is stopped after ten.
CHECK_LIMIT = 900


class Check:
    """What a side-by-side check found: differs, and the lines that show the first case that differs."""

    def __init__(self, differs, lines):
        self.differs, self.lines = differs, lines

    def summary(self):
        return self.lines[0] if self.lines else ""


def keep_program(work, name, data):
    """Writes a program's bytes under work/checked/NAME, so that a case found can be run again on it."""
    path = os.path.join(work, "checked", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)
    return path


def side_by_side(work, copy, fault, portable, program_file, baseline, cases):
    """Runs the fault's release program and the unchanged one on the differential run's cases."""
    with open(os.path.join(copy.build_dir(("release", portable)), program_file), "rb") as f:
        mutant = f.read()
    if mutant == baseline:
        return Check(False, ["the release program is the same bytes as without the fault"])
    variant = os.path.basename(program_file) + ("-portable" if portable else "")
    base = keep_program(work, os.path.join(f"job-{copy.number}", variant), baseline)
    planted = keep_program(work, os.path.join(fault.path.replace("/", "-") + "-" + fault.id, variant), mutant)
    command = [sys.executable, DIFFERENTIAL, "--baseline-program", base, "--program", planted,
               "--count", str(cases), "--jobs", "1", "--first-difference"]
    if fault.path in HARNESS_ONLY:
        command.append("--fault-harness")
    try:
        done = subprocess.run(command, cwd=ROOT, capture_output=True, text=True, timeout=CHECK_LIMIT,
                              stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise RuntimeError(f"the side-by-side check of {record_stub(fault)} took over {CHECK_LIMIT} s")
    if done.returncode == 0:
        return Check(False, [f"no difference in {cases} cases"])
    if done.returncode != 1:
        raise RuntimeError(f"the side-by-side check of {record_stub(fault)} failed:\n{done.stdout}{done.stderr}")
    # The first case that differs, and the lines under it that say how.
    shown = []
    for row in done.stdout.splitlines():
        if row.startswith("case "):
            if shown:
                break
            shown.append(row)
        elif shown and row.startswith("    "):
            shown.append(row)
    return Check(True, shown or done.stdout.splitlines()[-1:])


def check_record(copy, fault, texts, limit, work, cases):
    """Builds the recorded fault's release program and runs it side by side with the unchanged one."""
    portable = variant_of(fault.path)
    built, program_file = HARNESS_ONLY.get(fault.path, ("quillorn", "quillorn"))
    baseline = copy.release_baseline(portable, program_file)
    release = copy.build_dir(("release", portable))
    target = os.path.join(copy.tree, fault.path)
    with open(target, "w", encoding="utf-8") as f:
        f.write(apply(texts[fault.path], fault.edits))
    try:
        ok, _ = run_limited(["ninja", "-j2", "-C", release, built], copy.tree, limit, copy.tree)
        if ok is not True:
            return Check(True, ["the fault does not build, so nothing can have been judged of it"])
        return side_by_side(work, copy, fault, portable, program_file, baseline, cases)
    finally:
        with open(target, "w", encoding="utf-8") as f:
            f.write(texts[fault.path])


def test_fault(copy, fault, texts, limit, recorded, check):
    """The fault's outcome (unbuilt, unchanged, killed, timeout or survived) and, for a survivor, its check."""
    portable = variant_of(fault.path)
    built, program_file = HARNESS_ONLY.get(fault.path, ("quillorn", "quillorn"))
    baseline = copy.baseline(portable, program_file, limit)
    release = copy.build_dir(("release", portable))
    debug = copy.build_dir(("debug", portable))
    program = os.path.join(release, program_file)
    target = os.path.join(copy.tree, fault.path)
    text = texts[fault.path]
    with open(target, "w", encoding="utf-8") as f:
        f.write(apply(text, fault.edits))
    try:
        ok, _ = run_limited(["ninja", "-j2", "-C", release, built], copy.tree, limit, copy.tree)
        if ok is not True:
            return "unbuilt", None
        with open(program, "rb") as f:
            if f.read() == baseline:
                return "unchanged", None
        ok, _ = run_limited(["ninja", "-j2", "-C", debug], copy.tree, limit, copy.tree)
        if ok is not True:
            return "unbuilt", None
        # Two at a time: CTest then runs first the tests that failed in this copy's last
        # run, which a fault in the same file mostly fails as well.
        outcome = run_suite(copy, debug, limit, {})
        # A recorded survivor was tried under the sanitizers when it was judged.
        if outcome == "survived" and not recorded:
            # A fault that writes past a buffer, or shifts too far, may change no
            # byte the suite sees; CI runs the suite under the sanitizers as well.
            sanitized = copy.build_dir(("asan", portable))
            ok, _ = run_limited(["ninja", "-j2", "-C", sanitized], copy.tree, limit, copy.tree)
            if ok is not True:
                return "unbuilt", None
            outcome = run_suite(copy, sanitized, 2 * limit, SANITIZER_ENVIRONMENT, SANITIZED_TEST_LIMIT)
            outcome = "sanitized" if outcome == "killed" else outcome
        if outcome != "survived" or check is None:
            return outcome, None
        # What the suite misses the program may still show: its release build,
        # unrebuilt since, runs beside the unchanged one.
        return outcome, side_by_side(check[0], copy, fault, portable, program_file, baseline, check[1])
    finally:
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)


# ---------------------------------------------------------------- the run


def shallow_edge():
    """The commits at the edge of a shallow clone, whose parents it lacks."""
    boundary = git("rev-parse", "--git-path", "shallow").strip()
    if not os.path.isabs(boundary):
        boundary = os.path.join(ROOT, boundary)
    if not os.path.exists(boundary):
        return set()
    with open(boundary, encoding="utf-8") as f:
        return set(f.read().split())


def latest_changes(files):
    """The parents of the commits that changed one of the files, the latest first: the lines changed since one
    are that commit's and those of every commit after it. A shallow clone is deepened as far as they go."""
    while True:
        edge = shallow_edge()
        for commit in git("log", "--format=%H", "--", *files).split():
            # A commit at a shallow clone's edge shows as one that adds every file, whatever it changed.
            if commit in edge:
                break
            parents = git("rev-list", "--parents", "-n", "1", commit).split()[1:]
            yield parents[0] if parents else git("hash-object", "-t", "tree", "/dev/null").strip()
        else:
            return
        done = subprocess.run(["git", "-C", ROOT, "fetch", "--quiet", "--deepen=20"], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"this clone is shallow and can't be deepened (git fetch --deepen): {done.stderr.strip()}")
        if shallow_edge() == edge:
            raise RuntimeError("this clone is shallow, and deepening it brought no commit more")


def sample(faults, most):
    """At most `most` of the faults, the same ones on every machine: those of the lowest ids, in the file's order."""
    if most is None or len(faults) <= most:
        return faults
    kept = set(sorted(f.id + f.path for f in faults)[:most])
    return [f for f in faults if f.id + f.path in kept]


def run_jobs(args, faults, task):
    """Runs task(copy, fault) for each fault over the jobs; returns each fault's result and the harness's failures."""
    jobs = max(1, min(args.jobs, len(faults)))
    os.makedirs(args.work, exist_ok=True)
    copy_files = git("ls-files", "-co", "--exclude-standard").split()
    work = queue.Queue()
    # The faults of one file follow each other, so that a job rebuilds little between
    # two; those that need the portable scan's builds come last.
    for fault in sorted(faults, key=lambda f: (variant_of(f.path), f.path)):
        work.put(fault)
    results, failures = {}, []
    lock = threading.Lock()

    def job(number):
        copy = Copy(os.path.abspath(args.work), number, copy_files,
                    max(1, len(os.sched_getaffinity(0)) // jobs))
        copy.sync()
        while True:
            try:
                fault = work.get_nowait()
            except queue.Empty:
                return
            try:
                result = task(copy, fault)
            except RuntimeError as error:
                # The unchanged tree fails here: no outcome of this copy can be trusted.
                with lock:
                    failures.append(str(error))
                return
            with lock:
                results[fault] = result
                if len(results) % 100 == 0:
                    print(f"... {len(results)} of {len(faults)} faults tried", file=sys.stderr, flush=True)

    threads = [threading.Thread(target=job, args=(n,)) for n in range(jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results, failures, jobs


def print_check(check, indent="    "):
    for row in check.lines:
        print(indent + row.strip(), flush=True)


def check_records(args, faults, texts, record):
    """Checks each record of the faults side by side; returns the exit status."""
    checked = [f for f in faults if (f.path, f.id) in record]
    if not checked:
        print("no record to check")
        return 0
    started = time.monotonic()
    work = os.path.abspath(args.work)
    lock = threading.Lock()

    def task(copy, fault):
        check = check_record(copy, fault, texts, args.timeout, work, args.cases)
        with lock:
            if check.differs:
                print(f"WRONG: {record[(fault.path, fault.id)]}", flush=True)
                print_check(check)
        return check

    results, failures, jobs = run_jobs(args, checked, task)
    for failure in failures:
        print(failure, file=sys.stderr)
    if len(results) < len(checked):
        print(f"{len(checked) - len(results)} records were not checked", file=sys.stderr)
        return 2
    wrong = [f for f in checked if results[f].differs]
    same = [f for f in checked if results[f].summary().startswith("the release program is the same")]
    print(f"records checked: {len(checked)}")
    print(f"  the release program the same bytes: {len(same)}")
    print(f"  no difference side by side in {args.cases} cases: {len(checked) - len(same) - len(wrong)}")
    print(f"  told apart, so their reasons are wrong: {len(wrong)}")
    print(f"wall time: {time.monotonic() - started:.0f} s with {jobs} jobs")
    return 1 if wrong else 0


def main():
    parser = argparse.ArgumentParser(
        description="Plant faults in the program's sources and run the suite on each; every fault that the suite "
                    "misses, and every record of one, is run side by side with the unchanged program.",
        epilog="Before recording a survivor in equivalent.txt, see it hold side by side: the run prints, under "
               "each survivor, whether its release program wrote any byte, status or file apart from the unchanged "
               "one's on the differential run's cases, and with the first such case the command that shows it "
               "again. --check-records [FILES] checks the records alone: no suite is run.")
    parser.add_argument("files", nargs="*", help="product files to mutate (default: all of them)")
    parser.add_argument("--diff", metavar="REVISION", help="only the lines changed since REVISION")
    parser.add_argument("--latest", action="store_true",
                        help="only the lines changed by the latest commit that changed code in a product file "
                             "(where a fault is planted: comments plant none), and since")
    parser.add_argument("--most", type=int, metavar="N",
                        help="at most N of the faults, the same N on every machine (those of the lowest ids)")
    parser.add_argument("--check-records", action="store_true",
                        help="check the records of the files side by side (default: every record), and run no suite")
    parser.add_argument("--cases", type=int, default=CHECK_CASES,
                        help=f"cases of the differential run a side-by-side check runs (default: {CHECK_CASES})")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="faults tried at once (default: the cores this process may use)")
    parser.add_argument("--timeout", type=int, default=120, help="seconds a fault's builds and suite may take")
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "mutation"), help="where the copies live")
    parser.add_argument("--list", action="store_true", help="list the faults and plant none")
    parser.add_argument("--all", action="store_true", help="print recorded survivors too")
    args = parser.parse_args()
    if args.diff and args.latest:
        parser.error("--diff and --latest both say which lines: give one")

    files = product_files()
    if args.files:
        chosen = {os.path.relpath(os.path.abspath(f), ROOT) for f in args.files}
        unknown = chosen - set(files)
        if unknown:
            sys.exit("not a product file this build links: " + ", ".join(sorted(unknown)))
        files = sorted(chosen)
    texts, every = {}, []
    for path in files:
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            texts[path] = f.read()
        planted = plant(path, texts[path])
        for fault in planted:
            describe(fault, texts[path])
        every.extend(planted)
    identify(every)
    faults, since = every, args.diff
    if since:
        lines = changed_lines(since, files)
        faults = [f for f in every if f.line in lines.get(f.path, ())]
    elif args.latest:
        # The latest change of code, where a fault can be planted: a change of comments alone plants none.
        faults = []
        try:
            for since in latest_changes(files):
                lines = changed_lines(since, files)
                faults = [f for f in every if f.line in lines.get(f.path, ())]
                if faults:
                    break
        except RuntimeError as error:
            print(error, file=sys.stderr)
            return 2
        print(f"the lines changed since {since[:12] if since else 'the first commit'}, the parent of the latest "
              "commit that changed code of a product file")
    if args.most is not None and len(faults) > args.most:
        print(f"{args.most} of the {len(faults)} faults there, those of the lowest ids")
        faults = sample(faults, args.most)
    record = read_record()

    if args.list:
        for f in faults:
            print(f"line {f.line} ({f.operator}): {record_stub(f)}")
        print(f"{len(faults)} faults")
        return 0
    if args.check_records:
        if not args.files and not since:
            planted = {(f.path, f.id) for f in faults}
            for key in sorted(set(record) - planted):
                print(f"recorded but no longer planted, so its record can go: {record[key]}")
        return check_records(args, faults, texts, record)
    if not faults:
        print("no fault to plant")
        return 0

    started = time.monotonic()
    work = os.path.abspath(args.work)
    lock = threading.Lock()

    def task(copy, fault):
        known = (fault.path, fault.id) in record
        outcome, check = test_fault(copy, fault, texts, args.timeout, known, (work, args.cases))
        with lock:
            if outcome == "survived" and not known:
                print(f"survived at line {fault.line} ({fault.operator}): {record_stub(fault)}", flush=True)
                print("    side by side: " + ("it DIFFERS, so it changes what the program does"
                                              if check.differs else check.summary()), flush=True)
                if check.differs:
                    print_check(check, "        ")
            elif outcome == "survived" and check.differs:
                print(f"recorded, but side by side it DIFFERS, so its reason is wrong: {record[(fault.path, fault.id)]}",
                      flush=True)
                print_check(check)
            elif outcome == "survived" and args.all:
                print(f"survived at line {fault.line} ({fault.operator}), recorded: {record_stub(fault)}", flush=True)
        return outcome, check

    results, failures, jobs = run_jobs(args, faults, task)
    for failure in failures:
        print(failure, file=sys.stderr)
    if len(results) < len(faults):
        print(f"{len(faults) - len(results)} faults were not tried", file=sys.stderr)
        return 2
    outcomes = {f: r[0] for f, r in results.items()}

    counts = {k: 0 for k in ("unbuilt", "unchanged", "killed", "timeout", "sanitized", "survived")}
    for outcome in outcomes.values():
        counts[outcome] += 1
    survivors = [f for f in faults if outcomes[f] == "survived"]
    recorded = [f for f in survivors if (f.path, f.id) in record]
    new = [f for f in survivors if (f.path, f.id) not in record]
    apart = [f for f in survivors if results[f][1].differs]
    wrong = [f for f in recorded if results[f][1].differs]
    stale = [f for f in faults if (f.path, f.id) in record and outcomes[f] != "survived"]
    with open(os.path.join(args.work, "outcomes.txt"), "w", encoding="utf-8") as out:
        for f in faults:
            check = results[f][1]
            shown = f"; side by side: {check.summary()}" if check else ""
            out.write(f"{outcomes[f]} at line {f.line} ({f.operator}): {record_stub(f)}{shown}\n")
    for f in stale:
        print(f"recorded but {outcomes[f]} now, so its record can go: {record[(f.path, f.id)]}")
    if not args.files and not since:
        planted = {(f.path, f.id) for f in faults}
        for key in sorted(set(record) - planted):
            print(f"recorded but no longer planted, so its record can go: {record[key]}")
    print(f"faults planted: {len(faults)}")
    print(f"  did not build: {counts['unbuilt']}")
    print(f"  program unchanged (release build the same bytes), not run: {counts['unchanged']}")
    print(f"  killed by the suite: {counts['killed'] + counts['timeout']} ({counts['timeout']} of them past the time limit)")
    print(f"  killed by the suite under the sanitizers alone: {counts['sanitized']}")
    print(f"  survived: {len(survivors)} ({len(recorded)} recorded as changing nothing observable, {len(new)} not)")
    print(f"  of the survivors, told apart side by side in {args.cases} cases: {len(apart)} "
          f"({len(wrong)} of them recorded, so their reasons are wrong)")
    print(f"wall time: {time.monotonic() - started:.0f} s with {jobs} jobs; every outcome in "
          f"{os.path.relpath(os.path.join(args.work, 'outcomes.txt'), os.getcwd())}")
    return 1 if new or wrong else 0


if __name__ == "__main__":
    sys.exit(main())
