#!/usr/bin/env python3
"""Writes the sample spreadsheets that Tessaly ships in its Samples folder.

A small shop's sales, one file per month: a header row, a formula column for the revenue,
and in February a second sheet with the returns. The documents are built as flat
OpenDocument XML with the helpers of examples/make-examples.py and turned into .ods by a
headless LibreOffice with a throw-away profile. Run it again after changing the data below.
"""
import importlib.util
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent


def load_examples():
    path = HERE.parent / "examples" / "make-examples.py"
    found = importlib.util.spec_from_file_location("make_examples", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def month_sales(month, figures):
    rows = [["Month", "Product", "Units sold", "Unit price", "Revenue"]]
    for row, (product, units, price) in enumerate(figures, start=2):
        rows.append([month, product, units, price, f"=[.C{row}]*[.D{row}]"])
    return rows


def documents(sheet):
    return {
        "2024-01 sales": [sheet("January", month_sales("January", [
            ("Notebook A5", 240, 3.2), ("Ballpoint pen", 610, 0.85), ("Desk lamp", 18, 24.9)]))],
        "2024-02 sales": [
            sheet("February", month_sales("February", [
                ("Notebook A5", 198, 3.2), ("Ballpoint pen", 574, 0.85), ("Desk lamp", 22, 24.9),
                ("Stapler", 35, 7.5)])),
            sheet("Returns", [["Month", "Product", "Units returned", "Reason"],
                              ["February", "Desk lamp", 2, "Damaged in transit"],
                              ["February", "Stapler", 1, "Wrong colour"]]),
        ],
        "2024-03 sales": [sheet("March", month_sales("March", [
            ("Notebook A5", 265, 3.1), ("Ballpoint pen", 655, 0.85), ("Stapler", 41, 7.5)]))],
    }


def main():
    examples = load_examples()
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        sources = []
        for name, sheets in documents(examples.sheet).items():
            source = work / f"{name}.fods"
            source.write_text(examples.HEAD + "".join(sheets) + examples.TAIL, encoding="utf-8")
            sources.append(str(source))
        subprocess.run(
            ["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless",
             "--norestore", "--convert-to", "ods", "--outdir", str(HERE), *sources],
            check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
