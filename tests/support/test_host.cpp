#include "support/test_host.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/ticks.h"

namespace qms::test {

bool MemoryAudio::open(int r, int c) {
    if (!available) return false;
    opened = true;
    rate = r;
    channels = c;
    played_ = samples.size();
    playedTo_ = clock ? *clock : 0;
    return true;
}

void MemoryAudio::play() const {
    if (!clock || played_ > samples.size()) {  // a test may empty `samples` itself
        played_ = samples.size();
        if (!clock) return;
    }
    uint64_t due = uint64_t(uint32_t(*clock - playedTo_)) * uint64_t(rate) + remainder_;
    playedTo_ = *clock;
    remainder_ = due % 1000;
    played_ = std::min(samples.size(), played_ + size_t(due / 1000) * size_t(channels));
}

void MemoryAudio::queue(const int16_t* s, size_t count) {
    play();
    samples.insert(samples.end(), s, s + count);
}

size_t MemoryAudio::queuedSamples() const {
    play();
    return samples.size() - played_;
}

void MemoryAudio::clear() {
    samples.clear();
    played_ = 0;
}

TestHost::TestHost(int width, int height) : fb(width, height), cx(width / 2), cy(height / 2) {
    sound.clock = &now;
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 20;
    local.tm_hour = 12;
}

bool TestHost::start(host::Mode m) {
    if (!startWorks) return false;
    started = true;
    mode = m;
    return true;
}

std::optional<host::InputEvent> TestHost::waitEvent(std::optional<uint32_t> deadline) {
    if (!input.empty()) return pollEvent();
    if (deadline && host::tickBefore(now, *deadline)) now = *deadline;
    if (!deadline) {
        host::InputEvent e;
        e.kind = host::InputEvent::Kind::ScriptEnd;
        return e;
    }
    return std::nullopt;
}

std::optional<host::InputEvent> TestHost::pollEvent() {
    if (input.empty()) return std::nullopt;
    host::InputEvent e = input.front();
    input.pop_front();
    if (e.kind == host::InputEvent::Kind::MouseMove || e.kind == host::InputEvent::Kind::ButtonDown ||
        e.kind == host::InputEvent::Kind::ButtonUp) {
        cx = e.x;
        cy = e.y;
    }
    return e;
}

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
