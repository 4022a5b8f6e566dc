"""The ways from a client to a server that are compared. Each has two hosts of its own, with one veth between them."""

import dataclasses
import json

from lab import Host, wait_for
from lab.wiring import Uplink

from .probes import find_process

MTU = 1380
#: The port of the server into which the client's cable goes.
CABLE = "to-client"

_INSIDE = {"server": "10.9.0.1", "client": "10.9.0.2"}


@dataclasses.dataclass
class Contender:
    name: str
    client: Host
    server: Host
    #: The server's, on the way under test.
    address: str
    #: The ids of the processes that carry the packets, by name; the client's is "client".
    processes: dict

    def __post_init__(self):
        wait_for(lambda: self.client.pings(self.address), f"a ping through {self.name}")


def plug_into(server, client):
    """With no router between, whose work on every packet would count against whoever sends it."""
    Uplink(server, CABLE, server.lab.new_subnet(), 2).connect(client)
    # Or answers over UDP would come from the cable's address, which the client did not call.
    server.run("ip", "route", "add", client.address, "dev", CABLE, "src", server.address)


def _two_hosts(lab):
    client, server = lab.unplugged_host("client"), lab.host("server")
    plug_into(server, client)
    return {"server": server, "client": client}


def _through(name, hosts, processes):
    return Contender(name, hosts["client"], hosts["server"], _INSIDE["server"], processes)


def bare_veth(lab):
    server, client = _two_hosts(lab).values()
    client.run("ip", "link", "set", "eth0", "mtu", MTU)
    return Contender("bare veth", client, server, server.address, {})


def wireguard_go(lab):
    hosts = _two_hosts(lab)
    keys = {side: host.output("wg genkey | tee /run/key | wg pubkey") for side, host in hosts.items()}
    for side, other in [("server", "client"), ("client", "server")]:
        endpoint = f"endpoint {hosts[other].address}:51820"
        hosts[side].run(
            "ip link add wg0 type wireguard"
            f" && wg set wg0 listen-port 51820 private-key /run/key peer {keys[other]} allowed-ips 0.0.0.0/0 {endpoint}"
            f" && ip address add {_INSIDE[side]}/24 dev wg0 && ip link set wg0 mtu {MTU} up"
        )
    return _through("wireguard-go", hosts, {side: find_process(host, "wireguard-go") for side, host in hosts.items()})


def nebula(lab):
    hosts, keys, processes = _two_hosts(lab), lab.new_file("nebula"), {}
    hosts["server"].run(f"mkdir {keys} && cd {keys} && nebula-cert ca -name lab")
    for side, host in hosts.items():
        host.run(f"cd {keys} && nebula-cert sign -name {side} -ip {_INSIDE[side]}/24")
        anything = [{"port": "any", "proto": "any", "host": "any"}]
        config = {
            "pki": {"ca": f"{keys}/ca.crt", "cert": f"{keys}/{side}.crt", "key": f"{keys}/{side}.key"},
            "static_host_map": {_INSIDE["server"]: [f"{hosts['server'].address}:4242"]},
            "listen": {"host": "0.0.0.0", "port": 4242},
            "tun": {"mtu": MTU},
            "firewall": {"inbound": anything, "outbound": anything},
        }
        host.write("/run/nebula.yml", json.dumps(config))
        processes[side] = host.spawn("nebula", "-config", "/run/nebula.yml").pid
    return _through("Nebula", hosts, processes)


def openvpn(lab, protocol):
    hosts, processes = _two_hosts(lab), {}
    certify = "openssl req -x509 -newkey ed25519 -nodes -subj /CN=lab -keyout /run/key -out /run/crt"
    show = "openssl x509 -in /run/crt -noout -sha256 -fingerprint | cut -d= -f2"
    fingerprints = {side: host.output(f"{certify} && {show}") for side, host in hosts.items()}
    roles = {"server": "--tls-server --dh none", "client": f"--tls-client --remote {hosts['server'].address}"}
    for side, other in [("server", "client"), ("client", "server")]:
        options = (
            f"{roles[side]} --proto {'udp4' if protocol == 'UDP' else f'tcp4-{side}'} --dev tun --tun-mtu {MTU}"
            f" --ifconfig {_INSIDE[side]} {_INSIDE[other]} --key /run/key --cert /run/crt"
            f" --peer-fingerprint {fingerprints[other]}"
        )
        processes[side] = hosts[side].spawn("openvpn", *options.split()).pid
    return _through(f"OpenVPN, {protocol}", hosts, processes)
