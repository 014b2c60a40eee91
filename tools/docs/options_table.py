#!/usr/bin/env python3
"""The README's options table against cmake/options.cmake: every option and cache setting declared
there has a row, every name in the table is declared, and an option's ON/OFF default is the one the
table gives first.

usage: options_table.py OPTIONS.CMAKE README.md
       options_table.py --faults OPTIONS.CMAKE README.md   (the check refuses broken tables)"""
import re
import sys

DECLARATION = re.compile(
    r"^\s*(?:option\(\s*(?P<option>\w+)\s+\"[^\"]*\"\s+(?P<default>\S+?)\s*\)"
    r"|set\(\s*(?P<setting>\w+)\s(?:[^()]|\n)*?\bCACHE\s+(?P<type>\w+))",
    re.MULTILINE,
)


def declared(cmake_text):
    """name -> literal ON/OFF default of an option, None for other settings."""
    names = {}
    for m in DECLARATION.finditer(cmake_text):
        if m.group("option"):
            default = m.group("default")
            names[m.group("option")] = default if default in ("ON", "OFF") else None
        elif m.group("type") != "INTERNAL":
            names[m.group("setting")] = None
    return names


def table(readme_text):
    """name -> the table's default for it, from the rows of the table headed `| option |`."""
    rows, inside = {}, False
    for line in readme_text.splitlines():
        if line.startswith("| option | default |"):
            inside = True
            continue
        if not inside:
            continue
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        if len(cells) < 2 or set(cells[0]) <= set("-"):
            continue
        names = re.findall(r"`(\w+)`", cells[0])
        defaults = [d.strip() for d in cells[1].split(",")]
        for i, name in enumerate(names):
            rows[name] = defaults[i] if len(defaults) == len(names) else cells[1]
    return rows


def problems(cmake_text, readme_text):
    found = []
    names, rows = declared(cmake_text), table(readme_text)
    if not rows:
        return ["the README has no options table"]
    for name in sorted(set(names) - set(rows)):
        found.append(f"{name} is declared in cmake/options.cmake but has no row in the README's table")
    for name in sorted(set(rows) - set(names)):
        found.append(f"{name} is in the README's table but cmake/options.cmake declares no such setting")
    for name, default in sorted(names.items()):
        if default and name in rows and not re.match(rf"{default}\b", rows[name]):
            found.append(f"{name} defaults to {default}, the README's table says '{rows[name]}'")
    return found


def faults(cmake_text, readme_text):
    """Broken tables the check must refuse, each with what it must say."""
    lines = readme_text.splitlines(keepends=True)
    row = next(i for i, l in enumerate(lines) if l.startswith("| `TQ_SYSTEM_TQUCI` | OFF |"))
    without_row = "".join(lines[:row] + lines[row + 1:])
    flipped = readme_text.replace("| `TQ_SYSTEM_TQUCI` | OFF |", "| `TQ_SYSTEM_TQUCI` | ON |")
    extra = readme_text.replace("| `TQ_SYSTEM_TQUCI` |", "| `TQ_SYSTEM_TQUCI`, `TQ_NO_SUCH` |")
    undeclared = cmake_text.replace("option(TQ_SYSTEM_TQUCI", "option(TQ_SYSTEM_TQUCI_RENAMED")
    cases = [
        (cmake_text, without_row, "TQ_SYSTEM_TQUCI is declared"),
        (cmake_text, flipped, "TQ_SYSTEM_TQUCI defaults to OFF"),
        (cmake_text, extra, "TQ_NO_SUCH is in the README's table"),
        (undeclared, readme_text, "TQ_SYSTEM_TQUCI is in the README's table"),
        (cmake_text, "no table here\n", "no options table"),
    ]
    failed = 0
    for cmake, readme, expected in cases:
        said = problems(cmake, readme)
        if not any(expected in p for p in said):
            print(f"not refused ({expected}): {said}")
            failed += 1
    return failed


def main(argv):
    check_faults = argv[:1] == ["--faults"]
    args = argv[1:] if check_faults else argv
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(args[0], encoding="utf-8") as f:
        cmake_text = f.read()
    with open(args[1], encoding="utf-8") as f:
        readme_text = f.read()
    if check_faults:
        return 1 if faults(cmake_text, readme_text) else 0
    found = problems(cmake_text, readme_text)
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
