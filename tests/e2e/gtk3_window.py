"""A small GTK 3 window, the toolkit's own accessibility on the same bus, to
compare with: a frame, a box, a push button and a label."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    GLib.set_prgname("gtk3-window")
    window = Gtk.Window(title="GTK 3 window")
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    box.add(Gtk.Button(label="Generate"))
    box.add(Gtk.Label(label="Build version 2.0"))
    box.add(Gtk.LinkButton(uri="https://example.org/", label="Terms of Use"))
    window.add(box)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
