// SPDX-License-Identifier: GPL-3.0-or-later
// Windows Help: WinHelp shows a help file's topic in the layer's own help
// window (win/help/helpwin.h). Help file NAME.HLP with context N is the topic
// file name-N.html (the name in lower case, see topic.h for its form), in
// Japanese; its English page beside it is name-N.en.html, read in its place
// when the interface language is English and the page is there. The topic
// files live in the folder that the program hands down (setHelpFolder).
#include "win/help/winhelp.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "win/context.h"
#include "win/help/help16.h"
#include "win/help/helpwin.h"
#include "win/help/topic.h"
#include "win/kernel/cp932.h"
#include "win/kernel/language.h"

namespace qms::win::help {

namespace {

struct HelpSettings {
    std::filesystem::path folder;
};

}  // namespace

void setHelpFolder(std::filesystem::path folder) { ctx().state<HelpSettings>().folder = std::move(folder); }

}  // namespace qms::win::help

namespace {

// The file name without its folder, upper-cased: "C:\WINDOWS\control.hlp" is "CONTROL.HLP".
std::string baseName(LPCSTR file) {
    std::string f = file ? file : "";
    size_t cut = f.find_last_of("\\/:");
    if (cut != std::string::npos) f = f.substr(cut + 1);
    qms::win::cp932::upperInPlace(f.data());
    return f;
}

// The topic file of context `context` in help file `base` ("CONTROL.HLP"):
// "control-9000.html", or with `language` "control-9000.en.html". Nullopt
// for a name that cannot be a file of ours.
std::optional<std::string> topicFileName(const std::string& base, DWORD context, const char* language = nullptr) {
    std::string stem = base.substr(0, base.find_last_of('.'));
    if (stem.empty()) return std::nullopt;
    for (char& c : stem) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return std::nullopt;
        c = char(qms::win::cp932::lowerAscii(static_cast<unsigned char>(c)));
    }
    return stem + "-" + std::to_string((unsigned long)context) + (language ? std::string(".") + language : "") +
           ".html";
}

// The whole file, or nullopt when it cannot be read (missing, a folder,
// unreadable, larger than a topic can be).
std::optional<std::string> readTopicFile(const std::filesystem::path& path) {
    constexpr std::uintmax_t kMaxTopic = 1 << 20;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxTopic) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

}  // namespace

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data) {
    auto& c = qms::win::ctx();
    auto& tr = c.trace();
    std::string name = qms::win::cp932::toUtf8(helpFile ? helpFile : "");
    switch (command) {
        case HELP_CONTEXT: {
            if (c.host().helpFails()) {
                tr.printf("help", "WinHelp \"%s\" context %lu: help cannot start", name.c_str(), (unsigned long)data);
                return FALSE;
            }
            auto file = topicFileName(baseName(helpFile), data);
            if (!file) {
                tr.printf("help", "WinHelp \"%s\" context %lu: no such help file", name.c_str(), (unsigned long)data);
                return FALSE;
            }
            const auto& folder = c.state<qms::win::help::HelpSettings>().folder;
            auto page = folder / *file;
            std::optional<std::string> html;
            if (!folder.empty() && qms::win::kernel::language() == qms::win::kernel::Language::English) {
                auto english = folder / *topicFileName(baseName(helpFile), data, "en");
                if ((html = readTopicFile(english))) page = english;
            }
            if (!html && !folder.empty()) html = readTopicFile(page);  // never a file of the current folder
            if (!html) {
                tr.printf("help", "WinHelp \"%s\" context %lu: %s cannot be read", name.c_str(), (unsigned long)data,
                          page.c_str());
                return FALSE;
            }
            tr.printf("help", "WinHelp \"%s\" context %lu from %s: %s", name.c_str(), (unsigned long)data,
                      hwnd ? "a window" : "no window", page.c_str());
            return qms::win::help::showHelpWindow(qms::win::help::parseTopic(*html)) ? TRUE : FALSE;
        }
        case HELP_QUIT: {
            bool closed = qms::win::help::closeHelpWindow();
            tr.printf("help", "WinHelp \"%s\" HELP_QUIT%s", name.c_str(), closed ? "" : " (nothing open)");
            return TRUE;
        }
        default: tr.printf("help", "WinHelp \"%s\" command %u: not available", name.c_str(), command); return FALSE;
    }
}
