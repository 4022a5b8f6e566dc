"""What a connected tunnel uses while nothing goes through it."""

from .probes import per_cent_of_a_core
from .run import Samples


def measure(run):
    names, samples = ["as installed, UDP", "as installed, TLS"], Samples()
    processes = {(name, part): run.contender(name).processes[part] for name in names for part in ("client", "host")}
    for _ in run.rounds:
        used = per_cent_of_a_core(processes)
        for name in names:
            samples.add(name, used[name, "client"] + used[name, "host"])
    for name in names:
        run.at_most(f"{name}: an idle tunnel's share of a core", samples[name], 0.5, "%")
