// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes as a help topic file: the topic is read, shown in the help
// window on a screen whose size comes from the first byte (down to a few
// pixels), scrolled every way and closed. Nothing may crash or hang, and the
// paragraphs read hold text with no blank at either end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_host.h"
#include "win/help/helpwin.h"
#include "win/help/topic.h"
#include "win/win16.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

}  // namespace

// The font library keeps a cache of its own for the process (as tests/lsan.supp says for the tests).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t shape = data[0];
    std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);
    qms::win::help::Topic topic = qms::win::help::parseTopic(html);
    for (const auto& p : topic.paragraphs) {
        check(!p.text.empty());
        check(p.text.front() != ' ' && p.text.back() != ' ' && p.text.back() != '\n');
    }

    qms::fuzz::FuzzWorld world(qms::fuzz::fuzzFolder("help_topic_fuzz"));
    world.host.fb = qms::host::Framebuffer(8 + (shape & 0x0F) * 40, 8 + (shape >> 4) * 30);
    HWND h = qms::win::help::showHelpWindow(topic);
    if (!h) return 0;  // no font on this machine
    for (UINT key : {VK_END, VK_DOWN, VK_PRIOR, VK_NEXT, VK_UP, VK_HOME}) SendMessage(h, WM_KEYDOWN, key, 0);
    for (UINT code : {SB_BOTTOM, SB_LINEDOWN, SB_PAGEUP, SB_TOP}) SendMessage(h, WM_VSCROLL, code, 0);
    SendMessage(h, WM_VSCROLL, SB_THUMBTRACK, 0xFFFF);
    UpdateWindow(h);
    check(qms::win::help::closeHelpWindow());
    check(!IsWindow(h));
    return 0;
}
