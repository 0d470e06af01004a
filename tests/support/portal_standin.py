#!/usr/bin/python3
"""A stand-in for the desktop portal (org.freedesktop.portal.Desktop) on the bus of
DBUS_SESSION_BUS_ADDRESS, with scripted answers, for the tests of the portal clients.

It offers org.freedesktop.portal.RemoteDesktop (CreateSession, SelectDevices, Start,
NotifyKeyboardKeycode/Keysym) and org.freedesktop.portal.GlobalShortcuts (CreateSession,
BindShortcuts, ListShortcuts, the Activated and ShortcutsChanged signals) with the Request/Response
and Session objects of the real portal. Every call it takes is appended to --log as one JSON line.

--script takes a JSON object; its keys (all optional):
  rd_version, gs_version   the interfaces' version property; 0 leaves the interface out (1, 1)
  consent                  the person's answer when RemoteDesktop.Start asks: "allow", "refuse",
                           "silent" (never answers), "close" (closes the session instead of
                           answering), "quit" (the portal leaves the bus instead of answering)
  devices                  the devices Start grants (1, the keyboard)
  bind                     the answer to BindShortcuts: "allow", "refuse", "quit"
  trigger                  the trigger_description BindShortcuts reports ("Ctrl+Alt+D")
  bind_lists               false: BindShortcuts answers without the shortcuts, so the client must
                           ask ListShortcuts (true)
  forward                  "mutter": keys of a started session are pressed through
                           org.gnome.Mutter.RemoteDesktop on the same bus, in one session of
                           mutter's that the stand-in starts at once, pressing Shift once:
                           headless mutter's seat has no keyboard before a key comes, and gives
                           no window the keyboard until then
With version 2 and later, Start hands out a restore token when SelectDevices asked to persist; a
token handed out is good once and starts the next session without asking ("consent": "restored" in
the log).

The test steers it through org.zarvo.StandIn at /org/zarvo/StandIn: CloseSessions(), Activate(),
ChangeTrigger(s), Quit(). --ready names a file written once the bus name is ours.
"""
import argparse
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
RD = "org.freedesktop.portal.RemoteDesktop"
GS = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
MUTTER = "org.gnome.Mutter.RemoteDesktop"


def plain(v):
    """D-Bus values as JSON values."""
    if isinstance(v, (dbus.Dictionary, dict)):
        return {str(k): plain(x) for k, x in v.items()}
    if isinstance(v, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(x) for x in v]
    if isinstance(v, dbus.Boolean):
        return bool(v)
    if isinstance(v, (dbus.String, dbus.ObjectPath)):
        return str(v)
    if isinstance(v, (int, float)):
        return int(v) if isinstance(v, int) else float(v)
    return str(v)


def sender_part(sender):
    return sender[1:].replace(".", "_")


class Request(dbus.service.Object):
    def __init__(self, portal, path):
        super().__init__(portal.bus, path)
        self.portal = portal
        self.path = path
        self.closed = False

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.portal.record({"method": "Request.Close"})
        self.closed = True
        self.remove_from_connection()

    def answer(self, code, results=None):
        def later():
            if not self.closed:
                self.Response(dbus.UInt32(code), dbus.Dictionary(results or {}, signature="sv"))
                self.closed = True
                self.remove_from_connection()
            return False
        GLib.idle_add(later)


class Session(dbus.service.Object):
    def __init__(self, portal, path, kind):
        super().__init__(portal.bus, path)
        self.portal = portal
        self.path = path
        self.kind = kind
        self.started = False
        self.persist = False
        self.restored = False
        self.open = True

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.portal.record({"method": "Session.Close"})
        self.end()

    def end(self):
        if not self.open:
            return
        self.open = False
        self.remove_from_connection()
        self.portal.sessions.pop(self.path, None)

    def close_by_portal(self):
        self.Closed(dbus.Dictionary({}, signature="sv"))
        self.end()


