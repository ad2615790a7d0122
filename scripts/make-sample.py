#!/usr/bin/python3
"""Writes the sample table SAMPLE.DBF: 200 employees with character, numeric
(with and without decimals), date and logical fields, a few marked deleted.

The bytes are written here directly and depend on nothing but this script, so
every run gives the same file.  Usage: make-sample.py [output path]
"""
import os
import struct
import sys

FIELDS = [  # name, type, length, decimals
    ("NAME", "C", 18, 0),
    ("CITY", "C", 12, 0),
    ("DEPT", "C", 10, 0),
    ("AGE", "N", 3, 0),
    ("SALARY", "N", 9, 2),
    ("RATING", "N", 4, 1),
    ("HIRED", "D", 8, 0),
    ("ACTIVE", "L", 1, 0),
]
RECORDS = 200
DELETED = {7, 42, 99, 150, 188}          # record numbers marked deleted
LAST_UPDATE = (2024, 3, 18)              # fixed, so the file never changes

FIRST = ["Anna", "Ben", "Carla", "David", "Emma", "Frank", "Grace", "Henry",
         "Ida", "Jack", "Karen", "Leo", "Mona", "Nils", "Olga", "Paul",
         "Quinn", "Rosa", "Sam", "Tina", "Umar", "Vera", "Walt", "Yara"]
LAST = ["Adams", "Baker", "Clark", "Diaz", "Evans", "Fischer", "Garcia",
        "Hughes", "Ito", "Jensen", "Khan", "Lopez", "Meyer", "Novak",
        "Olsen", "Price", "Reyes", "Smith", "Turner", "Weber"]
CITIES = ["Boston", "Denver", "Austin", "Seattle", "Chicago", "Portland",
          "Miami", "Phoenix", "Atlanta", "Dallas"]
DEPTS = ["Sales", "Support", "Research", "Finance", "Shipping", "Marketing"]


class Lcg:
    """A small linear congruential generator: the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) % 2147483648
        return (self.state >> 8) % bound


def record_bytes(number, rng):
    name = "%s %s" % (FIRST[rng.next(len(FIRST))], LAST[rng.next(len(LAST))])
    city = CITIES[rng.next(len(CITIES))]
    dept = DEPTS[rng.next(len(DEPTS))]
    age = 20 + rng.next(46)
    salary = "%.2f" % ((2000 + rng.next(8000)) + rng.next(100) / 100.0)
    rating = "%.1f" % (rng.next(51) / 10.0)
    year = 2024 - rng.next(30)
    hired = "%04d%02d%02d" % (year, 1 + rng.next(12), 1 + rng.next(28))
    if number % 23 == 0:
        hired = " " * 8                 # an empty date
    active = "TF"[rng.next(4) == 0]
    if number % 31 == 0:
        active = " "                    # not set
    values = [name, city, dept, str(age), salary, rating, hired, active]
    out = bytearray(b"*" if number in DELETED else b" ")
    for (fname, ftype, length, _), value in zip(FIELDS, values):
        if ftype == "N":
            text = value.rjust(length)
        else:
            text = value.ljust(length)
        assert len(text) == length, (fname, value)
        out += text.encode("cp437")
    return bytes(out)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "samples/SAMPLE.DBF"
    record_length = 1 + sum(f[2] for f in FIELDS)
    header_length = 32 * len(FIELDS) + 33
    year, month, day = LAST_UPDATE
    data = bytearray(struct.pack("<BBBBIHH20x", 0x03, year - 1900, month, day,
                                 RECORDS, header_length, record_length))
    address = 1
    for name, ftype, length, decimals in FIELDS:
        data += struct.pack("<11scIBB14x", name.encode("ascii"), ftype.encode("ascii"),
                            address, length, decimals)
        address += length
    data += b"\x0d"
    rng = Lcg(20240318)
    for number in range(1, RECORDS + 1):
        data += record_bytes(number, rng)
    data += b"\x1a"
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
