"""The real program on a real X display, driven the way a user drives it.

Keys and mouse clicks are real X input events (xdotool). What the user would see is read
back through the desktop's accessibility interface (AT-SPI), which Qt serves for every
window: window titles, button states, the counter text, the list window's columns. Nothing
in the program exists for these tests.

run_display_tests.sh starts the X server, the session and accessibility buses and a demo
database, and says where the programs are (WENDLE, WENDLE_CLI).
"""

import os
import subprocess
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WENDLE = os.environ.get("WENDLE", "wendle")
WENDLE_CLI = os.environ.get("WENDLE_CLI", "wendle-cli")
REFERENCE_DB = os.environ.get("WENDLE_REFERENCE_DB")

MAIN_TITLE = "Nyvo Wendle        Details displayed may be in commercial confidence."
OLD_TITLE = "Nyvo Old Wendle        Details displayed may be in commercial confidence."
PROMPT = ('Please click on "Search Database" to find Patches or "Reset" to reset search '
          "parameters.")
FIRST_PAGE_NOTE = "Only first 35 patches listed press more for next page of patches."
MORE_PAGE_NOTE = "35 patches listed press more for next page of patches."

# How long a key or click may take to show, and how long to watch for one that must not; how
# long the program may take to start on a busy machine.
PATIENCE = 10.0
QUIET = 0.25
START_PATIENCE = 30.0


def wait_until(condition, what, timeout=PATIENCE):
    """The condition's first true value. While a window is being built or torn down, the
    accessibility tree can be half there: a lookup that fails then counts as not yet."""
    deadline = time.monotonic() + timeout
    failure = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except (GLib.Error, IndexError, StopIteration) as e:
            failure = e
        if time.monotonic() > deadline:
            raise AssertionError("waited %.1f s for %s%s" % (
                timeout, what, " (last: %r)" % failure if failure else ""))
        time.sleep(0.01)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def key(name):
    xdotool("key", name)


def click(accessible):
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    # The server takes the move before the click; no need to wait for the move.
    xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1")


def showing(accessible):
    try:
        return accessible.get_state_set().contains(Atspi.StateType.SHOWING)
    except GLib.Error:
        return False  # gone while we looked


def children(accessible):
    accessible.clear_cache()
    return [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]


def text_of(accessible):
    return Atspi.Text.get_text(accessible, 0, -1)


def counter_text(position, count):
    return "Patch %d of %d found." % (position, count)


def rows(*cli_args):
    """How many rows wendle-cli search gives for a filter: what Search Database must find."""
    out = subprocess.run([WENDLE_CLI, "--db", REFERENCE_DB, "search", *cli_args], check=True,
                         capture_output=True, text=True).stdout
    return len(out.splitlines()) - 1


class Window:
    """A window of the program as the accessibility interface shows it."""

    def __init__(self, accessible):
        self.accessible = accessible
        self._buttons = None
        self._counter = None

    def menu_bar(self):
        return next(c for c in children(self.accessible) if c.get_role_name() == "menu bar")

    def _find_controls(self):
        body = next(c for c in children(self.accessible) if c.get_role_name() != "menu bar")
        controls = children(body)
        self._buttons = {c.get_name(): c for c in controls if c.get_role_name() == "push button"}
        # The counter is the box at the top right, below the framed total.
        total = next(i for i, c in enumerate(controls) if c.get_role_name() == "panel")
        self._counter = controls[total + 1]

    def button(self, name):
        if self._buttons is None:
            self._find_controls()
        return self._buttons[name]

    def focused_button(self):
        self.button("Reset")
        for name, button in self._buttons.items():
            button.clear_cache()
            if button.get_state_set().contains(Atspi.StateType.FOCUSED):
                return name
        return None

    def counter(self):
        if self._counter is None:
            self._find_controls()
        return text_of(self._counter)

    def columns(self):
        """The list window's six columns, left to right, each as its lines."""
        found = []

        def walk(node):
            for c in children(node):
                if c.get_role_name() == "text":
                    found.append(c)
                elif c.get_role_name() not in ("menu bar", "scroll bar"):
                    walk(c)

        walk(self.accessible)
        if len(found) != 6:
            raise IndexError("%d columns" % len(found))
        return [text_of(c).splitlines() for c in found]

    def press(self, name):
        click(self.button(name))

    def choose(self, menu, item=None):
        """Clicks a menu on the menu bar, then one of its items."""
        entry = wait_until(
            lambda: next(c for c in children(self.menu_bar()) if c.get_name() == menu),
            "the menu %s on the menu bar" % menu)
        click(entry)
        if item is None:
            return entry
        popup = wait_until(lambda: next((p for p in children(entry) if showing(p)), None),
                           "the menu %s to open" % menu)
        target = wait_until(lambda: next(c for c in children(popup) if c.get_name() == item),
                            "%s in the menu %s" % (item, menu))
        wait_until(lambda: showing(target), "%s in the menu %s to show" % (item, menu))
        click(target)
        return entry


