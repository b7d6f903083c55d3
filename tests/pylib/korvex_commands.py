"""An independent reader of the command dictionary "commands.dat", and a model of its rebuild.

The dictionary is a file of 72-character records (72 bytes each, no line ends):
  record 1        columns 1-20 "NUMBER OF ENTRIES : ", columns 21-25 the entry count (I5), column 26
                  ",", the rest blank
  records 2..n+1  "&" and the command name from column 2, in ascending byte order; a command with a
                  definition has the record number of its ENTRY record right after the name (I5)
                  and then ","; nothing else
  records n+2..   the definition lines of the command files in driver order: the first line after
                  each file's command list as it stands, then every line that is not a comment
                  ("C ", "C*", "C-", "CC", "C<tab>"), cut to 72 characters; an ENTRY line becomes the
                  trimmed line, a blank and the command file's name as the driver file lists it

`read_dictionary` checks every record against that layout and raises DictionaryError on any
deviation. `build_records` derives the records a rebuild must write from the driver file and the
command files, so that a dictionary can be compared with its sources byte for byte.
"""
import re
from dataclasses import dataclass, field
from pathlib import Path

RECORD = 72
HEADER_TEXT = "NUMBER OF ENTRIES : "
MAX_COMMANDS = 1000
ENTRY_LENGTH = 32
MAX_DASHES = 5


class DictionaryError(ValueError):
    pass


@dataclass
class IndexEntry:
    name: str
    definition: int | None   # record number of the ENTRY record, None without a definition
    record: int              # the index record's own number


@dataclass
class Dictionary:
    records: list            # texts of all records, records[0] is record 1
    entries: list = field(default_factory=list)

    def record(self, number):
        return self.records[number - 1]

    def entry(self, name):
        for e in self.entries:
            if e.name == name:
                return e
        return None

    def names(self):
        return [e.name for e in self.entries]

    def kind(self, name):
        """Third word of the command's ENTRY record (e.g. INTERACTIVE)."""
        e = self.entry(name)
        return self.record(e.definition).split()[2]

    def program_call(self, name):
        """Text from column 6 of the record after the ENTRY record."""
        e = self.entry(name)
        return self.record(e.definition + 1)[5:].rstrip()

    def command_file(self, name):
        """Last word of the ENTRY record: the command file as the driver file names it."""
        e = self.entry(name)
        return self.record(e.definition).split()[-1]


def read_dictionary(path):
    data = Path(path).read_bytes()
    if len(data) == 0 or len(data) % RECORD:
        raise DictionaryError(f"size {len(data)} is not a positive multiple of {RECORD}")
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError as e:
        raise DictionaryError(f"not ASCII: {e}") from None
    if "\n" in text:
        raise DictionaryError("line ends inside the records")
    records = [text[i:i + RECORD] for i in range(0, len(text), RECORD)]

    head = records[0]
    if head[:20] != HEADER_TEXT or head[25] != "," or head[26:].strip():
        raise DictionaryError(f"bad header record {head!r}")
    field5 = head[20:25]
    if not re.fullmatch(r" *\d+", field5):
        raise DictionaryError(f"bad entry count field {field5!r}")
    n = int(field5)
    if n > MAX_COMMANDS or n + 1 > len(records):
        raise DictionaryError(f"entry count {n} does not fit the file ({len(records)} records)")

    d = Dictionary(records)
    for r in range(2, n + 2):
        rec = records[r - 1]
        m = re.fullmatch(r"&([^ ]+?)( {0,4}\d{1,5},)? *", rec)
        if not m:
            raise DictionaryError(f"bad index record {r}: {rec!r}")
        name = m.group(1)
        number = m.group(2)
        if number is not None and len(number) != 6:
            raise DictionaryError(f"record number of index record {r} not in an I5 field: {rec!r}")
        if len(name) + 1 > ENTRY_LENGTH:
            raise DictionaryError(f"index entry {r} longer than {ENTRY_LENGTH}: {rec!r}")
        d.entries.append(IndexEntry(name, int(number[:-1]) if number else None, r))
    texts = ["&" + e.name for e in d.entries]
    if texts != sorted(texts, key=lambda s: s.encode()):
        raise DictionaryError("index not in ascending order")
    for e in d.entries:
        if e.definition is None:
            continue
        if not n + 2 <= e.definition <= len(records):
            raise DictionaryError(f"{e.name}: definition record {e.definition} outside the definitions")
        words = d.record(e.definition).split()
        if len(words) < 2 or words[0] != "ENTRY" or words[1] != e.name:
            raise DictionaryError(f"{e.name}: record {e.definition} is not its ENTRY record")
    return d


# ---- the rebuild, modelled from the sources --------------------------------------------------------

