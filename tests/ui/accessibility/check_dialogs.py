#!/usr/bin/python3
"""check_dialogs.py HOST: opens every dialog HOST lists (lumen_dialog_host --list), one at a
time, and checks it the way a screen reader meets it, over AT-SPI:
  - every focusable control that shows has a name, and so has the dialog;
  - every list with lines has a current line;
  - every combo box's value can be read;
  - on opening, the focus lands on something that can be read: a list's current line, never
    the bare list;
  - in a list that takes Delete, the line then current is told (on another, still living
    object, so Orca does not read the whole dialog again);
  - in a dialog with pages on tabs, the focused control is inside a group named after the
    page shown (a screen reader says the name as the focus enters the page, the tab row
    taking no focus), and no unnamed part a screen reader would still say lies between;
  - Escape closes the dialog.
Prints one row per dialog and exits 1 when any check fails. With --faulty, checks instead that
each dialog HOST builds wrong on purpose (--list-faulty) fails the check it names, so a check
that passes everything is caught. Needs DISPLAY and a session bus (run_checks.sh gives both)."""
import os
import select
import subprocess
import sys
import time

import gi
gi.require_version('Atspi', '2.0')
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

INTERACTIVE = {'push button', 'check box', 'radio button', 'combo box', 'text', 'list', 'list box',
               'spin button', 'slider', 'page tab', 'menu item', 'check menu item',
               'toggle button', 'table', 'tree', 'tree table', 'list item', 'table cell',
               'password text', 'entry'}
LISTS = {'list', 'list box', 'table', 'tree', 'tree table'}
WAIT = 15.0  # seconds for anything the dialog should do; never reached when all is well

focus_events = []  # (accessible, role, name) of every focus gained, oldest first


def on_focus(event):
    if not event.detail1:
        return
    try:
        focus_events.append((event.source, event.source.getRoleName(), event.source.name or ''))
    except Exception:
        pass