class Program:
    """One run of the desktop program over the demo database."""

    def __init__(self, first_window=MAIN_TITLE):
        """first_window: the title of the window it starts with, when not the main window."""
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_QPA_PLATFORM", None)
        self.process = subprocess.Popen([WENDLE], env=env, stdin=subprocess.DEVNULL)
        self.application = wait_until(self._find_application, "the program to start",
                                      START_PATIENCE)
        if first_window != MAIN_TITLE:
            self.first = self.wait_for_window(first_window, exact=True, timeout=START_PATIENCE)
            return
        self.main = self.wait_for_window(MAIN_TITLE, timeout=START_PATIENCE)
        wait_until(lambda: self.main.counter().startswith("Patch 0 of"), "the first Reset")

    def _find_application(self):
        desktop = Atspi.get_desktop(0)
        for application in children(desktop):
            try:
                if application.get_process_id() == self.process.pid:
                    return application
            except GLib.Error:
                pass
        return None

    def running(self):
        return self.process.poll() is None

    def _shown(self):
        if not self.running():
            return []
        try:
            return [w for w in children(self.application) if w is not None and showing(w)]
        except GLib.Error:
            return []  # the program ended while we looked

    def windows(self):
        """The titles of the windows on the screen, in no order."""
        return {w.get_name() for w in self._shown()}

    def window(self, title, exact=False):
        """The window on the screen with that title, or whose title begins so; or None."""
        def matches(name):
            return name == title if exact else name.startswith(title)

        return next((Window(w) for w in self._shown() if matches(w.get_name())), None)

    def wait_for_window(self, title, exact=False, timeout=PATIENCE):
        """The window once it is on the screen and has the keyboard."""
        def active():
            window = self.window(title, exact)
            if window is None:
                return None
            window.accessible.clear_cache()
            state = window.accessible.get_state_set()
            return window if state.contains(Atspi.StateType.ACTIVE) else None

        return wait_until(active, "the window '%s' to be active" % title.strip(), timeout)

    def open_old_window(self):
        """Old Patches on the main window's menu bar; the old window once past its Reset."""
        self.main.choose("Old Patches")
        old = self.wait_for_window(OLD_TITLE)
        wait_until(lambda: old.counter().startswith("Patch 0 of"), "the old window's Reset")
        return old

    def wait_until_closed(self, title, exact=False):
        wait_until(lambda: self.window(title, exact) is None, "the window '%s' to close" % title)

    def wait_for_end(self):
        try:
            return self.process.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end") from None

    def stop(self):
        if self.running():
            self.process.terminate()
            self.process.wait(PATIENCE)


class DisplayTest(unittest.TestCase):
    """Starts the program for each test and ends it afterwards, whatever happened."""

    program = None

    def setUp(self):
        self.program = Program()
        self.addCleanup(self._stop)

    def _stop(self):
        if self.program:
            self.program.stop()

    def restart(self):
        self.program.stop()
        self.program = Program()

    def expect_counter(self, window, expected, what):
        try:
            wait_until(lambda: window.counter() == expected, "the counter to read " + expected)
        except AssertionError:
            self.fail("%s: the counter reads %r, expected %r"
                      % (what, window.counter(), expected))

    def expect_quiet(self, window, counter, what):
        time.sleep(QUIET)
        self.assertTrue(self.program.running(), what + ": the program ended")
        self.assertEqual(window.counter(), counter, what)


# The keys tried after each button, in the order of the tables' columns.
KEYS = ["Return", "Escape", "Tab", "alt+r", "alt+e", "alt+n", "alt+i", "alt+p", "alt+l", "alt+x"]


def expected_counter(cell, counts):
    """"0/R" is the counter "Patch 0 of R found." with R from counts; "R-1/R" works too."""
    position, count = cell.split("/")
    return counter_text(eval(position, {}, counts), eval(count, {}, counts))


