"""Waiting for a condition, in place of sleeping."""

import time

#: Seconds after which a wait counts as failed. Generous, because the machine may be very busy.
PATIENCE = 60


def wait_for(condition, what="the condition", timeout=PATIENCE):
    """Calls `condition` until it gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    pause = 0.01
    while not (value := condition()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"waited {timeout} s for {what}")
        time.sleep(pause)
        pause = min(pause * 1.5, 0.25)
    return value
