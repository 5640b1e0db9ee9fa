#!/usr/bin/env python3
"""Checks the language text files of the archive against each other.

Usage: check_langs.py ASSETS_DIR

Reads ASSETS_DIR/archive/INFO/LANG-ENGLISH.KIF, LANG-FRENCH.KIF and LANG-JAPANESE.KIF the way the
game's info-file reader does (logical lines, backslash escapes, "#" comments, [type] records,
name=value pairs with the first name of a record winning) and verifies that:

- every file is valid UTF-8 and has no byte-order mark;
- every [string] record has an ID and every [text] record an id (names without regard to case),
  each with a val, and no id appears twice in one file;
- the three files hold the same [string] ids and the same [text] ids;
- each id has the same printf placeholders (%s, %d, %i ...), in the same order, in every file;
- message texts fit the buffers that show them (255 bytes for a box, less for a few ids);
- every text id that the image scripts draw (ASSETS_DIR/kim-texts.txt) has a [text] record.

Prints one line per problem and exits with 1 when there is any, 0 otherwise.
"""
import os
import re
import sys

LANGS = ("ENGLISH", "FRENCH", "JAPANESE")
ESCAPES = {"n": "\n", "t": "\t", "v": "\v", "b": "\b", "r": "\r", "f": "\f", "a": "\a"}
PLACEHOLDER = re.compile(r"%(?:%|[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:I64|hh|h|ll|l)?[a-zA-Z])")
MAX_LINE = 10239

# Bytes a message text may hold: a message box shows at most 255; a few ids are read into
# smaller or larger buffers.
DEFAULT_LIMIT = 255
LIMITS = {
    "GAME_TITLE": 99,
    "MSG_ABOUT": 249,
    "NO_HIGH_SCORE_CHEATER_TITLE": 253,
    "NO_HIGH_SCORE_CHEATER_BODY": 1022,
}


def logical_lines(text):
    """Yields the logical lines of an info file as the game's reader builds them."""
    i, n = 0, len(text)
    blanks = " \t\r\n\0"
    ends = "\r\n\0"
    while True:
        while i < n and text[i] in blanks:
            i += 1
        if i >= n:
            return
        out = []
        while i < n:
            c = text[i]
            if c in ends:
                break
            if len(out) >= MAX_LINE:
                break
            if c == "\\":
                if i + 1 >= n or text[i + 1] in ends:
                    i += 1
                    continue
                e = text[i + 1]
                out.append(ESCAPES.get(e, e))
                i += 2
                continue
            if c == "#":
                while i < n and text[i] not in ends:
                    i += 1
                while i < n and text[i] in blanks:
                    i += 1
                if out:
                    break
                continue
            out.append(c)
            i += 1
        if not out:
            return
        yield "".join(out)


def parse_kif(text):
    """Returns a list of (type, pairs) records; pairs is an ordered dict of lower-case name -> value."""
    records = []
    current = None
    for line in logical_lines(text):
        if line.startswith("["):
            end = line.find("]")
            if end < 0:
                current = None
                continue
            current = (line[1:end].lower(), {})
            records.append(current)
            continue
        if current is None:
            continue
        eq = line.find("=")
        if eq <= 0:
            continue
        name = line[:eq].lower()
        if name not in current[1]:
            current[1][name] = line[eq + 1:]
    return records


def load(path, problems):
    """Reads one language file; returns {kind: {id: val}} with kind "string" or "text"."""
    name = os.path.basename(path)
    try:
        raw = open(path, "rb").read()
    except OSError as e:
        problems.append("%s: cannot read (%s)" % (name, e))
        return None
    if raw.startswith(b"\xef\xbb\xbf"):
        problems.append("%s: starts with a byte-order mark" % name)
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        problems.append("%s: not valid UTF-8 at byte %d" % (name, e.start))
        text = raw.decode("utf-8", "replace")
    texts = {"string": {}, "text": {}}
    for rtype, pairs in parse_kif(text):
        if rtype not in texts:
            continue
        tid = pairs.get("id")
        if not tid:
            problems.append("%s: a [%s] record without an id" % (name, rtype))
            continue
        if "val" not in pairs and not (rtype == "text" and "image" in pairs):
            problems.append("%s: [%s] %s has no val" % (name, rtype, tid))
        key = tid.upper()
        if key in texts[rtype]:
            problems.append("%s: [%s] %s appears twice (the first one wins)" % (name, rtype, tid))
            continue
        texts[rtype][key] = pairs.get("val", "")
    return texts


def kim_ids(path, problems):
    ids = set()
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except (OSError, UnicodeDecodeError) as e:
        problems.append("kim-texts.txt: cannot read (%s)" % e)
        return ids
    for line in lines:
        if not line.strip() or line.startswith("#") or line.startswith("@"):
            continue
        ids.add(line.split("\t", 1)[0].strip().upper())
    return ids


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: check_langs.py ASSETS_DIR\n")
        return 2
    assets = argv[1]
    problems = []
    files = {}
    for lang in LANGS:
        path = os.path.join(assets, "archive", "INFO", "LANG-%s.KIF" % lang)
        files[lang] = load(path, problems)
    loaded = {k: v for k, v in files.items() if v is not None}

    ref = loaded.get("ENGLISH")
    for kind in ("string", "text"):
        every = set()
        for texts in loaded.values():
            every |= set(texts[kind])
        for lang, texts in loaded.items():
            for tid in sorted(every - set(texts[kind])):
                problems.append("LANG-%s.KIF: [%s] %s is missing" % (lang, kind, tid))
        if ref is None:
            continue
        for tid, val in ref[kind].items():
            want = PLACEHOLDER.findall(val)
            for lang, texts in loaded.items():
                if tid not in texts[kind]:
                    continue
                got = PLACEHOLDER.findall(texts[kind][tid])
                if got != want:
                    problems.append("LANG-%s.KIF: [%s] %s has placeholders %s, English has %s"
                                    % (lang, kind, tid, " ".join(got) or "none", " ".join(want) or "none"))

    for lang, texts in loaded.items():
        for tid, val in texts["string"].items():
            limit = LIMITS.get(tid, DEFAULT_LIMIT)
            size = len(val.encode("utf-8"))
            if size > limit:
                problems.append("LANG-%s.KIF: [string] %s is %d bytes, more than %d" % (lang, tid, size, limit))

    for tid in sorted(kim_ids(os.path.join(assets, "kim-texts.txt"), problems)):
        for lang, texts in loaded.items():
            if tid not in texts["text"]:
                problems.append("LANG-%s.KIF: [text] %s (drawn by an image script) is missing" % (lang, tid))

    for p in problems:
        print(p)
    if problems:
        print("check_langs: %d problem(s)" % len(problems))
        return 1
    counts = ", ".join("%s %d string + %d text" % (lang.lower(), len(t["string"]), len(t["text"]))
                       for lang, t in loaded.items())
    print("check_langs: ok (%s)" % counts)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