class ButtonKeys(DisplayTest):
    """Each key after each button of a browser window, as a table of what the user sees.

    A row: the button, the buttons clicked before it (to enable it), the counter after it,
    then one cell per key in KEYS. A cell is a counter ("1/S" reads "Patch 1 of S found."),
    "=" for no change, "Find" for Find's input box (answered with Escape, which leaves the
    prompt) or "closes" for the end of the window.
    """

    def open_window(self):
        raise NotImplementedError

    def run_table(self, table, counts, title):
        window = self.open_window()
        for button, before, after, cells in table:
            # Keys that must change nothing are pressed one after another, then watched once.
            quiet = [name for name, cell in zip(KEYS, cells) if cell == "="]
            cases = [(name, cell) for name, cell in zip(KEYS, cells) if cell != "="]
            for names, cell in [([name], cell) for name, cell in cases] + [(quiet, "=")]:
                what = "%s after %s" % (" ".join(names), button)
                if not self.program.running() or self.program.window(title) is None:
                    self.restart()
                    window = self.open_window()
                shown = self.press_button(window, button, before, after, counts, what)
                for name in names:
                    key(name)
                self.expect_outcome(window, cell, shown, counts, title, what)

    def press_button(self, window, button, before, after, counts, what):
        """Reset, the buttons that enable this one, then this one; the counter it shows."""
        window.press("Reset")
        self.expect_counter(window, counter_text(0, counts["R"]), what + " (Reset)")
        for step in before:
            window.press(step)
        if button == "Find":
            window.press("Find")
            self.program.wait_for_window("Search")
            xdotool("type", "Hash")
            key("Return")
            self.program.wait_until_closed("Search")
            shown = PROMPT
        else:
            window.press(button)
            shown = expected_counter(after, counts)
        self.expect_counter(window, shown, what + " (the button)")
        return shown

    def expect_outcome(self, window, cell, shown, counts, title, what):
        if cell == "=":
            self.expect_quiet(window, shown, what)
            self.assertIsNone(self.program.window("Search"), what)
        elif cell == "Find":
            self.program.wait_for_window("Search")
            key("Escape")
            self.program.wait_until_closed("Search")
            self.expect_counter(window, PROMPT, what)
        elif cell == "closes" and title == MAIN_TITLE:
            self.assertEqual(self.program.wait_for_end(), 0, what)
        elif cell == "closes":
            self.program.wait_until_closed(title)
            time.sleep(QUIET)
            self.assertTrue(self.program.running(), what)
        else:
            expected = expected_counter(cell, counts)
            if expected == shown:
                time.sleep(QUIET)  # an access key presses its button a moment later
            self.expect_counter(window, expected, what)
            self.assertIsNone(self.program.window("Search"), what)


def button_table(alt_n_without_next, escape):
    """The table of ButtonKeys for a browser window. Alt+N belongs to Fi&nd and &Next: while
    both are on it only moves the focus between them. alt_n_without_next: what it does while
    Next is off, which differs between the windows. escape: what Escape does ("=" in the main
    window; a secondary window "closes")."""
    n = alt_n_without_next
    e = escape
    return [
        # button, before, after, Enter, Escape, Tab, Alt+R, E, N, I, P, L, X
        ("Reset", [], "0/R", ["Find", e, "=", "0/R", "1/S", "=", "=", "=", "R/R", "closes"]),
        ("Search Database", [], "1/S",
         ["2/S", e, "=", "0/R", "1/S", "=", "=", "=", "S/S", "closes"]),
        ("Find", [], None, ["1/H", e, "=", "0/R", "1/H", n, "=", "=", "=", "closes"]),
        ("Next", [], "1/R", ["2/R", e, "=", "0/R", "1/S", "=", "0/R", "0/R", "R/R", "closes"]),
        ("Previous", ["Next", "Next"], "1/R",
         ["Find", e, "=", "0/R", "1/S", "=", "=", "=", "R/R", "closes"]),
        ("First", ["Next"], "0/R",
         ["Find", e, "=", "0/R", "1/S", "=", "=", "=", "R/R", "closes"]),
        ("Last", [], "R/R", ["0/R", e, "=", "0/R", "1/S", n, "0/R", "R-1/R", "=", "closes"]),
    ]


