// SPDX-License-Identifier: GPL-3.0-or-later
// Profile look-ups against reading the file once.
//
// Each iteration makes 10,000 GetPrivateProfileInt look-ups (keys spread over
// the file, one in ten missing) in a control.ini of about 200 KB, and reads
// the same file once with std::ifstream, side by side. The counters give both
// times and the ratio of the look-ups to the one read. The first look-up of a
// run parses the file; the rest find it in the context's cache and pay for a
// stat, the path's resolution and a hash look-up each.
//
//   profile_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "tests/support/temp_dir.h"
#include "win/context.h"
#include "win/win16.h"

namespace {

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void ProfileLookups(benchmark::State& state) {
    qms::test::TempDir folder("qms-profile-bench");
    // About 200 KB: 100 sections of 40 keys, with comments and Japanese keys.
    std::string file = "; control.ini\r\n";
    std::vector<std::pair<std::string, std::string>> keys;
    for (int s = 0; s < 100; ++s) {
        std::string section = "Section number " + std::to_string(s);
        file += "[" + section + "]\r\n; about this section\r\n";
        for (int k = 0; k < 40; ++k) {
            std::string key = (k % 5 ? "Key" + std::to_string(k) : "\x95\x5C\x8E\xA6" + std::to_string(k));
            file += key + "=" + std::to_string(s * 40 + k) + "  ; some text to make the line longer\r\n";
            keys.emplace_back(section, key);
        }
    }
    std::ofstream(folder.path() / "control.ini", std::ios::binary) << file;
    qms::host::HeadlessHost host{qms::host::HeadlessSettings{}};
    qms::win::Context context(host, folder.str());
    context.trace().setSink(nullptr);
    qms::win::ContextScope scope(context);

    double lookups = 0, reads = 0;
    size_t sink = 0;
    for (auto _ : state) {
        double t0 = now();
        for (int i = 0; i < 10000; ++i) {
            const auto& [section, key] = keys[size_t(i) * 7919 % keys.size()];
            sink += GetPrivateProfileInt(section.c_str(), i % 10 ? key.c_str() : "missing", 0, "control.ini");
        }
        double t1 = now();
        std::ifstream in(folder.path() / "control.ini", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        sink += bytes.str().size();
        double t2 = now();
        lookups += t1 - t0;
        reads += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["file_kb"] = double(file.size()) / 1024.0;
    state.counters["lookups_ms"] = lookups * 1000.0 / double(state.iterations());
    state.counters["ifstream_ms"] = reads * 1000.0 / double(state.iterations());
    state.counters["ratio"] = reads > 0 ? lookups / reads : 0;
    state.counters["us_per_lookup"] = lookups * 1e6 / (double(state.iterations()) * 10000.0);
}

}  // namespace

BENCHMARK(ProfileLookups)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
