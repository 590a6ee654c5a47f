#!/usr/bin/env python3
"""Writes the sample spreadsheets that Tessaly ships in its Samples folder.

A small shop's sales, one file per month: a header row, a formula column for the revenue,
and in February a second sheet with the returns. The documents are built as flat
OpenDocument XML with the helpers of examples/flatods.py and turned into .ods by a
headless LibreOffice with a throw-away profile. Run it again after changing the data below.
"""
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "examples"))
from flatods import sheet, write_ods  # noqa: E402


def month_sales(month, figures):
    rows = [["Month", "Product", "Units sold", "Unit price", "Revenue"]]
    for row, (product, units, price) in enumerate(figures, start=2):
        rows.append([month, product, units, price, f"=[.C{row}]*[.D{row}]"])
    return rows


def documents():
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
    write_ods(documents().items(), HERE)


if __name__ == "__main__":
    sys.exit(main())