class MainWindowKeys(ButtonKeys):
    def open_window(self):
        return self.program.main

    def test_each_key_after_each_button(self):
        counts = {"R": rows("--reset"), "S": rows(), "H": rows("--text", "Hash")}
        # Here the menu I&ncorporated shares Alt+N too: with Next off it still only moves the
        # focus.
        self.run_table(button_table("=", "="), counts, MAIN_TITLE)

    def test_exit_ends_the_program(self):
        self.program.main.press("Exit")
        self.assertEqual(self.program.wait_for_end(), 0)


class OldWindowKeys(ButtonKeys):
    def open_window(self):
        return self.program.open_old_window()

    def test_each_key_after_each_button(self):
        counts = {"R": rows("--old", "--reset"), "S": rows("--old"),
                  "H": rows("--old", "--text", "Hash")}
        # With Next off, Alt+N is Find's alone and presses it. Escape closes this window.
        self.run_table(button_table("Find", "closes"), counts, OLD_TITLE)
        self.assertIsNotNone(self.program.window(MAIN_TITLE))

    def test_exit_closes_only_this_window(self):
        window = self.open_window()
        window.press("Exit")
        self.program.wait_until_closed(OLD_TITLE)
        time.sleep(QUIET)
        self.assertTrue(self.program.running())
        self.assertIsNotNone(self.program.window(MAIN_TITLE))


# The Status menu's captions (as shown, without the access-key marks) and the keywords that
# wendle-cli takes for them.
STATUS_KEYWORDS = {
    "Released": "RELEASED", "Withdrawn": "W/D", "Stalled": "STALLED", "Untried": "UNTRIED",
    "Limited": "LIMITED", "Superceded": "s/c", "Not Issued": "n/i", "Not Released": "n/r",
    "Obsolete": "OBSOLETE", "Restrctd": "RESTRCTD",
}


class MenuTest(DisplayTest):
    """Menus reached by clicks, as a user reaches them."""

    def items(self, window, menu):
        """The captions of a menu's items, read off the open menu, which is closed again."""
        entry = window.choose(menu)
        popup = wait_until(lambda: next((p for p in children(entry) if showing(p)), None),
                           "the menu %s to open" % menu)
        names = [c.get_name() for c in children(popup)
                 if c.get_role_name() == "menu item" and c.get_name()]
        key("Escape")
        wait_until(lambda: not showing(popup), "the menu %s to close" % menu)
        return names

    def check_filter_items(self, window, menu, cli_args, extra=(), adds_up=False):
        """Each item of a filter menu shows the prompt and puts the focus on Search Database,
        so Enter then finds what wendle-cli search finds for the same filter. An item replaces
        the one ticked before it, or with adds_up, adds to it: then Reset comes first."""
        names = self.items(window, menu)
        self.assertTrue(names, menu)
        for i, name in enumerate(names):
            what = "%s > %s" % (menu, name)
            count = rows(*extra, *cli_args(name))
            if i == 0 or adds_up:
                window.press("Reset")
                wait_until(lambda: window.counter().startswith("Patch 0 of"), what + " (Reset)")
            window.choose(menu, name)
            self.expect_counter(window, PROMPT, what)
            self.assertEqual(window.focused_button(), "Search Database", what)
            key("Return")
            self.expect_counter(window, counter_text(1 if count else 0, count), what + ", Enter")
            self.assertIsNone(self.program.window("Search"), what + ": Find's box came up")
        return names

    def dialog_then_escape(self, window, menu, item, title):
        """The item opens a dialog; Escape closes it and leaves the window as it was."""
        counter = window.counter()
        before = self.program.windows()
        window.choose(menu, item)
        if title is None:
            opened = wait_until(lambda: self.program.windows() - before,
                                "a dialog from %s > %s" % (menu, item))
            title = next(iter(opened))
        self.program.wait_for_window(title, exact=True)
        key("Escape")
        self.program.wait_until_closed(title, exact=True)
        self.assertTrue(self.program.running())
        return counter

    def window_then_exit(self, window, menu, item, title, close=("File", "Exit")):
        """The item opens a window, which its own File > Exit closes again."""
        window.choose(menu, item)
        opened = self.program.wait_for_window(title)
        opened.choose(*close)
        self.program.wait_until_closed(title)
        self.assertTrue(self.program.running())

    def check_list_window(self, window, repeats_last_row):
        """Display Patch List, then More, then Exit of the list window."""
        window.choose("Display Patch List")
        listed = self.program.wait_for_window("Patch List")
        first = wait_until(lambda: listed.columns()[5], "the first page")
        patches = wait_until(lambda: listed.columns()[0], "the first page's patches")
        self.assertEqual(len(patches), 35)
        self.assertEqual(first[-2:], ["", FIRST_PAGE_NOTE])
        listed.choose("More")
        wait_until(lambda: listed.columns()[5][-1:] == [MORE_PAGE_NOTE], "the next page")
        following = listed.columns()[0]
        self.assertEqual(len(following), 35)
        self.assertEqual(following[0] == patches[-1], repeats_last_row, (patches, following))
        counter = window.counter()
        listed.choose("File", "Exit")
        self.program.wait_until_closed("Patch List")
        time.sleep(QUIET)
        self.assertTrue(self.program.running())
        self.assertEqual(window.counter(), counter)


