"""The screenshot mode of the real executable, with no display, bus or keyring."""

import struct
import subprocess

import pytest

from lab.host import BUILD

PANEL = """1-onboarding 2-approval 3-off 4-connecting 5-connected 5b-node-silent 6-reconnecting 7-error 8-settings
    9-location 10-location-ok 20-network-start 21-network-overview 22-network-people 23-network-user
    24-network-member 25-network-invites 26-network-new-invite 27-network-nodes 28-network-node
    29-network-add-server 30-network-settings 31-network-recovery 32-network-approve-admin
    33-network-request-admin 34-network-member-overview 35-network-domains 36-network-edit-name
    37-network-new-name 40-networks-switcher 41-network-other-overview 42-network-add-another 43-server-sharing
    44-server-not-operator 45-add-shared-server""".split()
TABS = """50-activity 51-activity-detail 60-settings-general 61-settings-connection 62-settings-apps
    63-settings-advanced""".split()
WINDOW_HEIGHTS = {
    "70-window-status": 760,
    "71-window-setup": 520,
    "72-window-activity": 1000,
    "73-window-location": 900,
    "74-window-overview": 980,
    "75-window-people": 560,
    "76-window-user": 520,
    "77-window-invites": 640,
    "78-window-new-invite": 620,
    "79-window-servers": 360,
    "7a-window-server": 900,
    "7b-window-add-server": 720,
    "7c-window-net-settings": 400,
    "7d-window-domains": 560,
    "7e-window-edit-name": 660,
    "7f-window-recovery": 520,
    "7g-window-start": 720,
    "7h-window-add-shared": 520,
}
WIDTHS = dict.fromkeys(PANEL, 320) | dict.fromkeys(TABS, 520) | dict.fromkeys(WINDOW_HEIGHTS, 640)
ICONS = "0-menubar-icons.png"
FILES = {ICONS} | {f"{stem}-{look}.png" for stem in WIDTHS for look in ("light", "dark")}


def snapshot(home, folder):
    """Runs in `home`, which is also all the environment that it gets."""
    env = {"HOME": home, "TMPDIR": home, "LANG": "C.UTF-8"}
    command = [BUILD / "bin/Kalvoren", "--snapshot", folder]
    return subprocess.run(command, cwd=home, env=env, capture_output=True, text=True)


def pixels(path):
    return struct.unpack(">II", path.read_bytes()[16:24])


@pytest.fixture
def home(tmp_path):
    return tmp_path


def test_writes_every_picture_and_nothing_else(home):
    run = snapshot(home, "new/pictures")
    folder = home / "new/pictures"
    assert (run.returncode, run.stdout, run.stderr) == (0, "", "")
    assert len(FILES) == 119
    assert set(home.rglob("*")) == {folder.parent, folder} | {folder / name for name in FILES}

    assert pixels(folder / ICONS) == (660, 192)
    for stem, width in WIDTHS.items():
        light, dark = (pixels(folder / f"{stem}-{look}.png") for look in ("light", "dark"))
        assert light == dark, stem
        assert light[0] == 2 * width, stem
        # A page that is missing would leave the panel with its header alone.
        assert light[1] == 2 * WINDOW_HEIGHTS[stem] if stem in WINDOW_HEIGHTS else light[1] > 2 * 120, stem

    # No two are alike, so neither is any scene's light and dark.
    assert len({(folder / name).read_bytes() for name in FILES}) == len(FILES)


def test_names_a_picture_that_it_cannot_write_and_goes_on(home):
    blocked = "22-network-people-light.png"
    (home / blocked).mkdir()
    (home / ICONS).write_text("stale")
    (home / "notes.txt").write_text("mine")

    run = snapshot(home, home)
    assert (run.returncode, run.stderr) == (1, f"Kalvoren: cannot write {home / blocked}\n")
    assert {path.name for path in home.iterdir() if path.is_file()} == FILES - {blocked} | {"notes.txt"}
    assert pixels(home / ICONS) == (660, 192)
    assert (home / "notes.txt").read_text() == "mine"
