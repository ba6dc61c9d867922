"""Time: the suite's own limit, and waiting for a condition rather than for
a fixed time."""

import faulthandler
import os
import time

# ctest ends a suite after its time limit and says nothing about where it
# stood: a suite that overstays prints the stacks of all its threads and ends
# a minute before. ctest says the limit; benchmarks that use the harness run
# as long as they need.
if os.environ.get("VELLMARK_SUITE_SECONDS"):
    faulthandler.dump_traceback_later(int(os.environ["VELLMARK_SUITE_SECONDS"]) - 60, exit=True)


def wait_for(condition, timeout=60.0, interval=0.1, what="condition", detail=None):
    """Polls `condition` until it answers something true; on timeout fails
    with `what`, and what `detail()` tells (a program's output, say)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            told = f"\n{detail()}" if detail else ""
            raise AssertionError(f"timed out waiting for {what}{told}")
        time.sleep(interval)
