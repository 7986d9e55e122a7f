#!/usr/bin/env python3
"""Runs the command blocks of documentation sections as a reader would paste
them, and fails when one of them fails.

  run_doc_commands.py --root SRC --build BUILD [--timeout S] FILE#HEADING...

Each section (a Markdown file and the text of one of its headings, up to the
next heading of the same or a higher level) runs in a scratch folder of its
own that looks like a checkout: the source tree's folders by link, and
`build` the build folder, so that `build/orvixsim/orvixsim` names the built
program. Its code blocks run in order in one bash session
with `set -e` (a command that fails ends the section), standard input answers
`y` to every question, and the environment is private: KX_SIM_NAMESPACE (also
where a block sets it), KX_DEVICE_DIR (an empty folder), HOME. A section that
runs orvixup must name an upgrade history of its own (ORVIX_HISTORY), and
must stop every simulator it started: a process left in the scratch folder
after the section ended is a fault (and is stopped).
Exit status 0 when every section ran; otherwise the faults and 1.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*$")
LIST_ITEM = re.compile(r"^(\s*)([-*]|\d+\.)\s+")


def section_lines(path, heading):
    """The lines under `heading` up to the next heading of its level or higher."""
    lines = open(path, encoding="utf-8").read().split("\n")
    start, level = None, 0
    for i, line in enumerate(lines):
        match = HEADING.match(line)
        if not match:
            continue
        if start is None and match.group(2) == heading:
            start, level = i + 1, len(match.group(1))
        elif start is not None and len(match.group(1)) <= level:
            return lines[start:i]
    if start is None:
        raise SystemExit(f"{path}: no heading '{heading}'")
    return lines[start:]


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def code_blocks(lines):
    """Fenced blocks, and indented ones (4 columns past the text they are in,
    a list item's text included), with their indentation removed."""
    blocks, i, base, previous_blank = [], 0, 0, True
    while i < len(lines):
        line = lines[i]
        if line.lstrip().startswith("```"):
            fence_indent, body, i = indent_of(line), [], i + 1
            while i < len(lines) and not lines[i].lstrip().startswith("```"):
                body.append(lines[i][fence_indent:])
                i += 1
            blocks.append("\n".join(body))
            i, previous_blank = i + 1, False
            continue
        if not line.strip():
            previous_blank, i = True, i + 1
            continue
        if previous_blank and indent_of(line) >= base + 4:
            block_indent, body = indent_of(line), []
            while i < len(lines) and (not lines[i].strip() or indent_of(lines[i]) >= block_indent):
                body.append(lines[i][block_indent:])
                i += 1
            blocks.append("\n".join(body).strip("\n"))
            previous_blank = True
            continue
        item = LIST_ITEM.match(line)
        base = len(item.group(0)) if item else indent_of(line)
        previous_blank, i = False, i + 1
    return blocks


def processes_in(folder):
    """Ids of the processes whose working folder is `folder` or below."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            cwd = os.readlink(f"/proc/{entry}/cwd")
        except OSError:
            continue
        if cwd == folder or cwd.startswith(folder + "/"):
            found.append(int(entry))
    return found


def stop_left_processes(folder, faults, name):
    deadline = time.monotonic() + 10
    while processes_in(folder) and time.monotonic() < deadline:
        time.sleep(0.1)
    left = processes_in(folder)
    if left:
        faults.append(f"{name}: processes left running after the section: {left}")
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def run_section(root, build, wanted, timeout, faults):
    file_part, _, heading = wanted.partition("#")
    blocks = code_blocks(section_lines(os.path.join(root, file_part), heading))
    name = f"{file_part} '{heading}'"
    if not blocks:
        faults.append(f"{name}: no command block")
        return
    text = "\n".join(blocks)
    if "orvixup" in text and "ORVIX_HISTORY=" not in text:
        faults.append(f"{name}: runs orvixup without an upgrade history of its own (ORVIX_HISTORY)")
    with tempfile.TemporaryDirectory(prefix="doc-commands-") as scratch:
        scratch = os.path.realpath(scratch)
        # A checkout whose build is the one under test: the source tree's
        # folders by link, `build` the build folder.
        for entry in os.listdir(root):
            if not entry.startswith(".") and entry != "build":
                os.symlink(os.path.realpath(os.path.join(root, entry)), os.path.join(scratch, entry))
        os.symlink(os.path.realpath(build), os.path.join(scratch, "build"))
        os.mkdir(os.path.join(scratch, "no-devices"))
        os.mkdir(os.path.join(scratch, "home"))
        namespace = f"doc-commands-{os.getpid()}"
        done = os.path.join(scratch, ".blocks-done")
        script = ["set -e"]
        for n, block in enumerate(blocks, 1):
            script.append(re.sub(r"KX_SIM_NAMESPACE=\S+", f"KX_SIM_NAMESPACE={namespace}", block))
            script.append(f"echo {n} >> {done}")
        env = dict(os.environ, KX_SIM_NAMESPACE=namespace, HOME=os.path.join(scratch, "home"),
                   KX_DEVICE_DIR=os.path.join(scratch, "no-devices"), ORVIX_HISTORY="off")
        for variable in ("MORVANTEX", "KALTRIX_CMD", "KX_DEBUG_OUTPUT"):
            env.pop(variable, None)
        process = subprocess.Popen(["bash", "-c", "\n".join(script)], cwd=scratch, env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True)
        try:
            output, _ = process.communicate("y\n" * 50, timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
            faults.append(f"{name}: did not end within {timeout} s")
        ran = open(done).read().split() if os.path.exists(done) else []
        if process.returncode != 0:
            faults.append(f"{name}: block {len(ran) + 1} of {len(blocks)} failed with status "
                          f"{process.returncode}:\n{blocks[len(ran)]}\n--- output:\n{output[-4000:]}")
        stop_left_processes(scratch, faults, name)
        print(f"{name}: {len(ran)} of {len(blocks)} blocks ran")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--timeout", type=int, default=900)
    parser.add_argument("sections", nargs="+")
    args = parser.parse_args()
    faults = []
    for wanted in args.sections:
        run_section(args.root, args.build, wanted, args.timeout, faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
