"""A pointer device for a wlroots compositor that has none (sway's headless
backend): a Wayland client that creates a virtual pointer
(zwlr_virtual_pointer_manager_v1) and keeps it until it is ended. It sends no
motion of its own; the compositor's `seat seat0 cursor` commands move and
click it. Prints "ready" once the compositor has the device."""

import os
import socket
import struct
import sys


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class Connection:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload)

    def events(self):
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack("<II", self.buffer[:8])
                size = word >> 16
                if len(self.buffer) < size:
                    break
                payload, self.buffer = self.buffer[8:size], self.buffer[size:]
                yield obj, word & 0xffff, payload
            data = self.sock.recv(65536)
            if not data:
                return
            self.buffer += data

    def roundtrip(self, handle=lambda obj, opcode, payload: None):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        for obj, opcode, payload in self.events():
            if obj == callback:
                return
            if obj == 1 and opcode == 0:  # wl_display.error
                raise SystemExit("wayland error: " + payload[12:].split(b"\0")[0].decode())
            handle(obj, opcode, payload)
        raise SystemExit("the compositor closed the connection")


def main():
    conn = Connection()
    registry = conn.new_id()
    conn.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    globals_ = {}

    def on_global(obj, opcode, payload):
        if obj == registry and opcode == 0:
            name, length = struct.unpack("<II", payload[:8])
            interface = payload[8:8 + length - 1].decode()
            globals_[interface] = name

    conn.roundtrip(on_global)
    interface = "zwlr_virtual_pointer_manager_v1"
    if interface not in globals_:
        raise SystemExit(f"the compositor offers no {interface}")
    manager = conn.new_id()
    conn.send(registry, 0, struct.pack("<I", globals_[interface]) + _string(interface) + struct.pack("<II", 1, manager))
    pointer = conn.new_id()
    conn.send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer, the default seat
    conn.roundtrip()
    print("ready", flush=True)
    for _ in conn.events():
        pass


if __name__ == "__main__":
    sys.exit(main())
