"""What a test can do on any machine of the lab, however that machine is made."""

import abc
import subprocess
from pathlib import PurePath

from .process import CommandFailed, Process
from .waiting import PATIENCE, wait_for


class Machine(abc.ABC):
    """A command is either several words, `run("ip", "link")`, or one line for the shell, `run("ip link | wc")`."""

    #: Where the commands look for programs.
    search_path = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin"

    def __init__(self, lab, name):
        self.lab = lab
        self.name = name
        self.address = None
        self.address6 = None
        self._processes = []

    @abc.abstractmethod
    def _start(self, words, **options):
        """Starts the words as root on the machine. Takes the options of subprocess.Popen, and returns one."""

    def popen(self, *command, user=None, env=None, **options):
        """The bare subprocess.Popen. The environment is the machine's own, with `env` on top."""
        words = [str(word) for word in command]
        if len(words) == 1 and " " in words[0]:
            words = ["sh", "-c", words[0]]
        variables = {"PATH": self.search_path, "LANG": "C.UTF-8", "USER": user or "root", "HOME": self.home(user)}
        variables |= env or {}
        words = ["env", "-i", *(f"{name}={value}" for name, value in variables.items()), *words]
        if user:
            words = ["setpriv", "--reuid", user, "--regid", user, "--init-groups", *words]
        return self._start(words, **{"stdin": subprocess.DEVNULL, "start_new_session": True, "umask": 0o022, **options})

    def run(self, *command, input="", check=True, timeout=PATIENCE, **options):
        """Runs to the end and returns a subprocess.CompletedProcess: of bytes if `input` is bytes, else of text."""
        text = {} if isinstance(input, bytes) else {"encoding": "utf-8", "errors": "replace"}
        pipes = dict.fromkeys(["stdin", "stdout", "stderr"], subprocess.PIPE)
        with self.popen(*command, **pipes, **text, **options) as child:
            try:
                stdout, stderr = child.communicate(input, timeout)
            finally:
                child.kill()
        result = subprocess.CompletedProcess(" ".join(map(str, command)), child.returncode, stdout, stderr)
        if check and result.returncode != 0:
            raise CommandFailed(self.name, result)
        return result

    def output(self, *command, **options):
        return self.run(*command, **options).stdout.strip()

    def succeeds(self, *command, **options):
        return self.run(*command, check=False, **options).returncode == 0

    def spawn(self, *command, name=None, **options):
        """Starts a background Process. What it writes is shown when a test fails, unless `stdout` takes it."""
        name = name or PurePath(str(command[0]).split()[0]).name
        log_file = self.lab.new_file(f"{self.name}-{name}.log")
        with log_file.open("ab") as log:
            child = self.popen(*command, **{"stdout": log, "stderr": log, **options})
        self._processes.append(Process(f"{self.name}: {name}", child, log_file))
        return self._processes[-1]

    def read(self, path):
        return self.run("cat", path).stdout

    def write(self, path, content, mode=0o644):
        """Writes text or bytes as root, making the folders on the way."""
        self.run("install", "-D", f"--mode={mode:o}", "/dev/stdin", path, input=content)

    def home(self, user=None):
        return f"/home/{user}" if user else "/root"

    def add_user(self, name, password=None, groups=()):
        """Adds an ordinary account, for the commands' `user=`."""
        self.run("useradd", "-mU", "-s/bin/bash", "-d", self.home(name), "-G", ",".join(groups), name)
        if password:
            self.run("chpasswd", input=f"{name}:{password}\n")
        return name

    def sysctl(self, settings):
        self.run("sysctl", "-qw", *(f"{name}={value}" for name, value in settings.items()))

    def pings(self, address, timeout=1):
        return self.succeeds("ping", "-c1", f"-W{timeout}", address)

    def fetch(self, url, *curl_options, timeout=5):
        """The body of a web page, or None if it can't be had."""
        result = self.run("curl", "-gfsS", "--max-time", timeout, *curl_options, url, check=False)
        return result.stdout if result.returncode == 0 else None

    def seen_as(self, site=None, timeout=2):
        """The address from which a web site sees this machine, or None if the site is out of reach."""
        return self.fetch((site or self.lab.site).url, timeout=timeout)

    def wait_until_seen_as(self, address):
        wait_for(lambda: self.seen_as() == address, f"{self.name} to be seen as {address}")

    def listens(self, port, protocol="tcp"):
        return bool(self.output("ss", "-Hln", f"--{protocol}", f"sport = :{port}"))

    def wait_for_port(self, port, protocol="tcp"):
        wait_for(lambda: self.listens(port, protocol), f"{protocol} port {port} on {self.name}")

    def logs(self):
        """Pairs of a title and a text."""
        return [(process.name, process.log) for process in self._processes]

    def __repr__(self):
        return f"<{type(self).__name__} {self.name} {self.address}>"
