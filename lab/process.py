"""Commands that have failed, and commands that are still running."""

import signal
import subprocess

from .waiting import PATIENCE, wait_for


class CommandFailed(Exception):
    def __init__(self, where, result):
        super().__init__(f"{where}: {result.args} ended with {result.returncode}\n{result.stdout}\n{result.stderr}")
        self.result = result


class Process:
    """A command running in the background. As a context manager, it is stopped at the end of the block."""

    def __init__(self, name, popen, log_file):
        self.name = name
        self.popen = popen
        self._log_file = log_file

    @property
    def pid(self):
        """The id as the test sees it, good for os.kill and /proc. The host's own programs see another."""
        return self.popen.pid

    @property
    def running(self):
        return self.popen.poll() is None

    @property
    def log(self):
        """All that it has written so far."""
        return self._log_file.read_text(errors="replace")

    def wait_until(self, condition, what, timeout=PATIENCE):
        """Like `wait_for`, but gives up at once if the process ends first."""

        def holds():
            was_running = self.running
            value = condition()
            if not value and not was_running:
                raise ChildProcessError(f"{self.name} ended with {self.popen.returncode} before {what}\n{self.log}")
            return value

        return wait_for(holds, f"{what} ({self.name})", timeout)

    def wait_for_log(self, text, timeout=PATIENCE):
        self.wait_until(lambda: text in self.log, f'"{text}"', timeout)

    def wait(self, timeout=PATIENCE):
        """Waits for the end and returns the exit status, which is negative for a signal."""
        return self.popen.wait(timeout)

    def signal(self, number):
        self.popen.send_signal(number)

    def stop(self):
        self.signal(signal.SIGTERM)
        try:
            return self.wait()
        except subprocess.TimeoutExpired:
            self.kill()
            raise

    def kill(self):
        self.signal(signal.SIGKILL)
        return self.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
