"""The fault run: a network that is used while its parts fail, and the checks that it then has to pass."""
