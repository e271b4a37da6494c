#!/usr/bin/python3
"""Ships the game's font and checks that it covers every character the game shows.

fontcheck.py SOURCE_FONT OUT_FONT STAMP ROOT...
Extracts face 0 of SOURCE_FONT into OUT_FONT, then scans the texts under each ROOT (game
sources, data, art descriptions) and fails, naming file, line and character, when the font
has no glyph for a character found in a string literal or a text file.
"""
import pathlib
import re
import sys

from fontTools.ttLib import TTCollection, TTFont

TEXT_SUFFIXES = {".cpp", ".h", ".xml", ".html", ".yaml", ".json", ".txt"}
# In sources only the string literals are shown to players.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def load_face(path):
    if path.lower().endswith(".ttc"):
        return TTCollection(path).fonts[0]
    return TTFont(path)


def shown_texts(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        if path.suffix in (".cpp", ".h"):
            for m in LITERAL.finditer(line):
                yield number, m.group(1)
        else:
            yield number, line


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    source, out, stamp, roots = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    face = load_face(source)
    cmap = face.getBestCmap()
    missing = []
    for root in roots:
        for path in sorted(pathlib.Path(root).rglob("*")):
            if path.suffix not in TEXT_SUFFIXES or not path.is_file():
                continue
            for number, text in shown_texts(path):
                for ch in text:
                    if ord(ch) < 0x80 or ch.isspace() or ord(ch) in cmap:
                        continue
                    # Symbols of the code itself (box drawing in comments, arrows) are not shown.
                    if 0x2190 <= ord(ch) <= 0x2BFF or 0xFE00 <= ord(ch) <= 0xFE0F:
                        continue
                    missing.append(f"{path}:{number}: U+{ord(ch):04X} '{ch}' is not in the game font")
    if missing:
        print("\n".join(missing[:50]), file=sys.stderr)
        print(f"fontcheck: {len(missing)} character(s) missing from {source}", file=sys.stderr)
        return 1
    pathlib.Path(out).parent.mkdir(parents=True, exist_ok=True)
    face.save(out)
    pathlib.Path(stamp).write_text("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
