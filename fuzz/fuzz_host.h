// A host with nothing behind it, and a Windows folder of its own, for fuzz
// targets that exercise the KERNEL functions of the Windows layer.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/host.h"
#include "win/context.h"

namespace qms::fuzz {

class NullAudio : public host::AudioOut {
public:
    bool open(int, int) override { return false; }
    void queue(const int16_t*, size_t) override {}
    size_t queuedSamples() const override { return 0; }
    void clear() override {}
    void close() override {}
};

class NullHost : public host::Host {
public:
    bool start(host::Mode) override { return true; }
    int screenWidth() const override { return fb.width; }
    int screenHeight() const override { return fb.height; }
    host::Framebuffer& framebuffer() override { return fb; }
    void present() override {}
    uint32_t ticks() override { return now; }
    std::tm localTime() override { return local; }
    std::optional<host::InputEvent> waitEvent(std::optional<uint32_t>) override { return std::nullopt; }
    std::optional<host::InputEvent> pollEvent() override { return std::nullopt; }
    void cursorPos(int& x, int& y) const override { x = y = 0; }
    void setCursorPos(int, int) override {}
    void showCursor(bool) override {}
    bool grabInput(bool) override { return true; }
    bool textInputOn() const override { return false; }
    void setTextInput(bool) override {}
    host::AudioOut& audio() override { return audio_; }

    host::Framebuffer fb{8, 8};
    uint32_t now = 0;
    std::tm local{};

private:
    NullAudio audio_;
};

// A temporary folder for the whole run, removed when the process ends; in
// memory (/dev/shm) when there is one, since every write flushes to the disk.
inline const std::string& fuzzFolder(const char* name) {
    static std::string path = [name] {
        std::error_code ec;
        std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string templ = (base / (std::string(name) + "-XXXXXX")).string();
        char* made = mkdtemp(templ.data());
        if (!made) abort();
        return std::string(made);
    }();
    static struct Remover {
        ~Remover() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } remover;
    return path;
}

// A fresh context over the null host, with the trace captured in memory.
struct FuzzWorld {
    explicit FuzzWorld(const std::string& windir) : context(host, windir), scope(context) {
        context.trace().setSink(nullptr);
        context.trace().captureTo(&trace);
        context.trace().enable("profile");
        context.trace().enable("drive");
    }
    NullHost host;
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
