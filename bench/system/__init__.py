"""The benchmark of the whole system, in the lab. docs/performance.md says what it measures and how."""
