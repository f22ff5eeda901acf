#!/usr/bin/env python3
"""The rules check against planted lines: one line of each kind, planted in
an overlay over the real tree, must each make the check fail naming the
file, the line and the rule; the real tree, test code and comments must
pass; an allow-list entry without its reason is refused."""

import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(TOP, "scripts", "check-rules")


def run(overlay=None, allow=None):
    args = [sys.executable, CHECK, "--root", TOP]
    if overlay:
        args += ["--overlay", overlay]
    if allow:
        args += ["--allow", allow]
    p = subprocess.run(args, capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout + p.stderr


def existing_plus(rel, line):
    """The file's own text with line added at its end, and that line's number."""
    with open(os.path.join(TOP, rel), encoding="utf-8") as f:
        text = f.read()
    if not text.endswith("\n"):
        text += "\n"
    return text + line + "\n", text.count("\n") + 1


# (rule, file, text, line of the planted line)
PLANTS = [
    ("number-read", "common/motion/qt/PlantedRead.cpp",
     "#include <QLineEdit>\nint Speed(QLineEdit* e) { return e->text().toInt(); }\n", 2),
    ("number-read", "common/motion/PlantedAtoi.cpp",
     "#include <cstdlib>\nint Steps(const char* s) { return std::atoi(s); }\n", 2),
    ("number-read", "common/motion/PlantedStrtod.cpp",
     "#include <cstdlib>\ndouble Pitch(const char* s) { return strtod(s, nullptr); }\n", 2),
    ("number-read", "common/motion/qt/PlantedStored.cpp",
     "#include \"StoredNumberText.h\"\nint Field(const std::string& typed) { return storednum::Atoi(typed); }\n", 2),
    ("prompt", "common/motion/qt/PlantedBox.cpp",
     "void Warn() {\n  QMessageBox::warning(nullptr, \"a\", \"b\");\n}\n", 2),
    ("prompt", "common/motion/qt/PlantedChooser.cpp",
     "QString Pick() { return QFileDialog::getOpenFileName(); }\n", 1),
    ("event-loop", "common/motion/qt/PlantedEvents.cpp",
     "void Spin() { QCoreApplication::processEvents(); }\n", 1),
    ("event-loop", "common/motion/qt/PlantedLoop.cpp",
     "void Wait() {\n  QEventLoop loop;\n  loop.exec();\n}\n", 2),
    ("event-loop", "common/motion/qt/PlantedBlocking.cpp",
     "void Ask(QObject* o) { QMetaObject::invokeMethod(o, [] {}, Qt::BlockingQueuedConnection); }\n", 1),
    ("file-write", "common/motion/PlantedStream.cpp",
     "#include <fstream>\nvoid Save() { std::ofstream out(\"x.txt\"); }\n", 2),
    ("file-write", "common/motion/PlantedFopen.cpp",
     "#include <cstdio>\nvoid Save() { std::FILE* f = std::fopen(\"x.txt\", \"w\"); }\n", 2),
    ("file-write", "common/motion/qt/PlantedQFile.cpp",
     "void Save(QFile& f) { f.open(QIODevice::WriteOnly | QIODevice::Truncate); }\n", 1),
    ("file-write", "common/motion/qt/PlantedSaveFile.cpp",
     "void Save() { QSaveFile f(\"x.txt\"); }\n", 1),
    ("file-write", "common/motion/PlantedOpen.cpp",
     "#include <fcntl.h>\nint Save() { return ::open(\"x\", O_WRONLY | O_CREAT, 0644); }\n", 2),
    ("widget-include", "common/link/Crc16.cpp", existing_plus("common/link/Crc16.cpp", "#include <QWidget>"), None),
    ("widget-include", "common/motion/PlantedHeader.h", "#pragma once\n#include <QDialog>\n", 2),
    ("duplicate-class", "common/data/CADODataBase.cpp",
     existing_plus("common/data/CADODataBase.cpp", "class CModbusRTUOper { int x = 0; };"), None),
    ("nan-wording", "common/motion/qt/PlantedTell.cpp",
     "const char* kRefused = \"请输入一个有效的数字。\";\n", 1),
]

# Lines that keep the rules: test code, comments, and a terminal opened
# read-write.
PASSING = {
    "common/motion/tests/PlantedTest.cpp":
        "void Spin() { QCoreApplication::processEvents(); std::ofstream out(\"x\"); }\n",
    "common/motion/qt/PlantedComment.cpp":
        "// Never QMessageBox, processEvents or atoi here.\nint k = 0;  /* std::ofstream */\n",
    "common/motion/PlantedTerminal.cpp":
        "#include <fcntl.h>\nint Port() { return ::open(\"/dev/ttyS0\", O_RDWR | O_NOCTTY); }\n",
}


def plant(files):
    d = tempfile.mkdtemp(prefix="check-rules-")
    for rel, text in files.items():
        path = os.path.join(d, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return d


def run_planted(files):
    """The check over the real tree with files planted in an overlay."""
    d = plant(files)
    try:
        return run(d)
    finally:
        for dirpath, dirnames, filenames in os.walk(d, topdown=False):
            for f in filenames:
                os.remove(os.path.join(dirpath, f))
            os.rmdir(dirpath)


class CheckRulesTest(unittest.TestCase):
    def test_real_tree_keeps_the_rules(self):
        rc, out = run()
        self.assertEqual(rc, 0, out)

    def test_each_planted_line_fails_naming_file_line_and_rule(self):
        # All plants in one overlay (one run of the check): each must be
        # named by its own finding, and nothing outside them is found.
        files, expected = {}, []
        for rule, rel, text, line in PLANTS:
            if isinstance(text, tuple):
                text, line = text
            files[rel] = text
            expected.append((rule, rel, line))
        rc, out = run_planted(files)
        self.assertEqual(rc, 1, out)
        for rule, rel, line in expected:
            with self.subTest(rule=rule, file=rel):
                self.assertIn(f"{rel}:{line}: [{rule}]", out)
        for finding in (l for l in out.splitlines() if ": [" in l):
            self.assertTrue(any(finding.startswith(rel + ":") for rel in files), finding)
        listed = subprocess.run([sys.executable, CHECK, "--list-rules"], capture_output=True, text=True).stdout.split()
        self.assertEqual(sorted({r for r, _, _ in expected}), sorted(listed), "every rule has its planted line")

    def test_test_code_comments_and_terminals_pass(self):
        rc, out = run_planted(PASSING)
        self.assertEqual(rc, 0, out)

    def test_an_exception_needs_its_reason(self):
        with tempfile.NamedTemporaryFile("w", suffix=".allow", delete=False) as f:
            f.write("file-write  loader/CMemoryFile.cpp\n")
        try:
            rc, out = run(allow=f.name)
        finally:
            os.remove(f.name)
        self.assertEqual(rc, 2, out)
        self.assertIn("no reason", out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
