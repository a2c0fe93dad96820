// SPDX-License-Identifier: GPL-3.0-or-later
// What unit tests run on: the null host, a temporary Windows folder removed
// afterwards, and a fresh context over both.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/null/null_host.h"
#include "win/context.h"

namespace qms::test {

// The null host, with the names the tests know it by.
using MemoryAudio = host::MemoryAudio;
using TestHost = host::NullHost;

// A temporary folder that is removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes `bytes` to path()/name (creating folders) and returns the path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

private:
    std::filesystem::path path_;
};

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
