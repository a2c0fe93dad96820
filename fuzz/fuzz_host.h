// SPDX-License-Identifier: GPL-3.0-or-later
// The null host and a Windows folder of its own, for fuzz targets that run
// the Windows layer and the movie layer.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "host/null/null_host.h"
#include "tests/support/temp_dir.h"
#include "win/context.h"

namespace qms::fuzz {

// A temporary folder for the whole run, removed when the process ends; in
// memory (/dev/shm) when there is one, since every write flushes to the disk.
inline const std::string& fuzzFolder(const char* name) {
    static const test::TempDir dir(name, [] {
        std::error_code ec;
        return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                             : std::filesystem::temp_directory_path();
    }());
    static const std::string path = dir.str();
    return path;
}

// A fresh context over the null host, with the trace of `channels` captured
// in memory; the sound is counted, not kept, over a long run.
struct FuzzWorld {
    explicit FuzzWorld(const std::string& windir, std::initializer_list<const char*> channels = {"profile", "drive"},
                       int width = 8, int height = 8)
        : host(width, height), context(host, windir), scope(context) {
        host.sound.keep = false;
        context.trace().setSink(nullptr);
        context.trace().captureTo(&trace);
        for (const char* channel : channels) context.trace().enable(channel);
    }
    host::NullHost host;
    std::string trace;
    win::Context context;
    win::ContextScope scope;
};

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
}

inline std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

}  // namespace qms::fuzz
