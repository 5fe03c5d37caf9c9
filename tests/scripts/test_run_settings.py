"""What scripts/run says Settings.ini makes of Kadrix (tools/run_settings.py)."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import run_settings  # noqa: E402

FOLDER = "/home/u/Kadrix"


def said(data):
    return "\n".join(run_settings.describe(FOLDER, data))


class RunSettings(unittest.TestCase):
    def test_what_the_file_says(self):
        cases = [
            # (Settings.ini, what must be said)
            (None, ["Ctrl+P opens a capture", f"screenshots go to {FOLDER}", "language is Russian"]),
            (b"\xef\xbb\xbf[Main]\r\nHotKey1=1\r\nHotKey2=75\r\nLanguageFile=English.ini\r\n"
             b"[Screenshot]\r\nSavePath=Z:\\srv\\shots\r\n",
             ["Alt+K opens a capture", "screenshots go to /srv/shots", "language is English"]),
            (b"[main]\nhotkey1=4\nhotkey2=57\n[SCREENSHOT]\nsavepath=D:\\Pictures\n",
             ["Shift+9 opens a capture", "screenshots go to D:\\Pictures"]),
            (b"[Screenshot]\nSaveInFile=0\n", ["saving screenshots to files is off"]),
            # Values Kadrix would not take fall back to its defaults, as Kadrix does.
            (b"[Main]\nHotKey1=3\nHotKey2=\n[Screenshot]\nSavePath=\n", ["Ctrl+P", f"go to {FOLDER}"]),
            (b"[Main]\nHotKey1=x\nHotKey2=-1\n", ["Ctrl+key code 65535"]),
        ]
        for data, wanted in cases:
            text = said(data)
            for part in wanted:
                self.assertIn(part, text, data)

    def test_broken_files_give_the_defaults(self):
        for data in [b"", b"\xff\xfe\x00garbage", b"HotKey1=1\nHotKey2=75\n", b"[Main\nHotKey1=1\n",
                     b"[Main]\nHotKey1\n=4\n", b"\x00" * 64]:
            text = said(data)
            self.assertIn("Ctrl+P opens a capture", text, data)
            self.assertIn(f"screenshots go to {FOLDER}", text, data)

    def test_the_wine_focus_limitation_is_said(self):
        self.assertIn("while a Wine window has the keyboard focus", said(None))

    def test_a_folder_without_settings(self):
        with tempfile.TemporaryDirectory() as folder:
            out = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "run_settings.py"), folder],
                                 capture_output=True, text=True, check=True).stdout
            self.assertIn(f"screenshots go to {folder}", out)


if __name__ == "__main__":
    unittest.main()
