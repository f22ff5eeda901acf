#!/usr/bin/env python3
"""The side-by-side runner of the quiet timing tests: the group passes only
when every member passed or skipped; a member that failed, timed out or
could not start fails it by name; a member past its time-out is killed with
the programs it started; the members run at once, each in its own folder,
and every one's output is printed."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUNNER = os.path.join(TOP, "scripts", "run-together")


def run(*members):
    args = [sys.executable, RUNNER]
    for name, folder, timeout, command in members:
        args += ["--member", name, folder, str(timeout), "--"] + command
    started = time.monotonic()
    p = subprocess.run(args, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout + p.stderr, time.monotonic() - started


def sh(script):
    return ["sh", "-c", script]


class RunTogetherTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def test_passes_only_when_every_member_passed_or_skipped(self):
        d = self.dir.name
        code, out, _ = run(("a", d, 10, sh("echo from-a")), ("b", d, 10, sh("exit 77")))
        self.assertEqual(code, 0, out)
        self.assertIn("from-a", out)
        self.assertIn("=== a: passed", out)
        self.assertIn("=== b: skipped", out)
        cases = [
            ("failed", sh("echo broken; exit 1"), "failed (exit code 1)"),
            ("crashed", sh("kill -SEGV $$"), "failed (exit code -11)"),
            ("missing", [os.path.join(d, "no-such-program")], "failed"),
        ]
        for name, command, outcome in cases:
            with self.subTest(name):
                code, out, _ = run(("good", d, 10, sh("true")), (name, d, 10, command))
                self.assertEqual(code, 1, out)
                self.assertIn(f"=== {name}: {outcome}", out)
                self.assertIn(f"failed: {name}\n", out)

    def test_a_member_past_its_time_out_is_killed_with_its_children(self):
        d = self.dir.name
        marker = os.path.join(d, "child.pid")
        code, out, seconds = run(("hangs", d, 1, sh(f"sleep 300 & echo $! > {marker}; wait")),
                                 ("quick", d, 10, sh("true")))
        self.assertEqual(code, 1, out)
        self.assertIn("=== hangs: timed out after 1 s", out)
        self.assertIn("=== quick: passed", out)
        self.assertLess(seconds, 30)
        with open(marker, encoding="utf-8") as f:
            child = int(f.read())
        for _ in range(50):
            if not os.path.exists(f"/proc/{child}") or open(f"/proc/{child}/stat").read().split()[2] == "Z":
                break
            time.sleep(0.1)
        else:
            self.fail("the member's child outlived its time-out")

    def test_members_run_at_once_each_in_its_folder(self):
        d = self.dir.name
        first, second = os.path.join(d, "one"), os.path.join(d, "two")
        os.mkdir(first)
        os.mkdir(second)
        # Each waits for the other's mark: one after the other, both would time out.
        code, out, seconds = run(("one", first, 20, sh("touch mark; while [ ! -e ../two/mark ]; do sleep 0.05; done; pwd")),
                                 ("two", second, 20, sh("touch mark; while [ ! -e ../one/mark ]; do sleep 0.05; done; pwd")))
        self.assertEqual(code, 0, out)
        self.assertLess(seconds, 15)
        self.assertIn(first, out)
        self.assertIn(second, out)


if __name__ == "__main__":
    unittest.main()
