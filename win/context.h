// SPDX-License-Identifier: GPL-3.0-or-later
// All state of the Windows layer and the movie layer lives in one Context.
//
// The application calls plain Windows functions; they find their state
// through win::ctx(), the context made current by a ContextScope. A test
// builds a fresh Context (with its own host) for each case. Each subsystem
// keeps its own state struct, created on first use with state<T>().
#pragma once
#include <cassert>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "win/trace.h"

namespace qms::win {

class Context {
public:
    // `windir`: the Windows folder (holds control.ini and drives.ini).
    Context(host::Host& host, std::string windir);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    host::Host& host() { return host_; }
    Trace& trace() { return trace_; }
    const std::string& windir() const { return windir_; }
    // The system-wide folders, first first, whose control.ini or drives.ini
    // stands in for one the Windows folder does not have; never written.
    void setSystemFolders(std::vector<std::string> folders) { systemFolders_ = std::move(folders); }
    const std::vector<std::string>& systemFolders() const { return systemFolders_; }
    // The screen the program asks for at its start: the saver's screen over
    // the display, or desktop windows for its dialogs (the default). The
    // host shows it once the first top-level window is made.
    void setScreenMode(host::Mode mode) { screenMode_ = mode; }
    host::Mode screenMode() const { return screenMode_; }

    // The subsystem state of type T, made on first use. T is constructed
    // from (Context&) if it can be, else default-constructed.
    template <class T>
    T& state() {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end()) {
            std::shared_ptr<void> made;
            if constexpr (std::is_constructible_v<T, Context&>)
                made = std::make_shared<T>(*this);
            else
                made = std::make_shared<T>();
            it = states_.emplace(std::type_index(typeid(T)), std::move(made)).first;
            order_.push_back(it->second);
        }
        return *static_cast<T*>(it->second.get());
    }

private:
    host::Host& host_;
    Trace trace_;
    std::string windir_;
    std::vector<std::string> systemFolders_;
    host::Mode screenMode_ = host::Mode::Configure;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
    std::vector<std::shared_ptr<void>> order_;  // destroyed newest first
};

// The current context; there is always exactly one while the program runs.
Context& ctx();
bool hasCtx();

class ContextScope {
public:
    explicit ContextScope(Context& c);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    Context* previous_;
};

}  // namespace qms::win
