#!/usr/bin/env python3
"""Checks the README and docs/ the way a reader follows them:

- every relative link names a file or folder that exists, and every anchor
  (#...) names a heading of the file it points into;
- every option that the text gives a program (`orvixinfo --json`, a command
  line in a code block) is one that program knows: it appears in the
  program's --help output or usage text, or in its manual page.

  docs_check.py --root DIR --program NAME=PATH [--program ...]
Exit status 0 when everything resolves; otherwise one line per fault and 1.
"""
import argparse
import os
import re
import subprocess
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
OPTION = re.compile(r"^(--?[A-Za-z][A-Za-z0-9-]*)")
# Where a command line ends within a code line.
COMMAND_END = re.compile(r"\s(?:\||&&|;|#|>|<|2>)\s?")


def anchor_of(heading):
    """The anchor a Markdown renderer gives a heading (GitHub's rule)."""
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def headings(path):
    anchors, in_code = set(), False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                in_code = not in_code
            match = None if in_code else HEADING.match(line)
            if match:
                anchors.add(anchor_of(match.group(2)))
    return anchors


def markdown_files(root):
    files = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    files += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    return files


def check_links(path, faults):
    text = open(path, encoding="utf-8").read()
    for target in LINK.findall(text):
        if re.match(r"^[a-z]+:", target):
            continue  # http:, https:, mailto:
        file_part, _, anchor = target.partition("#")
        where = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
        if not os.path.exists(where):
            faults.append(f"{path}: link to a missing file: {target}")
            continue
        if anchor and where.endswith(".md") and anchor not in headings(where):
            faults.append(f"{path}: link to a missing heading: {target}")


def known_options(program, binary, root):
    """Options in the program's --help (or usage) text and its manual page."""
    result = subprocess.run([binary, "--help"], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=30)
    text = result.stdout + result.stderr
    page = os.path.join(root, "man", program + ".1")
    if os.path.exists(page):
        source = open(page, encoding="utf-8").read()
        text += source.replace("\\-", "-")
        # mdoc writes an option as the macro Fl and its name without the dash.
        text += " ".join("-" + flag for flag in re.findall(r"\bFl\s+([A-Za-z][A-Za-z0-9-]*)", source))
    return set(re.findall(r"(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)", text))


def commands(path, programs):
    """(program, option) for every option given to a program in code."""
    text = open(path, encoding="utf-8").read()
    pieces = re.findall(r"```.*?```", text, flags=re.S)
    pieces += [l for l in text.split("\n") if l.startswith("    ")]
    pieces += re.findall(r"`([^`\n]+)`", text)
    name = re.compile(r"(?:^|[\s/(])(" + "|".join(map(re.escape, programs)) + r")(?:\.exe)?(?=\s|$)")
    for piece in pieces:
        for line in piece.split("\n"):
            for match in name.finditer(line):
                rest = COMMAND_END.split(line[match.end():])[0]
                for word in rest.split():
                    option = OPTION.match(word.lstrip("[("))
                    if option:
                        yield match.group(1), option.group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--program", action="append", default=[])
    args = parser.parse_args()
    binaries = dict(p.split("=", 1) for p in args.program)
    known = {name: known_options(name, path, args.root) for name, path in binaries.items()}

    faults = []
    for path in markdown_files(args.root):
        check_links(path, faults)
        for program, option in sorted(set(commands(path, list(binaries)))):
            if option not in known[program]:
                faults.append(f"{path}: {program} has no option {option}")
    for fault in faults:
        print(fault)
    print(f"docs_check: {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
