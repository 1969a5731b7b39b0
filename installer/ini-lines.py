#!/usr/bin/env python3
"""Turns resources/korvane.ini.template into the installer's include file.

korvane-setup.nsi writes korvane.ini line by line from the macro
KorvaneIniLines of this include, so the written file keeps the template's
layout and comments: a line that sets a key (also a commented-out one such
as ";Address=") becomes `!insertmacro IniValue SECTION KEY ORIGINAL`, which
writes the entered value (or the original line when the value is empty);
every other line is written as it stands. The template's values are the
pages' defaults: INI_DEFAULT_<SECTION>_<KEY>.
  installer/ini-lines.py TEMPLATE OUTPUT
"""
import re
import sys

KEY_LINE = re.compile(r"^(;?)([A-Za-z]+)=(.*)$")
SECTION_LINE = re.compile(r"^\[([A-Za-z]+)\]$")


def nsis_text(text):
    """A backtick-quoted NSIS string: $ doubled; a backtick cannot be quoted."""
    if "`" in text:
        raise SystemExit(f"ini-lines: a backtick in the template: {text!r}")
    return "`" + text.replace("$", "$$") + "`"


def main(template, output):
    section = None
    defaults = []
    lines = []
    with open(template, encoding="utf-8") as source:
        for line in source.read().splitlines():
            if match := SECTION_LINE.match(line):
                section = match.group(1)
            key = KEY_LINE.match(line)
            if key and section and not key.group(1):
                defaults.append(f"!define INI_DEFAULT_{section}_{key.group(2)} {nsis_text(key.group(3))}")
            if key and section:
                lines.append(f"!insertmacro IniValue {section} {key.group(2)} {nsis_text(line)}")
            else:
                lines.append(f"!insertmacro IniText {nsis_text(line)}")
    with open(output, "w", encoding="utf-8") as out:
        out.write("; Made by installer/ini-lines.py from resources/korvane.ini.template.\n")
        out.write("\n".join(defaults) + "\n")
        out.write("!macro KorvaneIniLines\n  " + "\n  ".join(lines) + "\n!macroend\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit("usage: installer/ini-lines.py TEMPLATE OUTPUT")
    main(sys.argv[1], sys.argv[2])
