#!/usr/bin/python3
"""Acts on a top-level X11 window by its title, as a window manager would.
  x11_window.py close TITLE   send WM_DELETE_WINDOW (the user's close request)
  x11_window.py state TITLE   print "mapped", "unmapped" or "missing"
  x11_window.py others TITLE  print the titles of the mapped dialogs (transient windows)
  x11_window.py close-others TITLE  send WM_DELETE_WINDOW to every mapped dialog
  x11_window.py ctrl-q TITLE  focus the window and press Ctrl+Q on the keyboard (XTEST)
  x11_window.py class TITLE   print the window's WM_CLASS: instance and class, space-separated
  x11_window.py colours TITLE print how many different colours the window shows, and its
                              most common one (hex): a page drawn, or a blank surface
"""
import sys

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest


def find(d, title):
    """The window with that title: a mapped one first, the largest of them
    (the tray's fallback icon may carry the same title, unmapped or tiny)."""
    found = []

    def walk(w):
        try:
            if w.get_wm_name() == title:
                geometry = w.get_geometry()
                found.append((w.get_attributes().map_state == X.IsViewable, geometry.width * geometry.height, w))
            for child in w.query_tree().children:
                walk(child)
        except Exception:
            pass
    walk(d.screen().root)
    if not found:
        return None
    return max(found, key=lambda f: (f[0], f[1]))[2]


def others(d, title):
    found = []
    for w in d.screen().root.query_tree().children:
        try:
            name = w.get_wm_name()
            transient = w.get_wm_transient_for()
            if name != title and transient is not None and w.get_attributes().map_state == X.IsViewable:
                found.append(w)
        except Exception:
            pass
    return found


def close(d, w):
    wm_protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=wm_protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=X.NoEventMask)
    d.flush()


def press_ctrl_q(d, w):
    w.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    control = d.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    q = d.keysym_to_keycode(XK.string_to_keysym("q"))
    for kind, code in ((X.KeyPress, control), (X.KeyPress, q), (X.KeyRelease, q), (X.KeyRelease, control)):
        xtest.fake_input(d, kind, code)
    d.sync()


def main():
    action, title = sys.argv[1], sys.argv[2]
    d = display.Display()
    if action == "others":
        print("\n".join(w.get_wm_name() or "(untitled)" for w in others(d, title)))
        return
    if action == "close-others":
        for w in others(d, title):
            close(d, w)
        return
    w = find(d, title)
    if action == "state":
        print("missing" if w is None else ("mapped" if w.get_attributes().map_state == X.IsViewable else "unmapped"))
        return
    if w is None:
        sys.exit("no window titled " + title)
    if action == "ctrl-q":
        press_ctrl_q(d, w)
        return
    if action == "colours":
        g = w.get_geometry()
        data = w.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
        counts = {}
        for i in range(0, len(data) - 3, 4):
            pixel = data[i:i + 3]
            counts[pixel] = counts.get(pixel, 0) + 1
        common = max(counts, key=counts.get)
        print(len(counts), "%02x%02x%02x" % (common[2], common[1], common[0]))
        return
    if action == "class":
        print(" ".join(w.get_wm_class() or ()))
        return
    close(d, w)


main()
