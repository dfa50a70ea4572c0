#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The machine-readable copyright file names the licence of every file the
# package ships from data/web (the web mosaic's page and its viewer): each
# file is matched by a Files: pattern of its own folder (so a file or folder
# added there needs a stanza of its own, not the catch-all "*"), and every
# licence a stanza names has its text in a License: paragraph.
#   check_copyright.py COPYRIGHT DATA_WEB_FOLDER SOURCE_ROOT
import fnmatch
import os
import sys

copyright_file, web, root = sys.argv[1:4]
paragraphs, current = [], {}
key = None
for line in open(copyright_file, encoding="utf-8").read().split("\n"):
    if not line.strip():
        if current:
            paragraphs.append(current)
        current, key = {}, None
    elif line[0] in " \t":
        current[key] += "\n" + line.strip()
    else:
        key, _, value = line.partition(":")
        current[key] = value.strip()
if current:
    paragraphs.append(current)

stanzas = [p for p in paragraphs if "Files" in p]
texts = {p["License"].split("\n")[0] for p in paragraphs if "Files" not in p and "License" in p}
failures = []
for stanza in stanzas:
    name = stanza["License"].split("\n")[0]
    if name not in texts:
        failures.append("the licence %s has no License: paragraph" % name)
    if "Copyright" not in stanza:
        failures.append("the stanza of %s has no Copyright:" % stanza["Files"])

folders = 0
for folder, _, files in os.walk(web):
    folders += 1
    for name in files:
        path = os.path.relpath(os.path.join(folder, name), root)
        matched = None  # the last stanza that matches wins
        for stanza in stanzas:
            for pattern in stanza["Files"].split():
                if fnmatch.fnmatchcase(path, pattern):
                    matched = pattern
        if matched is None or os.path.dirname(matched) != os.path.dirname(path):
            failures.append("%s is covered by no Files: pattern of its folder (matched: %s)" % (path, matched))
if folders < 2:
    failures.append("no folders found under %s" % web)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
