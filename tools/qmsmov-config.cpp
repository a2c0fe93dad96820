// SPDX-License-Identifier: GPL-3.0-or-later
// qmsmov-config: the saver's settings in control.ini, shown and set in words
// from the command line, for one user or (with --system) for every user of
// the machine.
//
// It writes through the same profile writer as the configure dialog and
// writes what the dialog's OK writes: the five keys of the saver's section,
// in the dialog's order, as unsigned decimal text, all together or not at
// all; the settings it is not asked to change keep the values it read. It
// never writes the password: that is scrambled by the dialog alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/null/null_host.h"
#include "res/qmsaver.h"
#include "res/resources.h"
#include "win/context.h"
#include "win/kernel/resources.h"
#include "win/kernel/settings_folders.h"
#include "win/win16.h"

namespace {

constexpr int kOk = 0, kRefused = 1, kUsage = 2;

const char kUsageText[] =
    "usage: qmsmov-config [--system | --windir DIR] show\n"
    "       qmsmov-config [--system | --windir DIR] set NAME VALUE [NAME VALUE]...\n"
    "\n"
    "settings (NAME VALUE):\n"
    "  order       in-order | random | by-hour | fixed\n"
    "  movie       0-65535 (the fixed movie; in order, the one before the first)\n"
    "  placement   centre | quarter | stage | screen\n"
    "  volume      0-7\n"
    "  protection  on | off (the password itself is set in the configure dialog)\n"
    "\n"
    "--system works on the settings every user without their own control.ini\n"
    "reads ($XDG_CONFIG_DIRS/qmsmov, by default /etc/xdg/qmsmov); --windir on\n"
    "the control.ini of another Windows folder.\n";

// The whole text for --help; the two usage lines after a problem.
int usage(const char* problem) {
    if (!problem) {
        std::fputs(kUsageText, stdout);
        return kOk;
    }
    std::string_view text(kUsageText);
    std::fprintf(stderr, "qmsmov-config: %s\n%.*s(qmsmov-config --help says more)\n", problem,
                 int(text.find("\n\n") + 1), kUsageText);
    return kUsage;
}

// The words of the settings that are lists, in the order of their stored
// values; the saver takes any other value as the first.
constexpr std::array<std::string_view, 4> kOrders = {"in-order", "random", "by-hour", "fixed"};
constexpr std::array<std::string_view, 4> kPlacements = {"centre", "quarter", "stage", "screen"};

enum Setting { Order, Placement, Volume, Movie, Protection, SettingCount };

// The settings in the order the dialog writes them, with their string-table
// keys and the defaults of an absent key.
struct SettingInfo {
    const char* name;
    uint16_t keyId;
    UINT absent;
};
constexpr SettingInfo kSettings[SettingCount] = {
    {"order", IDS_SEQ, 0},     {"placement", IDS_LOC, 0},         {"volume", IDS_VOLUME, 5},
    {"movie", IDS_MOVIENO, 0}, {"protection", IDS_ISPASSWORD, 0},
};

// The program's strings used here, as code page 932 bytes.
const char* text(uint16_t id) { return qms::win::kernel::findString(id)->c_str(); }
const char* iniFile() { return text(IDS_INIFILE); }
const char* appSection() { return text(IDS_APPNAME); }

struct Settings {
    std::array<UINT, SettingCount> value{};
};

Settings defaultSettings() {
    Settings s;
    for (int i = 0; i < SettingCount; ++i) s.value[i] = kSettings[i].absent;
    return s;
}

Settings readSettings() {
    Settings s;
    for (int i = 0; i < SettingCount; ++i)
        s.value[i] =
            GetPrivateProfileInt(appSection(), text(kSettings[i].keyId), INT(kSettings[i].absent), iniFile());
    return s;
}

bool passwordStored() {
    char stored[21];
    return GetPrivateProfileString(text(IDS_SCREENSAVER), text(IDS_PASSWORD), "", stored, sizeof stored, iniFile()) >
           0;
}

std::string word(std::span<const std::string_view> words, UINT v) {
    if (v < words.size()) return std::string(words[v]);
    return std::to_string(v) + " (acts as " + std::string(words[0]) + ")";
}

void show(const Settings& s, bool password) {
    std::printf("order %s\n", word(kOrders, s.value[Order]).c_str());
    std::printf("movie %u\n", unsigned(s.value[Movie]));
    std::printf("placement %s\n", word(kPlacements, s.value[Placement]).c_str());
    if (s.value[Volume] <= 7)
        std::printf("volume %u\n", unsigned(s.value[Volume]));
    else
        std::printf("volume %u (plays as 7)\n", unsigned(s.value[Volume]));
    std::printf("protection %s\n", s.value[Protection] ? "on" : "off");
    std::printf("password %s\n", password ? "set" : "not set");
}

std::optional<UINT> wordValue(std::span<const std::string_view> words, std::string_view v) {
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == v) return UINT(i);
    return std::nullopt;
}