class MainWindowMenus(MenuTest):
    def test_filter_menus(self):
        main = self.program.main
        self.check_filter_items(main, "Software Level", lambda name: ["--level", name])
        self.check_filter_items(main, "Application", lambda name: ["--application", name])
        statuses = self.check_filter_items(
            main, "Status",
            lambda name: [] if name == "All" else ["--status", STATUS_KEYWORDS[name]],
            adds_up=True)
        self.assertEqual(set(statuses), set(STATUS_KEYWORDS) | {"All"})
        self.check_filter_items(main, "Recommended", lambda name: ["--recommended"])
        # Incorporated counts at the next search; it asks for nothing now.
        counter = main.counter()
        for _ in range(2):
            main.choose("Incorporated", "Incorporated")
            self.expect_quiet(main, counter, "Incorporated")

    def test_file_menu(self):
        main = self.program.main
        self.assertEqual(self.items(main, "File"), [
            "Check Patch List For Later Released Patches.",
            "Check Patch List Against A Software Level...", "Switches...",
            "Import Existing Database...", "What Changed...", "Exit"])
        counter = main.counter()
        self.dialog_then_escape(main, "File", "Check Patch List For Later Released Patches.",
                                None)
        self.dialog_then_escape(main, "File", "Check Patch List Against A Software Level...",
                                "Software Level")
        self.dialog_then_escape(main, "File", "Import Existing Database...",
                                "Import Existing Database")
        self.window_then_exit(main, "File", "What Changed...", "What Changed")
        self.window_then_exit(main, "File", "Switches...", "Switches")
        self.expect_quiet(main, counter, "the File menu")
        main.choose("File", "Exit")
        self.assertEqual(self.program.wait_for_end(), 0)

    def test_commands_and_help(self):
        main = self.program.main
        counter = main.counter()
        main.choose("Old Patches")
        old = self.program.wait_for_window(OLD_TITLE)
        old.press("Exit")
        self.program.wait_until_closed(OLD_TITLE)
        main.choose("Firmware")
        firmware = self.program.wait_for_window("Firmware.")
        firmware.choose("File", "Exit")
        self.program.wait_until_closed("Firmware.")
        self.dialog_then_escape(main, "Update", None, "Location of fullyav.out file")
        self.expect_counter(main, counter, "Update cancelled")  # and the table reset
        self.check_list_window(main, repeats_last_row=True)
        self.assertEqual(self.items(main, "Help"), ["Help", "Support", "About"])
        self.window_then_exit(main, "Help", "Help", "Help")
        self.dialog_then_escape(main, "Help", "Support", "Support for the Nyvo Wendle ")
        self.dialog_then_escape(main, "Help", "About", "Nyvo Wendle")
        self.expect_quiet(main, counter, "the commands and Help")


class OldWindowMenus(MenuTest):
    def test_filter_menus(self):
        old = self.program.open_old_window()
        levels = self.check_filter_items(old, "Software Level", lambda name: ["--level", name],
                                         extra=["--old"])
        self.assertEqual(len(levels), 18)
        self.check_filter_items(old, "Application", lambda name: ["--application", name],
                                extra=["--old"])

    def test_commands_and_help(self):
        old = self.program.open_old_window()
        self.check_list_window(old, repeats_last_row=False)
        self.window_then_exit(old, "Help", "Help", "Help")
        self.assertEqual(self.items(old, "File"), ["Exit"])
        old.choose("File", "Exit")
        self.program.wait_until_closed(OLD_TITLE)
        old = self.program.open_old_window()
        old.choose("Latest Patches")
        self.program.wait_until_closed(OLD_TITLE)
        time.sleep(QUIET)
        self.assertTrue(self.program.running())
        self.assertIsNotNone(self.program.window(MAIN_TITLE))


