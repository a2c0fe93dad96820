// A host for unit tests: a screen in memory, a clock the test moves, input
// the test queues, and a temporary Windows folder removed afterwards.
#pragma once
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "win/context.h"

namespace qms::test {

// Keeps every sample queued; plays them at its rate by the test's clock
// (`clock`, when set), as a device does: what it holds is what is queued
// and not yet played.
class MemoryAudio : public host::AudioOut {
public:
    bool open(int rate, int channels) override;
    void queue(const int16_t* samples, size_t count) override;
    size_t queuedSamples() const override;
    void clear() override;
    void close() override { opened = false; }

    bool available = true;  // false: the device cannot be opened
    bool opened = false;
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    const uint32_t* clock = nullptr;

private:
    void play() const;
    mutable size_t played_ = 0;  // samples
    mutable uint32_t playedTo_ = 0;
    mutable uint64_t remainder_ = 0;  // of the clock's milliseconds times the rate
};

class TestHost : public host::Host {
public:
    explicit TestHost(int width = 640, int height = 480);

    bool start(host::Mode mode) override;
    int screenWidth() const override { return fb.width; }
    int screenHeight() const override { return fb.height; }
    host::Framebuffer& framebuffer() override { return fb; }
    void present() override { ++presents; }
    uint32_t ticks() override { return now; }
    std::tm localTime() override { return local; }
    std::optional<host::InputEvent> waitEvent(std::optional<uint32_t> deadline) override;
    std::optional<host::InputEvent> pollEvent() override;
    void cursorPos(int& x, int& y) const override { x = cx; y = cy; }
    void setCursorPos(int x, int y) override { cx = x; cy = y; }
    void showCursor(bool visible) override { cursorVisible = visible; }
    bool grabInput(bool on) override { grabbed = on; return grabWorks; }
    bool textInputOn() const override { return ime; }
    void setTextInput(bool on) override { ime = on; }
    host::AudioOut& audio() override { return sound; }
    bool penLoaded() const override { return pen; }
    bool helpFails() const override { return helpFail; }
    std::optional<uint32_t> waveOutStart() const override { return waveStart; }
    std::string movieFault() const override { return fault; }
    void arrange(const std::vector<host::TopLevel>& windows) override { arranged = windows; }

    host::Framebuffer fb;
    uint32_t now = 0;
    std::tm local{};
    std::deque<host::InputEvent> input;  // delivered by waitEvent/pollEvent
    int cx = 0, cy = 0;
    bool cursorVisible = true;
    bool grabbed = false;
    bool grabWorks = true;
    bool ime = false;
    bool pen = false;
    bool helpFail = false;
    std::optional<uint32_t> waveStart = 0xFFFFFFFFu;
    std::string fault;
    std::vector<host::TopLevel> arranged;  // the top-level windows last told
    int presents = 0;
    bool started = false;
    bool startWorks = true;  // false: the screen cannot be shown
    host::Mode mode = host::Mode::Saver;
    MemoryAudio sound;
};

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
