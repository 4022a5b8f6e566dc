"""The demo is the first thing that anybody runs."""

import os
import re
import signal
import subprocess
import sys
from pathlib import Path

from lab import BUILD, namespaces, wait_for


def start_demo():
    command = [sys.executable, "-B", "-m", "lab.demo"]
    without_display = os.environ | {"DISPLAY": ""}
    return subprocess.Popen(command, cwd=BUILD.parent, env=without_display, stdout=subprocess.PIPE, text=True)


def test_the_demo_shows_the_tunnel_at_work():
    with start_demo() as demo:
        shown = demo.stdout.read()
    assert demo.returncode == 0
    assert re.findall(r"sees the laptop as .*\((.*)\)", shown) == ["the cafe's router", "the node"]
    assert "64 bytes from 10." in shown
    assert len(re.findall(r"[1-9][\d,]* Mbit/s", shown)) == 4


def test_an_interrupted_demo_leaves_no_process():
    with start_demo() as demo:
        next(line for line in demo.stdout if "One device reaching the other" in line)
        children = namespaces.children(demo.pid)
        demo.send_signal(signal.SIGINT)
    assert children and demo.returncode == -signal.SIGINT
    wait_for(lambda: not any(Path(f"/proc/{pid}/ns/net").exists() for pid in children), "the lab to go")
