#!/usr/bin/python3
"""A native text window for the Wayland tests: a GTK 3 text view that keeps what it holds in a file.

Run with GDK_BACKEND=wayland and the compositor's WAYLAND_DISPLAY. argv[1]: the file that holds the
view's text after every change, once the changes that arrived together are in (replaced whole, so
a reader never sees half of it); argv[2]: a file written each time the window gains the keyboard
("focus") or loses it ("no focus").
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def write(path, text):
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def main():
    out, focus = sys.argv[1], sys.argv[2]
    window = Gtk.Window(title="Zarvo sinov: native")
    window.set_default_size(400, 200)
    view = Gtk.TextView()
    window.add(view)
    buf = view.get_buffer()
    pending = []

    # Written once the keys that arrived together are all in (as an editor saves, not per key), so
    # that a text typed key by key costs the file one write, as a pasted one does.
    def flush():
        pending.clear()
        write(out, buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True))
        return False

    def changed(_):
        if not pending:
            pending.append(GLib.idle_add(flush))

    buf.connect("changed", changed)
    window.connect("focus-in-event", lambda *a: write(focus, "focus") or False)
    window.connect("focus-out-event", lambda *a: write(focus, "no focus") or False)
    window.connect("destroy", Gtk.main_quit)
    write(out, "")
    window.show_all()
    window.present()
    Gtk.main()


if __name__ == "__main__":
    main()
