#!/usr/bin/env python3
"""Holds the engine's #include lines to its layers and link lists.

usage: check-layers.py SOURCE_DIR LAYER_RECORDS

LAYER_RECORDS is the karvel-layers.txt that CMake writes: one line
"folder|library|linked,libraries" per engine library, lowest layer first.
A file of a folder may include a header of its own folder or of a lower one
whose library its own library links, and an outside library's header only
when it links that library. Every library it links must be used by some
include. Each breach is one line naming the file and line; the exit status
is 1 when there is any.
"""
import os
import re
import sys

# Outside headers, by the start of their include path, and the CMake targets
# a file that includes them must link.
OUTSIDE_HEADERS = [
    ("GL/", ("PkgConfig::GLEW", "OpenGL::GL")),
    ("GLFW/", ("PkgConfig::GLFW3",)),
    ("AL/", ("PkgConfig::OPENAL",)),
    ("box2d/", ("PkgConfig::BOX2D",)),
    ("curl/", ("PkgConfig::CURL",)),
    ("png.h", ("PkgConfig::PNG",)),
    ("ft2build.h", ("PkgConfig::FREETYPE",)),
    ("zip.h", ("PkgConfig::LIBZIP",)),
    ("zlib.h", ("PkgConfig::ZLIB",)),
    ("vorbis/", ("PkgConfig::VORBISFILE",)),
    ("lua.hpp", ("karvel_lua",)),
    ("lua.h", ("karvel_lua",)),
    ("lauxlib.h", ("karvel_lua",)),
    ("lualib.h", ("karvel_lua",)),
]
SOURCE_SUFFIXES = (".cpp", ".h", ".in")
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Library:
    def __init__(self, rank, folder, name, links):
        self.rank, self.folder, self.name, self.links = rank, folder, name, links


def read_records(path):
    libraries = []
    with open(path) as records:
        for line in records:
            line = line.strip()
            if not line:
                continue
            folder, name, links = line.split("|")
            libraries.append(Library(len(libraries), folder, name, [link for link in links.split(",") if link]))
    return libraries


def outside_targets(header):
    for prefix, targets in OUTSIDE_HEADERS:
        if header == prefix or (prefix.endswith("/") and header.startswith(prefix)):
            return targets
    return ()


def check(source_dir, libraries):
    """The breaches, one message each."""
    by_folder = {library.folder: library for library in libraries}
    by_name = {library.name: library for library in libraries}
    breaches = []
    for library in libraries:
        used = set()
        for link in library.links:
            lower = by_name.get(link)
            if lower and lower.rank >= library.rank:
                breaches.append(f"{library.folder}/CMakeLists.txt: {library.name} links {link}, "
                                f"which is not in a lower layer")
        folder_dir = os.path.join(source_dir, library.folder)
        for file_name in sorted(os.listdir(folder_dir)):
            if not file_name.endswith(SOURCE_SUFFIXES):
                continue
            relative = f"{library.folder}/{file_name}"
            with open(os.path.join(folder_dir, file_name), errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    where = f"{relative}:{number}"
                    delimiter, header = match.groups()
                    if delimiter == "<":
                        for target in outside_targets(header):
                            used.add(target)
                            if target not in library.links:
                                breaches.append(f"{where}: includes <{header}>, but {library.name} "
                                                f"does not link {target}")
                        continue
                    owner = by_folder.get(os.path.dirname(header))
                    if owner is None or owner is library:
                        continue
                    used.add(owner.name)
                    if owner.rank > library.rank:
                        breaches.append(f"{where}: includes {header} of {owner.folder}/, "
                                        f"a higher layer than {library.folder}/")
                    elif owner.name not in library.links:
                        breaches.append(f"{where}: includes {header}, but {library.name} "
                                        f"does not link {owner.name}")
        for link in library.links:
            if link not in used:
                breaches.append(f"{library.folder}/CMakeLists.txt: {library.name} links {link}, "
                                f"but no file of {library.folder}/ includes its headers")
    return breaches


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: check-layers.py SOURCE_DIR LAYER_RECORDS\n")
        return 2
    try:
        libraries = read_records(argv[2])
    except (OSError, ValueError) as error:
        sys.stderr.write(f"check-layers: cannot read the layer records {argv[2]}: {error}\n")
        return 2
    breaches = check(argv[1], libraries)
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"check-layers: {len(breaches)} breaches of the layers")
        return 1
    print(f"check-layers: {len(libraries)} libraries, every include runs down a layer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
