#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Drives a program through the accessibility bus, as a screen reader does.

Reads and presses what the program shows on the bus (Qt's bridge to AT-SPI)
through the Python AT-SPI bindings. The program is the one whose process id
is in ATSPI_PID. Commands (each exits 1 when it fails):

  dump                      role and name of everything showing, indented
  wait ROLE NAME [MS]       waits until a showing object of that role and name exists
  gone ROLE NAME [MS]       waits until none is showing
  press ROLE NAME [ACTION]  runs the object's action (press by default)
  text ROLE NAME            prints the text of its text interface
  count                     prints a table of the showing controls a mouse can
                            click that lack a role, a name or an action; fails
                            unless every count is zero
"""
import os
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

CLICKABLE = {"push button", "menu item", "list item", "check box", "toggle button", "radio button", "page tab"}
UNROLED = {"unknown", "filler", "invalid"}


def application():
    pid = int(os.environ["ATSPI_PID"])
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, depth=0):
    """Every showing object under node (windows included), with its depth."""
    for child in node:
        if child is None or not showing(child):
            continue
        yield child, depth
        yield from walk(child, depth + 1)


def find(role, name):
    app = application()
    if app is None:
        return None
    for node, _ in walk(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def wait_for(check, ms):
    deadline = time.monotonic() + ms / 1000
    while True:
        try:
            result = check()
        except Exception:
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return None, []
    return action, [action.getName(i) for i in range(action.nActions)]


def application_locale(app):
    """The language the application says it speaks for messages (locale type 0; the bindings do not ask it)."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    reply = bus.call_sync(app.app.bus_name, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application",
                          "GetLocale", GLib.Variant("(u)", (0,)), None,
                          Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def dump():
    app = application()
    if app is None:
        return 1
    locale = application_locale(app)
    print(f"application {app.name} (language {locale})")
    for node, depth in walk(app):
        _, names = actions_of(node)
        extra = f"  [{', '.join(names)}]" if names else ""
        print(f"{'  ' * (depth + 1)}{node.getRoleName()}: {node.name!r}{extra}")
    return 0


def count():
    app = application()
    if app is None:
        return 1
    missing = {"role": 0, "name": 0, "action": 0}
    for node, _ in walk(app):
        role = node.getRoleName()
        if role not in CLICKABLE and role not in UNROLED:
            continue
        # A filler is counted only when a click on it runs something: it has an action then.
        _, names = actions_of(node)
        if role in UNROLED:
            if names:
                missing["role"] += 1
                print(f"no role: {node.name!r}")
            continue
        if not node.name.strip():
            missing["name"] += 1
            print(f"no name: {role}")
        if not names:
            missing["action"] += 1
            print(f"no action: {role} {node.name!r}")
    print("missing | role | name | action")
    print(f"count   | {missing['role']} | {missing['name']} | {missing['action']}")
    return 0 if not any(missing.values()) else 1


def main(argv):
    command = argv[1]
    if command == "dump":
        return dump()
    if command == "count":
        return count()
    role, name = argv[2], argv[3]
    if command == "wait":
        ms = int(argv[4]) if len(argv) > 4 else 10000
        return 0 if wait_for(lambda: find(role, name), ms) else 1
    if command == "gone":
        ms = int(argv[4]) if len(argv) > 4 else 10000
        return 0 if wait_for(lambda: find(role, name) is None, ms) else 1
    node = wait_for(lambda: find(role, name), 10000)
    if node is None:
        print(f"no showing {role} {name!r}", file=sys.stderr)
        return 1
    if command == "press":
        wanted = (argv[4] if len(argv) > 4 else "press").lower()
        action, names = actions_of(node)
        for index, action_name in enumerate(names):
            if action_name.lower() == wanted:
                return 0 if action.doAction(index) else 1
        print(f"{role} {name!r} has no action {wanted} (only {names})", file=sys.stderr)
        return 1
    if command == "text":
        text = node.queryText()
        print(text.getText(0, -1))
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
