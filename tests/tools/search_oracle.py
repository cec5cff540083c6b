#!/usr/bin/env python3
"""Checks `vexa-table search` against a reading of every article.

    search_oracle.py TOOL TABLE DUMP.json [QUERIES]

DUMP.json is `vexa-table dump TABLE --format json` (a blob article in hex, packed ones
unpacked by packed_article.py with the dictionary of TABLE's memo file). The words of a text are its
runs of letters, digits, combining marks and private-use characters, compared
in lower case without diacritics (Unicode decomposition, marks dropped). For
each query (the fixed ones, then QUERIES words drawn from the articles, alone
and in pairs) the tool must print every record whose headword and article hold
all the words and no other, each once, under its own headword; those whose
headword holds them all before the rest; a snippet holding one of the words
for a hit its article holds them in; exit 1 and "not found" when there is none;
and --limit 3 the first of them. Prints one line per difference, exits 1 when
there is any.
"""
import json
import os
import random
import re
import subprocess
import sys
import unicodedata

import packed_article

FIXED = [["fisier"], ["FIȘIER"], ["fişier"], ["Fisier", "temporar"], ["file"], ["zzqqxx"],
         ["file", "zzqqxx"]]


def fold(word):
    decomposed = unicodedata.normalize("NFD", word)
    return "".join(c for c in decomposed if unicodedata.category(c) != "Mn").lower()


def is_word_char(c):
    cat = unicodedata.category(c)
    return cat[0] in "LN" or cat in ("Co", "Mn")


def words_of(text):
    words, word = [], ""
    for c in text + " ":
        if is_word_char(c):
            word += c
        elif word:
            words.append(word)
            word = ""
    return words


def read_records(dump_path, memo_path):
    with open(dump_path, encoding="utf-8") as f:
        dump = json.load(f)
    dictionary = packed_article.memo_dictionary(memo_path) if os.path.exists(memo_path) else None
    names = [field["name"] for field in dump["fields"]]
    records = {}
    for r in dump["records"]:
        values = r["values"]
        headword = values[names[0]] or ""
        article = values[names[2]] if len(names) > 2 else None
        if article and dump["fields"][2]["kind"] == "ftBlob":  # UTF-8 text, dumped as hex
            stored = packed_article.unpack(bytes.fromhex(article), dictionary)
            # A cut headword: the whole one heads the article, in the table's code page.
            head = re.match(rb"<!--vexa-headword:(\d{3})", stored)
            if head:
                n = int(head.group(1))
                headword = stored[21:21 + n].decode("cp1250")
                stored = stored[21 + n + 3:]
            article = stored.decode("utf-8")
        text = article if article else "\n".join(values[n] or "" for n in names[1:2])
        records[r["recno"]] = (headword, text)
    return records


def drawn_queries(records, count):
    rng = random.Random(7)
    recnos = sorted(records)
    queries = []
    while len(queries) < count:
        words = words_of("\n".join(records[rng.choice(recnos)]))
        if not words:
            continue
        query = rng.sample(words, min(len(words), 1 + len(queries) % 2))
        if len(queries) % 3 == 0 and all(c < "\u0250" for w in query for c in w):
            query = [w.upper() for w in query]  # capitals of Latin letters, not of phonetic ones
        queries.append(query)
    return queries


def run(tool, table, words, *options):
    done = subprocess.run([tool, "search", table, *options, "--", *words], capture_output=True)
    lines = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    return done.returncode, lines, done.stderr.decode("utf-8", "replace")


def check(tool, table, records, folded, words, problems):
    want = {fold(w) for w in words}
    expected = {n for n, (head, text) in folded.items() if want <= head | text}
    in_headword = {n for n in expected if want <= folded[n][0]}
    code, lines, err = run(tool, table, words, "--limit", "1000000")
    name = " ".join(words)
    if not expected:
        if code != 1 or lines or "not found" not in err:
            problems.append("%s: expected not found, got exit %d, %d lines" % (name, code, len(lines)))
        return
    if code != 0:
        problems.append("%s: exit %d: %s" % (name, code, err.strip()))
        return
    got = [line["recno"] for line in lines]
    if len(got) != len(set(got)):
        problems.append("%s: a record given twice" % name)
    if set(got) != expected:
        problems.append("%s: missed %s, wrongly found %s" % (
            name, sorted(expected - set(got))[:10], sorted(set(got) - expected)[:10]))
    leading = [n in in_headword for n in got]
    if leading != sorted(leading, reverse=True):
        problems.append("%s: a headword match after a mention" % name)
    for line in lines:
        n = line["recno"]
        if n not in records:
            continue
        if line["headword"] != records[n][0]:
            problems.append("%s: record %d under %r" % (name, n, line["headword"]))
        snipped = {fold(w) for w in words_of(line["snippet"])}
        if want <= folded[n][1] and not snipped & want:
            problems.append("%s: record %d snippet %r holds none of the words" % (name, n, line["snippet"]))
    code, few, _ = run(tool, table, words, "--limit", "3")
    if code != 0 or len(few) != min(3, len(got)) or not {line["recno"] for line in few} <= expected:
        problems.append("%s: --limit 3 gave %d lines" % (name, len(few)))


def main():
    tool, table, dump_path = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    records = read_records(dump_path, os.path.splitext(table)[0] + ".MB")
    folded = {n: ({fold(w) for w in words_of(head)}, {fold(w) for w in words_of(text)})
              for n, (head, text) in records.items()}
    problems = []
    for words in FIXED + drawn_queries(records, count):
        check(tool, table, records, folded, words, problems)
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