# The keyboard audit: each window of the program, opened as a user opens it. A row: the title
# (exact or the start of it), the row of the window it is opened from (None for the main
# window), and how it is opened from there. A window's row comes after the rows of the
# windows opened from it, whose Escape leaves it open and in front.
def _choose(*path):
    return lambda test, opener: opener.choose(*path)


def _check_a_listing(test, opener):
    """File > Check Patch List: the file dialog, answered by typing the listing's path."""
    before = test.program.windows()
    opener.choose("File", "Check Patch List For Later Released Patches.")
    asked = wait_until(lambda: test.program.windows() - before, "the file dialog")
    test.program.wait_for_window(next(iter(asked)), exact=True)
    key("ctrl+a")
    xdotool("type", "--delay", "20", test.listing)
    key("Return")


AUDITED = [
    # name, title, exact title, opened from, how
    ("main", MAIN_TITLE, False, None, None),
    ("firmware", "Firmware.", False, "main", _choose("Firmware")),
    ("patch list", "Patch List", True, "main", _choose("Display Patch List")),
    ("help", "Help", True, "main", _choose("Help", "Help")),
    ("what changed", "What Changed", True, "main",
     _choose("File", "What Changed...")),
    ("check report", "Wendle", True, "main", _check_a_listing),
    # Enter on the table's current row, the one switch; the Switches window opens first.
    ("switch report", "Wendle - switch alpha", True, "switches",
     lambda test, opener: key("Return")),
    ("switches", "Switches", True, "main", _choose("File", "Switches...")),
    ("old patch list", "Patch List", True, "old patches", _choose("Display Patch List")),
    ("old help", "Help", True, "old patches", _choose("Help", "Help")),
    ("old patches", OLD_TITLE, False, "main", lambda test, opener: opener.choose("Old Patches")),
]

# Access keys that the described captions share, by menu ("" for the menu bar) and key.
SHARED_KEYS = {("", "s"), ("Application", "a"), ("Application", "o"), ("Application", "p"),
               ("Status", "u")}

_FOCUSABLE = (Atspi.StateType.FOCUSABLE, Atspi.StateType.SHOWING, Atspi.StateType.SENSITIVE)
# A control that Tab reaches as a whole: what is inside it is its own business.
_WHOLE = ("table", "tree table", "text", "push button", "check box", "combo box", "list")
_OUTSIDE = ("menu bar", "scroll bar")
# Text that the mouse may select is focusable by a click, but it is not a control Tab stops at.
_NOT_CONTROLS = ("label",)


def controls(window):
    """The window's focusable controls, each by its path of child indexes."""
    found = {}

    def walk(node, path):
        for i, c in enumerate(children(node)):
            role = c.get_role_name()
            if role in _OUTSIDE:
                continue
            states = c.get_state_set()
            if role not in _NOT_CONTROLS and all(states.contains(s) for s in _FOCUSABLE):
                found[path + (i,)] = c
            if role not in _WHOLE:
                walk(c, path + (i,))

    walk(window.accessible, ())
    return found


def focused(window):
    """The path of the control that has the keyboard, or None."""
    def walk(node, path):
        for i, c in enumerate(children(node)):
            if c.get_role_name() in _OUTSIDE:
                continue
            if c.get_state_set().contains(Atspi.StateType.FOCUSED):
                return path + (i,)
            if c.get_role_name() not in _WHOLE:
                found = walk(c, path + (i,))
                if found:
                    return found
        return None

    return walk(window.accessible, ())


def labels_above(window):
    """Each caption with the control it stands right above: (caption, control)."""
    found = []
    captions = []

    def walk(node):
        for c in children(node):
            role = c.get_role_name()
            if role == "label" and c.get_name().strip():
                captions.append(c)
            elif role not in _OUTSIDE + _WHOLE:
                walk(c)

    walk(window.accessible)
    for control in controls(window).values():
        box = control.get_extents(Atspi.CoordType.SCREEN)
        for caption in captions:
            above = caption.get_extents(Atspi.CoordType.SCREEN)
            overlap = min(box.x + box.width, above.x + above.width) - max(box.x, above.x)
            if 0 <= box.y - (above.y + above.height) <= 3 and overlap * 2 >= above.width:
                found.append((caption, control))
    return found


