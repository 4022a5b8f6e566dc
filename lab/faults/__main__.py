import argparse
import functools
import random

from ..internet import Lab
from .run import Run


def main():
    parser = argparse.ArgumentParser("./dev faults")
    parser.add_argument("count", nargs="?", type=int, default=1000, help="how many faults; 100 take a minute")
    parser.add_argument("--seed", type=int, default=random.randrange(1_000_000))
    arguments = parser.parse_args()

    say = functools.partial(print, flush=True)
    say(f"Seed {arguments.seed}")
    with Lab() as lab:
        run = Run(lab, arguments.seed, patient=True, say=say)
        run.suffer(arguments.count)
        if findings := run.recover():
            raise AssertionError("\n".join(["the run has found:", *findings]))
    say("Passed")


main()
