import pytest

from lab import Lab


@pytest.fixture(scope="module")
def lab():
    """One lab for all the tests of a file."""
    with Lab() as lab:
        yield lab


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport():
    report = (yield).get_result()
    if report.failed:
        report.sections += [log for lab in Lab.running for log in lab.logs()]
