"""A node that `klv-node init` has set up, at work under its units' sandboxes."""

import json

from lab import wait_for
from lab.bare_tunnel import BareTunnel
from lab.network import Network
from lab.node_install import add_node, init_command, node_options, service_starts, wait_for_node


def assert_carries_traffic(device, server):
    site, size = server.lab.site, 1 << 20
    for transport in ["udp", "tls"]:
        with BareTunnel(device.host, device.config(), transport):
            assert wait_for(device.host.seen_as, f"traffic over {transport}") == server.address
            download = device.host.output(f"curl -s {site.url}bytes/{size} | sha256sum")
            assert download.startswith(site.sha256_of_bytes(size))


def test_a_device_joins_and_carries_traffic_also_after_a_reboot(lab):
    home, server = lab.lan(), lab.server("exit")
    network = Network.create(home.host("owner"))
    add_node(server, network, "--udp-port", "443", "--tls-port", "8443")
    device = network.admit(home.host("laptop"))
    assert_carries_traffic(device, server)

    server.reboot()
    wait_for_node(server)
    assert_carries_traffic(device, server)
    assert server.succeeds("systemctl is-active klv-cert.timer")


def test_the_kernels_wireguard_carries_traffic_after_a_second_run_and_a_reboot(lab):
    cafe, server = lab.lan("cafe"), lab.virtual_server("kernel-exit")
    network = Network.create(cafe.host("admin"))
    description = add_node(server, network)
    assert "wireguard" in server.output("ip -details link show klv0").split()
    phone = network.admit(cafe.host("phone"))
    assert_carries_traffic(phone, server)

    before = service_starts(server)
    assert json.loads(server.output(*init_command(server, *node_options(server, network)))) == description
    assert service_starts(server) == before

    server.reboot()
    wait_for_node(server)
    assert "wireguard" in server.output("ip -details link show klv0").split()
    assert_carries_traffic(phone, server)
