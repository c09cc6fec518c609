"""Reads the resources of a Windows executable (PE32+): enough to see the icon
and the version information that Explorer shows."""

import re
import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


def read_resources(path):
    """{(type id, name id): bytes} of the first language of each resource."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path} is not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError(f"{path} is not a 64-bit program")
    resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]

    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(sections)]

    def offset_of(rva):
        for virtual_size, address, raw_size, raw_offset in spans:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError(f"address {rva:#x} is in no section")

    base = offset_of(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", data, base + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for type_id, type_dir in entries(0):
        for name_id, name_dir in entries(type_dir & 0x7FFFFFFF):
            _, leaf = next(entries(name_dir & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, base + leaf)
            found[(type_id, name_id)] = data[offset_of(rva):offset_of(rva) + size]
    return found


def icon_file(resources):
    """The first icon group, put back together as an .ico file."""
    group = min(name for kind, name in resources if kind == RT_GROUP_ICON)
    directory = resources[(RT_GROUP_ICON, group)]
    count = struct.unpack_from("<H", directory, 4)[0]
    header = bytearray(directory[:6])
    images = []
    offset = 6 + 16 * count
    for i in range(count):
        width, height, colours, planes, bits, size, image_id = struct.unpack_from("<BBBxHHIH", directory, 6 + 14 * i)
        image = resources[(RT_ICON, image_id)]
        header += struct.pack("<BBBxHHII", width, height, colours, planes, bits, len(image), offset)
        images.append(image)
        offset += len(image)
    return bytes(header) + b"".join(images)


def version_info(resources):
    """(file version as four numbers, {string name: value}) of the version resource."""
    block = resources[(RT_VERSION, 1)]
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    file_ms, file_ls = struct.unpack_from("<II", block, fixed + 8)
    version = (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF)
    text = block.decode("utf-16-le", errors="replace")
    strings = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "OriginalFilename",
                "ProductName", "ProductVersion", "Comments"):
        match = re.search(key + "\0+([^\0]+)\0", text)
        if match:
            strings[key] = match.group(1)
    return version, strings
