// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start on Linux: the machine settings from the environment,
// the host, the Windows layer's context, then the saver's own entry.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "host/headless/headless_host.h"
#include "host/real/real_host.h"
#include "host/sdl/desktop_scale.h"
#include "host/signals.h"
#include "movies/videos_folder.h"
#include "res/dialogs.h"
#include "res/resources.h"
#include "scrnsave/skeleton.h"
#include "win/context.h"
#include "win/gdi/text.h"
#include "win/help/winhelp.h"
#include "win/kernel/cp932.h"
#include "win/kernel/language.h"
#include "win/kernel/settings_folders.h"
#include "win/kernel/windows_folder.h"
#include "win/pen/pen.h"
#include "win/user/dump.h"
#include "win/user/run_end.h"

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
    auto dir = qms::win::kernel::windowsFolderFrom(env("QMS_WINDIR"), env("XDG_CONFIG_HOME"), env("HOME"));
    if (!dir) fail("neither QMS_WINDIR nor HOME is set");
    return *dir;
}

// The folder of the help topics: $QMS_HELP_DIR; else, beside the program's
// folder (PREFIX/bin or the build folder), share/qmsmov/help of an installed
// program before docs/help of the source tree.
std::filesystem::path helpFolder() {
    std::string dir = env("QMS_HELP_DIR");
    if (!dir.empty()) return dir;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto root = exe.parent_path().parent_path();
    if (auto installed = root / "share" / "qmsmov" / "help"; std::filesystem::is_directory(installed, ec))
        return installed;
    return root / "docs" / "help";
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

// A tick count in decimal or 0x hex, 0 to 4294967295.
bool parseTicks(const std::string& v, uint32_t& out) {
    bool hex = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0;
    std::string digits = hex ? v.substr(2) : v;
    if (digits.empty() || digits.size() > 10) return false;
    for (char c : digits)
        if (!(hex ? isxdigit(static_cast<unsigned char>(c)) : isdigit(static_cast<unsigned char>(c)))) return false;
    unsigned long long n = strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (n > 0xFFFFFFFFull) return false;
    out = uint32_t(n);
    return true;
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
    std::string ticks = env("QMS_TICKS", "0");
    if (!parseTicks(ticks, s.startTicks))
        fail("QMS_TICKS must be a tick count 0 to 4294967295 (decimal or 0x hex), not \"" + ticks + "\"");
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

// Launchers may start the program with standard descriptors closed (idle
// launchers do). The next file or connection opened would then take such a
// number, and what libraries write to "standard error" would land in it, the
// display connection for one: closed ones are opened on /dev/null first.
void openClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// One running instance per Windows folder: a lock on the folder itself, which
// needs no file and so works in a read-only folder, held as long as the run.
// A lock that cannot be taken counts as another saver's: two savers at once
// would each save the volume the other set. Savers in a daemon's windows
// share the lock: the daemon runs one in each of its windows.
HINSTANCE previousInstance(const std::string& windir, bool shared) {
    int fd = open(windir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "qmsmov: cannot lock the Windows folder %s: %s\n", windir.c_str(), strerror(errno));
        return kInstance;
    }
    int r;
    while ((r = flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r == 0) return 0;  // ours until the process ends
    if (errno != EWOULDBLOCK)
        fprintf(stderr, "qmsmov: cannot lock the Windows folder %s: %s\n", windir.c_str(), strerror(errno));
    close(fd);
    return kInstance;
}

// Said on standard error when the run cannot go on (see main).
constexpr int kStatusStopped = 70;

// What the run takes from its command line and the environment before it
// makes anything; a bad value ends the program here, before the screen is taken.
struct RunSettings {
    std::string commandLine;  // the whole of argv after the program name
    std::string hostName;
    qms::win::kernel::Language language;
    std::optional<int> scale;  // the configure mode's windows, over the desktop's own
    FILE* traceFile = stderr;
    bool layerShell = true;
};

RunSettings runSettings(int argc, char** argv) {
    RunSettings settings;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) settings.commandLine += ' ';
        settings.commandLine += argv[i];
    }

    settings.hostName = env("QMS_HOST", "sdl");
    if (settings.hostName != "sdl" && settings.hostName != "headless")
        fail("QMS_HOST must be sdl or headless, not \"" + settings.hostName + "\"");
    // The interface language: QMS_LANG, else the one the locale asks for.
    std::string langName = env("QMS_LANG");
    auto language = qms::win::kernel::languageNamed(langName);
    if (!langName.empty() && !language) fail("QMS_LANG must be ja or en, not \"" + langName + "\"");
    settings.language = language ? *language
                                 : qms::win::kernel::languageOfLocale(
                                       {getenv("LANGUAGE"), getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG")});

    std::string scaleText = env("QMS_SCALE");
    settings.scale = qms::host::parseScale(scaleText);
    if (!scaleText.empty() && !settings.scale)
        fail("QMS_SCALE must be a whole number 1 to " + std::to_string(qms::host::kMaxScale) + ", not \"" +
             scaleText + "\"");

    if (auto plan = qms::win::Trace().configure(env("QMS_TRACE")); !plan)
        fail("unknown trace channel \"" + plan.error() + "\" in QMS_TRACE");
    std::string traceFileName = env("QMS_TRACE_FILE");
    if (!traceFileName.empty()) {
        settings.traceFile = fopen(traceFileName.c_str(), "w");
        if (!settings.traceFile) fail("cannot write the trace file " + traceFileName + ": " + strerror(errno));
    }

    std::string layerShell = env("QMS_LAYER_SHELL", "on");
    if (layerShell != "on" && layerShell != "off")
        fail("QMS_LAYER_SHELL must be on or off, not \"" + layerShell + "\"");
    settings.layerShell = layerShell == "on";
    return settings;
}

std::unique_ptr<qms::host::Host> makeHost(const RunSettings& settings, qms::host::Mode screenMode) {
    if (settings.hostName == "headless") return std::make_unique<qms::host::HeadlessHost>(headlessSettings());
    std::string error;
    bool noDisplay = false;
    auto host = qms::host::createRealHost(screenMode, settings.layerShell, settings.scale, error, noDisplay);
    if (!host && noDisplay)
        fail("no display: " + error + " (set DISPLAY, or QMS_HOST=headless for a run without one)");
    if (!host) fail(error);
    return host;
}

// The Windows layer's set-up for this run: the Windows folder, the videos
// drives, the resources in the interface language, help and the system font.
void startWindowsLayer(const std::string& windir, qms::win::kernel::Language language) {
    if (auto made = qms::win::kernel::ensureWindowsFolder(); !made)
        fail("the Windows folder " + windir + " cannot be made: " + made.error());

    // Folders of movies as drives: the movie layer tells movies from other files.
    qms::movies::installVideosLister();
    // The pen extensions' entries, found while the host says they are loaded.
    qms::win::pen::setUp();
    // The resources are registered in the interface language.
    qms::win::kernel::setLanguage(language);
    RegisterStringTable();
    RegisterDialogTemplates();
    RegisterIcons();
    qms::win::help::setHelpFolder(helpFolder());

    // The font library starts now, before the saver takes the screen: its
    // start needs memory, and with too little it can fail badly, which must
    // happen before anything is covered rather than when the password
    // prompt first draws text.
    qms::win::gdi::systemFont();
}

// The run, from the environment to the exit status; the host, the context and
// everything else the run made are gone when it returns. `signal` is the
// signal that ended it, or 0.
int run(int argc, char** argv, int& signal) {
    openClosedStandardDescriptors();
    qms::host::ignoreBrokenPipes();
    RunSettings settings = runSettings(argc, argv);

    // The program asks for the saver's screen or for desktop windows, as its command line chooses.
    std::string cmd = qms::win::cp932::fromUtf8(settings.commandLine);
    const auto screenMode = IsSaverCommandLine(cmd.c_str()) ? qms::host::Mode::Saver : qms::host::Mode::Configure;
    std::unique_ptr<qms::host::Host> host = makeHost(settings, screenMode);

    std::string windir = windowsFolder();
    qms::host::installShutdownSignals();
    qms::win::Context context(*host, windir);
    context.setSystemFolders(qms::win::kernel::systemFoldersFrom(env("XDG_CONFIG_DIRS")));
    qms::win::ContextScope scope(context);
    context.trace().configure(env("QMS_TRACE"));
    context.trace().setSink(settings.traceFile);
    host->setLog([&context](const std::string& text) { context.trace().write("host", text); });
    host->setDumpProvider([] { qms::win::user::dumpWindowTree(); });
    startWindowsLayer(windir, settings.language);

    HINSTANCE previous = previousInstance(windir, host->inDaemonWindow());
    context.setScreenMode(screenMode);
    context.trace().printf("host", "start: host %s, command line \"%s\"", settings.hostName.c_str(),
                           qms::win::traceEscaped(settings.commandLine).c_str());
    int result = WINMAIN(kInstance, previous, cmd.data(), SW_SHOWNORMAL);
    // What the program left is destroyed now. A run that the host ended (a
    // signal, the end of the script) has unwound to here; its status is the
    // host's, not the program's.
    if (auto ended = qms::win::user::endTask()) {
        result = *ended;
        if (result > 128) signal = result - 128;  // Shutdown: 128 + N
    }
    context.trace().printf("host", "exit %d", result);
    if (settings.traceFile != stderr) fclose(settings.traceFile);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0, signal = 0;
    try {
        status = run(argc, argv, signal);
    } catch (const std::bad_alloc&) {
        // A failure the run could not go on from (memory where no caller
        // can do without it, such as the screen's own picture at the
        // start): said, and the process ends as it unwound, rather than
        // aborting with the screen still taken.
        fprintf(stderr, "qmsmov: stopped: out of memory\n");
        return kStatusStopped;
    } catch (const std::exception& e) {
        fprintf(stderr, "qmsmov: stopped: %s\n", e.what());
        return kStatusStopped;
    }
    // A run that a signal ended ends by that signal, now that every
    // clean-up is done: the daemon that sent it sees that it worked.
    if (signal) qms::host::endBySignal(signal);
    return status;
}
