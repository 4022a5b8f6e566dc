"""Holds a catalogue against the texts in the sources, and writes it as the rows of a C++ table.

usage: compile_catalogue.py [--outside ROOT] SOURCES CATALOGUE OUTPUT [COUNTS COUNTS_OUTPUT]

CATALOGUE is the Russian; COUNTS, when given, is the English of every text that Russian gives forms for a count.
With --outside, every sentence that the core, a server, the platform or the tunnel extension can hand the app, in
the tree at ROOT, must have the app's own words in the table of REWORDINGS.
"""

import ast
import json
import re
import sys
from pathlib import Path
from typing import NamedTuple

LITERAL = r'"(?:[^"\\\n]|\\.)*"'
# Comments and other literals are matched too, so that a call is never found inside one.
TOKEN = re.compile(rf"\b(?:tr|L)\(\s*(?P<key>(?:{LITERAL}\s*)+)|//.*|'(?:[^'\\\n]|\\.)'|{LITERAL}")
PLACEHOLDER = re.compile(r"%(?:([1-9])\$)?(?:in)?@")


def count_and_forms(number):
    """A value and then, after anything but another value, `number` forms such as {сеть|сети|сетей}."""
    return re.compile(r"(@[^{}@]*)\{" + r"\|".join([r"[^{}|]+"] * number) + r"\}")


FORMS = re.compile(r"\{[^{}]*\|[^{}]*\}")

# These files' keys stand in no source. Each has a prefix that its keys are looked up with.
UNSOURCED = {"countries.txt": "in ", "qt.txt": ""}


# Where the sentences come from that reach the app through the core's replies, the servers' refusals, the
# platform's failures and the tunnel extension's replies and reasons for stopping.
OUTSIDE = ["core/api", "core/proto", "core/netstate", "core/base", "core/crypto", "node/agent", "platform", "apps/tunnel"]
REWORDINGS = "apps/desktop/support/outside_sentences.cpp"
SENTENCE = [
    rf"\bfail\(\s*(?:Error\{{\s*)?(?P<s>{LITERAL})",
    rf"\b(?:refusal|Response::text)\(\s*\d+,\s*(?P<s>{LITERAL})",
    rf"\bblame\([^;]*?(?P<s>{LITERAL})",
    rf"\bblame\([^;]*?{LITERAL}\s*:\s*(?P<s>{LITERAL})",
    rf"\bError\s*[{{(]\s*(?P<s>{LITERAL})",
    rf"\breturn \{{\s*(?:fmt::format\(\s*)?(?P<s>{LITERAL})",
    # A reply's failure, a reason why the tunnel stopped, and a connection to the extension lost for one.
    rf"\b(?:error|disconnectError_)\s*=\s*(?P<s>{LITERAL})",
    rf"\blose\(\s*(?P<s>{LITERAL})",
    # The provider's sentences for a configuration that does not read, and for one without TLS.
    rf"\bSetup::read\([^;]*?(?P<s>{LITERAL})",
    rf"\bSetup::read\([^;]*?{LITERAL}\s*,\s*(?P<s>{LITERAL})",
    # Named sentences; a constant without a blank is a tag or a path.
    r'\bstd::string_view \w+ =\s*(?P<s>"[^"\\\n]* (?:[^"\\\n]|\\.)*")',
]
# What these sources write that only a log or a terminal shows, or that is no sentence, with where it stands: the
# same words anywhere else still need the app's own.
UNSHOWN = {
    "apps/tunnel/main.cpp": ["usage: {} install | uninstall | host [--owner UID]... [--state FOLDER]"],
    # The link's own `fail` logs its reason and tries again.
    "apps/tunnel/system_tls_link.cpp": ["timed out", "core closed the stream", "better path"],
    "apps/tunnel/system_tls_link.h": ["closed by the node"],
    # The app runs the installer as root, and the host's own start is told to systemd's journal.
    "platform/linux/install/install_extension.cpp": [
        "only root can install the extension",
        "only root can uninstall the extension",
    ],
    "platform/linux/host/run_host.cpp": ["another host is running", "the host must run as root"],
    "platform/linux/host/profile_store.cpp": ["not a profile"],
    "platform/linux/provider/run_provider.cpp": ["only the host starts a provider"],
    "platform/linux/session/single_instance.cpp": ["it is running already, but does not answer"],
    "platform/linux/desktop/processes.cpp": [" (deleted)"],
    "platform/linux/desktop/xdg_autostart.cpp": [
        "[Desktop Entry]\nType=Application\nName=Kalvoren\nIcon=com.kalvoren.network\nExec={}\n"
    ],
    "platform/linux/network/resolv_conf.cpp": ["# Written by Kalvoren while its tunnel is up.\n"],
}


class Entry(NamedTuple):
    key: str
    translation: str
    file: Path
    line: int


def texts_in(folder):
    """Every key, with a place where it is used."""
    texts = {}
    for path in sorted([*folder.rglob("*.cpp"), *folder.rglob("*.h")]):
        if path.stem.endswith("_test") or path.parent.name == "testing":
            continue
        source = path.read_text(encoding="utf-8")
        for token in TOKEN.finditer(source):
            if token["key"]:
                key = "".join(json.loads(piece) for piece in re.findall(LITERAL, token["key"]))
                line = source.count("\n", 0, token.start()) + 1
                texts.setdefault(key, f"{path}:{line}")
    return texts


