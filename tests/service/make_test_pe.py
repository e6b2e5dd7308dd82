#!/usr/bin/env python3
"""Writes a tiny valid PE32 executable (one .text section: xor eax,eax; ret) for signature tests.

usage: make_test_pe.py OUT [--pe32plus]
"""
import struct
import sys


def build(pe32plus: bool) -> bytes:
    file_align, sect_align = 0x200, 0x1000
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x40)
    opt_size = 240 if pe32plus else 224
    coff = struct.pack("<HHIIIHH", 0x8664 if pe32plus else 0x14C, 1, 0, 0, 0, opt_size,
                       0x0022 if pe32plus else 0x0102)
    if pe32plus:
        opt = struct.pack("<HBBIIIII", 0x20B, 14, 0, file_align, 0, 0, 0x1000, 0x1000)
        opt += struct.pack("<Q", 0x140000000)
    else:
        opt = struct.pack("<HBBIIIIII", 0x10B, 14, 0, file_align, 0, 0, 0x1000, 0x1000, 0x2000)
        opt += struct.pack("<I", 0x400000)
    opt += struct.pack("<IIHHHHHHIIIIHH", sect_align, file_align, 6, 0, 0, 0, 6, 0, 0,
                       0x2000, file_align, 0, 3, 0x8540)
    if pe32plus:
        opt += struct.pack("<QQQQII", 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    else:
        opt += struct.pack("<IIIIII", 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    opt += bytes(16 * 8)
    assert len(opt) == opt_size, len(opt)
    code = b"\x31\xC0\xC3" + b"\x90" * 13 + b"LINTORA TEST INSTALLER PAYLOAD\x00"
    section = struct.pack("<8sIIIIIIHHI", b".text", len(code), 0x1000, file_align, file_align,
                          0, 0, 0, 0, 0x60000020)
    headers = bytes(dos) + b"PE\x00\x00" + coff + opt + section
    headers += bytes(file_align - len(headers))
    body = code + bytes(file_align - len(code))
    return headers + body


def main() -> None:
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as f:
        f.write(build("--pe32plus" in sys.argv[2:]))


if __name__ == "__main__":
    main()
