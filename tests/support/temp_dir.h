// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary folder of its own, removed with the object: the tests',
// the benchmarks' and the fuzz targets' scratch space.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qms::test {

class TempDir {
public:
    // A new folder PREFIX-XXXXXX in `base`, the system's temporary folder
    // unless given; throws when none can be made.
    explicit TempDir(const std::string& prefix = "qmstest",
                     const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string templ = (base / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary folder " + templ);
        path_ = templ;
    }
    // A test may have taken its owner's rights away: they are given back
    // so that the folder goes.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

    // Writes `bytes` to path()/name (creating folders) and returns the path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path path_;
};

}  // namespace qms::test
