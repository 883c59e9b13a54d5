#!/usr/bin/env python3
"""time-to-map.py RUNS DIR "NAME=PROGRAM [ARG...]"...

Starts each PROGRAM in DIR, one after the other, for RUNS rounds (the order turned
round every other round), and prints "NAME MILLISECONDS WIDTHxHEIGHT" for each
start: from just before the process is spawned until the X server reports that a
top-level window is mapped, then ends the process.

"Mapped" is the server's own MapNotify on the root window, which it sends the
moment the client's map request is carried out (the display runs no window
manager to delay it). Both programs are timed by the same event, with no polling
interval; the time to reach Python through a select() is well under a millisecond.
"""
import ctypes
import os
import select
import shlex
import signal
import subprocess
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
TIMEOUT_SECONDS = 30


class MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class Event(ctypes.Union):
    _fields_ = [("xmap", MapEvent), ("pad", ctypes.c_long * 24)]


def size_of(display, window):
    root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
    width, height, border, depth = (ctypes.c_uint() for _ in range(4))
    x11.XGetGeometry(display, window, *(ctypes.byref(v) for v in
                                        (root, x, y, width, height, border, depth)))
    return f"{width.value}x{height.value}"


def mapped_window(display, deadline):
    """The next top-level window the server maps, or None at the deadline."""
    event = Event()
    while True:
        while x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.xmap.type == MAP_NOTIFY and not event.xmap.override_redirect:
                return event.xmap.window
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        select.select([x11.XConnectionNumber(display)], [], [], left)


def time_one(display, folder, command):
    while x11.XPending(display):  # what the last program's end left behind
        x11.XNextEvent(display, ctypes.byref(Event()))
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=folder, stdout=subprocess.DEVNULL)
    window = mapped_window(display, start + TIMEOUT_SECONDS)
    elapsed = (time.monotonic() - start) * 1000
    size = size_of(display, window) if window else "none"
    process.send_signal(signal.SIGTERM)
    process.wait()
    if window is None:
        sys.exit(f"{command[0]} mapped no window within {TIMEOUT_SECONDS} s")
    return elapsed, size


def main():
    runs, folder, programs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    x11.XSelectInput(display, x11.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(display, 0)
    for run in range(runs):
        for entry in programs if run % 2 == 0 else reversed(programs):
            name, command = entry.split("=", 1)
            program, *arguments = shlex.split(command)
            elapsed, size = time_one(display, folder, [os.path.abspath(program), *arguments])
            print(f"{name} {elapsed:.1f} {size}", flush=True)


if __name__ == "__main__":
    main()
