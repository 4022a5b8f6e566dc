"""The network API of libklv.so, as the app calls it."""

import base64
import contextlib
import copy
import ctypes
import functools
import hashlib
import json

from .host import BUILD

LOG_HEAD_SIZE = len(b"KLVLOG1") + 32


class Refused(Exception):
    """An operation's failure; the text is its sentence."""


@functools.cache
def _library():
    library = ctypes.CDLL(str(BUILD / "lib/libklv.so"))
    library.klv_net_call.argtypes = [ctypes.c_char_p]
    library.klv_net_call.restype = ctypes.c_void_p
    library.klv_string_free.argtypes = [ctypes.c_void_p]
    return library


def call(op, host=None, **fields):
    """One operation, from within the host's network. Without a host it must be one that contacts nobody."""
    with host.network() if host else contextlib.nullcontext():
        text = _library().klv_net_call(json.dumps({"op": op, **fields}).encode())
    reply = json.loads(ctypes.string_at(text))
    _library().klv_string_free(text)
    if not reply.pop("ok"):
        raise Refused(reply["error"])
    return reply


def changes_in(log):
    """The changes of a log's file form, each as its bytes behind their count."""
    changes, start = set(), LOG_HEAD_SIZE + 4
    while start < len(log):
        end = start + 4 + int.from_bytes(log[start : start + 4], "little")
        changes.add(log[start:end])
        start = end
    return changes


class Network:
    """One device's copy of a network, with its keys. `host` is where its requests come from."""

    def __init__(self, host, reply):
        self.host = host
        self.id = reply["network_id"]
        self.kind, self.copy = reply["kind"], reply["copy"]
        self.device_secret, self.wg_private = reply["device_key"], reply["wg_private"]
        self.admin_secret = reply.get("admin_key")
        self.root_phrase, self.root_code = reply.get("root_phrase"), reply.get("root_qr")

    @classmethod
    def create(cls, host, name="Home", owner="Owner", device_name=None):
        return cls(host, call("create_network", name=name, owner=owner, device_name=device_name or host.name))

    @classmethod
    def join(cls, host, link, device_name=None, **fields):
        return cls(host, call("join", host, link=link, device_name=device_name or host.name, **fields))

    def on(self, host):
        """The same device with a copy of its own, in another place."""
        twin = copy.copy(self)
        twin.host = host
        return twin

    def take_in(self, twins):
        """Adds the one change that each twin has made since it was this copy."""
        log, held = self.log, changes_in(self.log)
        added = [change for twin in twins for change in changes_in(twin.log) - held]
        count = (len(held) + len(added)).to_bytes(4, "little")
        merged = b"".join([log[:LOG_HEAD_SIZE], count, log[LOG_HEAD_SIZE + 4 :], *added])
        self.copy = base64.b64encode(merged).decode()

    def call(self, op, **fields):
        """Any operation, with this copy and these keys. A new copy in the reply is kept, but not synced."""
        keys = {"device_secret": self.device_secret, "admin_secret": self.admin_secret, "admin_key": self.admin_secret}
        reply = call(op, self.host, **{"kind": self.kind, "copy": self.copy, **keys, **fields})
        self.kind, self.copy = reply.get("kind", self.kind), reply.get("copy", self.copy)
        return reply

    def change(self, op, **fields):
        """An operation, and then a sync."""
        reply = self.call(op, **fields)
        self.sync()
        return reply

    def sync(self):
        return self.call("sync", key=self.device_secret)

    def summary(self):
        return self.call("summary")

    def names(self):
        return self.call("names")

    def config(self, node=None):
        """The tunnel configuration, through the node of that name or else the default exit."""
        return self.call("config", wg_private=self.wg_private, node=node and self.node(node)["key"])["config"]

    def node(self, name):
        """That node's entry in the summary."""
        return next(node for node in self.summary()["nodes"] if node["name"] == name)

    @property
    def device(self):
        """This device's entry in the summary: "key", "ip", "user_id" and so on."""
        return next(device for device in self.summary()["devices"] if device["me"])

    @property
    def api_prefix(self):
        """Where a node's agent serves this network, which anyone who has seen an invite link can work out."""
        digest = hashlib.sha256(b"klv-api-v1" + bytes.fromhex(self.id)).digest()[:16]
        return "/_klv/" + base64.urlsafe_b64encode(digest).decode().rstrip("=")

    @property
    def log(self):
        """The log's file form, for `klv-node agent import`."""
        return base64.b64decode(self.copy)

    @property
    def operator(self):
        """The admin's public key, for `klv-node init --operator`."""
        return call("public_code", secret=self.admin_secret)["public"]

    @property
    def obfuscation(self):
        """The parameters that a further node needs; None before the first."""
        return self.call("obfuscation")["text"] or None

    def add_node(self, init, name):
        """Adds what `klv-node init` printed to this copy. The node still has to import `log`."""
        self.call("add_node", init=init, name=name)
        return self.node(name)

    def invite(self, role="member", node=None, exits=(), reach=(), **fields):
        """A link that the nodes know. `node` and `exits` are names, and `reach` holds other Networks."""
        return self.change(
            "create_invite",
            signer_key=self.admin_secret or self.device_secret,
            role=role,
            node=node and self.node(node)["key"],
            exits=[self.node(name)["key"] for name in exits],
            devices=[other.device["key"] for other in reach],
            **fields,
        )["link"]

    def admit(self, host, role="member", **terms):
        """Invites a device on `host`, which joins. Returns that device's Network."""
        joined = Network.join(host, self.invite(role, **terms))
        self.sync()
        return joined

    def revoke(self, other):
        """Revokes the device of another Network."""
        self.change("revoke", target="device", id=other.device["key"])
