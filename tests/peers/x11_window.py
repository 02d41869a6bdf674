#!/usr/bin/python3
"""Acts on a top-level X11 window by its title, as a window manager would.
  x11_window.py close TITLE   send WM_DELETE_WINDOW (the user's close request)
  x11_window.py state TITLE   print "mapped", "unmapped" or "missing"
"""
import sys

from Xlib import X, display, protocol


def find(d, title):
    def walk(w):
        try:
            if w.get_wm_name() == title:
                return w
            for child in w.query_tree().children:
                found = walk(child)
                if found:
                    return found
        except Exception:
            return None
        return None
    return walk(d.screen().root)


def main():
    action, title = sys.argv[1], sys.argv[2]
    d = display.Display()
    w = find(d, title)
    if action == "state":
        print("missing" if w is None else ("mapped" if w.get_attributes().map_state == X.IsViewable else "unmapped"))
        return
    if w is None:
        sys.exit("no window titled " + title)
    wm_protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=wm_protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=X.NoEventMask)
    d.flush()


main()