def outside_sentences(root):
    """Every sentence of the sources in OUTSIDE, with "{}" for each value, and a place where it stands."""
    found = {}
    for folder in OUTSIDE:
        for path in sorted([*(root / folder).rglob("*.cpp"), *(root / folder).rglob("*.h")]):
            if path.stem.endswith("_test") or "testing" in path.parts:
                continue
            source = path.read_text(encoding="utf-8")
            unshown = UNSHOWN.get(path.relative_to(root).as_posix(), [])
            for pattern in SENTENCE:
                for match in re.finditer(pattern, source):
                    sentence = ast.literal_eval(match["s"])
                    if re.search("[A-Za-z]{2}", sentence) and sentence not in unshown:
                        line = source.count("\n", 0, match.start()) + 1
                        found.setdefault(sentence, f"{path}:{line}")
    return found


def reworded_sentences(root):
    """The sentences that the app puts in its own words, written as their sources write them."""
    table = (root / REWORDINGS).read_text(encoding="utf-8")
    outside = re.findall(rf"^\s*\{{({LITERAL}),", table, re.MULTILINE)
    return {re.sub("%[@_]", "{}", json.loads(literal)) for literal in outside}


def outside_faults(root):
    reworded = reworded_sentences(root)
    for sentence, place in outside_sentences(root).items():
        if sentence not in reworded and not re.fullmatch(r"[{}: ]*", sentence):
            yield place, f'"{sentence}" can reach a page: give it the app\'s own words in {root / REWORDINGS}'


def entries_in(path):
    rows = enumerate(path.read_text(encoding="utf-8").splitlines(), 1)
    lines = ((number, text.replace("\\n", "\n")) for number, text in rows if text and not text.startswith("#"))
    for number, key in lines:
        _, translation = next(lines, (None, ""))
        if key.startswith(" ") or not translation.startswith("  ") or translation.isspace():
            sys.exit(f"{path}:{number}: error: expected a text, and under it its indented translation")
        yield Entry(UNSOURCED.get(path.name, "") + key, translation.strip(), path, number)


def takes_each_value_once(entry):
    positions = PLACEHOLDER.findall(entry.translation)
    count = entry.key.count("%@")
    return sorted(positions) in ([""] * count, [str(n + 1) for n in range(count)])


def entry_faults(texts, entries, forms, plural):
    """Pairs of a place and what is wrong there, for any catalogue."""
    seen = set()
    for entry in entries:
        place = f"{entry.file}:{entry.line}"
        if entry.key in seen:
            yield place, f'"{entry.key}" is translated twice'
        seen.add(entry.key)
        if entry.key not in texts and entry.file.name not in UNSOURCED:
            yield place, f'nothing uses "{entry.key}"'
        if not takes_each_value_once(entry):
            yield place, f'the translation of "{entry.key}" has other placeholders'
        if re.search("[{|}]", count_and_forms(forms).sub(r"\1", entry.translation)):
            yield place, f'the translation of "{entry.key}" needs a count and then {{{plural}}}'


def faults(texts, entries):
    """Pairs of a place and what is wrong there."""
    yield from entry_faults(texts, entries, 3, "three|plural|forms")
    seen = {entry.key for entry in entries}
    for key, place in texts.items():
        if key not in seen:
            yield place, f'"{key}" has no translation'


def count_faults(texts, entries, counts):
    """English has a form for one and another for more: each text counted in Russian needs both, or says that
    its English is the same for every count by being its own key."""
    yield from entry_faults(texts, counts, 2, "singular|plural")
    english = {entry.key for entry in counts}
    for entry in entries:
        if FORMS.search(entry.translation) and entry.key not in english:
            yield f"{entry.file}:{entry.line}", f'"{entry.key}" is counted: give it its English forms too'
    for entry in counts:
        if not FORMS.search(entry.translation) and entry.translation != entry.key:
            yield f"{entry.file}:{entry.line}", f'the English of "{entry.key}" is either forms or the text itself'


def table(entries):
    def quoted(text):
        return json.dumps(text, ensure_ascii=False)

    return "".join(f"{{{quoted(entry.key)}, {quoted(entry.translation)}}},\n" for entry in entries)


def catalogue_in(folder):
    return [entry for path in sorted(folder.glob("*.txt")) for entry in entries_in(path)]


def write(output, entries):
    rows = table(entries)
    # An untouched table is not compiled again.
    if not output.exists() or output.read_text(encoding="utf-8") != rows:
        output.write_text(rows, encoding="utf-8")


def main(sources, catalogue, output, counts=None, counts_output=None, outside=None):
    texts = texts_in(sources)
    entries = catalogue_in(catalogue)
    found = list(faults(texts, entries))
    if outside:
        found += outside_faults(outside)
    english = catalogue_in(counts) if counts else []
    if counts:
        found += count_faults(texts, entries, english)
    if errors := [f"{place}: error: {fault}" for place, fault in found]:
        sys.exit("\n".join([*errors, f"note: the translations are in {catalogue}" + (f" and {counts}" if counts else "")]))
    write(output, entries)
    if counts:
        write(counts_output, english)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    root = None
    if arguments[:1] == ["--outside"]:
        root, arguments = Path(arguments[1]), arguments[2:]
    main(*map(Path, arguments), outside=root)