def access_keys(window):
    """Each menu's items with their access keys: {menu: [(item, key)]}, the bar as ""."""
    def key_of(item):
        try:
            binding = Atspi.Action.get_key_binding(item, 0)
        except GLib.Error:
            return ""
        return binding.rsplit("+", 1)[-1].lower() if binding else ""

    menus = {"": []}
    if not any(c.get_role_name() == "menu bar" for c in children(window.accessible)):
        return {}
    for entry in children(window.menu_bar()):
        menus[""].append((entry.get_name(), key_of(entry)))
        for popup in children(entry):
            menus[entry.get_name()] = [(item.get_name(), key_of(item)) for item in children(popup)
                                       if item.get_role_name() != "separator"]
    return menus


class WindowsTest(DisplayTest):
    """Opens the windows of AUDITED, each from its opener, over a folder of one switch."""

    def setUp(self):
        # One switch listing, in the folder the Switches window reads, and a listing to check.
        data = os.environ.get("XDG_DATA_HOME", os.path.expanduser("~/.local/share"))
        self.database = os.path.join(data, "Wendle", "full.db")
        folder = os.path.join(data, "Wendle", "switches")
        os.makedirs(folder, exist_ok=True)
        self.listing = os.path.join(folder, "alpha.txt")
        with open(self.listing, "wb") as f:
            f.write(b"00101  2 A  Routing fault\r\n")
        super().setUp()
        self.rows = {row[0]: row for row in AUDITED}

    def open(self, name):
        """The window of that row, opened from its opener (opened first where it is not)."""
        _, title, exact, opener, how = self.rows[name]
        if opener is None:
            return self.program.main
        shown = self.program.window(title, exact)
        if shown is not None:
            return self.activate(name)
        opened_from = self.activate(opener)
        how(self, opened_from)
        window = self.program.wait_for_window(title, exact)
        if name == "old patches":
            wait_until(lambda: window.counter().startswith("Patch 0 of"), "the old window's Reset")
        return window

    def activate(self, name):
        """The window of that row, opened, with the keyboard."""
        _, title, exact, _, _ = self.rows[name]
        window = self.program.window(title, exact)
        if window is None:
            return self.open(name)
        if not window.accessible.get_state_set().contains(Atspi.StateType.ACTIVE):
            click(window.accessible)  # as a user brings a window forward
        return self.program.wait_for_window(title, exact)