def pump(seconds=0.0):
    """Delivers pending AT-SPI events; waits up to `seconds` for more."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(condition, seconds=WAIT):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump()
        try:
            result = condition()
        except Exception:
            result = None
        if result:
            return result
        time.sleep(0.05)
    return None


def states(obj):
    try:
        return obj.getState()
    except Exception:
        return None


def has(obj, state):
    s = states(obj)
    return s is not None and s.contains(state)


def alive(obj):
    try:
        obj.getRole()
        return True
    except Exception:
        return False


def descendants(obj):
    out = []
    for i in range(min(obj.childCount, 2000)):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        out.append(child)
        out.extend(descendants(child))
    return out


def find_app(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def active_dialog(app):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and has(window, pyatspi.STATE_ACTIVE) and \
                has(window, pyatspi.STATE_SHOWING):
            return window
    return None


def focused_leaf(dialog):
    """The focused object the screen reader should be on: the deepest focusable one that has
    the focus (an item view's current line inside the focused view)."""
    leaf = None
    for obj in descendants(dialog):
        if has(obj, pyatspi.STATE_FOCUSED) and has(obj, pyatspi.STATE_FOCUSABLE) and \
                has(obj, pyatspi.STATE_SHOWING) and not idle_page_tab(obj) and \
                not line_of_unfocused_list(obj):
            leaf = obj
    return leaf


def line_of_unfocused_list(obj):
    """Qt 6.4 calls the current line of an item view focused (and showing) even when the view
    has no focus or is hidden (a list beside the focused control, or on another page)."""
    try:
        return obj.parent is not None and obj.parent.getRoleName() in LISTS and \
            not (has(obj.parent, pyatspi.STATE_SHOWING) and has(obj.parent, pyatspi.STATE_FOCUSED))
    except Exception:
        return False


def idle_page_tab(obj):
    """Qt 6.4 marks the current page tab focused whatever has the focus; it has it only when
    its tab list has."""
    try:
        if obj.getRoleName() != 'page tab':
            return False
        return not has(obj.parent, pyatspi.STATE_FOCUSED)
    except Exception:
        return False


def combo_value(combo):
    """What Orca can read as a combo box's value: its text, else a selected child."""
    if 'Text' in pyatspi.listInterfaces(combo):
        text = combo.queryText()
        value = text.getText(0, text.characterCount)
        if value:
            return value
    for candidate in [combo] + ([combo.getChildAtIndex(0)] if combo.childCount else []):
        try:
            selection = candidate.querySelection()
            if selection.nSelectedChildren == 1:
                return selection.getSelectedChild(0).name
        except Exception:
            pass
    return ''


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


class Host:
    def __init__(self, program, name):
        env = dict(os.environ, QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1',
                   QT_ACCESSIBILITY='1')
        self.process = subprocess.Popen([program, name, '--cue'], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = []

    def on_bus(self):
        """This host's application on the accessibility bus (not one that is going away)."""
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.name == 'lumen_dialog_host' and \
                        app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                pass
        return None

    def cue(self):
        """Lets the host open its dialog."""
        self.process.stdin.write('go\n')
        self.process.stdin.flush()

    def said(self, word):
        """Whether the host printed a line starting with `word` (reads what is there)."""
        while select.select([self.process.stdout], [], [], 0)[0]:
            line = self.process.stdout.readline()
            if not line:
                break
            self.lines.append(line.strip())
        return any(line.startswith(word) for line in self.lines)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stdin.close()


def check_dialog(program, name, list_keys):
    """Returns {check: message} of the failed checks (empty when all pass)."""
    failed = {}
    focus_events.clear()
    host = Host(program, name)
    try:
        # Opened only once the host is on the bus: its focus event must not go out unheard.
        if not wait_for(host.on_bus):
            return {'open': 'the host did not come on the accessibility bus'}
        host.cue()
        if not wait_for(lambda: host.said('open')):
            return {'open': 'the dialog did not open'}
        app = wait_for(lambda: find_app('lumen_dialog_host'))
        dialog = app and wait_for(lambda: active_dialog(app))
        if dialog is None:
            return {'open': 'no active dialog on the accessibility bus'}
        # The focus has settled once the screen reader was told about the focused control.
        leaf = wait_for(lambda: (lambda f: f if f is not None and focus_events and
                                 focus_events[-1][0] == f else None)(focused_leaf(dialog)))
        told = focus_events[-1] if focus_events else None

        if not (dialog.name or '').strip():
            failed['names'] = 'the dialog has no title'
        for obj in descendants(dialog):
            role = obj.getRoleName()
            if role in INTERACTIVE and has(obj, pyatspi.STATE_FOCUSABLE) and \
                    has(obj, pyatspi.STATE_SHOWING) and not (obj.name or '').strip():
                failed['names'] = '%s without a name' % role
            if role in LISTS and has(obj, pyatspi.STATE_SHOWING) and obj.childCount > 0:
                items = descendants(obj)
                if not any(has(i, pyatspi.STATE_FOCUSED) or has(i, pyatspi.STATE_SELECTED)
                           for i in items):
                    failed['current line'] = 'list %r has no current line' % obj.name
            if role == 'combo box' and has(obj, pyatspi.STATE_SHOWING) and not combo_value(obj):
                failed['combo value'] = 'combo box %r: its value cannot be read' % obj.name

        if leaf is None and told is not None and told[1] in LISTS:
            failed['focus'] = 'the focus is on list %r, not on its current line' % told[2]
        elif leaf is None:
            failed['focus'] = 'the screen reader was not told where the focus is'

        failed.update(check_page(dialog, leaf))

        if 'delete' in list_keys.split(','):
            failed.update(check_delete(dialog, leaf))

        focus_events.clear()
        press(0xff1b)  # Escape
        if not wait_for(lambda: host.said('closed')):
            failed['escape'] = 'Escape does not close the dialog'
    finally:
        host.end()
    return failed


def check_page(dialog, leaf):
    """In a dialog with pages on tabs: the group the focus is in names the page shown."""
    tabs = [obj for obj in descendants(dialog) if obj.getRoleName() == 'page tab']
    if not tabs or leaf is None:
        return {}
    shown = [t.name for t in tabs if has(t, pyatspi.STATE_SELECTED)] or [t.name for t in tabs]
    page = None
    unnamed_pane = False
    kept_out_of_dialog_text = False
    obj = leaf.parent
    while obj is not None and obj != dialog:
        role = obj.getRoleName()
        if role == 'layered pane' and not (obj.name or '').strip():
            unnamed_pane = True
        if role == 'panel' and (obj.name or '').strip() and page is None:
            page = obj.name
        # A screen reader leaves the labels inside these out of the text it reads with the
        # dialog; the page reads them itself when the focus enters it.
        if page is not None and role in ('split pane', 'scroll pane'):
            kept_out_of_dialog_text = True
        obj = obj.parent
    if page is None:
        return {'page': 'the focus is in no named page'}
    if unnamed_pane:
        return {'page': 'an unnamed layered pane lies around page %r' % page}
    if not kept_out_of_dialog_text:
        return {'page': 'the texts of page %r are read with the dialog and again with the page'
                % page}
    if page not in shown:
        return {'page': 'the focus is in page %r, the tab shown is %r' % (page, shown[0])}
    return {}


def check_delete(dialog, line):
    if line is None or line.getRoleName() not in ('list item', 'table cell'):
        return {'delete': 'no list line has the focus'}
    focus_events.clear()
    press(0xffff)  # Delete
    told = wait_for(lambda: next((e for e in focus_events if e[1] in ('list item', 'table cell')),
                                 None))
    if told is None:
        return {'delete': 'after Delete the new current line was not told'}
    if told[0] == line:
        return {'delete': 'after Delete the screen reader was told the same object again'}
    if not alive(line):
        return {'delete': 'the line the screen reader was on was gone when the next was told'}
    if any(e[1] in LISTS or e[1] == 'dialog' for e in focus_events):
        return {'delete': 'after Delete the focus went through the list or the dialog'}
    return {}


def main():
    program = sys.argv[1]
    faulty = '--faulty' in sys.argv[2:]
    rows = []
    listing = subprocess.run([program, '--list-faulty' if faulty else '--list'], check=True,
                             capture_output=True, text=True).stdout
    for line in listing.splitlines():
        rows.append((line.split('\t') + ['', ''])[:3])
    # Starts the accessibility bus and its registry before any dialog comes up.
    pyatspi.Registry.getDesktop(0)
    pyatspi.Registry.registerEventListener(on_focus, 'object:state-changed:focused')

    failures = 0
    print('%-26s %s' % ('dialog', 'result'))
    for name, keys, expected in rows:
        failed = check_dialog(program, name, keys)
        found = '; '.join('%s: %s' % kv for kv in failed.items())
        if faulty:
            wrong = set(failed) != {expected}
            print('%-26s %s (must fail "%s" only)' % (name, ('FAIL: ' if wrong else 'ok: ') +
                                                       (found or 'passed'), expected))
        else:
            wrong = bool(failed)
            print('%-26s %s' % (name, 'FAIL ' + found if wrong else 'ok'))
        failures += wrong
        sys.stdout.flush()
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
