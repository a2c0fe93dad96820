// A fixture for tests that watch what windows receive: a test world, the
// "recorder" window class whose procedure hands each message to the running
// test, the lines the test wrote down, and the input a display would give.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_host.h"
#include "win/win16.h"

namespace qms::test {

class Recorder : public ::testing::Test {
public:
    static constexpr const char* kClass = "recorder";

    // Registers the class in the current context; windows of it answer
    // through DefWindowProc while no recorder test runs.
    static void registerClass() {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }

protected:
    Recorder() {
        running() = this;
        registerClass();
    }
    ~Recorder() override { running() = nullptr; }

    // A message to a recorder window: write down in `seen` what the test
    // wants; a value answers the message, none passes it to DefWindowProc.
    virtual std::optional<LRESULT> record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return std::nullopt;
    }

    HWND window(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = 0, int id = 0,
                HINSTANCE instance = 0) {
        return CreateWindowEx(0, kClass, "", style, x, y, w, h, parent, HMENU(id), instance, nullptr);
    }

    void queue(const host::InputEvent& e) { world.host.input.push_back(e); }
    void queueKey(host::InputEvent::Kind kind, int vk, const std::string& text = "", bool alt = false) {
        host::InputEvent e;
        e.kind = kind;
        e.vk = vk;
        e.text = text;
        e.alt = alt;
        queue(e);
    }
    void queuePointer(host::InputEvent::Kind kind, int x, int y) {
        host::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        queue(e);
    }

    // The program's loop until the queue is empty; `each` sees every message
    // after it was dispatched.
    void pump(bool translate = true, const std::function<void(const MSG&)>& each = {}) {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (translate) TranslateMessage(&m);
            DispatchMessage(&m);
            if (each) each(m);
        }
    }

    TestWorld world;
    std::vector<std::string> seen;

private:
    static Recorder*& running() {
        static Recorder* current = nullptr;
        return current;
    }
    static LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (Recorder* r = running())
            if (std::optional<LRESULT> answer = r->record(hwnd, msg, wParam, lParam)) return *answer;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
};

}  // namespace qms::test
