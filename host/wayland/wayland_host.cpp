// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/wayland/wayland_host.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/clock.h"
#include "host/keys.h"
#include "host/signals.h"
#include "host/ticks.h"
#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
// (The protocol names an argument "namespace", a word C++ keeps for itself.)
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace qms::host {

namespace {

// A rectangle of changed pixels, empty when w or h is 0.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    void add(const Area& o) {
        if (o.empty()) return;
        if (empty()) {
            *this = o;
            return;
        }
        int r = std::max(x + w, o.x + o.w), b = std::max(y + h, o.y + o.h);
        x = std::min(x, o.x);
        y = std::min(y, o.y);
        w = r - x;
        h = b - y;
    }
};

// One wl_shm buffer, mapped; busy while the compositor holds it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    bool busy = false;
    Area stale;  // what changed since this buffer was last drawn
    ~Buffer() { release(); }
    void release() {
        if (buffer) wl_buffer_destroy(buffer);
        if (pixels) munmap(pixels, bytes);
        buffer = nullptr;
        pixels = nullptr;
        busy = false;
    }
};

void bufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener bufferListener{bufferRelease};

}  // namespace

struct Output {
    WaylandHost::State* state = nullptr;
    uint32_t name = 0;  // the registry's name of the output
    wl_output* output = nullptr;
    int x = 0, y = 0, width = 0, height = 0;  // place and current mode
    // The layer surface on it, once the saver runs.
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    // The compositor's shortcuts held off while the surface has the keyboard
    // (the compositor decides which of the surfaces gets it).
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor = nullptr;
    int surfaceW = 0, surfaceH = 0;  // as the compositor configured it
    bool configured = false;
    Buffer buffers[2];
    wl_callback* frame = nullptr;  // a frame asked for and not yet done
    Area damage;                   // to show at the next frame
    bool saverScreen = false;      // shows the framebuffer; the others are black
    bool shown = false;            // the compositor has shown a frame of it
    void release();                // its surface let go
    ~Output();
};

struct WaylandHost::State {
    WaylandHost* host = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    zwlr_layer_shell_v1* layers = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* inhibitors = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    bool started = false;
    bool lost = false;

    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    xkb_state* keys = nullptr;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* compose = nullptr;

    // The pointer: where, on which surface, and its picture.
    Output* under = nullptr;
    uint32_t enterSerial = 0;
    int cx = 0, cy = 0;
    bool cursorVisible = false;
    wl_surface* cursorSurface = nullptr;
    Buffer cursorBuffer;

    std::deque<InputEvent> events;

    ~State() {
        outputs.clear();
        if (cursorSurface) wl_surface_destroy(cursorSurface);
        cursorBuffer.release();
        if (keyboard) wl_keyboard_destroy(keyboard);
        if (pointer) wl_pointer_destroy(pointer);
        if (compose) xkb_compose_state_unref(compose);
        if (composeTable) xkb_compose_table_unref(composeTable);
        if (keys) xkb_state_unref(keys);
        if (keymap) xkb_keymap_unref(keymap);
        if (xkb) xkb_context_unref(xkb);
        if (inhibitors) zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(inhibitors);
        if (layers) zwlr_layer_shell_v1_destroy(layers);
        if (seat) wl_seat_destroy(seat);
        if (shm) wl_shm_destroy(shm);
        if (compositor) wl_compositor_destroy(compositor);
        if (registry) wl_registry_destroy(registry);
        if (display) {
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    void log(const std::string& text) const { host->log(text); }
    Output* saverOutput() const {
        for (const auto& o : outputs)
            if (o->saverScreen) return o.get();
        return nullptr;
    }
    void cover(Output& o);
    void draw(Output& o);
    void setCursor();
    // Says once when the compositor has shown a frame on every output.
    void tellShown() {
        if (allShown) return;
        for (const auto& o : outputs)
            if (!o->shown) return;
        allShown = true;
        log("every output shown");
    }
    bool allShown = false;
    void push(InputEvent e) { events.push_back(std::move(e)); }
};

void Output::release() {
    if (state->under == this) state->under = nullptr;
    if (frame) wl_callback_destroy(frame);
    for (Buffer& b : buffers) b.release();
    if (inhibitor) zwp_keyboard_shortcuts_inhibitor_v1_destroy(inhibitor);
    inhibitor = nullptr;
    if (layer) zwlr_layer_surface_v1_destroy(layer);
    if (surface) wl_surface_destroy(surface);
    frame = nullptr;
    layer = nullptr;
    surface = nullptr;
    configured = false;
    surfaceW = surfaceH = 0;
    damage = Area{};
}

Output::~Output() {
    release();
    if (output) wl_output_release(output);
}

namespace {

// ---- Shared memory ---------------------------------------------------------------

bool makeBuffer(wl_shm* shm, Buffer& b, int w, int h, uint32_t format = WL_SHM_FORMAT_XRGB8888) {
    b.release();
    b.bytes = size_t(w) * size_t(h) * 4;
    int fd = memfd_create("qmsmov-screen", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, off_t(b.bytes)) != 0) {
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return false;
    }
    b.pixels = static_cast<uint32_t*>(p);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(b.bytes));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, format);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b.buffer, &bufferListener, &b);
    b.stale = Area{0, 0, w, h};
    return true;
}

