#!/usr/bin/env python3
"""Writes N small multi-sheet .ods files for the join benchmark.

Each file is written as flat OpenDocument XML, and all of them are turned into .ods by one
headless LibreOffice with a throw-away profile: starting the suite once is what makes this fast.
The data is the same for the same arguments, so runs stay comparable.
"""
import argparse
import pathlib
import random
import shutil
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "examples"))
from flatods import sheet, write_ods  # noqa: E402

HEADER = ["File", "Sheet", "Row", "Region", "Product", "Units", "Unit price", "Revenue", "Note"]
REGIONS = ["North", "South", "East", "West", "Centre"]
PRODUCTS = ["Bolts", "Nuts", "Washers", "Hinges", "Brackets", "Springs"]


def sheet_rows(rng, file_number, sheet_number, row_count):
    rows = [HEADER]
    for r in range(1, row_count + 1):
        line = r + 1
        units = rng.randint(1, 500)
        price = round(rng.uniform(0.5, 40.0), 2)
        note = "" if rng.random() < 0.7 else f"checked by {rng.choice(['Ana', 'Bo', 'Cy'])}"
        rows.append([file_number, sheet_number, r, rng.choice(REGIONS), rng.choice(PRODUCTS),
                     units, price, f"=[.F{line}]*[.G{line}]", note])
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=pathlib.Path, help="where the .ods files go")
    parser.add_argument("--count", type=int, default=100, help="number of files")
    parser.add_argument("--sheets", type=int, default=3, help="sheets per file")
    parser.add_argument("--rows", type=int, default=200,
                        help="data rows per sheet, below the header")
    parser.add_argument("--soffice", default=shutil.which("soffice") or "soffice")
    args = parser.parse_args()

    args.folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(20210831)
    documents = ((f"bench-{f:04d}", [sheet(f"Data {s}", sheet_rows(rng, f, s, args.rows))
                                     for s in range(1, args.sheets + 1)])
                 for f in range(1, args.count + 1))
    write_ods(documents, args.folder, args.soffice)
    missing = [f for f in range(1, args.count + 1)
               if not (args.folder / f"bench-{f:04d}.ods").is_file()]
    if missing:
        sys.exit(f"{len(missing)} of {args.count} files were not converted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
