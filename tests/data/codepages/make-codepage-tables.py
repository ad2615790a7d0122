#!/usr/bin/python3
"""Writes the small tables of the code-page tests into this folder.

Each table has a character field NAME (15 bytes) and a numeric field N
(3 digits), and its text in one code page; the bytes are written here
directly, so every run gives the same files.

  W1252.DBF   language-driver byte 0x57 (ANSI, 1252): Müller, Ørsted, 5 €
  CYR866.DBF  language-driver byte 0x65 (866): Пушкин, Ёлка
  UTF8.DBF    language-driver byte 0, UTF8.cpg says "UTF-8": Müller, Ørsted,
              Пушкин (12 bytes in 15), 東京 (a wide character)
  LD03.DBF    language-driver byte 0x03 (1252), no .cpg: Müller, Ørsted
"""
import os
import struct

FIELDS = [("NAME", "C", 15, 0), ("N", "N", 3, 0)]


def table(path, language_driver, names, encoding):
    records = []
    for number, name in enumerate(names, start=1):
        text = name.encode(encoding)
        assert len(text) <= 15, name
        records.append(b" " + text.ljust(15, b" ") + str(number).rjust(3).encode())
    header_length = 32 + 32 * len(FIELDS) + 1
    record_length = 1 + sum(f[2] for f in FIELDS)
    out = bytearray(struct.pack("<BBBBIHH", 0x03, 124, 3, 18, len(records), header_length, record_length))
    out += bytes(17) + bytes([language_driver]) + bytes(2)
    for name, kind, length, decimals in FIELDS:
        out += name.encode().ljust(11, b"\0") + kind.encode() + bytes(4) + bytes([length, decimals]) + bytes(14)
    out += b"\r"
    for record in records:
        out += record
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


here = os.path.dirname(os.path.abspath(__file__))
os.chdir(here)
table("W1252.DBF", 0x57, ["Müller", "Ørsted", "5 €"], "cp1252")
table("CYR866.DBF", 0x65, ["Пушкин", "Ёлка"], "cp866")
table("UTF8.DBF", 0x00, ["Müller", "Ørsted", "Пушкин", "東京"], "utf-8")
with open("UTF8.cpg", "w") as f:
    f.write("UTF-8\n")
table("LD03.DBF", 0x03, ["Müller", "Ørsted"], "cp1252")
