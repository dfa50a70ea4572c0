#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The machine-readable outputs of zorbel-cli, parsed as a script would:
# "libraries --json", "info --json" of a drawn demo project, and the list of
# placed cells as CSV and as JSON, checked against each other and against
# the fields the manual page documents.
# Usage: check_machine_output.sh ZORBEL_CLI WORK_DIR MAN_PAGE
set -eu
cli=$1
work=$2
man=$3
rm -rf "$work"
mkdir -p "$work"
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
"$cli" demo "$work/demo" --seed 1 --quiet >"$work/demo.log"
project=$(sed -n 's/^Project: //p' "$work/demo.log")
"$cli" libraries --json >"$work/libraries.json"
"$cli" info "$project" --json >"$work/info.json"
"$cli" info "$project" >"$work/info.txt"
"$cli" export "$project" "$work/cells.csv" >/dev/null
"$cli" export "$project" "$work/cells.json" >/dev/null
# A project that is only created has no cells yet, and says so.
mkdir -p "$work/new"
"$cli" create --library "Demo Colours" --projects "$work/new" "$(dirname "$cli")/demo/mainimage.jpg" \
  >"$work/new.path" 2>/dev/null
"$cli" info "$(cat "$work/new.path")" --json >"$work/new.json"
python3 - "$work" "$project" "$man" <<'PY'
import csv, json, os, re, sys
work, project, man = sys.argv[1], sys.argv[2], sys.argv[3]
page = open(man, encoding="utf-8").read()
def documented(fields):
    for field in fields:
        # Set in bold as a field name: ".B field" or among the words of ".BR".
        assert re.search(r'^\.BR? (.*[ "])?' + re.escape(field) + r'( |"|$)', page, re.M), \
            field + " is not documented in the manual page"
def load(name):
    with open(os.path.join(work, name), encoding="utf-8") as f:
        return json.load(f)

libraries = load("libraries.json")
assert [l["name"] for l in libraries][:2] == ["Demo Colours", "Demo Shapes"], libraries
for l in libraries:
    assert set(l) == {"name", "photos", "kind", "folder"}, l
    assert l["kind"] in ("photo", "tile") and l["photos"] > 0 and os.path.isdir(l["folder"]), l

info = load("info.json")
assert set(info) == {"project", "name", "stage", "width", "height", "ppi", "cell_width", "cell_height",
                     "pages", "layers", "photos", "outputs", "reports"}, sorted(info)
assert info["project"] == project and info["stage"] == "drawn", info
assert (info["width"], info["height"], info["ppi"], info["cell_width"], info["cell_height"]) == (1128, 846, 72, 32, 24)
assert info["pages"] == {"columns": 1, "rows": 1, "width": 1128, "height": 846}, info["pages"]
assert info["outputs"] == [os.path.join(project, "output.bmp")], info["outputs"]
assert all(os.path.isfile(f) for f in info["reports"]) and info["reports"], info["reports"]
placed = sum(l["placed"] for l in info["layers"])
assert info["layers"] == [{"layer": 1, "cells": 1225, "placed": 1225}], info["layers"]
assert info["photos"]["listed"] == 600 and info["photos"]["skipped"] == 0, info["photos"]

text = open(os.path.join(work, "info.txt"), encoding="utf-8").read()
assert "Stage: drawn\n" in text and "Layer 1: 1225 cells, 1225 placed\n" in text, text
assert "Photos: 600 listed, %d used, 0 skipped\n" % info["photos"]["used"] in text, text

with open(os.path.join(work, "cells.csv"), newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
cells = load("cells.json")["cells"]
assert len(rows) == len(cells) == placed, (len(rows), len(cells), placed)
fields = ["layer", "left", "top", "width", "height", "photo", "flip_h", "flip_v", "final_diff", "match_diff",
          "avg_color_error", "max_color_error"]
assert list(rows[0]) == fields and list(cells[0]) == fields, (list(rows[0]), list(cells[0]))
for row, cell in zip(rows, cells):
    for key in fields:
        value = cell[key]
        if isinstance(value, bool):
            value = int(value)
        assert str(value) == row[key], (key, row, cell)
    assert os.path.isfile(cell["photo"]), cell
    assert 0 <= cell["left"] and cell["left"] + cell["width"] <= info["width"], cell
    assert 0 <= cell["top"] and cell["top"] + cell["height"] <= info["height"], cell
assert len({c["photo"] for c in cells}) == info["photos"]["used"]

documented(["name", "photos", "kind", "folder"])
documented(info)
documented(info["pages"])
documented(info["layers"][0])
documented(info["photos"])
documented(fields)
documented(["project", "width", "height", "cells"])

new = load("new.json")
assert new["stage"] == "new" and new["layers"] == [] and new["outputs"] == [], new
PY
echo "machine-readable outputs: ok"
