#!/usr/bin/python3
# The listener of tests/support/atspi_listener.h: waits for the accessibility bus launcher on the
# session bus, registers for the events a screen reader speaks from, prints "tayyor", then one line
# per event (the format is in the header). Runs until it is ended.
import sys
import time

from gi.repository import Gio, GLib


def launcher_running():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for _ in range(500):
        answer = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                   Gio.DBusCallFlags.NONE, 2000, None)
        if answer.unpack()[0]:
            return True
        time.sleep(0.02)
    return False


if not launcher_running():
    sys.exit("the accessibility bus launcher did not start")

import pyatspi  # noqa: E402  (it asks the launcher for the accessibility bus as it loads)


def said(acc):
    line = "%s «%s»" % (acc.getRoleName(), acc.name)
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                line += " labelled «%s»" % relation.getTarget(i).name
    return line


def window_of(acc):
    while acc.parent is not None and acc.parent.getRole() != pyatspi.ROLE_APPLICATION:
        acc = acc.parent
    return acc


def heard(event):
    try:
        acc = event.source
        line = "%s %d | %s | «%s» | %s" % (event.type, event.detail1, said(acc), acc.description, said(window_of(acc)))
    except Exception as e:  # the object may be gone by the time it is asked
        line = "%s %d | gone: %s" % (event.type, event.detail1, e)
    print(line.replace("\n", " "), flush=True)


pyatspi.Registry.registerEventListener(heard, "object:state-changed:showing", "object:state-changed:focused",
                                       "object:property-change:accessible-name",
                                       "object:property-change:accessible-description")
print("tayyor", flush=True)
pyatspi.Registry.start()
