"""The whole app in a desktop session, worked by what its windows say; tests/window_driver is the other end."""

import json
import re
import subprocess
from pathlib import Path

from .driver import Driver
from .network import Refused


class Windows(Driver):
    """Starts with no window open. Every operation of the model's driver works too.

    A `name` is a control's visible text or accessible name, whole; a field goes by its label or its placeholder.
    Where several controls share one, `near` is a part of a text in the same row. Everything acts on the settings
    window while that is open, and else on the main window.
    """

    def __init__(self, session, **options):
        super().__init__(session.spawn("window-driver", stdin=subprocess.PIPE, stdout=subprocess.PIPE, **options))
        self.session = session

    def open(self, link="klv://window"):
        """As when the desktop hands the app a link."""
        self.call("app.reopen", arguments=[link])

    def close(self):
        self.call("window.close")

    def texts(self):
        """In reading order; none while no window is open."""
        return self.call("window.texts")

    def sees(self, part):
        """The first text that contains `part`, or None."""
        return next((text for text in self.texts() if part in text), None)

    def wait_for_text(self, part):
        return self._until(lambda: self.sees(part), f'"{part}"')

    def wait_until_gone(self, part):
        self._until(lambda: not self.sees(part), f'"{part}" to go')

    def control(self, name, near=None):
        """Its "enabled", "checked", "focused" and "value"; None if there is no such control."""
        try:
            return self.call("window.control", name=name, near=near)
        except Refused:
            return None

    def wait_until_enabled(self, name, near=None):
        self._until(lambda: (self.control(name, near) or {}).get("enabled"), f'"{name}" to be enabled')

    def click(self, name, near=None):
        """Waits until it can be clicked."""
        self.wait_until_enabled(name, near)
        self.call("window.click", name=name, near=near)

    def confirm(self, name, near=None):
        """Both clicks of a two-step button, with no pause in which it could disarm."""
        self.wait_until_enabled(name, near)
        for click in [self.start("window.click", name=title, near=near) for title in (name, "Confirm")]:
            click.result()

    def type(self, name, text, near=None):
        """Replaces what the field holds."""
        self.wait_until_enabled(name, near)
        self.call("window.type", name=name, text=text, near=near)

    def press(self, *keys):
        """As Qt writes them: "Return", "Shift+Tab"."""
        for key in keys:
            self.call("window.press", keys=key)

    def capture(self):
        """Saves a picture of the window, and returns the path at which the test can read it."""
        path = f"{self.session.home}/window.png"
        self.call("window.capture", path=path)
        return self.session.machine.path(path)

    @property
    def clipboard(self):
        return self.call("clipboard.get")

    @clipboard.setter
    def clipboard(self, text):
        self.call("clipboard.set", text=text)

    def menu(self):
        """The titles in the status menu."""
        return self.call("menu.items")

    def wait_for_menu(self, title):
        self._until(lambda: title in self.menu(), f'"{title}" in the menu')

    def choose(self, title):
        self.call("menu.choose", title=title)

    def _until(self, condition, what):
        try:
            return self.process.wait_until(condition, what)
        except TimeoutError as timeout:
            raise TimeoutError(f"{timeout}; the window says {self.texts()}, the menu {self.menu()}") from None


CATALOGUES = Path(__file__).parent.parent / "apps/desktop/language"


def wording(language):
    """What the app says for an English text in `language` ("en" or "ru"), with its values filled in, so that a
    test can work the windows in either by the English alone."""
    translations = {}
    if language != "en":
        for path in sorted((CATALOGUES / language).glob("*.txt")):
            lines = [line for line in path.read_text().splitlines() if line and not line.startswith("#")]
            for key, translation in zip(lines[::2], lines[1::2]):
                translations[key.replace("\\n", "\n")] = translation.strip().replace("\\n", "\n")

    def say(english, *values):
        pattern = translations.get(english, english)
        order = iter(range(len(values)))
        return re.sub(r"%(?:(\d)\$)?@", lambda slot: str(values[int(slot[1]) - 1 if slot[1] else next(order)]), pattern)

    return say


def give_network(session, network):
    """Makes the session's app the device that holds `network`, with its keys. Do it before the app starts."""
    fields = {"kind": network.kind, "copy": network.copy, "network_id": network.id}
    folder = f"{session.home}/.local/share/Kalvoren/networks"
    session.run(f"umask 077; mkdir -p {folder}; cat >{folder}/{network.id}.json", input=json.dumps(fields))
    secrets = {"admin": network.admin_secret, "device": network.device_secret, "wg": network.wg_private}
    with Windows(session) as app:
        for kind, secret in secrets.items():
            if secret:
                app.call("keychain.set", account=f"{kind}.{network.id}", secret=secret)
