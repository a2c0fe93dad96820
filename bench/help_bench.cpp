// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a help topic of the largest size a topic file may have (1 MiB),
// of shapes that stress the reader and the window: nothing but '&', entities
// that never end, tags that never close, one endless word, a paragraph per
// four bytes, a line break per few bytes. Each iteration reads the topic
// and shows it in the help window (wrapping every row), as F1 does.
//
//   help_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/headless/headless_host.h"
#include "win/context.h"
#include "win/help/helpwin.h"
#include "win/help/topic.h"
#include "win/win16.h"

namespace {

constexpr size_t kTopic = size_t(1) << 20;

// `unit` repeated to fill the topic, after `head`.
std::string repeated(const std::string& head, const std::string& unit) {
    std::string s = head;
    while (s.size() + unit.size() <= kTopic) s += unit;
    return s;
}

struct Shape {
    const char* name;
    std::string html;
};

const Shape& shape(int i) {
    static const Shape shapes[] = {
        {"ampersands", repeated("<p>", "&")},
        {"open_entities", repeated("<p>", "&#x1234")},
        {"named_entities", repeated("<p>", "&amp;&lt;")},
        {"open_tags", repeated("<p>", "<")},
        {"open_comment", repeated("<p>x<!--", "-")},
        {"open_script", repeated("<p>x", "<script>")},
        {"one_word", repeated("<p>", "x")},
        {"paragraphs", repeated("", "<p>x")},
        {"line_breaks", repeated("<p>", "x<br>")},
        {"japanese_text", repeated("<p>", "日本語の文章、")},
    };
    return shapes[i];
}

void OpenTopic(benchmark::State& state) {
    const Shape& s = shape(int(state.range(0)));
    state.SetLabel(s.name);
    qms::host::HeadlessHost host{qms::host::HeadlessSettings{}};
    const std::string windir = (std::filesystem::temp_directory_path() / "qms-help-bench").string();
    qms::win::Context context(host, windir);
    context.trace().setSink(nullptr);
    qms::win::ContextScope scope(context);
    size_t rows = 0;
    for (auto _ : state) {
        const qms::win::help::Topic topic = qms::win::help::parseTopic(s.html);
        HWND h = qms::win::help::showHelpWindow(topic);
        if (!h) {
            state.SkipWithError("the help window cannot be made");
            break;
        }
        rows = topic.paragraphs.size();
        qms::win::help::closeHelpWindow();
    }
    state.counters["topic_kb"] = double(s.html.size()) / 1024.0;
    state.counters["paragraphs"] = double(rows);
    std::error_code ec;
    std::filesystem::remove_all(windir, ec);
}

}  // namespace

BENCHMARK(OpenTopic)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
