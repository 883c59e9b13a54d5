#!/usr/bin/env python3
"""drop-file.py WINDOW_ID PATH

Drags PATH onto the middle of a window and drops it there, the way a file
manager does: the X drag-and-drop protocol (XDND 5) from a window of our own,
offering the file as text/uri-list. The test display runs no file manager, and
a pointer gesture from xdotool has no drag source behind it.

Exit status: 0 when the window took the drop and said it was finished, 3 when
it refused the file (the drag then leaves), 2 when it gave no answer in time.
"""
import ctypes
import select
import sys
import time
import urllib.parse

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                   ctypes.c_ulong]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 3
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
CLIENT_MESSAGE = 33
PROP_MODE_REPLACE = 0
XDND_VERSION = 5
ANSWER_SECONDS = 3
FINISH_SECONDS = 5


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong),
                ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage),
                ("xselectionrequest", SelectionRequest), ("xselection", SelectionNotify),
                ("pad", ctypes.c_long * 24)]


class Drag:
    def __init__(self, display, target, uri_list):
        self.display = display
        self.target = target
        self.uri_list = uri_list
        self.atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
        root = x11.XDefaultRootWindow(display)
        self.source = x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
        x11.XSetSelectionOwner(display, self.atom("XdndSelection"), self.source, 0)
        self.root_point = self.middle_of_target(root)

    def middle_of_target(self, root):
        parent, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        x11.XGetGeometry(self.display, self.target, *(ctypes.byref(v) for v in
                                                      (parent, x, y, width, height, border, depth)))
        root_x, root_y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        x11.XTranslateCoordinates(self.display, self.target, root, width.value // 2,
                                  height.value // 2, ctypes.byref(root_x), ctypes.byref(root_y),
                                  ctypes.byref(child))
        return root_x.value, root_y.value

    def send(self, message, *data):
        event = Event()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = self.target
        event.xclient.message_type = self.atom(message)
        event.xclient.format = 32
        for i, value in enumerate((self.source,) + data):
            event.xclient.data[i] = value
        x11.XSendEvent(self.display, self.target, 0, 0, ctypes.byref(event))
        x11.XFlush(self.display)

    def answer_selection(self, request):
        """Hands the file's URI to the window that asks for it."""
        uri_list, targets = self.atom("text/uri-list"), self.atom("TARGETS")
        property_ = request.property or request.target
        if request.target == uri_list:
            data = ctypes.create_string_buffer(self.uri_list, len(self.uri_list))
            x11.XChangeProperty(self.display, request.requestor, property_, uri_list, 8,
                                PROP_MODE_REPLACE, data, len(self.uri_list))
        elif request.target == targets:
            offered = (ctypes.c_long * 2)(targets, uri_list)
            x11.XChangeProperty(self.display, request.requestor, property_, self.atom("ATOM"), 32,
                                PROP_MODE_REPLACE, offered, 2)
        else:
            property_ = 0
        reply = Event()
        reply.xselection.type = SELECTION_NOTIFY
        reply.xselection.requestor = request.requestor
        reply.xselection.selection = request.selection
        reply.xselection.target = request.target
        reply.xselection.property = property_
        reply.xselection.time = request.time
        x11.XSendEvent(self.display, request.requestor, 0, 0, ctypes.byref(reply))
        x11.XFlush(self.display)

    def wait_for(self, message, seconds):
        """The data of the window's next `message`, answering selection requests meanwhile;
        None when it does not come in time."""
        wanted = self.atom(message)
        deadline = time.monotonic() + seconds
        event = Event()
        while True:
            while x11.XPending(self.display):
                x11.XNextEvent(self.display, ctypes.byref(event))
                if event.type == SELECTION_REQUEST:
                    self.answer_selection(event.xselectionrequest)
                elif event.type == CLIENT_MESSAGE and event.xclient.message_type == wanted:
                    return list(event.xclient.data)
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([x11.XConnectionNumber(self.display)], [], [], left)

    def drop(self):
        copy = self.atom("XdndActionCopy")
        self.send("XdndEnter", XDND_VERSION << 24, self.atom("text/uri-list"), 0, 0)
        x, y = self.root_point
        self.send("XdndPosition", 0, (x << 16) | y, 0, copy)
        status = self.wait_for("XdndStatus", ANSWER_SECONDS)
        if status is None:
            print("drop-file: the window did not answer the drag", file=sys.stderr)
            return 2
        if not status[1] & 1:
            self.send("XdndLeave", 0, 0, 0, 0)
            return 3
        self.send("XdndDrop", 0, 0, 0, 0)
        if self.wait_for("XdndFinished", FINISH_SECONDS) is None:
            print("drop-file: the window did not finish the drop", file=sys.stderr)
            return 2
        return 0


def main():
    window, path = int(sys.argv[1], 0), sys.argv[2]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    uri = "file://" + urllib.parse.quote(path) + "\r\n"
    status = Drag(display, window, uri.encode()).drop()
    x11.XCloseDisplay(display)
    sys.exit(status)


if __name__ == "__main__":
    main()
