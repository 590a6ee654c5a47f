#!/usr/bin/env python3
"""Writes the small example spreadsheets shipped in this folder.

Each is written as flat OpenDocument XML and turned into .ods by a headless LibreOffice
with a throw-away profile. Run it again after changing the data below.
"""
import pathlib
import sys

from flatods import sheet, write_ods

HERE = pathlib.Path(__file__).resolve().parent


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
    write_ods(DOCUMENTS.items(), HERE)


if __name__ == "__main__":
    sys.exit(main())
