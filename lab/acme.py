"""A certificate authority that speaks ACME: pebble."""

import json

_NAME = "authority.example"


class Authority:
    """It looks names up at `lab.dns`. Like a real one, it rejects some good nonces and reuses some authorizations."""

    def __init__(self, lab, **pebble_environment):
        self.host = lab.host("authority")
        lab.dns.records[_NAME] = [self.host.address]
        self.directory = f"https://{_NAME}/dir"

        self.host.run(
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -noenc -keyout /run/https.key "
            f"-out /run/https.crt -subj /CN={_NAME} -addext subjectAltName=DNS:{_NAME}"
        )
        #: What a client must trust to reach the directory, as PEM.
        self.https_certificate = self.host.read("/run/https.crt")

        settings = {
            "listenAddress": ":443",
            "managementListenAddress": ":15000",
            "certificate": "/run/https.crt",
            "privateKey": "/run/https.key",
            "tlsPort": 443,
        }
        self.host.write("/run/pebble.json", json.dumps({"pebble": settings}))
        command = ["pebble", "-config", "/run/pebble.json", "-dnsserver", f"{lab.dns.address}:53"]
        self.process = self.host.spawn(*command, env={"PEBBLE_VA_NOSLEEP": 1, **pebble_environment})
        #: The root of the certificates that it issues, as PEM.
        self.root = self.process.wait_until(self._fetch_root, "its root")
        self.host.wait_for_port(443)

    def _fetch_root(self):
        return self.host.fetch(f"https://{_NAME}:15000/roots/0", "--cacert", "/run/https.crt")
