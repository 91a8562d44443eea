#!/usr/bin/env python3
"""Holds the script classes and kr functions to their lists.

usage: check-registration.py SOURCE_DIR LAYER_RECORDS

Every KR_CLASS and KR_FUNCTION of a library folder must be named in the
folder's list, kr<folder>lib.cpp, and every name there must be defined in
the folder; every kr function needs a place in the kr table of
runtime/krlibraries.cpp, and every place must name a function. A class or
function left out of a list would otherwise be silently missing from the
scripts' kr table. Each breach is one line; the exit status is 1 when there
is any.
"""
import os
import re
import sys

from treerecords import folders, read

DEFINED_CLASS = re.compile(r"^KR_CLASS\((\w+)", re.M)
# A record list that joins a class declared elsewhere.
DEFINED_EXTENSION = re.compile(r"^extern const KRClassDef kr_class_(\w+) =", re.M)
DEFINED_FUNCTION = re.compile(r"^KR_FUNCTION\((\w+)\)", re.M)
POSITIONED_FUNCTION = re.compile(r"^KR_FUNCTION\(\d+,\s*(\w+)\)", re.M)
LIST = re.compile(r"#define KR_\w+_(CLASSES|FUNCTIONS)\(X\)((?:[^\n]*\\\n)*[^\n]*)")
ENTRY = re.compile(r"X\((\w+)\)")
PLACE = re.compile(r'\{(\d+), "(\w+)"\}')
PLACES_FILE = os.path.join("runtime", "krlibraries.cpp")


def check(source_dir, library_folders):
    breaches = []
    all_functions = {}
    for folder in library_folders:
        directory = os.path.join(source_dir, folder)
        list_name = f"kr{os.path.basename(folder)}lib.cpp"
        classes, functions = {}, {}
        for file_name in sorted(os.listdir(directory)):
            if not file_name.endswith(".cpp") or file_name == list_name:
                continue
            text = read(os.path.join(directory, file_name))
            where = f"{folder}/{file_name}"
            for name in DEFINED_CLASS.findall(text) + DEFINED_EXTENSION.findall(text):
                classes[name] = where
            for name in DEFINED_FUNCTION.findall(text):
                functions[name] = where
            for name in POSITIONED_FUNCTION.findall(text):
                breaches.append(f"{where}: KR_FUNCTION takes the name alone: write KR_FUNCTION({name}) and give "
                                f"its place in the kr table in {PLACES_FILE}")
        all_functions.update(functions)
        list_path = os.path.join(directory, list_name)
        if not os.path.exists(list_path):
            if classes or functions:
                breaches.append(f"{folder}/: defines script classes or kr functions but has no {list_name}")
            continue
        listed = {"CLASSES": [], "FUNCTIONS": []}
        for kind, body in LIST.findall(read(list_path)):
            listed[kind] += ENTRY.findall(body)
        for kind, defined, what in (("CLASSES", classes, "class"), ("FUNCTIONS", functions, "kr function")):
            for name, where in defined.items():
                if name not in listed[kind]:
                    breaches.append(f"{where}: {what} {name} is not in the list of {folder}/{list_name}")
            for name in listed[kind]:
                if name not in defined:
                    breaches.append(f"{folder}/{list_name}: lists {what} {name}, which no file of {folder}/ defines")
    places = PLACE.findall(read(os.path.join(source_dir, PLACES_FILE)))
    placed = {name for _, name in places}
    for name, where in all_functions.items():
        if name not in placed:
            breaches.append(f"{where}: kr function {name} has no place in the kr table of {PLACES_FILE}")
    for position, name in places:
        if name not in all_functions:
            breaches.append(f"{PLACES_FILE}: place {position} names {name}, which no library defines")
    return breaches


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: check-registration.py SOURCE_DIR LAYER_RECORDS\n")
        return 2
    try:
        breaches = check(argv[1], folders(argv[2]))
    except OSError as error:
        sys.stderr.write(f"check-registration: {error}\n")
        return 2
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"check-registration: {len(breaches)} classes or functions out of their lists")
        return 1
    print("check-registration: every class and kr function is listed, every function placed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
