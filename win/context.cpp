// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/context.h"

namespace qms::win {

namespace {
Context* current = nullptr;
}

Context::Context(host::Host& host, std::string windir) : host_(host), windir_(std::move(windir)) {
    trace_.setClock([this] { return host_.ticks(); });
}

Context::~Context() {
    // Newer subsystems may refer to older ones: release in reverse order.
    states_.clear();
    while (!order_.empty()) order_.pop_back();
}

Context& ctx() {
    assert(current && "no current Windows context");
    return *current;
}

bool hasCtx() { return current != nullptr; }

ContextScope::ContextScope(Context& c) : previous_(current) { current = &c; }
ContextScope::~ContextScope() { current = previous_; }

}  // namespace qms::win
