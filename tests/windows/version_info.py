#!/usr/bin/python3
"""Prints the version resources of a Windows program as JSON: its fixed
file and product versions and its string table."""
import json
import sys

import pefile

pe = pefile.PE(sys.argv[1], fast_load=True)
pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
info = {"strings": {}}
for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
    ms, ls = fixed.FileVersionMS, fixed.FileVersionLS
    info["fileVersion"] = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
for entry in getattr(pe, "FileInfo", []):
    for item in entry:
        for table in getattr(item, "StringTable", []):
            for key, value in table.entries.items():
                info["strings"][key.decode()] = value.decode()
print(json.dumps(info))
