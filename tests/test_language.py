"""The language switch of the real executable, and the check that keeps the catalogue whole."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

from lab import wait_for
from lab.desktop import Session
from lab.display import VirtualDisplay
from lab.host import BUILD

COMPILER = Path(__file__).parent.parent / "apps/desktop/language/compile_catalogue.py"


def test_choosing_russian_relaunches_the_app_in_russian(lab):
    session = Session(lab.host("desktop"))
    screen = VirtualDisplay(session)
    app = session.spawn("Kalvoren")
    screen.click("Settings…")
    screen.click("Language", "combo box")
    screen.press("End", "Return")

    assert app.wait() == 0
    screen.click("Выйти из Kalvoren")
    wait_for(lambda: not screen.has_window("Kalvoren"), "the relaunched app to quit")


def test_the_pictures_follow_the_desktop_unless_a_language_is_chosen(tmp_path):
    def picture():
        env = {"HOME": tmp_path, "LANG": "C.UTF-8", "LANGUAGE": "de:ru"}
        subprocess.run([BUILD / "bin/Kalvoren", "--snapshot", tmp_path], env=env, check=True)
        return (tmp_path / "60-settings-general-light.png").read_bytes()

    russian = picture()
    preferences = tmp_path / ".config/Kalvoren/preferences.json"
    preferences.parent.mkdir(parents=True)
    preferences.write_text('{"AppleLanguages": ["en"]}')
    assert picture() != russian


@pytest.mark.parametrize(
    "catalogue, fault",
    [
        ("%@ of %@\n  %2$@ {а|б|в} %1$in@", None),
        ("", 'page.cpp:2: error: "%@ of %@" has no translation'),
        ("%@ of %@\n  %@", 'ru.txt:1: error: the translation of "%@ of %@" has other placeholders'),
        ("%@ of %@\n  %1$@ %1$@", "has other placeholders"),
        ("%@ of %@\n  %@ %@ {а|б}", "three|plural|forms"),
        ("%@ of %@\n  {а|б|в} %@ %@", "three|plural|forms"),
        ("%@ of %@\n  %@ %@\nGone\n  Нет", 'ru.txt:3: error: nothing uses "Gone"'),
        ("%@ of %@\nGone\n  Нет", "ru.txt:1: error: expected"),
    ],
)
def test_the_build_names_what_the_catalogue_lacks(tmp_path, catalogue, fault):
    (tmp_path / "page.cpp").write_text('// tr("No text")\nopen("klv://", \'"\', tr("%@ of "\n  "%@", a, b));')
    (tmp_path / "ru.txt").write_text(catalogue)
    table = tmp_path / "table.inc"
    run = subprocess.run([sys.executable, COMPILER, tmp_path, tmp_path, table], capture_output=True, text=True)
    assert (run.returncode == 0) == table.exists() == (fault is None), run.stderr
    assert (fault or "") in run.stderr


@pytest.mark.parametrize(
    "english, fault",
    [
        ("%@ of %@\n  %@ of %@ {one|more}", None),
        ("%@ of %@\n  %@ of %@", None),
        ("", 'ru.txt:1: error: "%@ of %@" is counted: give it its English forms too'),
        ("%@ of %@\n  %@ of %@ {one|two|five}", "singular|plural"),
        ("%@ of %@\n  %@ from %@", "is either forms or the text itself"),
        ("%@ of %@\n  %@ of %@ {a|b}\nGone\n  Gone", 'en.txt:3: error: nothing uses "Gone"'),
    ],
)
def test_the_build_asks_for_the_english_of_each_count(tmp_path, english, fault):
    (tmp_path / "page.cpp").write_text('tr("%@ of %@", a, b);')
    (tmp_path / "ru").mkdir()
    (tmp_path / "ru/ru.txt").write_text("%@ of %@\n  %@ из %@ {а|б|в}")
    (tmp_path / "en").mkdir()
    (tmp_path / "en/en.txt").write_text(english)
    table, counts = tmp_path / "table.inc", tmp_path / "counts.inc"
    run = subprocess.run(
        [sys.executable, COMPILER, tmp_path, tmp_path / "ru", table, tmp_path / "en", counts],
        capture_output=True,
        text=True,
    )
    assert (run.returncode == 0) == counts.exists() == (fault is None), run.stderr
    assert (fault or "") in run.stderr


def test_each_sentence_in_our_own_words_stands_in_its_source():
    root = Path(__file__).parent.parent
    table = (root / "apps/desktop/support/outside_sentences.cpp").read_text()
    outside = re.findall(r'^\s*\{"((?:[^"\\]|\\.)*)",', table, re.MULTILINE)
    assert len(outside) > 100
    folders = ("core", "node", "platform", "apps/tunnel")
    sources = "".join(
        path.read_text() for folder in folders for path in [*(root / folder).rglob("*.cpp"), *(root / folder).rglob("*.h")]
        if not path.stem.endswith("_test")
    )
    for sentence in outside:
        literal = re.sub(r"%[@_]", "\x00", sentence.replace('\\"', '"'))
        literal = re.escape(literal).replace("\x00", r"\{\}").replace('"', r'\\"')
        assert re.search(f'"{literal}"', sources), f'"{sentence}" is no longer in {", ".join(folders)}'


@pytest.mark.parametrize(
    "table, fault",
    [
        ('{"the server is on fire: %_", L("…")},\n{"%_ is not a name", L("…")},', None),
        ('{"the server is on fire: %_", L("…")},', 'agent/answers.cpp:3: error: "{} is not a name" can reach a page'),
        ("", 'agent/answers.cpp:2: error: "the server is on fire: {}" can reach a page'),
    ],
)
def test_the_build_finds_a_sentence_of_the_core_or_a_server_without_our_own_words(tmp_path, table, fault):
    """A new refusal of a server, in any of the ways the sources write one, cannot reach a page unnoticed."""
    (tmp_path / "node/agent").mkdir(parents=True)
    (tmp_path / "node/agent/answers.cpp").write_text(
        'constexpr std::string_view tag = "klv-tag-v1";\n'
        'Response hot() { return Response::text(500, "the server is on fire: {}"); }\n'
        'Failure bad(std::string_view name) { return fail(Error{"{} is not a name", name}); }\n'
    )
    (tmp_path / "apps/desktop/support").mkdir(parents=True)
    (tmp_path / "apps/desktop/support/outside_sentences.cpp").write_text(table)
    (tmp_path / "ru.txt").write_text("")
    table_output = tmp_path / "table.inc"
    run = subprocess.run(
        [sys.executable, COMPILER, "--outside", tmp_path, tmp_path / "node", tmp_path, table_output],
        capture_output=True,
        text=True,
    )
    assert (run.returncode == 0) == (fault is None), run.stderr
    assert (fault or "") in run.stderr


PLATFORM = {
    "platform/linux/host/supervisor.cpp": 'if (!profile()) return fail("No VPN profile is saved");\n'
    'void resume() {\n  disconnectError_ = "The tunnel ended unexpectedly";\n}\n',
    "platform/linux/host/provider_process.cpp": 'failure_ = Error{"The tunnel did not start in time"};\n'
    '  return {fmt::format("The tunnel ended unexpectedly ({})", how)};\n',
    "platform/linux/desktop/host_client.cpp": 'constexpr std::string_view hostGone = "The tunnel extension is not running";\n'
    '[&](NotApproved) { lose("The tunnel extension has not been allowed for this user"); },\n'
    'entry.mapped()->reply.error = "The tunnel does not answer";\n',
    "apps/tunnel/packet_tunnel_provider.h": "static constexpr std::string_view tlsFieldsNeeded =\n"
    '      "TLS needs TlsEndpoint";\n',
    "apps/tunnel/reconfiguration.cpp": 'auto setup = Setup::read(std::move(config), transport, "invalid config", "TLS fields missing");\n',
    # Said only to a terminal, where it stands.
    "apps/tunnel/main.cpp": 'return fail("usage: {} install | uninstall | host [--owner UID]... [--state FOLDER]");\n',
}
PLATFORM_SENTENCES = [
    "No VPN profile is saved",
    "The tunnel ended unexpectedly",
    "The tunnel did not start in time",
    "The tunnel ended unexpectedly (%_)",
    "The tunnel extension is not running",
    "The tunnel extension has not been allowed for this user",
    "The tunnel does not answer",
    "TLS needs TlsEndpoint",
    "invalid config",
    "TLS fields missing",
]


@pytest.mark.parametrize("missing", [None, *PLATFORM_SENTENCES])
def test_the_build_finds_a_sentence_of_the_platform_or_the_extension_without_our_own_words(tmp_path, missing):
    """The tunnel extension's refusals and reasons for stopping reach a page in more ways than a server's do."""
    for name, source in PLATFORM.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text(source)
    rows = "".join(f'{{"{sentence}", L("…")}},\n' for sentence in PLATFORM_SENTENCES if sentence != missing)
    (tmp_path / "apps/desktop/support").mkdir(parents=True)
    (tmp_path / "apps/desktop/support/outside_sentences.cpp").write_text(rows)
    (tmp_path / "ru.txt").write_text("")
    run = subprocess.run(
        [sys.executable, COMPILER, "--outside", tmp_path, tmp_path / "platform", tmp_path, tmp_path / "table.inc"],
        capture_output=True,
        text=True,
    )
    assert (run.returncode == 0) == (missing is None), run.stderr
    if missing:
        assert f'"{missing.replace("%_", "{}")}" can reach a page' in run.stderr
    assert "usage" not in run.stderr
