"""What the tree checks share: the library folders CMake records, lowest layer
first, and the text of a source file."""


def folders(records_path):
    with open(records_path) as records:
        return [line.split("|")[0] for line in records if line.strip()]


def read(path):
    with open(path, errors="replace") as source:
        return source.read()
