#!/usr/bin/python3
"""The real program by keyboard alone, read as a screen reader reads it.

Starts `wendlemark` (argv[1]) in a throwaway home seeded with one S3 account
and one pairing, on the X display of the caller, with Qt's AT-SPI bridge on
an accessibility bus of this test's own D-Bus session (run it through
run_keyboard_tree_test.sh). It presses keys with XTEST (xdotool) and after
every Tab reads the tree through pyatspi: exactly one control reports the
focus, it is showing and named, and it is not behind an open sheet. Each
walk covers a screen: the home screen and its sections, the storage-kind
chooser, the three account forms, the pairing form, the filter manager and
its rule form, and Settings; every control of the screen that is enabled
and focusable must have been reached, and the controls that cannot act are
announced as disabled.
"""
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

import pyatspi

PROGRAM = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def seed(home):
    support = os.path.join(home, ".local/share/wendlemark")
    os.makedirs(support)
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    folder = os.path.join(home, "Documents")
    os.makedirs(folder)
    # A file of the first schema version: the program migrates it, marks the
    # onboarding done (there are accounts) and gives the pairing the
    # recommended filter rules.
    db = sqlite3.connect(os.path.join(support, "wendlemark.db"))
    db.executescript(
        "CREATE TABLE accounts (id TEXT PRIMARY KEY, label TEXT NOT NULL, type TEXT NOT NULL"
        " DEFAULT 's3', endpoint TEXT NOT NULL, port INTEGER, use_ssl INTEGER NOT NULL,"
        " region TEXT NOT NULL, bucket TEXT NOT NULL);"
        "CREATE TABLE pairings (id TEXT PRIMARY KEY, name TEXT NOT NULL, local_path TEXT NOT NULL,"
        " account_id TEXT NOT NULL, remote_prefix TEXT NOT NULL, direction TEXT NOT NULL);"
        "CREATE TABLE activity (id INTEGER PRIMARY KEY AUTOINCREMENT, pairing_id TEXT NOT NULL,"
        " started_at_ms INTEGER NOT NULL, report_json TEXT NOT NULL);"
        "PRAGMA user_version = 1;")
    db.execute("INSERT INTO accounts VALUES ('a1', 'Office', 's3', '127.0.0.1', 9, 0,"
               " 'us-east-1', 'docs')")
    db.execute("INSERT INTO pairings VALUES ('p1', 'Documents', ?, 'a1', 'docs/', 'twoWay')",
               (folder,))
    db.commit()
    db.close()


def start(home):
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/.local/share",
               XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache",
               XDG_RUNTIME_DIR=home + "/run", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_QUICK_BACKEND="software", LANGUAGE="en", LC_ALL="C.UTF-8")
    env.pop("QT_QPA_PLATFORM", None)
    return subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(home, "program.log"), "w"))


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "wendlemark":
            return app
    return None


def nodes(node, out=None):
    """Every node under `node` with its state, depth first; what is not
    showing is read without its children (a page under the current one)."""
    out = [] if out is None else out
    try:
        state = node.getState()
        out.append((node, state))
        if not state.contains(pyatspi.STATE_SHOWING) and node.getRole() != pyatspi.ROLE_APPLICATION:
            return out
        for child in node:
            if child is not None:
                nodes(child, out)
    except Exception:  # a node that went while it was read
        pass
    return out


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name)


CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
}


class Program:
    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="wendlemark-a11y-")
        seed(self.home)
        self.process = start(self.home)
        deadline = time.time() + 20
        self.app = None
        while time.time() < deadline:
            self.app = application()
            if self.app is not None and self.app.childCount > 0:
                break
            time.sleep(0.1)
        if self.app is None:
            raise SystemExit("the program never showed in the accessibility tree")
        window = ""
        while time.time() < deadline and not window:
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Wendlemark$"],
                                    capture_output=True, text=True).stdout.split()
            window = window[0] if window else ""
            time.sleep(0.1)
        # No window manager: the window takes the keyboard from the test.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        self.settle()

    def settle(self, seconds=0.08):
        time.sleep(seconds)

    def key(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "60"] + list(names), check=True)
        self.settle()

    def tree(self):
        return nodes(self.app)

    def focused(self):
        """The focused control: the deepest node that reports the focus."""
        found = [n for n, s in self.tree() if s.contains(pyatspi.STATE_FOCUSED)]
        return found[-1] if found else None

    def showing_controls(self):
        out = []
        for node, state in self.tree():
            if node.getRole() in CONTROL_ROLES and state.contains(pyatspi.STATE_SHOWING):
                out.append((node, state))
        return out

    def quit(self):
        self.process.kill()
        self.process.wait()


def key_of(node):
    return (node.getRoleName(), node.name)


