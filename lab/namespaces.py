"""Stepping into another process's namespaces, one thread at a time."""

import contextlib
import ctypes
import os

_libc = ctypes.CDLL(None, use_errno=True)


def _join(namespace):
    if _libc.setns(namespace.fileno(), 0) != 0:
        raise OSError(ctypes.get_errno(), os.strerror(ctypes.get_errno()), namespace.name)


@contextlib.contextmanager
def entered(pid, kind):
    """Within the block, this thread's new sockets ("net") or new children ("pid") belong where `pid` does."""
    with open(f"/proc/thread-self/ns/{kind}") as ours, open(f"/proc/{pid}/ns/{kind}") as theirs:
        _join(theirs)
        try:
            yield
        finally:
            _join(ours)


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as listing:
            return [int(child) for child in listing.read().split()]
    except FileNotFoundError:
        return []
