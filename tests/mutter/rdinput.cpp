// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' pointer and keyboard on mutter: one remote-desktop session of
// the compositor's own D-Bus interface, kept for the whole run (the session
// ends with the connection that made it). Commands on standard input, one a
// line, each answered "ok" or "error WHAT" once the compositor has taken it:
//   move DX DY       the pointer moved by DX, DY
//   keycode CODE     an evdev key code pressed and released
// Prints "ready" once the session has started.
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char* const Service = "org.gnome.Mutter.RemoteDesktop";

bool call(GDBusConnection* bus, const char* path, const char* iface, const char* method, GVariant* args,
          GVariant** reply = nullptr) {
    GError* error = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus, Service, path, iface, method, args, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!r) {
        std::cout << "error " << method << ": " << error->message << std::endl;
        g_error_free(error);
        return false;
    }
    if (reply)
        *reply = r;
    else
        g_variant_unref(r);
    return true;
}

}  // namespace

int main() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::cout << "error the session bus: " << error->message << std::endl;
        return 1;
    }
    GVariant* made = nullptr;
    if (!call(bus, "/org/gnome/Mutter/RemoteDesktop", Service, "CreateSession", nullptr, &made)) return 1;
    const char* at = nullptr;
    g_variant_get(made, "(&o)", &at);
    const std::string session = at;
    g_variant_unref(made);
    const char* iface = "org.gnome.Mutter.RemoteDesktop.Session";
    if (!call(bus, session.c_str(), iface, "Start", nullptr)) return 1;
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        bool ok = false;
        if (double dx = 0, dy = 0; what == "move" && in >> dx >> dy) {
            ok = call(bus, session.c_str(), iface, "NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy));
        } else if (unsigned code = 0; what == "keycode" && in >> code) {
            ok = call(bus, session.c_str(), iface, "NotifyKeyboardKeycode", g_variant_new("(ub)", code, TRUE)) &&
                 call(bus, session.c_str(), iface, "NotifyKeyboardKeycode", g_variant_new("(ub)", code, FALSE));
        } else {
            std::cout << "error unknown command " << line << std::endl;
            continue;
        }
        if (ok) std::cout << "ok" << std::endl;
    }
    call(bus, session.c_str(), iface, "Stop", nullptr);
    g_object_unref(bus);
    return 0;
}
