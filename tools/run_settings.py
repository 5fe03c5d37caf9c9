#!/usr/bin/env python3
"""Says what Kadrix's Settings.ini makes of it, for scripts/run:

    run_settings.py <install folder>

The hot key, where screenshots go and the language, read the way Kadrix reads
them (a value it would not take falls back to its default), from the folder's
Settings.ini; Kadrix's defaults when there is none yet or it cannot be read.
"""
import os
import sys

MODIFIERS = {1: "Alt", 2: "Ctrl", 4: "Shift"}


def read_ini(data):
    """Sections of key -> value, names compared without case as Windows does."""
    text = data.decode("utf-8", errors="replace").lstrip("\ufeff")
    sections, current = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1].strip().lower(), {})
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            current.setdefault(key.strip().lower(), value)
    return sections


def integer(value, default):
    try:
        return int(value.strip(), 10)
    except (AttributeError, ValueError):
        return default


def unix_path(path):
    """Wine's drive Z: is the Unix root; other drives are left as they are."""
    if len(path) >= 2 and path[:2].lower() == "z:":
        return path[2:].replace("\\", "/") or "/"
    return path


def describe(folder, data):
    ini = read_ini(data) if data is not None else {}
    main, shot = ini.get("main", {}), ini.get("screenshot", {})
    modifier = integer(main.get("hotkey1"), 2)
    key = integer(main.get("hotkey2"), 80) & 0xFFFF
    letter = chr(key) if ord("A") <= key <= ord("Z") or ord("0") <= key <= ord("9") else f"key code {key}"
    hot_key = f"{MODIFIERS.get(modifier, 'Ctrl')}+{letter}"
    save_path = shot.get("savepath", "").strip() or folder
    language = main.get("languagefile", "Russian.ini").strip() or "Russian.ini"
    settings = os.path.join(folder, "Settings.ini")
    lines = [
        f"{hot_key} opens a capture (HotKey1 and HotKey2 under [Main] in {settings});",
        "  under Wine the hot key works only while a Wine window has the keyboard focus, a limitation",
        "  of Wine on X, not of Kadrix on Windows; a left click on the tray icon always opens one.",
    ]
    if shot.get("saveinfile", "1").strip() == "0":
        lines.append("saving screenshots to files is off in the settings.")
    else:
        lines.append(f"screenshots go to {unix_path(save_path)}")
    lines.append(f"the language is {language[:-4] if language.lower().endswith('.ini') else language}"
                 " (LanguageFile under [Main]); the list on the settings window's first page switches it.")
    lines.append("right-click the tray icon for Settings and Exit.")
    return lines


def main():
    folder = sys.argv[1]
    try:
        with open(os.path.join(folder, "Settings.ini"), "rb") as f:
            data = f.read()
    except OSError:
        data = None
    print("\n".join(describe(folder, data)))


if __name__ == "__main__":
    main()
