"""Dumps an .xls file as xlrd reads it, one line per sheet and per cell.

  S <sheet> <name> <rows> <columns>
  C <sheet> <row> <column> <type> <value> <format> <font> <height> <bold> <italic> <underline> <struck> <colour>

With --stream NAME OUT, writes instead the named stream of the compound
document, as xlrd's reader of the container finds it, to the file OUT.

Fields are separated by tabs; a backslash, tab or line break inside a field
is written as \\, \t or \n. Types are xlrd's (1 text, 2 number, 4 Boolean,
6 blank); a number is written as Python's repr of the float.
"""
import sys

import xlrd
from xlrd import compdoc


def field(value):
    return str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True, ragged_rows=True)
    out = sys.stdout
    for s in range(book.nsheets):
        sheet = book.sheet_by_index(s)
        out.write("\t".join(map(field, ["S", s, sheet.name, sheet.nrows, sheet.ncols])) + "\n")
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    value = repr(float(cell.value))
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    value = "1" if cell.value else "0"
                else:
                    value = cell.value
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                font = book.font_list[xf.font_index]
                out.write("\t".join(map(field, [
                    "C", s, r, c, cell.ctype, value, fmt, font.name, font.height, int(font.bold),
                    int(font.italic), font.underline_type, int(font.struck_out), font.colour_index,
                ])) + "\n")


def stream(path, name, out):
    with open(path, "rb") as f:
        doc = compdoc.CompDoc(f.read())
    data = doc.get_named_stream(name)
    if data is None:
        raise SystemExit("no stream " + name)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    if len(sys.argv) == 5 and sys.argv[2] == "--stream":
        stream(sys.argv[1], sys.argv[3], sys.argv[4])
    else:
        main(sys.argv[1])
