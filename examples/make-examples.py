#!/usr/bin/env python3
"""Writes the small example spreadsheets shipped in this folder.

Each is written as flat OpenDocument XML and turned into .ods by a headless LibreOffice
with a throw-away profile. Run it again after changing the data below.
"""
import pathlib
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = pathlib.Path(__file__).resolve().parent

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
"""
TAIL = "</office:spreadsheet></office:body></office:document>\n"


def cell(value):
    if isinstance(value, str) and value.startswith("="):
        return f'<table:table-cell table:formula="of:{escape(value)}" office:value-type="float"/>'
    if isinstance(value, (int, float)):
        return f'<table:table-cell office:value-type="float" office:value="{value}"><text:p>{value}</text:p></table:table-cell>'
    return f'<table:table-cell office:value-type="string"><text:p>{escape(value)}</text:p></table:table-cell>'


def sheet(name, rows):
    body = "".join("<table:table-row>" + "".join(cell(v) for v in row) + "</table:table-row>\n" for row in rows)
    return f'<table:table table:name="{escape(name)}">\n{body}</table:table>\n'


def sales(month, figures):
    rows = [["Month", "Region", "Units", "Unit price", "Revenue"]]
    for i, (region, units, price) in enumerate(figures, start=2):
        rows.append([month, region, units, price, f"=[.C{i}]*[.D{i}]"])
    return rows


DOCUMENTS = {
    "01-january-sales": [sheet("Sales", sales("January", [("North", 120, 4.5), ("South", 95, 4.5), ("East", 143, 4.25)]))],
    "02-february-sales": [
        sheet("Sales", sales("February", [("North", 131, 4.5), ("South", 88, 4.75)])),
        sheet("Returns", [["Month", "Region", "Units returned"], ["February", "North", 4], ["February", "South", 2]]),
    ],
    "03-march-sales": [sheet("Sales", sales("March", [("North", 150, 4.5), ("South", 102, 4.5), ("East", 139, 4.25), ("West", 77, 5.0)]))],
}


def main():
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        sources = []
        for name, sheets in DOCUMENTS.items():
            source = work / f"{name}.fods"
            source.write_text(HEAD + "".join(sheets) + TAIL, encoding="utf-8")
            sources.append(str(source))
        subprocess.run(
            ["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless", "--norestore",
             "--convert-to", "ods", "--outdir", str(HERE), *sources],
            check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
