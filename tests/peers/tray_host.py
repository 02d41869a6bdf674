#!/usr/bin/python3
"""A StatusNotifier host for tests: owns org.kde.StatusNotifierWatcher on the
session bus, accepts item registrations and prints each one ("item NAME").
It reads each item's menu (com.canonical.dbusmenu) twice a second and prints
its labels whenever they change ("menu LABEL|LABEL|..."); a line "click
LABEL" on standard input clicks the first menu entry with that label."""
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""
items = []
menus = {}  # item -> (bus name, menu path, last labels printed)
bus = None


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        name = service if service.startswith(":") or "/" not in service else sender + service
        items.append(name)
        print("item", name, flush=True)
        conn.emit_signal(None, path, iface, "StatusNotifierItemRegistered", GLib.Variant("(s)", (name,)))
    invocation.return_value(None)


def on_get(conn, sender, path, iface, prop):
    return {
        "RegisteredStatusNotifierItems": GLib.Variant("as", items),
        "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
        "ProtocolVersion": GLib.Variant("i", 0),
    }[prop]


def menu_entries(service, menu_path):
    """The top-level entries of an item's menu as (id, label)."""
    answer = bus.call_sync(service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                           GLib.Variant("(iias)", (0, -1, ["label"])), None, Gio.DBusCallFlags.NONE, 2000, None)
    _, (_, _, children) = answer.unpack()
    return [(child[0], child[1].get("label", "")) for child in children]


def watch_menus():
    for item in items:
        service, _, path = item.partition("/")
        try:
            if item not in menus:
                props = bus.call_sync(service, "/" + path, "org.freedesktop.DBus.Properties", "Get",
                                      GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), None,
                                      Gio.DBusCallFlags.NONE, 2000, None)
                menus[item] = [service, props.unpack()[0], None]
            service, menu_path, shown = menus[item]
            labels = "|".join(label for _, label in menu_entries(service, menu_path) if label)
            if labels != shown:
                menus[item][2] = labels
                print("menu", labels, flush=True)
        except GLib.Error:
            pass
    return True


def on_input(channel, condition):
    line = channel.readline()
    if not line:
        return False
    command, _, label = line.strip().partition(" ")
    if command == "click":
        for item, (service, menu_path, _) in menus.items():
            for entry_id, entry_label in menu_entries(service, menu_path):
                if entry_label == label:
                    bus.call_sync(service, menu_path, "com.canonical.dbusmenu", "Event",
                                  GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("s", ""), 0)), None,
                                  Gio.DBusCallFlags.NONE, 2000, None)
                    print("clicked", label, flush=True)
                    return True
    return True


def on_bus(conn, name):
    global bus
    bus = conn
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)


def on_name(conn, name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 lambda *a: sys.exit("cannot own the watcher name"))
GLib.timeout_add(500, watch_menus)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
GLib.MainLoop().run()
