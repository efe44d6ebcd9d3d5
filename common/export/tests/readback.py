# Reads an exported .csv or HTML file back with Python's own readers and
# writes its cells to OUT: cells separated by 0x1F, rows ended by 0x1E. For
# HTML the first row is the caption; the strict XML reader and the HTML
# parser must see the same cells. Exits 1 when the file breaks a rule.
import csv
import html.parser
import sys
import xml.etree.ElementTree as ET

kind, path, out = sys.argv[1:4]
if kind == "csv":
    raw = open(path, "rb").read()
    if not raw.startswith(b"\xef\xbb\xbf") or not raw.endswith(b"\r\n"):
        sys.exit("no byte-order mark or no CR LF at the end")
    if b"\n" in raw.replace(b"\r\n", b""):
        sys.exit("a bare line feed")
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
else:
    root = ET.parse(path).getroot()
    tables = root.findall(".//table")
    if len(tables) != 1:
        sys.exit("not one table")
    caption = tables[0].find("caption").text or ""
    xml_rows = [[cell.text or "" for cell in tr] for tr in tables[0].iter("tr")]

    class Cells(html.parser.HTMLParser):
        def __init__(self):
            super().__init__()
            self.rows, self.cell = [], None

        def handle_starttag(self, tag, attrs):
            if tag == "tr":
                self.rows.append([])
            elif tag in ("td", "th"):
                self.cell = ""

        def handle_endtag(self, tag):
            if tag in ("td", "th"):
                self.rows[-1].append(self.cell)
                self.cell = None

        def handle_data(self, data):
            if self.cell is not None:
                self.cell += data

    parser = Cells()
    parser.feed(open(path, encoding="utf-8").read())
    if parser.rows != xml_rows:
        sys.exit("the XML reader and the HTML parser disagree")
    rows = [[caption]] + xml_rows
with open(out, "w", encoding="utf-8", newline="") as f:
    f.write("".join("\x1f".join(row) + "\x1e" for row in rows))