def resolve_logical(name, root, cwd=None):
    """Resolves a logical-name prefix ("zuno:x.icm") with the working directory's lognames.drv and
    the root's lognames_unx.drv; other names come back unchanged."""
    name = name.strip()
    colon = name.find(":")
    if colon <= 0 or name[colon + 1:colon + 2] == "\\":
        return name
    prefix, rest = name[:colon + 1], name[colon + 1:].lstrip()
    files = []
    if cwd is not None:
        files.append(Path(cwd) / "lognames.drv")
    files.append(Path(root) / "lognames_unx.drv")
    for f in files:
        if not f.exists():
            continue
        for line in f.read_text(encoding="latin-1").splitlines():
            line = line.strip()
            if line.startswith(prefix):
                directory = line[len(prefix):].strip()
                if directory.startswith("$KORVEX_ROOT"):
                    rootdir = str(root).rstrip("/") + "/"
                    tail = directory[len("$KORVEX_ROOT"):]
                    if tail.startswith("/"):
                        rootdir = rootdir[:-1]
                    directory = rootdir + tail
                return directory + rest
    return name


def is_comment(line):
    pad = (line + "  ")[:2]
    return pad[0] == "C" and pad[1] in " *-C\t"


def read_lines(path):
    text = Path(path).read_bytes().decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [l[:-1] if l.endswith("\r") else l for l in lines]


def build_records(driver_path, resolve):
    """Records a rebuild from the driver file must write, with `resolve` mapping a driver line to a
    path. Missing command files are skipped. Raises DictionaryError where the rebuild must stop."""
    drivers = [l.strip() for l in read_lines(driver_path)]
    if any(not l for l in drivers):
        raise DictionaryError("empty driver line")
    if not drivers:
        raise DictionaryError("no driver lines")
    files = [(d, Path(resolve(d))) for d in drivers]
    files = [(d, p) for d, p in files if p.is_file()]

    names = []
    for d, p in files:
        lines = read_lines(p)
        k = 0
        while k < len(lines) and lines[k].startswith("&"):
            if len(lines[k].rstrip()) < 2:
                raise DictionaryError(f"lone '&' in {d}")
            names.append(lines[k][:ENTRY_LENGTH].rstrip())
            k += 1
        if k == 0 or k == len(lines):
            raise DictionaryError(f"incorrect organization of {d}")
    if len(names) > MAX_COMMANDS:
        raise DictionaryError("too many commands")
    names.sort(key=lambda s: s.encode())
    if len(set(names)) != len(names):
        raise DictionaryError("double command names")

    n = len(names)
    index = list(names)
    defined = [False] * n
    definitions = []
    for d, p in files:
        lines = read_lines(p)
        k = 0
        while lines[k].startswith("&"):
            k += 1
        # The first line after the list is kept as it stands (even a comment), unless it is an
        # ENTRY line, which is linked like any other.
        if not lines[k].startswith("ENTRY"):
            definitions.append(lines[k][:RECORD])
            k += 1
        for line in lines[k:]:
            if is_comment(line):
                continue
            stored = line.rstrip()[:RECORD]
            if not stored.startswith("ENTRY"):
                definitions.append(stored)
                continue
            text = (stored.rstrip() + " " + d)[:RECORD]
            definitions.append(text)
            recno = n + 1 + len(definitions)
            name = stored[6:].split(" ")[0] if len(stored) > 6 else ""
            for i, entry in enumerate(names):
                if not defined[i] and name and entry[1:] == name:
                    index[i] = entry + "%5d," % recno
                    defined[i] = True
                    break
    header = HEADER_TEXT + "%5d," % n
    return [r.ljust(RECORD) for r in [header] + index + definitions]


def dictionary_bytes(records):
    return "".join(r.ljust(RECORD)[:RECORD] for r in records).encode("latin-1")


# ---- abbreviations ---------------------------------------------------------------------------------

def abbreviation_matches(abbrev, name):
    """The word-wise prefix rule: dash-separated words, each a prefix of the name's word at the same
    place (an empty word matches anything); "", "*" and "*text" as wild cards."""
    a = abbrev.rstrip().upper()
    if a in ("", "*"):
        return True
    if a.startswith("*"):
        return a[1:] in name
    aw, nw = a.split("-"), name.split("-")
    if len(aw) - 1 > MAX_DASHES or len(nw) - 1 > MAX_DASHES or len(nw) < len(aw):
        return False
    if not name.startswith(aw[0]):
        return False
    return all(w == nw[k][:len(w)] for k, w in enumerate(aw) if k > 0)


def resolve_command(dictionary, abbrev):
    """(result, full name) of one dictionary: the definition record (> 0), -1 without a
    definition, -2 when several names match and none equals the abbreviation, 0 when none."""
    hits = [e for e in dictionary.entries if not abbrev.startswith("*") and abbreviation_matches(abbrev, e.name)]
    exact = [e for e in hits if e.name == abbrev]
    if exact:
        e = exact[0]
    elif len(hits) > 1:
        return -2, None
    elif hits:
        e = hits[0]
    else:
        return 0, None
    return (e.definition if e.definition else -1), e.name
