// SPDX-License-Identifier: GPL-3.0-or-later
// What unit tests run on: the null host, a temporary Windows folder removed
// afterwards, and a fresh context over both.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/null/null_host.h"
#include "support/temp_dir.h"
#include "win/context.h"

namespace qms::test {

// The null host, with the names the tests know it by.
using MemoryAudio = host::MemoryAudio;
using TestHost = host::NullHost;

// A fresh host, Windows folder and current context for one test.
struct TestWorld {
    explicit TestWorld(int width = 640, int height = 480);
    std::string traceText;  // everything traced on enabled channels
    TempDir windir;
    TestHost host;
    std::unique_ptr<win::Context> context;
    std::unique_ptr<win::ContextScope> scope;
};

}  // namespace qms::test