class KeyboardAudit(WindowsTest):
    """Every window by keyboard alone and through a screen reader, one table of windows."""

    def test_every_window(self):
        for name, title, exact, opener, _ in AUDITED:
            with self.subTest(window=name):
                try:
                    window = self.open(name)
                    self.check_tab_order(name, window)
                    self.check_names(name, window)
                    self.check_access_keys(name, window)
                    self.check_escape(name, window, title, exact, opener)
                finally:
                    self.close_after_failure(title, exact, opener)
        with self.subTest(window="first start"):
            self.check_first_start()

    def check_first_start(self):
        """The dialog of a start without a database: the same audit, but Escape leaves it
        (only Quit ends the program), and Enter on the focused Quit quits rather than
        pressing the default choice."""
        self.program.stop()
        os.rename(self.database, self.database + ".kept")
        self.addCleanup(os.rename, self.database + ".kept", self.database)
        self.program = Program(first_window="Wendle")
        dialog = self.program.first
        self.check_tab_order("first start", dialog)
        self.check_names("first start", dialog)
        for choice in controls(dialog).values():
            if choice.get_name() != "Quit":
                self.assertTrue(choice.get_description(), choice.get_name())
        key("Escape")
        time.sleep(QUIET)
        self.assertIsNotNone(self.program.window("Wendle", exact=True), "Escape")
        quit_button = next(c for c in controls(dialog).values() if c.get_name() == "Quit")
        for _ in range(len(controls(dialog))):
            quit_button.clear_cache()
            if quit_button.get_state_set().contains(Atspi.StateType.FOCUSED):
                break
            key("Tab")
            time.sleep(QUIET)
        key("Return")
        self.assertEqual(self.program.wait_for_end(), 0)
        self.assertFalse(os.path.exists(self.database))

    def close_after_failure(self, title, exact, opener):
        """A window that failed its audit is closed, so that the next row starts afresh."""
        shown = self.program.window(title, exact) if opener else None
        if shown is not None:
            shown.choose("File", "Exit")
            self.program.wait_until_closed(title, exact)

    def check_tab_order(self, name, window):
        """(a) Tab, then Shift+Tab, from where the focus is: every control once, and back."""
        reachable = controls(window)
        self.assertTrue(reachable, name)
        if focused(window) is None:
            key("Tab")
        start = wait_until(lambda: focused(window), "the focus in " + name)
        for keys in ("Tab", "shift+Tab"):
            visited = [start]
            for _ in range(len(reachable)):
                before = visited[-1]
                key(keys)
                if len(reachable) == 1:
                    time.sleep(QUIET)
                    visited.append(focused(window))
                    continue
                visited.append(wait_until(
                    lambda: (lambda now: now if now and now != before else None)(focused(window)),
                    "%s to leave %r in %s" % (keys, reachable[before].get_name(), name)))
            self.assertEqual(set(visited), set(reachable),
                             "%s: %s misses %s" % (name, keys, [
                                 reachable[p].get_name() for p in set(reachable) - set(visited)]))
            self.assertEqual(visited[-1], start, "%s: %s does not come back (went %s)" % (
                name, keys, [reachable[p].get_name() if p in reachable else p for p in visited]))

    def check_names(self, name, window):
        """(b) Every control says what it is; a caption above a box is the box's label."""
        for control in controls(window).values():
            self.assertTrue(control.get_name().strip(), "%s: a %s without a name" % (
                name, control.get_role_name()))
        for caption, control in labels_above(window):
            labelled_by = [r.get_target(0).get_name() for r in control.get_relation_set()
                           if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
            self.assertIn(caption.get_name(), labelled_by,
                          "%s: %r is not labelled by the caption above it" % (
                              name, control.get_name()))

    def check_access_keys(self, name, window):
        """(d) No two items of a menu share an access key, but where the captions are the
        described ones."""
        for menu, items in access_keys(window).items():
            owners = {}
            for item, access in items:
                if access and (menu, access) not in SHARED_KEYS:
                    self.assertNotIn(access, owners, "%s, menu %r: %r and %r share %s" % (
                        name, menu, owners.get(access), item, access))
                    owners[access] = item

    def check_escape(self, name, window, title, exact, opener):
        """(c) Escape closes a secondary window, and the window that opened it has the
        keyboard again; the main window stays."""
        key("Escape")
        if opener is None:
            time.sleep(QUIET)
            self.assertTrue(self.program.running(), name)
            self.assertIsNotNone(self.program.window(MAIN_TITLE), name)
            return
        self.program.wait_until_closed(title, exact)
        _, opener_title, opener_exact, _, _ = self.rows[opener]
        self.program.wait_for_window(opener_title, opener_exact)


class DialogFocus(WindowsTest):
    """After a dialog the window that asked has the keyboard again. Save Report's "already
    exists" question once gave it to the main window now and then, where Alt+F X next ended
    the program."""

    def test_save_report_over_a_file_then_exit(self):
        target = os.path.join(os.path.dirname(self.listing), "..", "alpha-report.txt")
        target = os.path.normpath(target)
        with open(target, "wb") as f:
            f.write(b"an older report\r\n")
        switches = self.open("switches")
        for attempt in range(3):
            what = "save %d" % (attempt + 1)
            switches.choose("File", "Save Report...")
            self.program.wait_for_window("Save Report", exact=True)
            key("ctrl+a")
            xdotool("type", "--delay", "20", target)
            key("Return")
            # The question carries the file dialog's title.
            wait_until(lambda: [w.get_name() for w in self.program._shown()].count(
                "Save Report") == 2, "the question whether to replace the file (%s)" % what)
            time.sleep(QUIET)
            key("alt+y")
            self.program.wait_until_closed("Save Report", exact=True)
            self.program.wait_for_window("Switches", exact=True)
            time.sleep(QUIET)
            self.program.wait_for_window("Switches", exact=True)
        key("alt+f")
        key("x")
        self.program.wait_until_closed("Switches", exact=True)
        time.sleep(QUIET)
        self.assertTrue(self.program.running())
        with open(target, "rb") as f:
            self.assertNotEqual(f.read(), b"an older report\r\n")
