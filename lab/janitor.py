"""Clean-up that happens even if the test is killed."""

import subprocess


def janitor(script, argument):
    """A context manager that runs the shell script, with the argument as $1, when its block or this process ends."""
    command = ["sh", "-c", f"cat; {script}", "janitor", argument]
    return subprocess.Popen(command, stdin=subprocess.PIPE, start_new_session=True)
