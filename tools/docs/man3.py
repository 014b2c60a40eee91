#!/usr/bin/env python3
"""Section-3 manual pages from the documented family headers, and the check that every exported
name is documented.

Each include/tq-utils/<family>.h opens with a comment whose first line is the family's title. A
documentation comment (slash, two stars) stands right before the declarations it covers, up to
the next blank line; its first line (or lines) read "name[, name...]: summary", naming exactly what the block declares.

usage: man3.py HEADER_DIR OUT_DIR VERSION          writes tq-utils-<family>.3, one link page per name
       man3.py --check HEADER_DIR EXPORT_LIST...   fails when an exported name has no documentation
"""
import os
import re
import sys

FAMILIES = ["foundation", "exec", "device", "platform", "netstatus", "validate", "awg", "services", "digests"]

DOC = re.compile(r"/\*\*(.*?)\*/\s*\n((?:[^\n]+\n)+)", re.S)
HEAD = re.compile(r"\A\s*/\*(.*?)\*/", re.S)


def comment_lines(body):
    lines = []
    for line in body.split("\n"):
        line = line.strip()
        if line.startswith("*"):
            line = line[1:]
            if line.startswith(" "):
                line = line[1:]
        lines.append(line.rstrip())
    while lines and not lines[0]:
        lines.pop(0)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def declared_names(code):
    """Names a block of declarations introduces: functions, data, records and macros."""
    names = []
    text = re.sub(r"/\*.*?\*/", "", code, flags=re.S)
    for m in re.finditer(r"^#define\s+(\w+)", text, re.M):
        names.append(m.group(1))
    text = re.sub(r"^#.*$", "", text, flags=re.M)
    while re.search(r"\{[^{}]*\}", text):
        text = re.sub(r"\{[^{}]*\}", "", text)
    for decl in text.split(";"):
        decl = " ".join(decl.split())
        if not decl:
            continue
        rec = re.match(r"typedef struct (\w+)", decl)
        if rec:
            names.append(rec.group(1))
            continue
        fn = re.search(r"(\w+)\s*\((?!\s*\*)", decl)
        if fn and not decl.startswith("}"):
            names.append(fn.group(1))
            continue
        var = re.search(r"(\w+)\s*(\[[^\]]*\])?\s*$", decl)
        if var and not decl.startswith("}"):
            names.append(var.group(1))
    return names


def parse(path):
    src = open(path, encoding="utf-8").read()
    head = HEAD.match(src)
    if not head:
        raise SystemExit(f"{path}: no opening comment")
    intro = comment_lines(head.group(1))
    entries = []
    for m in DOC.finditer(src):
        lines = comment_lines(m.group(1))
        code = m.group(2)
        names = declared_names(code)
        if not lines or not names:
            raise SystemExit(f"{path}: documentation without declarations near {code[:60]!r}")
        # The names may run over several lines; the title ends at the line holding the colon.
        end = next((i for i, line in enumerate(lines) if ":" in line), None)
        if end is None:
            raise SystemExit(f"{path}: the comment must begin 'name[, name...]: summary': {lines[0]!r}")
        title = " ".join(lines[: end + 1])
        listed = [n.strip() for n in title.split(":", 1)[0].split(",")]
        if sorted(listed) != sorted(names):
            raise SystemExit(f"{path}: the comment names {listed} but declares {names}")
        entries.append({"title": title, "text": lines[end + 1 :], "code": code.rstrip(), "names": names})
    return intro, entries


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def first_paragraph(lines):
    """The lines up to the first blank one, and the rest."""
    end = lines.index("") if "" in lines else len(lines)
    return " ".join(lines[:end]), lines[end + 1 :]


def page(family, intro, entries, version):
    up = f"TQ-UTILS-{family.upper()}"
    names = [n for e in entries for n in e["names"]]
    out = [f'.TH {up} 3 "" "libtq-utils {version}" "libtq-utils manual"', ".SH NAME"]
    # The title runs on over the header comment's first paragraph; whatis shows it whole.
    title, rest = first_paragraph(intro)
    out.append(roff(", ".join(names)) + " \\- " + roff(title.split(":", 1)[-1].strip().rstrip(".")))
    out += [".SH SYNOPSIS", ".nf", ".B #include <tq-utils.h>", ".PP"]
    for e in entries:
        for line in e["code"].split("\n"):
            line = line.replace(" TQ_NOEXCEPT", "").replace("TQ_SENTINEL ", "")
            out.append(roff(line))
    out += [".fi", ".PP", "Link with \\fB\\-ltq\\-utils\\fP (pkg\\-config: \\fBtq\\-utils\\fP).", ".SH DESCRIPTION"]
    para = []
    for line in rest + [""]:
        if line:
            para.append(line)
        elif para:
            out += [roff(" ".join(para)), ".PP"]
            para = []
    for e in entries:
        fn, summary = e["title"].split(":", 1)
        out.append(".TP")
        out.append("\\fB" + roff(fn.strip()) + "\\fP")
        para = [summary.strip()]
        for line in e["text"]:
            if not line:
                out.append(roff(" ".join(para)))
                out.append(".IP")
                para = []
            else:
                para.append(line)
        if para:
            out.append(roff(" ".join(para)))
    others = [f for f in FAMILIES if f != family]
    see = ["\\fBtq\\-utils\\fP(3)"] + [f"\\fBtq\\-utils\\-{roff(f)}\\fP(3)" for f in others] + ["\\fBtqutil\\fP(1)"]
    out += [".SH SEE ALSO", ",\n".join(see)]
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) >= 3 and argv[1] == "--check":
        hdr = argv[2]
        documented = set()
        for family in FAMILIES:
            for e in parse(os.path.join(hdr, family + ".h"))[1]:
                documented.update(e["names"])
        exported = []
        for lst in argv[3:]:
            for line in open(lst, encoding="utf-8"):
                line = line.split("#", 1)[0].strip().rstrip(";")
                if line:
                    exported.append(line)
        missing = [n for n in exported if n not in documented]
        if missing:
            print("exported but not documented: " + " ".join(missing))
            return 1
        print(f"{len(exported)} exported names, all documented")
        return 0
    if len(argv) != 4:
        print(__doc__)
        return 2
    hdr, outdir, version = argv[1:]
    os.makedirs(outdir, exist_ok=True)
    for family in FAMILIES:
        intro, entries = parse(os.path.join(hdr, family + ".h"))
        name = f"tq-utils-{family}.3"
        with open(os.path.join(outdir, name), "w", encoding="utf-8") as f:
            f.write(page(family, intro, entries, version))
        for e in entries:
            for n in e["names"]:
                with open(os.path.join(outdir, n + ".3"), "w", encoding="utf-8") as f:
                    f.write(f".so man3/{name}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
