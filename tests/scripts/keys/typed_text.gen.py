"""Typed text arrives exactly: 2,000 characters (every printable ASCII one, accented, CJK, the euro
sign and a character outside the basic plane) into a window of ours, the same characters and
some editing keys into notepad. (Caps Lock is not switched on here: Wine 8 does not show its
state to a thread without the keyboard focus, so the sender cannot switch it off.)"""
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
SAMPLE = "".join(chr(c) for c in range(32, 127)) + "é ü 中 € \U0001F600 "


def option_lines():
    # With the key delays settable the long text is typed at full speed.
    table = ROOT / "builtins" / "table" / "option_list.h"
    if table.is_file() and re.search(r'"KeyDelay"', table.read_text()):
        return 'Option("KeyDelay", 0)\nOption("KeyDownDelay", 0)\n', 30
    return "", 90


def send_raw(text):
    return 'SendKeys("%s", 1)\n' % text.replace('"', '""')


def generate(folder):
    text = (SAMPLE * 20)[:1990] + SAMPLE[-10:]
    assert len(text) == 2000
    options, timeout = option_lines()
    (folder / "long_text.wsp").write_text(
        f"; exclusive\n; fixture: chars\n; timeout: {timeout}\n{options}{send_raw(text)}"
        f"; expect: typed: {text}\n; expect: held: none\n; expect: caps: off\n",
        encoding="utf-8")
    # An edit control reads back what was typed; it handles about 30 characters a second here.
    (folder / "notepad.wsp").write_text(
        f"; exclusive\n; fixture: notepad\n{send_raw(SAMPLE)}"
        'SendKeys("{Enter}abc{Left 2}x{End}y{Home}+{Right}Z")\n'
        'SendKeys("{Enter}aBc+1{Asc 0x41}")\n'
        f"; expect: edit: {SAMPLE}\\r\\nZ\\r\\naBc!xbcy\n; expect: held: none\n; expect: caps: off\n",
        encoding="utf-8")
