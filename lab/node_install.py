"""Making a rented server a node, as the app's installer does."""

import json

from .host import BUILD
from .waiting import wait_for

PROGRAM = "/usr/local/bin/klv-node"
SERVICES = ["klv-node.service", "klv-agent.service"]


def upload_node(server, path=PROGRAM):
    server.write(path, (BUILD / "bin/klv-node").read_bytes(), 0o755)


def init_command(server, *options):
    return [PROGRAM, "init", "--public-host", server.address, "--wg-interface", "klv0", *options]


def wait_for_node(server):
    """systemd calls a service started before it listens."""
    listeners = "ss -Hlntp | grep -c klv-node"
    wait_for(lambda: server.output(listeners, check=False) == "2", f"the fronts and the agent of {server.name}")


def install_node(server, *init_options):
    """Returns what `klv-node init` says about the node, once its fronts and its agent listen."""
    upload_node(server)
    description = json.loads(server.output(*init_command(server, *init_options)))
    wait_for_node(server)
    return description


def wait_until_serving(server, network):
    """Until the agent has enforced the network, and has restarted the fronts with its parameters."""
    settled = f"test -e /etc/kalvoren/obfs.d/{network.id}.conf && test ! -e /var/lib/kalvoren/fronts-restart-owed"
    wait_for(lambda: server.succeeds(settled), f"{server.name} to serve the network")


def import_network(server, network):
    """Returns once the server serves it."""
    server.run("klv-node", "agent", "import", "-", input=network.log)
    wait_until_serving(server, network)
    wait_for_node(server)


def service_starts(server):
    """A value for each of the node's services that changes whenever it is started."""
    wait_for_node(server)
    return {unit: server.unit_property(unit, "InvocationID") for unit in SERVICES}


def node_options(server, network):
    """The options of `klv-node init` that make the server a node of the network."""
    options = ["--operator", network.operator]
    if network.obfuscation:
        server.write("/tmp/obfs.conf", network.obfuscation, 0o600)
        options += ["--obfs-file", "/tmp/obfs.conf"]
    return options


def add_node(server, network, *init_options):
    """All that it takes to make a fresh server a node of the network, under the server's name."""
    description = install_node(server, *node_options(server, network), *init_options)
    network.add_node(description, server.name)
    import_network(server, network)
    return description
