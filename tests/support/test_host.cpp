// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_host.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qms::test {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "qmstest-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    path_ = made ? std::filesystem::path(made) : std::filesystem::path(templ);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TestWorld::TestWorld(int width, int height) : host(width, height) {
    context = std::make_unique<win::Context>(host, windir.str());
    context->trace().setSink(nullptr);
    context->trace().captureTo(&traceText);
    scope = std::make_unique<win::ContextScope>(*context);
}

}  // namespace qms::test
