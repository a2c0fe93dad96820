// The program's start on Linux: the machine settings from the environment,
// the host, the Windows layer's context, then the saver's own entry.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#include "host/signals.h"
#include "res/dialogs.h"
#include "res/resources.h"
#include "scrnsave/skeleton.h"
#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/user/dump.h"

namespace {

constexpr HINSTANCE kInstance = 0x0100;

[[noreturn]] void fail(const std::string& message) {
    fprintf(stderr, "qmsmov: %s\n", message.c_str());
    exit(2);
}

std::string env(const char* name, const char* fallback = "") {
    const char* v = getenv(name);
    return v ? v : fallback;
}

std::string windowsFolder() {
    std::string dir = env("QMS_WINDIR");
    if (dir.empty()) {
        std::string config = env("XDG_CONFIG_HOME");
        if (config.empty()) {
            std::string home = env("HOME");
            if (home.empty()) fail("neither QMS_WINDIR nor HOME is set");
            config = home + "/.config";
        }
        dir = config + "/qmsmov";
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) fail("the Windows folder " + dir + " cannot be made");
    return dir;
}

std::tm parseLocalTime(const std::string& v) {
    std::tm t{};
    if (v.empty()) {
        time_t now = time(nullptr);
        localtime_r(&now, &t);
        return t;
    }
    int y, mo, d, h, mi, s;
    char tail;
    if (sscanf(v.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6 || mo < 1 || mo > 12 ||
        d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        fail("QMS_LOCALTIME must be YYYY-MM-DDTHH:MM:SS, not \"" + v + "\"");
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
}

qms::host::HeadlessSettings headlessSettings() {
    qms::host::HeadlessSettings s;
    std::string screen = env("QMS_SCREEN", "640x480");
    int w = 0, h = 0;
    char tail;
    if (sscanf(screen.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        fail("QMS_SCREEN must be WxH (64 to 8192 each), not \"" + screen + "\"");
    s.width = w;
    s.height = h;
    s.localStart = parseLocalTime(env("QMS_LOCALTIME"));
    std::string wave = env("QMS_WAVEOUT", "0xFFFFFFFF");
    if (wave == "none") {
        s.waveOut.reset();
    } else {
        char* end = nullptr;
        errno = 0;
        unsigned long v = strtoul(wave.c_str(), &end, 16);
        if (wave.size() != 10 || wave.rfind("0x", 0) != 0 || *end || errno || v > 0xFFFFFFFFul)
            fail("QMS_WAVEOUT must be 0xRRRRLLLL or none, not \"" + wave + "\"");
        s.waveOut = uint32_t(v);
    }
    std::string ime = env("QMS_IME", "off");
    if (ime != "on" && ime != "off") fail("QMS_IME must be on or off, not \"" + ime + "\"");
    s.ime = ime == "on";
    std::string pen = env("QMS_PEN");
    if (!pen.empty() && pen != "1") fail("QMS_PEN must be 1 or unset, not \"" + pen + "\"");
    s.pen = pen == "1";
    std::string help = env("QMS_HELP");
    if (!help.empty() && help != "fail") fail("QMS_HELP must be fail or unset, not \"" + help + "\"");
    s.helpFails = help == "fail";
    s.movieFault = env("QMS_MOVIES");
    if (!s.movieFault.empty() && s.movieFault != "no-init" && s.movieFault != "no-enter")
        fail("QMS_MOVIES must be no-init, no-enter or unset, not \"" + s.movieFault + "\"");
    std::string scriptPath = env("QMS_SCRIPT");
    if (!scriptPath.empty()) {
        std::ifstream in(scriptPath, std::ios::binary);
        if (!in) fail("cannot read the script " + scriptPath + ": " + strerror(errno));
        std::ostringstream text;
        text << in.rdbuf();
        qms::host::ScriptError error;
        auto steps = qms::host::parseScript(text.str(), error);
        if (!steps) fail("script " + scriptPath + " line " + std::to_string(error.line) + ": " + error.message);
        s.script = std::move(*steps);
    }
    return s;
}

// One running instance per Windows folder: the lock lives as long as the run.
HINSTANCE previousInstance(const std::string& windir) {
    std::string path = windir + "/.qmsmov.lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;  // ours until the process ends
    close(fd);
    return kInstance;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is the whole of argv after the program name.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }

    std::string hostName = env("QMS_HOST", "sdl");
    if (hostName != "sdl" && hostName != "headless") fail("QMS_HOST must be sdl or headless, not \"" + hostName + "\"");

    qms::Trace probe;
    std::string badChannel;
    if (!probe.configure(env("QMS_TRACE"), badChannel)) fail("unknown trace channel \"" + badChannel + "\" in QMS_TRACE");
    FILE* traceFile = stderr;
    std::string traceFileName = env("QMS_TRACE_FILE");
    if (!traceFileName.empty()) {
        traceFile = fopen(traceFileName.c_str(), "w");
        if (!traceFile) fail("cannot write the trace file " + traceFileName + ": " + strerror(errno));
    }

    std::unique_ptr<qms::host::Host> host;
    if (hostName == "headless") {
        host = std::make_unique<qms::host::HeadlessHost>(headlessSettings());
    } else {
        std::string error;
        host = qms::host::SdlHost::create(error);
        if (!host) fail("no display (set DISPLAY, or QMS_HOST=headless for a run without one)");
    }

    std::string windir = windowsFolder();
    qms::host::installShutdownSignals();
    qms::win::Context context(*host, windir);
    qms::win::ContextScope scope(context);
    context.trace().configure(env("QMS_TRACE"), badChannel);
    context.trace().setSink(traceFile);
    host->setLog([&context](const std::string& text) { context.trace().write("host", text); });
    host->setDumpProvider([] { qms::win::user::dumpWindowTree(); });

    RegisterStringTable();
    RegisterDialogTemplates();

    HINSTANCE previous = previousInstance(windir);
    std::string cmd = qms::cp932::fromUtf8(commandLine);
    context.trace().printf("host", "start: host %s, command line \"%s\"", hostName.c_str(), commandLine.c_str());
    INT result = WINMAIN(kInstance, previous, cmd.data(), SW_SHOWNORMAL);
    context.trace().printf("host", "exit %d", result);
    if (traceFile != stderr) fclose(traceFile);
    return result;
}
