"""A small GTK 3 window that does what Veltrane's first row does: a button that
arms a link button. The Orca tests run on it too, so that a broken harness
fails there as well. Run with the system's Python (python3-gi)."""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

ADDRESS = "https://downloads.example.org/w_ipp_2021.2.exe"


def main():
    window = Gtk.Window(title="Harness Check")
    window.set_default_size(300, 120)
    window.connect("destroy", Gtk.main_quit)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
    button = Gtk.Button(label="Generate Windows 2021.2 download link")
    link = Gtk.LinkButton(uri="", label="2021.2")
    link.connect("activate-link", lambda *_: True)  # opens nothing

    def arm(_):
        link.set_uri(ADDRESS)
        link.set_label("DOWNLOAD")

    button.connect("clicked", arm)
    box.pack_start(button, False, False, 0)
    box.pack_start(link, False, False, 0)
    window.add(box)
    window.show_all()
    button.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
