"""Small spreadsheets written as flat OpenDocument XML and turned into .ods by LibreOffice.

Shared by the scripts that make the examples, the samples and the benchmark's files.
"""
import pathlib
import subprocess
import tempfile
from xml.sax.saxutils import escape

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
    """A cell: "=..." is a formula, a number is a number, anything else is text."""
    if isinstance(value, str) and value.startswith("="):
        return f'<table:table-cell table:formula="of:{escape(value)}" office:value-type="float"/>'
    if isinstance(value, (int, float)):
        return (f'<table:table-cell office:value-type="float" office:value="{value}">'
                f'<text:p>{value}</text:p></table:table-cell>')
    return (f'<table:table-cell office:value-type="string"><text:p>{escape(value)}</text:p>'
            '</table:table-cell>')


def sheet(name, rows):
    body = "".join("<table:table-row>" + "".join(cell(v) for v in row) + "</table:table-row>\n"
                   for row in rows)
    return f'<table:table table:name="{escape(name)}">\n{body}</table:table>\n'


def write_ods(documents, folder, soffice="soffice"):
    """Writes each (name, sheets) pair as folder/name.ods, all in one run of a headless
    LibreOffice with a throw-away profile: starting the suite once is what makes it fast."""
    folder = pathlib.Path(folder)
    with tempfile.TemporaryDirectory(prefix="tessaly-ods-") as work:
        work = pathlib.Path(work)
        sources = []
        for name, sheets in documents:
            source = work / f"{name}.fods"
            source.write_text(HEAD + "".join(sheets) + TAIL, encoding="utf-8")
            sources.append(str(source))
        subprocess.run(
            [soffice, f"-env:UserInstallation=file://{work}/profile", "--headless", "--norestore",
             "--convert-to", "ods", "--outdir", str(folder), *sources],
            check=True, stdout=subprocess.DEVNULL)
