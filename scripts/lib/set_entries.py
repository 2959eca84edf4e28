#!/usr/bin/env python3
"""Sets entries of an INI file or a registry file (REGEDIT4) in place.

    set_entries.py FILE 'SECTION' 'NAME' 'VALUE' ['SECTION' 'NAME' 'VALUE' ...]

Every other line stays as it is, byte for byte (code page, line ends,
comments). An entry that is there gets the new value; one that is missing
is added at the end of its section; a missing section is added at the end.
In a registry file NAME is written quoted ("NAME"=...) and VALUE must be
given as the file holds it (quoted, with its backslashes doubled).
"""
import os
import sys


def key_of(line, registry):
    text = line.strip()
    if not text or text.startswith((b";", b"#", b"[")) or b"=" not in text:
        return None
    key = text.split(b"=", 1)[0].strip()
    if registry and key.startswith(b'"') and key.endswith(b'"'):
        key = key[1:-1]
    return key.lower()


def set_entry(lines, section, name, value, registry, eol):
    header = b"[" + section + b"]"
    entry = (b'"' + name + b'"' if registry else name) + b"=" + value + eol
    start = None
    for i, line in enumerate(lines):
        if line.strip().lower() == header.lower():
            start = i
            break
    if start is None:
        if lines and not lines[-1].endswith((b"\n", b"\r")):
            lines[-1] += eol
        if registry and lines and lines[-1].strip():
            lines.append(eol)
        lines.extend([header + eol, entry])
        return
    end = start + 1
    last = start  # the last entry line of the section
    while end < len(lines) and not lines[end].strip().startswith(b"["):
        if key_of(lines[end], registry) == name.lower():
            lines[end] = entry
            return
        if lines[end].strip():
            last = end
        end += 1
    lines.insert(last + 1, entry)


def main(argv):
    if len(argv) < 5 or (len(argv) - 2) % 3:
        sys.exit("usage: set_entries.py FILE SECTION NAME VALUE [SECTION NAME VALUE ...]")
    path = argv[1]
    with open(path, "rb") as f:
        data = f.read()
    registry = data.lstrip().upper().startswith((b"REGEDIT4", b"WINDOWS REGISTRY EDITOR"))
    eol = b"\r\n" if b"\r\n" in data else b"\n"
    lines = data.splitlines(keepends=True)
    args = [a.encode("utf-8", "surrogateescape") for a in argv[2:]]
    for i in range(0, len(args), 3):
        set_entry(lines, args[i], args[i + 1], args[i + 2], registry, eol)
    out = b"".join(lines)
    if out != data:
        with open(path + ".new", "wb") as f:
            f.write(out)
        os.replace(path + ".new", path)


if __name__ == "__main__":
    main(sys.argv)
