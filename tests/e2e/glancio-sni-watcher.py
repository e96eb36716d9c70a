#!/usr/bin/python3
# A StatusNotifierItem watcher and host for the spy's tray tests (Debian has
# none that runs alone), on the bus of DBUS_SESSION_BUS_ADDRESS. Standard
# output, one line an event:
#   ready                      the watcher is on the bus
#   item <bus name> <path>     an item registered
#   tooltip <title>            the tip of the item that registered
# Standard input, one command a line, for the item that registered last:
#   activate <x> <y> | context <x> <y>
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
items = []


def say(line):
    print(line, flush=True)


def read_tip(name, path):
    def got(props):
        tip = props.get("ToolTip")
        say("tooltip %s" % (tip[2] if tip else ""))

    bus.get_object(name, path).GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE,
                                      reply_handler=got, error_handler=lambda e: say("error %s" % e))
    return False


class Watcher(dbus.service.Object):
    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        items.append((name, path))
        self.StatusNotifierItemRegistered("%s%s" % (name, path))
        say("item %s %s" % (name, path))
        GLib.idle_add(read_tip, name, path)  # after this call has returned

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def props(self):
        return {"RegisteredStatusNotifierItems": dbus.Array(["%s%s" % i for i in items], signature="s"),
                "IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.props()[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props()

    # Qt reads the properties through introspection, which dbus-python leaves out.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return INTROSPECTION


INTROSPECTION = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg type="s" direction="out"/></method>
 </interface>
</node>"""


def command(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if words and items and words[0] in ("activate", "context"):
        name, path = items[-1]
        method = "Activate" if words[0] == "activate" else "ContextMenu"
        bus.get_object(name, path).get_dbus_method(method, ITEM)(
            dbus.Int32(int(words[1])), dbus.Int32(int(words[2])),
            reply_handler=lambda: None, error_handler=lambda e: say("error %s" % e))
    return True


watcher = Watcher(bus, "/StatusNotifierWatcher")
bus.request_name(WATCHER)
loop = GLib.MainLoop()
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
say("ready")
loop.run()
