#!/usr/bin/env bash
# Builds klv-node for Linux x86-64 as one static file, and prints where it is.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

./dev build klv-node >&2
echo "$PWD/build/bin/klv-node"
