"""A small internet made of network namespaces, for the end-to-end tests and the demo. See README.md."""

from .capture import Capture, Packet
from .host import BUILD, Host
from .internet import Lab, Lan
from .machine import Machine
from .process import CommandFailed, Process
from .waiting import wait_for

__all__ = ["BUILD", "Capture", "CommandFailed", "Host", "Lab", "Lan", "Machine", "Packet", "Process", "wait_for"]
