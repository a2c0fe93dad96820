// SPDX-License-Identifier: GPL-3.0-or-later
// One long-lived keyboard and pointer on a Wayland seat, for the real-window
// tests: reads commands on standard input, one a line, and answers each with
// "ok" (or "error ...") once the compositor has seen it.
//
//   wlinput [LAYOUT [VARIANT]]    the keyboard's layout (us by default)
//
//   key NAME          a key pressed and released (an xkb keysym name: a, Return, Escape)
//   type TEXT         each character of TEXT typed (shift where the layout needs it)
//   move X Y W H      the pointer to X,Y of a layout W by H
//   rel DX DY         the pointer moved by DX,DY
//   click [BUTTON]    left (the default), right or middle pressed and released
//   down [BUTTON], up [BUTTON]
//
// One keyboard for the whole run: a keyboard added and taken away for each
// key (as one-shot tools do) makes clients load a keymap every time, and
// keys sent before one is loaded are lost.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

uint32_t now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

class Input {
public:
    Input(zwp_virtual_keyboard_v1* kb, zwlr_virtual_pointer_v1* ptr, xkb_keymap* map)
        : kb_(kb), ptr_(ptr), map_(map) {
        shift_ = 1u << xkb_keymap_mod_get_index(map, XKB_MOD_NAME_SHIFT);
    }

    // The key and level that make the keysym in the first layout.
    bool find(xkb_keysym_t sym, xkb_keycode_t& code, bool& shifted) const {
        for (xkb_keycode_t k = xkb_keymap_min_keycode(map_); k <= xkb_keymap_max_keycode(map_); ++k)
            for (xkb_level_index_t level = 0; level < 2 && level < xkb_keymap_num_levels_for_key(map_, k, 0);
                 ++level) {
                const xkb_keysym_t* syms = nullptr;
                int n = xkb_keymap_key_get_syms_by_level(map_, k, 0, level, &syms);
                for (int i = 0; i < n; ++i)
                    if (syms[i] == sym) {
                        code = k;
                        shifted = level == 1;
                        return true;
                    }
            }
        return false;
    }

    bool press(xkb_keysym_t sym) {
        xkb_keycode_t code = 0;
        bool shifted = false;
        if (!find(sym, code, shifted)) return false;
        if (shifted) zwp_virtual_keyboard_v1_modifiers(kb_, shift_, 0, 0, 0);
        // Wayland key codes are the evdev ones, 8 below xkb's.
        zwp_virtual_keyboard_v1_key(kb_, now(), code - 8, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(kb_, now(), code - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (shifted) zwp_virtual_keyboard_v1_modifiers(kb_, 0, 0, 0, 0);
        return true;
    }

    void button(uint32_t code, bool down) {
        zwlr_virtual_pointer_v1_button(ptr_, now(), code,
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(ptr_);
    }
    void moveTo(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
        zwlr_virtual_pointer_v1_motion_absolute(ptr_, now(), x, y, w, h);
        zwlr_virtual_pointer_v1_frame(ptr_);
    }
    void moveBy(double dx, double dy) {
        zwlr_virtual_pointer_v1_motion(ptr_, now(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        zwlr_virtual_pointer_v1_frame(ptr_);
    }

private:
    zwp_virtual_keyboard_v1* kb_;
    zwlr_virtual_pointer_v1* ptr_;
    xkb_keymap* map_;
    uint32_t shift_ = 0;
};

bool buttonCode(const std::string& name, uint32_t& code) {
    if (name.empty() || name == "left")
        code = BTN_LEFT;
    else if (name == "right")
        code = BTN_RIGHT;
    else if (name == "middle")
        code = BTN_MIDDLE;
    else
        return false;
    return true;
}

// Runs one command line; an empty string when it went, else what was wrong.
std::string run(Input& in, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "key") {
        std::string name;
        words >> name;
        xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (sym == XKB_KEY_NoSymbol || !in.press(sym)) return "no key " + name;
    } else if (verb == "type") {
        std::string text = line.size() > 5 ? line.substr(5) : "";
        for (unsigned char c : text)
            if (!in.press(xkb_utf32_to_keysym(c))) return std::string("cannot type ") + char(c);
    } else if (verb == "move") {
        uint32_t x = 0, y = 0, w = 0, h = 0;
        if (!(words >> x >> y >> w >> h) || !w || !h) return "move X Y W H";
        in.moveTo(x, y, w, h);
    } else if (verb == "rel") {
        double dx = 0, dy = 0;
        if (!(words >> dx >> dy)) return "rel DX DY";
        in.moveBy(dx, dy);
    } else if (verb == "click" || verb == "down" || verb == "up") {
        std::string name;
        words >> name;
        uint32_t code = 0;
        if (!buttonCode(name, code)) return "no button " + name;
        if (verb != "up") in.button(code, true);
        if (verb != "down") in.button(code, false);
    } else {
        return "unknown command " + verb;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        fprintf(stderr, "wlinput: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &g);
    wl_display_roundtrip(display);
    if (!g.seat || !g.keyboards || !g.pointers) {
        fprintf(stderr, "wlinput: the compositor offers no seat, virtual keyboard or virtual pointer\n");
        return 1;
    }
    xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{"evdev", "pc105", argc > 1 ? argv[1] : "us", argc > 2 ? argv[2] : "", ""};
    xkb_keymap* map = xkb ? xkb_keymap_new_from_names(xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!map) {
        fprintf(stderr, "wlinput: no keymap\n");
        return 1;
    }
    char* text = xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1);
    size_t size = std::strlen(text) + 1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size)) {
        fprintf(stderr, "wlinput: cannot hand over the keymap\n");
        return 1;
    }
    free(text);
    auto* kb = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
    zwp_virtual_keyboard_v1_keymap(kb, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    close(fd);
    auto* ptr = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "wlinput: the compositor refused the devices\n");
        return 1;
    }
    Input in(kb, ptr, map);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        std::string problem = run(in, line);
        if (wl_display_roundtrip(display) < 0) {
            std::cout << "error the compositor is gone" << std::endl;
            return 1;
        }
        std::cout << (problem.empty() ? "ok" : "error " + problem) << std::endl;
    }
    zwp_virtual_keyboard_v1_destroy(kb);
    zwlr_virtual_pointer_v1_destroy(ptr);
    wl_display_roundtrip(display);
    zwlr_virtual_pointer_manager_v1_destroy(g.pointers);
    zwp_virtual_keyboard_manager_v1_destroy(g.keyboards);
    wl_seat_destroy(g.seat);
    wl_registry_destroy(registry);
    xkb_keymap_unref(map);
    xkb_context_unref(xkb);
    wl_display_disconnect(display);
    return 0;
}