// ---- Outputs -----------------------------------------------------------------------

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {
    auto* o = static_cast<Output*>(data);
    o->x = x;
    o->y = y;
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
    auto* o = static_cast<Output*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        o->width = w;
        o->height = h;
    }
}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputText(void*, wl_output*, const char*) {}
const wl_output_listener outputListener{outputGeometry, outputMode, outputDone, outputScale, outputText, outputText};

void frameDone(void* data, wl_callback* cb, uint32_t);
const wl_callback_listener frameListener{frameDone};

void layerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t w, uint32_t h) {
    auto* o = static_cast<Output*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (int(w) != o->surfaceW || int(h) != o->surfaceH || !o->configured) {
        o->surfaceW = int(w);
        o->surfaceH = int(h);
        o->configured = true;
        for (Buffer& b : o->buffers)
            if (!makeBuffer(o->state->shm, b, o->surfaceW, o->surfaceH))
                o->state->log("no shared memory for a screen");
        o->damage = Area{0, 0, o->surfaceW, o->surfaceH};
    }
    if (!o->frame) o->state->draw(*o);
}
// The compositor took the surface away (its output went): it is let go.
void layerClosed(void* data, zwlr_layer_surface_v1*) {
    auto* o = static_cast<Output*>(data);
    o->state->log("the compositor closed the surface of an output: let go");
    o->release();
}
const zwlr_layer_surface_v1_listener layerListener{layerConfigure, layerClosed};

void frameDone(void* data, wl_callback* cb, uint32_t) {
    auto* o = static_cast<Output*>(data);
    wl_callback_destroy(cb);
    o->frame = nullptr;
    o->shown = true;
    o->state->tellShown();
    if (!o->damage.empty()) o->state->draw(*o);
}

// ---- Keys ----------------------------------------------------------------------------

int virtualKey(xkb_keysym_t k) {
    if (k >= XKB_KEY_a && k <= XKB_KEY_z) return 'A' + int(k - XKB_KEY_a);
    if (k >= XKB_KEY_A && k <= XKB_KEY_Z) return 'A' + int(k - XKB_KEY_A);
    if (k >= XKB_KEY_0 && k <= XKB_KEY_9) return '0' + int(k - XKB_KEY_0);
    if (k >= XKB_KEY_F1 && k <= XKB_KEY_F12) return keys::F1 + int(k - XKB_KEY_F1);
    switch (k) {
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter: return keys::Return;
        case XKB_KEY_Escape: return keys::Escape;
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab: return keys::Tab;
        case XKB_KEY_space: return keys::Space;
        case XKB_KEY_BackSpace: return keys::Back;
        case XKB_KEY_Delete: return keys::Delete;
        case XKB_KEY_Left: return keys::Left;
        case XKB_KEY_Up: return keys::Up;
        case XKB_KEY_Right: return keys::Right;
        case XKB_KEY_Down: return keys::Down;
        case XKB_KEY_Home: return keys::Home;
        case XKB_KEY_End: return keys::End;
        case XKB_KEY_Prior: return keys::Prior;
        case XKB_KEY_Next: return keys::Next;
        case XKB_KEY_Shift_L:
        case XKB_KEY_Shift_R: return keys::Shift;
        case XKB_KEY_Control_L:
        case XKB_KEY_Control_R: return keys::Control;
        case XKB_KEY_Alt_L:
        case XKB_KEY_Alt_R:
        case XKB_KEY_Meta_L:
        case XKB_KEY_Meta_R: return keys::Menu;
        default: return keys::Other;
    }
}

void keyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* s = static_cast<WaylandHost::State*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* map = xkb_keymap_new_from_string(s->xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!map) {
        s->log("the compositor's keymap cannot be read");
        return;
    }
    if (s->keys) xkb_state_unref(s->keys);
    if (s->keymap) xkb_keymap_unref(s->keymap);
    s->keymap = map;
    s->keys = xkb_state_new(map);
}
void keyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

void keyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    auto* s = static_cast<WaylandHost::State*>(data);
    if (!s->keys) return;  // no keymap yet: nothing can be read from the key
    xkb_keycode_t code = key + 8;
    xkb_keysym_t sym = xkb_state_key_get_one_sym(s->keys, code);
    InputEvent e;
    e.kind = state == WL_KEYBOARD_KEY_STATE_PRESSED ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.vk = virtualKey(sym);
    e.alt = xkb_state_mod_name_is_active(s->keys, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    e.shift = xkb_state_mod_name_is_active(s->keys, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
    e.ctrl = xkb_state_mod_name_is_active(s->keys, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    bool alt = e.alt, ctrl = e.ctrl;
    s->push(e);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // The character the layout types, through the compose sequences.
    char text[64] = {};
    if (s->compose && xkb_compose_state_feed(s->compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(s->compose)) {
            case XKB_COMPOSE_COMPOSING: return;
            case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(s->compose); return;
            case XKB_COMPOSE_COMPOSED:
                xkb_compose_state_get_utf8(s->compose, text, sizeof text);
                xkb_compose_state_reset(s->compose);
                break;
            case XKB_COMPOSE_NOTHING: xkb_state_key_get_utf8(s->keys, code, text, sizeof text); break;
        }
    } else {
        xkb_state_key_get_utf8(s->keys, code, text, sizeof text);
    }
    // Control characters are keys, not text.
    if (!text[0] || static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F) return;
    InputEvent t;
    t.kind = InputEvent::Kind::Text;
    t.text = text;
    t.alt = alt && !ctrl;  // with Alt the key's character is a menu character
    s->push(t);
}

void keyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                       uint32_t group) {
    auto* s = static_cast<WaylandHost::State*>(data);
    if (s->keys) xkb_state_update_mask(s->keys, depressed, latched, locked, 0, 0, group);
}
void keyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener keyboardListener{keyboardKeymap, keyboardEnter,     keyboardLeave,
                                            keyboardKey,    keyboardModifiers, keyboardRepeat};

// ---- The pointer -------------------------------------------------------------------

Output* outputOf(WaylandHost::State* s, wl_surface* surface) {
    for (const auto& o : s->outputs)
        if (o->surface == surface) return o.get();
    return nullptr;
}

// A point of an output's surface in screen coordinates: the saver's screen
// starts at the first output's corner, the others lie beside it as the
// compositor places them.
void toScreen(WaylandHost::State* s, wl_fixed_t sx, wl_fixed_t sy) {
    Output* saver = s->saverOutput();
    int x = wl_fixed_to_int(sx), y = wl_fixed_to_int(sy);
    if (s->under && saver && s->under != saver) {
        x += s->under->x - saver->x;
        y += s->under->y - saver->y;
    }
    s->cx = x;
    s->cy = y;
}

void pointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    auto* s = static_cast<WaylandHost::State*>(data);
    s->under = outputOf(s, surface);
    s->enterSerial = serial;
    s->setCursor();
    toScreen(s, sx, sy);
}
void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<WaylandHost::State*>(data)->under = nullptr;
}
void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    auto* s = static_cast<WaylandHost::State*>(data);
    toScreen(s, sx, sy);
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.x = s->cx;
    e.y = s->cy;
    s->push(e);
}
void pointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    auto* s = static_cast<WaylandHost::State*>(data);
    InputEvent e;
    e.kind = state == WL_POINTER_BUTTON_STATE_PRESSED ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
    e.x = s->cx;
    e.y = s->cy;
    e.button = button == BTN_RIGHT ? Button::Right : button == BTN_MIDDLE ? Button::Middle : Button::Left;
    s->push(e);
}
// Windows 3.1 knows no wheel: in the saver a turn of it ends the saver as a
// click does.
void pointerAxis(void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {
    auto* s = static_cast<WaylandHost::State*>(data);
    InputEvent e;
    e.kind = InputEvent::Kind::ButtonDown;
    e.x = s->cx;
    e.y = s->cy;
    s->push(e);
    e.kind = InputEvent::Kind::ButtonUp;
    s->push(e);
}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener pointerListener{pointerEnter,        pointerLeave,       pointerMotion,     pointerButton,
                                          pointerAxis,         pointerFrame,       pointerAxisSource, pointerAxisStop,
                                          pointerAxisDiscrete, pointerAxisDiscrete};

void seatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* s = static_cast<WaylandHost::State*>(data);
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !s->keyboard) {
        s->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s->keyboard, &keyboardListener, s);
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !s->pointer) {
        s->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer, &pointerListener, s);
    }
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener{seatCapabilities, seatName};

