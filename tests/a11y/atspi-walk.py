#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Reads a running program's accessibility tree over AT-SPI, as a screen reader does, while the
program runs (kelvo-demo with its scripted user walks a whole verification), and reports every
control, label, picture, dialog and alert on view whose name would not tell a person anything:
empty, or an object name ("confirmBtn", "SignatureVC").

    atspi-walk.py [--language en] <application name> <expected exit code> <kind that must show up,...> <command...>

With --language en every name must also be in English: a name in Persian (Arabic script) means
the run, or that control, did not follow the language.

Exit code: 0 when the tree was sound, the wanted kinds (button, dialog, alert, ...) showed up and
the program ended with the expected code; else 1. One line per finding."""
import re
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

R = Atspi.Role
# What a person operates or must hear: these need a name.
NAMED = {
    R.PUSH_BUTTON: "button", R.TOGGLE_BUTTON: "button", R.CHECK_BOX: "check box",
    R.RADIO_BUTTON: "radio button", R.ENTRY: "field", R.PASSWORD_TEXT: "field", R.COMBO_BOX: "combo box",
    R.SPIN_BUTTON: "spin button", R.SLIDER: "slider", R.DIALOG: "dialog", R.ALERT: "alert",
    R.IMAGE: "picture", R.NOTIFICATION: "announcement",
}
# Cells show data (the demo's table lists screen types): their text is their name.
DATA = {R.TABLE_CELL, R.TABLE_COLUMN_HEADER, R.TABLE_ROW_HEADER}
# Labels are read for what they show; one that shows nothing is skipped.
LABELS = {R.LABEL, R.STATIC}
OBJECT_NAME = re.compile(r"^[a-z]+(?:[A-Z][a-z0-9]*)+$|^[A-Z][A-Za-z]*(?:VC|Controller|View|Capture)$|^[a-z]+(?:Btn|Lbl|Vw|View)$")


FOREIGN = {"en": re.compile("[\u0600-\u06ff\u0750-\u077f\ufb50-\ufdff\ufe70-\ufeff]")}


def meaningless(name):
    name = (name or "").strip()
    return not name or bool(OBJECT_NAME.match(name))


def showing(node):
    try:
        states = node.get_state_set()
        return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)
    except Exception:
        return False


def walk(node, path, seen, findings, foreign, depth=0):
    if depth > 40 or not showing(node) and depth > 1:
        return
    try:
        role = node.get_role()
        name = node.get_name() or ""
    except Exception:
        return
    here = f"{path}/{node.get_role_name()}"
    if role in NAMED or (role in LABELS and name.strip()):
        kind = NAMED.get(role, "label")
        seen.setdefault(kind, set()).add(name)
        if meaningless(name):
            findings.add(f"{kind} without a meaningful name ({name!r}) at {here}")
        elif foreign is not None and foreign.search(name):
            findings.add(f"{kind} named in another language ({name!r}) at {here}")
    elif name.strip() and OBJECT_NAME.match(name.strip()) and role not in DATA:
        findings.add(f"{node.get_role_name()} named by its object name ({name!r}) at {here}")
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        if child is not None:
            walk(child, here if role not in (R.FRAME, R.FILLER, R.PANEL) else f"{path}/{name or node.get_role_name()}",
                 seen, findings, foreign, depth + 1)


def application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def main():
    args = sys.argv[1:]
    language = None
    if args[:1] == ["--language"] and len(args) > 1:
        language, args = args[1], args[2:]
    if len(args) < 4 or (language is not None and language not in FOREIGN):
        print(__doc__)
        return 2
    app_name, expected, wanted, command = args[0], int(args[1]), args[2].split(","), args[3:]
    foreign = FOREIGN.get(language)
    Atspi.init()
    program = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    seen, findings, walks = {}, set(), 0
    while program.poll() is None:
        app = application(app_name)
        if app is not None:
            try:
                walk(app, "", seen, findings, foreign)
                walks += 1
            except Exception as error:  # a widget that went while it was read
                print(f"(a walk was cut short: {error})")
        time.sleep(0.15)
    output = program.stdout.read()
    print(output, end="")
    print(f"{walks} walks of {app_name}'s tree")
    for kind in sorted(seen):
        print(f"  {kind}: " + " | ".join(sorted(n for n in seen[kind] if n)))
    problems = sorted(findings)
    if walks == 0:
        problems.append(f"{app_name} never appeared on the accessibility bus")
    for kind in wanted:
        if kind and kind not in seen:
            problems.append(f"no {kind} was ever on view")
    if program.returncode != expected:
        problems.append(f"the program ended with {program.returncode}, not {expected}")
    for line in problems:
        print("FAIL " + line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
