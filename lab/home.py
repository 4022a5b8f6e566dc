"""The setting that most tests of the app start from."""

from .light_node import LightNode
from .network import Network


class Home:
    """A network with an exit in Germany, and a LAN for its devices."""

    def __init__(self, lab):
        self.lan = lab.lan()
        self.network = Network.create(lab.host("owner"))
        self.node = LightNode(lab, "berlin", self.network, ["--country", "DE", "--time-zone", "Europe/Berlin"])

    def member(self, machine):
        member = self.network.admit(machine)
        self.node.wait_for_peer(member.device["ip"])
        return member