// ---- The registry --------------------------------------------------------------------

void addOutput(WaylandHost::State* s, uint32_t name) {
    auto o = std::make_unique<Output>();
    o->state = s;
    o->name = name;
    o->output = static_cast<wl_output*>(wl_registry_bind(s->registry, name, &wl_output_interface, 3));
    wl_output_add_listener(o->output, &outputListener, o.get());
    Output* added = o.get();
    s->outputs.push_back(std::move(o));
    if (s->started) {
        s->log("an output plugged in: covered black");
        s->cover(*added);
    }
}

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* s = static_cast<WaylandHost::State*>(data);
    auto bind = [&](const wl_interface* i, uint32_t v) {
        return wl_registry_bind(registry, name, i, std::min(version, v));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        s->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        s->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat) {
        s->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(s->seat, &seatListener, s);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        s->layers = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
    else if (std::strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0)
        s->inhibitors = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
            bind(&zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 3)
        addOutput(s, name);
}

void globalRemove(void* data, wl_registry*, uint32_t name) {
    auto* s = static_cast<WaylandHost::State*>(data);
    auto it = std::find_if(s->outputs.begin(), s->outputs.end(), [&](const auto& o) { return o->name == name; });
    if (it == s->outputs.end()) return;
    bool saver = (*it)->saverScreen;
    s->outputs.erase(it);
    s->log(saver ? "the saver's output unplugged" : "an output unplugged: let go");
}
const wl_registry_listener registryListener{global, globalRemove};

// A small arrow, drawn by hand: a compositor without a cursor theme has
// nothing else to show.
void drawArrow(uint32_t* px, int size) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool inside = x <= y && x + y / 2 < size * 3 / 4;
            bool edge = inside && (x == 0 || x == y || x + 1 + y / 2 >= size * 3 / 4 || y == size - 1);
            px[y * size + x] = !inside ? 0 : edge ? 0xFF000000u : 0xFFFFFFFFu;
        }
}

}  // namespace

