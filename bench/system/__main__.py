import argparse
import os
import platform
import subprocess
import sys
from pathlib import Path

from lab import Lab

from . import app, heads, idle, large_network, queues, sessions, throughput
from .run import Run

_SECTIONS = {
    "throughput": throughput,
    "queues": queues,
    "sessions": sessions,
    "heads": heads,
    "idle": idle,
    "network": large_network,
    "app": app,
}
_PEERS = ["wireguard-go", "nebula", "openvpn", "iperf3", "openssl"]


def _describe_machine():
    versions = subprocess.check_output(["dpkg-query", "-Wf", "${Package} ${Version}, ", *_PEERS], text=True)
    congestion = Path("/proc/sys/net/ipv4/tcp_congestion_control").read_text().strip()
    kernel = platform.release().partition("-")[0]
    return f"{versions}Linux {kernel} with {congestion}, {os.cpu_count()} cores at a load of {os.getloadavg()[0]:.1f}"


def main():
    parser = argparse.ArgumentParser("./dev bench")
    parser.add_argument("sections", nargs="*", metavar="SECTION", help=f"{', '.join(_SECTIONS)}; by default all")
    parser.add_argument("--rounds", type=int, default=5, help="how many samples a median is taken of")
    arguments = parser.parse_args()
    if unknown := set(arguments.sections) - set(_SECTIONS):
        parser.error(f"no such section: {', '.join(unknown)}")

    print(f"Medians of {arguments.rounds}. {_describe_machine()}.\n", flush=True)
    with Lab() as lab:
        run = Run(lab, arguments.rounds)
        try:
            for name in arguments.sections or _SECTIONS:
                print(f"Measuring: {name}\n", file=sys.stderr)
                _SECTIONS[name].measure(run)
        finally:
            run.print_targets()


main()
