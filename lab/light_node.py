"""A node without systemd: the real fronts and agent as plain processes, in front of wireguard-go."""

import json

from .host import FILES, Host
from .node_install import wait_until_serving
from .waiting import wait_for

STATE = "/var/lib/kalvoren"
ETC = "/etc/kalvoren"
INTERFACE = "klv0"


class LightNode(Host):
    """A public host on which `klv-node init` has run, and whose fronts and agent listen.

    `network` is the first one that it serves; its admin becomes the operator. `init_options` go to `klv-node init`.
    """

    def __init__(self, lab, name, network=None, init_options=(), env=None):
        super().__init__(lab, name)
        self._env = env
        self._fronts_log = lab.new_file(f"{name}-fronts.log")
        self._fronts_log.touch()
        lab.add(self)
        lab.plug(self)

        options = ["--no-systemd", "--wg-interface", INTERFACE, "--public-host", self.address, *init_options]
        if network:
            options += ["--operator", network.operator]
        #: What `klv-node init` printed.
        self.init = json.loads(self.output("klv-node", "init", *options))
        #: Those of the UDP front and the TLS front.
        self.ports = [int(endpoint.rpartition(":")[2]) for endpoint in self.init["endpoints"]]

        self._install_fronts()
        if network:
            network.add_node(self.init, name)
            self.run("klv-node", "agent", "import", "-", input=network.log)
        self.start_fronts()
        self.start_agent()
        if network:
            wait_until_serving(self, network)

    def _install_fronts(self, options=""):
        udp_port, tls_port = self.ports
        command = (
            f"klv-node serve --params {ETC}/obfs.conf --params-dir {ETC}/obfs.d"
            f" --tls-cert {ETC}/tls.crt --tls-key {ETC}/tls.key"
            f" --udp-listen 0.0.0.0:{udp_port} --tls-listen 0.0.0.0:{tls_port} {options}"
        )
        self.write("/run/lab/units/klv-node", f"#!/bin/sh\nexec {command} >>{self._fronts_log} 2>&1\n", 0o755)
        self.write("/usr/local/sbin/systemctl", (FILES / "systemctl").read_text(), 0o755)

    def start_fronts(self):
        self.run("systemctl", "start", "klv-node", env=self._env)

    def serve_check_page(self, country, time_zone):
        """Restarts the fronts with the leak-check page on port 80 of the node's address inside the network, as an
        owner turns it on. Gives that address."""
        address = self.output("ip", "-4", "-o", "address", "show", INTERFACE).split()[3].partition("/")[0]
        exit_options = f"--exit-ip {self.address} --exit-country {country} --exit-timezone {time_zone}"
        self._install_fronts(f"--check-listen {address}:80 {exit_options}")
        self.run("systemctl", "restart", "klv-node", env=self._env)
        wait_for(lambda: f"leak check page listen={address}:80" in self.fronts_log, "the leak-check page")
        return address

    def stop_fronts(self):
        """To devices and other nodes, the node is then down."""
        self.run("systemctl", "stop", "klv-node")

    @property
    def fronts_log(self):
        """Across all their restarts."""
        return self._fronts_log.read_text(errors="replace")

    def start_agent(self):
        """Nothing restarts `agent`, which is a Process: a test may kill it, and call this again."""
        options = ["--wg-interface", INTERFACE, "--exit-out-if", "eth0"]
        self.agent = self.spawn("klv-node", "agent", *options, name="agent", env=self._env)
        self.agent.wait_for_log("agent up")

    def peers(self):
        """The tunnel addresses of the interface's peers."""
        allowed = self.output("wg", "show", INTERFACE, "allowed-ips").split()
        return {word.removesuffix("/32") for word in allowed if word.endswith("/32")}

    def wait_for_peer(self, address):
        wait_for(lambda: address in self.peers(), f"{address} to be a peer of {self.name}")

    def logs(self):
        return [(f"{self.name}: fronts", self.fronts_log), *super().logs()]