// The role of a screen's surface: a layer surface over everything, on its
// output, anchored to all edges, taking the keyboard. (A lock surface would
// take its place here.)
void WaylandHost::State::cover(Output& o) {
    o.surface = wl_compositor_create_surface(compositor);
    o.layer = zwlr_layer_shell_v1_get_layer_surface(layers, o.surface, o.output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                    "qmsmov");
    zwlr_layer_surface_v1_add_listener(o.layer, &layerListener, &o);
    zwlr_layer_surface_v1_set_anchor(o.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(o.layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(o.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(o.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    if (inhibitors && seat)
        o.inhibitor = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(inhibitors, o.surface, seat);
    wl_surface_commit(o.surface);
}

// Shows what changed on the output in a buffer the compositor is not holding,
// and asks for the next frame; nothing is drawn until that frame is due.
void WaylandHost::State::draw(Output& o) {
    if (!o.configured || o.frame || o.damage.empty()) return;
    Buffer* b = !o.buffers[0].busy ? &o.buffers[0] : !o.buffers[1].busy ? &o.buffers[1] : nullptr;
    if (!b || !b->pixels) return;  // both held: the release brings the next frame
    const Framebuffer& fb = host->fb_;
    Area a = b->stale;
    a.add(o.damage);
    int r = std::min(a.x + a.w, o.surfaceW), btm = std::min(a.y + a.h, o.surfaceH);
    for (int y = std::max(a.y, 0); y < btm; ++y) {
        uint32_t* row = b->pixels + size_t(y) * size_t(o.surfaceW);
        for (int x = std::max(a.x, 0); x < r;) {
            if (o.saverScreen && y < fb.height && x < fb.width) {
                int n = std::min(r, fb.width) - x;
                std::memcpy(row + x, fb.row(y) + x, size_t(n) * 4);
                x += n;
            } else {
                std::fill(row + x, row + r, 0u);
                x = r;
            }
        }
    }
    b->stale = Area{};
    Buffer& other = b == &o.buffers[0] ? o.buffers[1] : o.buffers[0];
    other.stale.add(o.damage);
    wl_surface_attach(o.surface, b->buffer, 0, 0);
    wl_surface_damage_buffer(o.surface, o.damage.x, o.damage.y, o.damage.w, o.damage.h);
    o.frame = wl_surface_frame(o.surface);
    wl_callback_add_listener(o.frame, &frameListener, &o);
    wl_surface_commit(o.surface);
    b->busy = true;
    o.damage = Area{};
    if (!host->presented_) {
        host->presented_ = true;
        log("first frame presented");
    }
}

void WaylandHost::State::setCursor() {
    if (!pointer || !enterSerial) return;
    if (!cursorVisible) {
        wl_pointer_set_cursor(pointer, enterSerial, nullptr, 0, 0);
        return;
    }
    constexpr int size = 16;
    if (!cursorSurface) {
        cursorSurface = wl_compositor_create_surface(compositor);
        // The arrow's corners are see-through.
        if (!makeBuffer(shm, cursorBuffer, size, size, WL_SHM_FORMAT_ARGB8888)) return;
        drawArrow(cursorBuffer.pixels, size);
        wl_surface_attach(cursorSurface, cursorBuffer.buffer, 0, 0);
        wl_surface_damage_buffer(cursorSurface, 0, 0, size, size);
        wl_surface_commit(cursorSurface);
    }
    wl_pointer_set_cursor(pointer, enterSerial, cursorSurface, 0, 0);
}

// ---- The host ----------------------------------------------------------------------------

WaylandHost::WaylandHost() : state_(std::make_unique<State>()) { state_->host = this; }

WaylandHost::~WaylandHost() {
    audio_.release(false);
    state_.reset();
    if (wakeFd_ >= 0) close(wakeFd_);
}

void WaylandHost::wake() {
    woken_.raise();
    const uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]]
        ssize_t n = write(wakeFd_, &one, sizeof one);
}

std::unique_ptr<WaylandHost> WaylandHost::create(std::string& error) {
    const char* name = getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        error = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    std::unique_ptr<WaylandHost> h(new WaylandHost());
    h->wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    State& s = *h->state_;
    s.display = wl_display_connect(nullptr);
    if (!s.display) {
        error = std::string("no Wayland compositor at ") + name;
        return nullptr;
    }
    s.registry = wl_display_get_registry(s.display);
    wl_registry_add_listener(s.registry, &registryListener, &s);
    // The globals, then what they tell of themselves (the outputs' modes).
    if (wl_display_roundtrip(s.display) < 0 || wl_display_roundtrip(s.display) < 0) {
        error = "the Wayland compositor went away";
        return nullptr;
    }
    if (!s.layers) {
        error = "the compositor offers no layers (zwlr_layer_shell_v1)";
        return nullptr;
    }
    if (!s.compositor || !s.shm || s.outputs.empty() || s.outputs[0]->width <= 0) {
        error = "the compositor offers no surfaces, shared memory or output";
        return nullptr;
    }
    if (s.xkb) {
        const char* locale = setlocale(LC_CTYPE, nullptr);
        for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
            if (const char* v = getenv(var); v && *v) {
                locale = v;
                break;
            }
        s.composeTable =
            xkb_compose_table_new_from_locale(s.xkb, locale ? locale : "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (s.composeTable) s.compose = xkb_compose_state_new(s.composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    // The saver's screen is the first output, as the compositor lists them.
    s.outputs[0]->saverScreen = true;
    h->fb_ = Framebuffer(s.outputs[0]->width, s.outputs[0]->height);
    return h;
}

bool WaylandHost::start(Mode mode) {
    State& s = *state_;
    if (mode != Mode::Saver) {
        log("the layer-shell host shows no dialogs");
        return false;
    }
    s.started = true;
    for (const auto& o : s.outputs) s.cover(*o);
    log("layer-shell: " + std::to_string(s.outputs.size()) + " outputs covered, the saver's screen " +
        std::to_string(fb_.width) + "x" + std::to_string(fb_.height));
    // Every surface's first configure, so that all are shown with the first
    // frame; then the program's first picture waits until the compositor
    // has shown every output, a second at most.
    if (wl_display_roundtrip(s.display) < 0) s.lost = true;
    const uint32_t until = ticks() + 1000;
    while (!s.lost && !s.allShown && !tickReached(ticks(), until))
        if (!dispatch(10)) s.lost = true;
    if (!s.lost && !s.allShown) log("not every output shown after a second; running on");
    return !s.lost;
}

void WaylandHost::present() { presentArea(0, 0, fb_.width, fb_.height); }

void WaylandHost::presentArea(int left, int top, int right, int bottom) {
    Output* o = state_->saverOutput();
    if (!o) return;
    o->damage.add(Area{left, top, right - left, bottom - top});
    state_->draw(*o);
    wl_display_flush(state_->display);
}

uint32_t WaylandHost::ticks() { return bootTicks(); }
std::tm WaylandHost::localTime() { return localNow(); }

bool WaylandHost::dispatch(int timeoutMs) {
    State& s = *state_;
    if (s.lost) return false;
    wl_display* d = s.display;
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0) return false;
    wl_display_flush(d);
    pollfd fds[3] = {{wl_display_get_fd(d), POLLIN, 0}, {wakeFd_, POLLIN, 0}, {shutdownSignalFd(), POLLIN, 0}};
    const pollfd& p = fds[0];
    if (poll(fds, 3, timeoutMs) > 0 && (p.revents & POLLIN)) {
        if (wl_display_read_events(d) < 0) return false;
    } else {
        wl_display_cancel_read(d);
        if (p.revents & (POLLERR | POLLHUP)) return false;
    }
    // The wake-up and the signal are taken as flags (woken_, the pending
    // signal); their descriptors only end the wait.
    uint64_t drain = 0;
    if (fds[1].revents & POLLIN) [[maybe_unused]]
        ssize_t n = read(wakeFd_, &drain, sizeof drain);
    if (fds[2].revents & POLLIN) {
        char bytes[16];
        while (read(fds[2].fd, bytes, sizeof bytes) > 0) {
        }
    }
    return wl_display_dispatch_pending(d) >= 0;
}

std::optional<InputEvent> WaylandHost::next() {
    if (auto e = pendingShutdownEvent()) return e;
    State& s = *state_;
    if (s.lost || wl_display_get_error(s.display) != 0) {
        if (!s.lost) log("the compositor is gone");
        s.lost = true;
        InputEvent e;
        e.kind = InputEvent::Kind::Shutdown;
        e.signal = SIGHUP;
        return e;
    }
    if (auto e = woken_.take()) return e;
    if (s.events.empty()) return std::nullopt;
    InputEvent e = s.events.front();
    s.events.pop_front();
    return e;
}

std::optional<InputEvent> WaylandHost::pollEvent() {
    if (!dispatch(0)) state_->lost = true;
    return next();
}

std::optional<InputEvent> WaylandHost::waitEvent(std::optional<uint32_t> deadline) {
    for (;;) {
        if (auto e = pollEvent()) return e;
        uint32_t now = ticks();
        if (deadline && tickReached(now, *deadline)) return std::nullopt;
        if (!dispatch(deadline ? int(ticksUntil(now, *deadline)) : -1)) state_->lost = true;
    }
}

void WaylandHost::cursorPos(int& x, int& y) const {
    x = state_->cx;
    y = state_->cy;
}

// A Wayland client cannot move the pointer: the program's idea of it moves.
void WaylandHost::setCursorPos(int x, int y) {
    state_->cx = x;
    state_->cy = y;
}

void WaylandHost::showCursor(bool visible) {
    state_->cursorVisible = visible;
    state_->setCursor();
    log(visible ? "cursor shown" : "cursor hidden");
}

// The surfaces take the keyboard themselves (exclusive keyboard), and the
// compositor's shortcuts are held off while they are shown.
bool WaylandHost::grabInput(bool on) { return on ? state_->layers != nullptr : true; }

}  // namespace qms::host