// Plain decimal digits up to `most`.
std::optional<UINT> number(std::string_view v, unsigned most) {
    if (v.empty() || v.size() > 5) return std::nullopt;
    unsigned n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + unsigned(c - '0');
    }
    if (n > most) return std::nullopt;
    return UINT(n);
}

std::optional<UINT> parseValue(Setting which, std::string_view v) {
    switch (which) {
        case Order: return wordValue(kOrders, v);
        case Placement: return wordValue(kPlacements, v);
        case Volume: return number(v, 7);
        case Movie: return number(v, 65535);
        case Protection:
            if (v == "on") return 1;
            if (v == "off") return 0;
            return std::nullopt;
        default: return std::nullopt;
    }
}

const char* allowed(Setting which) {
    switch (which) {
        case Order: return "in-order, random, by-hour or fixed";
        case Placement: return "centre, quarter, stage or screen";
        case Volume: return "0 to 7";
        case Movie: return "0 to 65535";
        default: return "on or off";
    }
}

std::optional<Setting> settingNamed(std::string_view name) {
    for (int i = 0; i < SettingCount; ++i)
        if (name == kSettings[i].name) return Setting(i);
    return std::nullopt;
}

// The five keys in one replacement of the file, as the dialog's OK writes
// them. False when the file could not be written (the kernel has said why).
bool writeSettings(const Settings& s) {
    BeginProfileWrites(iniFile());
    for (int i = 0; i < SettingCount; ++i) {
        std::string digits = std::to_string(unsigned(uint16_t(s.value[i])));
        WritePrivateProfileString(appSection(), text(kSettings[i].keyId), digits.c_str(), iniFile());
    }
    return EndProfileWrites(iniFile());
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

struct Options {
    enum class Where { User, System, Folder } where = Where::User;
    std::string folder;
    std::vector<std::string_view> words;  // the command and its arguments
};

// The steps below return kGoOn when the program goes on, else its exit status.
constexpr int kGoOn = -1;

int parseCommandLine(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") return usage(nullptr);
        if (!opt.words.empty() || a.substr(0, 2) != "--") {
            opt.words.push_back(a);
        } else if (a == "--system" && opt.where == Options::Where::User) {
            opt.where = Options::Where::System;
        } else if (a == "--windir" && opt.where == Options::Where::User) {
            if (++i == argc) return usage("--windir needs a folder");
            opt.where = Options::Where::Folder;
            opt.folder = argv[i];
        } else if (a == "--system" || a == "--windir") {
            return usage("--system and --windir choose one folder: give one of them, once");
        } else {
            return usage(("unknown option " + std::string(a)).c_str());
        }
    }
    if (opt.words.empty()) return usage("no command: show or set");
    const std::string_view command = opt.words[0];
    if (command != "show" && command != "set") return usage(("unknown command " + std::string(command)).c_str());
    if (command == "show" && opt.words.size() != 1) return usage("show takes no arguments");
    return kGoOn;
}

using Changes = std::vector<std::pair<Setting, UINT>>;

// The changes `set` asks for, all checked before anything is read or written.
int parseChanges(const std::vector<std::string_view>& words, Changes& changes) {
    if (words.size() < 3) return usage("set needs a setting and its value");
    if (words.size() % 2 == 0) return usage("set takes pairs of a setting and its value");
    for (size_t i = 1; i < words.size(); i += 2) {
        auto which = settingNamed(words[i]);
        if (!which) return usage(("unknown setting " + std::string(words[i])).c_str());
        auto v = parseValue(*which, words[i + 1]);
        if (!v) {
            std::fprintf(stderr, "qmsmov-config: %s cannot be %s: it is %s; nothing was changed\n",
                         kSettings[*which].name, std::string(words[i + 1]).c_str(), allowed(*which));
            return kRefused;
        }
        changes.emplace_back(*which, *v);
    }
    return kGoOn;
}