def walk(program, screen, presses=60, expect=(), must_be_disabled=()):
    """Tabs through `screen` until the focus comes back to where it began
    (or `presses` run out); every Tab must report one named, showing
    focused control. Then every enabled focusable control showing must
    have been among them; the names in `must_be_disabled` are announced as
    disabled."""
    started = time.time()
    controls = program.showing_controls()
    seen = []
    first = None
    for press in range(presses):
        program.key("Tab")
        node = program.focused()
        if node is None:
            fail("%s: Tab %d: no accessible object reports the focus" % (screen, press + 1))
            continue
        state = node.getState()
        if not state.contains(pyatspi.STATE_SHOWING):
            fail("%s: Tab %d: the focused %s is not showing" % (screen, press + 1, describe(node)))
        if node.getRole() not in CONTROL_ROLES:
            fail("%s: Tab %d: the focus is on %s, not a control" % (screen, press + 1,
                                                                     describe(node)))
        if not node.name:
            fail("%s: Tab %d: the focused %s has no name" % (screen, press + 1, describe(node)))
        k = key_of(node)
        if k == first and len(seen) > 1:
            break
        if first is None:
            first = k
        seen.append(k)
    reached = set(seen)
    for node, state in controls:
        if (state.contains(pyatspi.STATE_ENABLED) and state.contains(pyatspi.STATE_FOCUSABLE)
                and key_of(node) not in reached):
            fail("%s: %s is never reached by Tab" % (screen, describe(node)))
    names = [k[1] for k in seen]
    for name in expect:
        if name not in names:
            fail("%s: Tab never reaches %r (reached: %s)" % (screen, name, names))
    for name in must_be_disabled:
        matching = [(n, s) for n, s in controls if n.name == name]
        if not matching:
            fail("%s: no control %r" % (screen, name))
        for node, state in matching:
            if state.contains(pyatspi.STATE_ENABLED) or state.contains(pyatspi.STATE_SENSITIVE):
                fail("%s: %s cannot act but is announced as enabled" % (screen, describe(node)))
    print("%s: %d Tab stops in %.1f s: %s" % (screen, len(seen), time.time() - started, names),
          flush=True)
    return names


def press_named(program, name, key="Return", presses=60):
    """Tabs to the control named `name` and presses `key` on it."""
    for _ in range(presses):
        node = program.focused()
        if node is not None and node.name == name:
            program.key(key)
            program.settle(0.4)
            return True
        program.key("Tab")
    fail("never reached %r to press it" % name)
    return False


def window_children(program):
    frame = program.app.getChildAtIndex(0)
    return [n for n, _ in nodes(frame)]


def check_covered(program, screen, home_names):
    """Nothing of the home screen is in the tree while a sheet is open."""
    names = {n.name for n in window_children(program) if n.name}
    behind = sorted(names & set(home_names))
    if behind:
        fail("%s: the home screen behind the sheet is in the tree: %s" % (screen, behind))


def main():
    program = Program()
    try:
        home = walk(program, "home (pairings)",
                    expect=("Pairings", "Accounts", "Activity", "Settings", "New pairing",
                            "Sync all", "Documents. Never synced"))
        home_names = ("Pairings", "Accounts", "Activity", "Settings", "Sync all")

        # The sections, by Return on the sidebar.
        for section in ("Accounts", "Activity", "Settings"):
            if press_named(program, section):
                walk(program, section.lower())
        # A file dialog is a window of its own: once it has gone, the keys
        # reach the program again.
        if press_named(program, "Import setup"):
            program.settle(1.5)
            program.key("Escape")
            program.settle(0.8)
            program.key("Tab")
            node = program.focused()
            if node is None or node.name != "Show setup code":
                fail("the Tab after the file dialog reaches %s, not Show setup code"
                     % (describe(node) if node else "nothing"))
        # Settings: the three switches are Tab stops (walked above); back to
        # the accounts and into the kind chooser.
        press_named(program, "Accounts")
        press_named(program, "Add account")
        check_covered(program, "kind chooser", home_names)
        walk(program, "kind chooser")
        for kind in ("S3-compatible", "WebDAV", "SFTP"):
            node = program.focused()
            # The chooser's rows: the focus starts on the first kind.
            if not press_named(program, kind):
                continue
            check_covered(program, "%s form" % kind, home_names)
            walk(program, "%s form" % kind, presses=80)
            program.key("Escape")
            program.settle(0.5)
            press_named(program, "Add account")
        program.key("Escape")
        program.settle(0.5)

        # The pairing form, from the sidebar. The folder dialog is a window
        # of its own: once it has gone, the keyboard is back on "Choose".
        press_named(program, "New pairing")
        check_covered(program, "pairing form", home_names)
        walk(program, "pairing form", presses=80)
        if press_named(program, "Choose folder"):
            program.settle(1.5)
            program.key("Escape")
            program.settle(0.8)
            node = program.focused()
            if node is None or node.name != "Choose folder":
                fail("after the folder dialog the focus is on %s, not on Choose folder"
                     % (describe(node) if node else "nothing"))
            program.key("Tab")
            node = program.focused()
            if node is None or node.name != "Push":
                fail("the Tab after the folder dialog reaches %s, not Push"
                     % (describe(node) if node else "nothing"))
        program.key("Escape")
        program.settle(0.5)

        # The detail page (Return on the pairing's row), its filter rules,
        # the rule form, and Escape back out of each.
        press_named(program, "Pairings")
        press_named(program, "Documents. Never synced")
        walk(program, "detail page")
        # Paused, the pairing cannot sync: Sync now is announced disabled
        # and the Tab key passes it by.
        press_named(program, "Pause syncing")
        names = walk(program, "detail page, paused", must_be_disabled=("Sync now",))
        if "Sync now" in names:
            fail("detail page, paused: Tab stops on Sync now, which cannot act")
        press_named(program, "Resume syncing")
        press_named(program, "Filters: 4 active rules")
        walk(program, "filter manager", presses=80)
        press_named(program, "Add rule")
        check_covered(program, "rule form", home_names)
        walk(program, "rule form", presses=80)
        program.key("Escape")
        program.settle(0.5)
        program.key("Escape")
        program.settle(0.6)
        program.key("Escape")
        program.settle(0.6)
        node = program.focused()
        names = {n.name for n in window_children(program)}
        if "Sync all" not in names:
            fail("Escape did not leave the detail and filter pages for the home screen")
    finally:
        program.quit()
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("all screens read whole by keyboard")


main()