class RemoteDesktopPortal(dbus.service.Object):
    """The portal's object with RemoteDesktop; the subclass adds GlobalShortcuts, whose method of
    the same name (CreateSession) dbus-python finds per interface along the classes."""

    def __init__(self, bus, script, log, loop):
        super().__init__(bus, PATH)
        self.bus = bus
        self.script = script
        self.log = log
        self.loop = loop
        self.sessions = {}
        self.tokens_given = 0
        self.good_tokens = set()
        self.trigger = script.get("trigger", "Ctrl+Alt+D")
        self.mutter = self.mutter_session() if script.get("forward") == "mutter" else None

    def record(self, entry):
        with open(self.log, "a") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def version(self, iface):
        key = {RD: "rd_version", GS: "gs_version"}.get(iface)
        return int(self.script.get(key, 1)) if key else 0

    def need(self, iface):
        if self.version(iface) == 0:
            raise dbus.exceptions.DBusException("no " + iface, name="org.freedesktop.DBus.Error.UnknownMethod")

    def request(self, sender, options):
        token = str(options.get("handle_token", "t"))
        return Request(self, "%s/request/%s/%s" % (PATH, sender_part(sender), token))

    def session(self, path, sender, kind):
        s = self.sessions.get(str(path))
        if s is None or not s.open or s.kind != kind:
            raise dbus.exceptions.DBusException("no such session", name="org.freedesktop.DBus.Error.AccessDenied")
        return s

    def quit_later(self):
        GLib.idle_add(lambda: self.loop.quit() or False)

    # --- properties ---
    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, iface, prop):
        if prop != "version" or self.version(iface) == 0:
            raise dbus.exceptions.DBusException("no property", name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.UInt32(self.version(iface))

    def create_session(self, iface, options, sender):
        self.need(iface)
        self.record({"method": iface.rsplit(".", 1)[1] + ".CreateSession", "options": plain(options)})
        req = self.request(sender, options)
        path = "%s/session/%s/%s" % (PATH, sender_part(sender), options.get("session_handle_token", "s"))
        self.sessions[path] = Session(self, path, iface)
        req.answer(0, {"session_handle": dbus.String(path)})
        return req.path

    # --- RemoteDesktop ---
    @dbus.service.method(RD, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        return self.create_session(RD, options, sender)

    @dbus.service.method(RD, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, handle, options, sender=None):
        self.need(RD)
        self.record({"method": "SelectDevices", "options": plain(options)})
        s = self.session(handle, sender, RD)
        req = self.request(sender, options)
        s.persist = int(options.get("persist_mode", 0)) != 0 and self.version(RD) >= 2
        token = str(options.get("restore_token", ""))
        if token in self.good_tokens:
            self.good_tokens.discard(token)
            s.restored = True
        req.answer(0)
        return req.path

    @dbus.service.method(RD, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, handle, parent, options, sender=None):
        self.need(RD)
        s = self.session(handle, sender, RD)
        req = self.request(sender, options)
        consent = "restored" if s.restored else self.script.get("consent", "allow")
        self.record({"method": "Start", "consent": consent})
        if consent in ("allow", "restored"):
            s.started = True
            results = {"devices": dbus.UInt32(self.script.get("devices", 1))}
            if s.persist:
                self.tokens_given += 1
                token = "token-%d" % self.tokens_given
                self.good_tokens.add(token)
                results["restore_token"] = dbus.String(token)
            req.answer(0, results)
        elif consent == "refuse":
            req.answer(1)
        elif consent == "close":
            GLib.idle_add(lambda: s.close_by_portal() or False)
        elif consent == "quit":
            self.quit_later()
        return req.path

    def mutter_session(self):
        rd = self.bus.get_object(MUTTER, "/org/gnome/Mutter/RemoteDesktop")
        path = rd.CreateSession(dbus_interface=MUTTER)
        session = self.bus.get_object(MUTTER, path)
        session.Start(dbus_interface=MUTTER + ".Session")
        for pressed in (True, False):
            session.NotifyKeyboardKeycode(dbus.UInt32(42), pressed, dbus_interface=MUTTER + ".Session")
        return session

    def key(self, method, handle, value, state, sender):
        self.need(RD)
        s = self.session(handle, sender, RD)
        if not s.started:
            raise dbus.exceptions.DBusException("not started", name="org.freedesktop.DBus.Error.AccessDenied")
        self.record({"method": method, "value": int(value), "state": int(state)})
        if self.mutter is not None:
            getattr(self.mutter, method)(dbus.UInt32(value), bool(state), dbus_interface=MUTTER + ".Session")

    @dbus.service.method(RD, in_signature="oa{sv}iu", out_signature="", sender_keyword="sender")
    def NotifyKeyboardKeycode(self, handle, options, keycode, state, sender=None):
        self.key("NotifyKeyboardKeycode", handle, keycode, state, sender)

    @dbus.service.method(RD, in_signature="oa{sv}iu", out_signature="", sender_keyword="sender")
    def NotifyKeyboardKeysym(self, handle, options, keysym, state, sender=None):
        self.key("NotifyKeyboardKeysym", handle, keysym, state, sender)



class Portal(RemoteDesktopPortal):
    @dbus.service.method(GS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        return self.create_session(GS, options, sender)

    def shortcuts(self):
        return dbus.Array([dbus.Struct((dbus.String("dictation"),
                                        dbus.Dictionary({"description": dbus.String("Dictation"),
                                                         "trigger_description": dbus.String(self.trigger)},
                                                        signature="sv")))],
                          signature="(sa{sv})")

    @dbus.service.method(GS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, handle, shortcuts, parent, options, sender=None):
        self.need(GS)
        self.record({"method": "BindShortcuts", "shortcuts": plain(shortcuts)})
        self.session(handle, sender, GS)
        req = self.request(sender, options)
        answer = self.script.get("bind", "allow")
        if answer == "allow":
            req.answer(0, {"shortcuts": self.shortcuts()} if self.script.get("bind_lists", True) else {})
        elif answer == "refuse":
            req.answer(1)
        elif answer == "quit":
            self.quit_later()
        return req.path

    @dbus.service.method(GS, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def ListShortcuts(self, handle, options, sender=None):
        self.need(GS)
        self.record({"method": "ListShortcuts"})
        self.session(handle, sender, GS)
        req = self.request(sender, options)
        req.answer(0, {"shortcuts": self.shortcuts()})
        return req.path

    @dbus.service.signal(GS, signature="osta{sv}")
    def Activated(self, handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(GS, signature="oa(sa{sv})")
    def ShortcutsChanged(self, handle, shortcuts):
        pass

    def gs_sessions(self):
        return [p for p, s in self.sessions.items() if s.kind == GS and s.open]


class Control(dbus.service.Object):
    def __init__(self, bus, portal):
        super().__init__(bus, "/org/zarvo/StandIn")
        self.portal = portal

    @dbus.service.method("org.zarvo.StandIn", in_signature="", out_signature="")
    def CloseSessions(self):
        for s in list(self.portal.sessions.values()):
            s.close_by_portal()

    @dbus.service.method("org.zarvo.StandIn", in_signature="", out_signature="")
    def Activate(self):
        for p in self.portal.gs_sessions():
            self.portal.Activated(dbus.ObjectPath(p), "dictation", dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))

    @dbus.service.method("org.zarvo.StandIn", in_signature="s", out_signature="")
    def ChangeTrigger(self, trigger):
        self.portal.trigger = str(trigger)
        for p in self.portal.gs_sessions():
            self.portal.ShortcutsChanged(dbus.ObjectPath(p), self.portal.shortcuts())

    @dbus.service.method("org.zarvo.StandIn", in_signature="", out_signature="")
    def Quit(self):
        self.portal.quit_later()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script", default="{}")
    ap.add_argument("--log", required=True)
    ap.add_argument("--ready")
    a = ap.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    portal = Portal(bus, json.loads(a.script), a.log, loop)
    Control(bus, portal)
    if bus.request_name(PORTAL, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        sys.exit("portal_standin: the portal's name is taken")
    if a.ready:
        with open(a.ready, "w") as f:
            f.write("ready\n")
    loop.run()


if __name__ == "__main__":
    main()