// The folder of the control.ini worked on, and the system folders that stand
// in for a missing file (none but for the user's own).
int settingsFolder(const Options& opt, std::string& windir, std::vector<std::string>& systemFolders) {
    systemFolders = qms::win::kernel::systemFoldersFrom(env("XDG_CONFIG_DIRS"));
    switch (opt.where) {
        case Options::Where::User: {
            auto dir = qms::win::kernel::windowsFolderFrom(env("QMS_WINDIR"), env("XDG_CONFIG_HOME"), env("HOME"));
            if (!dir) {
                std::fprintf(stderr, "qmsmov-config: neither QMS_WINDIR nor HOME is set\n");
                return kUsage;
            }
            windir = *dir;
            break;
        }
        case Options::Where::Folder:
            windir = opt.folder;
            systemFolders.clear();
            if (!isFolder(windir)) {
                std::fprintf(stderr, "qmsmov-config: %s is no folder\n", windir.c_str());
                return kRefused;
            }
            break;
        case Options::Where::System:
            // The file every user reads: the first there is, else the first folder's.
            windir = systemFolders.front();
            for (const std::string& f : systemFolders) {
                if (::access((f + "/control.ini").c_str(), F_OK) == 0) {
                    windir = f;
                    break;
                }
            }
            systemFolders.clear();
            break;
    }
    return kGoOn;
}

// A system folder and file are readable by every user (the user's own are
// made by the profile writer, for their owner alone). `made` says whether the
// file is new, so that a failed write can take it away again.
int makeSystemFile(const std::string& windir, bool& made) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(windir).parent_path(), ec);
    if (!isFolder(windir) && (::mkdir(windir.c_str(), 0755) != 0 || ::chmod(windir.c_str(), 0755) != 0)) {
        std::fprintf(stderr, "qmsmov-config: cannot make %s: %s; nothing was changed\n", windir.c_str(),
                     std::strerror(errno));
        return kRefused;
    }
    int fd = ::open((windir + "/control.ini").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::fchmod(fd, 0644);
        ::close(fd);
        made = true;
    }
    return kGoOn;
}

int set(const std::string& windir, bool system, const Changes& changes) {
    bool madeSystemFile = false;
    if (system)
        if (int status = makeSystemFile(windir, madeSystemFile); status != kGoOn) return status;

    Settings s = readSettings();
    s.value[Protection] = s.value[Protection] ? 1 : 0;  // the dialog's box stores 0 or 1
    for (auto [which, v] : changes) s.value[which] = v;
    if (!writeSettings(s)) {
        if (madeSystemFile) ::unlink((windir + "/control.ini").c_str());
        std::fprintf(stderr, "qmsmov-config: nothing was changed\n");
        return kRefused;
    }
    if (s.value[Protection] && !passwordStored())
        std::fprintf(stderr,
                     "qmsmov-config: protection is on but no password is set: an empty password ends the saver "
                     "(set one in the configure dialog)\n");
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (int status = parseCommandLine(argc, argv, opt); status != kGoOn) return status;
    const bool showing = opt.words[0] == "show";
    Changes changes;
    if (!showing)
        if (int status = parseChanges(opt.words, changes); status != kGoOn) return status;
    std::string windir;
    std::vector<std::string> systemFolders;
    if (int status = settingsFolder(opt, windir, systemFolders); status != kGoOn) return status;

    qms::host::NullHost host;
    qms::win::Context context(host, windir);
    context.setSystemFolders(systemFolders);
    qms::win::ContextScope scope(context);
    RegisterStringTable();

    const bool system = opt.where == Options::Where::System;
    if (showing) {
        // The profile functions would make a missing folder; the system's
        // is made by `set` alone, readable by every user.
        if (system && !isFolder(windir))
            show(defaultSettings(), false);
        else
            show(readSettings(), passwordStored());
        return kOk;
    }
    return set(windir, system, changes);
}
