// SPDX-License-Identifier: GPL-3.0-or-later
// drives.ini (see docs/drives.md): section [Drives], one key per letter, the
// value a type and, after a comma, the folder or disc image. Each mistake is
// said with its line number and costs only its own line.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win/kernel/drive_map.h"
#include "win/kernel/profile_text.h"
#include "win/trace.h"

namespace qms::win::kernel {

namespace {

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "";
    return {};
}

void warn(size_t lineNumber, const std::string& what, bool skipped = true) {
    warnText("drives.ini line " + std::to_string(lineNumber) + ": " + what + (skipped ? "; line skipped" : ""));
}

// What a file that is neither a regular file nor a folder is, for messages.
const char* fileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

bool equalsNoCase(std::string_view a, std::string_view b) { return cp932::compareNoCase(a, b) == 0; }

std::optional<UINT> parseType(std::string_view t) {
    if (equalsNoCase(t, "removable")) return UINT(DRIVE_REMOVABLE);
    if (equalsNoCase(t, "fixed")) return UINT(DRIVE_FIXED);
    if (equalsNoCase(t, "remote")) return UINT(DRIVE_REMOTE);
    if (equalsNoCase(t, "cdrom")) return kCdromType;
    if (t.empty() || t.size() > 3) return std::nullopt;
    unsigned v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + unsigned(c - '0');
    }
    if (v > 255) return std::nullopt;
    return UINT(v);
}

// The host folder that `folderText` names ("~/..." below the home folder),
// or nullopt (said) when it names none.
std::optional<std::string> hostFolder(std::string_view folderText, size_t lineNumber) {
    if (folderText == "~" || folderText.substr(0, 2) == "~/") {
        std::string home = homeFolder();
        if (home.empty()) {
            warn(lineNumber, "the home folder is not known");
            return std::nullopt;
        }
        return home + std::string(folderText.substr(1));
    }
    if (!folderText.empty() && folderText[0] != '/') {
        warn(lineNumber, "the folder " + traceQuoted(folderText) + " is not an absolute path");
        return std::nullopt;
    }
    return std::string(folderText);
}

// The drive that value `value` of letter `letter` gives, or nullopt (said)
// when the line is skipped. A folder that is not there, or a disc image that
// cannot be read, still gives the drive, without its disc.
std::optional<Drive> parseDriveValue(std::string_view value, char letter, size_t lineNumber) {
    size_t comma = value.find(',');
    std::string_view typeText = trimProfileBlanks(value.substr(0, comma));
    std::string_view folderText = comma == std::string_view::npos ? std::string_view()
                                                                  : trimProfileBlanks(value.substr(comma + 1));
    folderText = stripProfileQuotes(folderText);
    // A folder of movie files, seen as a CD-ROM drive so that the disc
    // search looks at it.
    const bool videos = equalsNoCase(typeText, "videos");
    auto type = videos ? std::optional(kCdromType) : parseType(typeText);
    if (!type) {
        warn(lineNumber, "unknown drive type " + traceQuoted(typeText) +
                             " (removable, fixed, remote, cdrom, videos or a number 0 to 255)");
        return std::nullopt;
    }
    if (videos && folderText.empty()) {
        warn(lineNumber, "a videos drive needs its folder (" + std::string(1, letter) + "=videos,~/Videos)");
        return std::nullopt;
    }
    auto folder = hostFolder(folderText, lineNumber);
    if (!folder) return std::nullopt;
    Drive drive{*type, std::move(*folder), nullptr, nullptr};
    if (drive.folder.empty()) return drive;
    const std::string named = "the folder " + traceQuoted(drive.folder) + " of " + letter + ": ";
    struct stat sb;
    if (::stat(drive.folder.c_str(), &sb) != 0) {
        const int err = errno;
        warn(
            lineNumber,
            named + (err == ENOENT || err == ENOTDIR ? std::string("is not there")
                                                     : std::string("cannot be reached (") + std::strerror(err) + ")"),
            false);
    } else if (videos) {
        if (S_ISDIR(sb.st_mode))
            drive.videos = makeVideosDisc(drive.folder, letter);
        else
            warn(lineNumber,
                 named + "is " + (S_ISREG(sb.st_mode) ? "a regular file" : fileKind(sb.st_mode)) + ", not a folder",
                 false);
    } else if (S_ISREG(sb.st_mode)) {
        // A disc image in place of the folder; one that cannot be read
        // is a drive without its disc.
        if (auto image = DiscImage::open(drive.folder))
            drive.image = std::move(*image);
        else
            warn(lineNumber,
                 "the disc image " + traceQuoted(drive.folder) + " of " + letter +
                     ": cannot be read: " + image.error() + "; the drive holds no disc",
                 false);
        drive.folder.clear();
    } else if (!S_ISDIR(sb.st_mode)) {
        // Looked at, never opened: opening a FIFO would wait for a writer.
        warn(lineNumber, named + "is " + fileKind(sb.st_mode) + ", not a regular file or folder", false);
    }
    // A videos drive's paths lead only to the disc made of the folder, never
    // to the folder's own files.
    if (videos) drive.folder.clear();
    return drive;
}

}  // namespace

void parseDrivesIni(const std::string& bytes, Drives& drives) {
    ProfileText text(bytes);
    std::array<size_t, 26> definedOn{};  // line number that defined each letter
    enum { Before, InDrives, Elsewhere } where = Before;
    bool seenDrives = false;
    const auto& lines = text.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const ProfileText::Line& l = lines[i];
        const size_t lineNumber = i + 1;
        using Kind = ProfileText::Kind;
        if (l.kind == Kind::Blank || l.kind == Kind::Comment) continue;
        if (l.kind == Kind::Section) {
            bool drivesSection = equalsNoCase(text.name(l), "Drives");
            if (drivesSection && seenDrives) {
                warn(lineNumber, "a second [Drives] section is ignored");
                where = Elsewhere;
            } else {
                where = drivesSection ? InDrives : Elsewhere;
                seenDrives = seenDrives || drivesSection;
            }
            continue;
        }
        if (where == Elsewhere) continue;  // other sections are not ours
        std::string_view content(text.bytes().data() + l.begin, l.end - l.begin);
        if (where == Before) {
            warn(lineNumber, traceQuoted(trimProfileBlanks(content)) + " stands before [Drives]");
            continue;
        }
        if (l.kind != Kind::Key) {
            warn(lineNumber, traceQuoted(trimProfileBlanks(content)) + " is not LETTER=TYPE,FOLDER");
            continue;
        }
        std::string_view key = text.name(l);
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])) ||
            static_cast<unsigned char>(key[0]) >= 0x80) {
            warn(lineNumber, traceQuoted(key) + " is not a drive letter A to Z");
            continue;
        }
        size_t index = driveIndex(key[0]);
        char letter = char('A' + index);
        if (definedOn[index]) {
            warn(lineNumber,
                 std::string(1, letter) + ": is already given on line " + std::to_string(definedOn[index]));
            continue;
        }
        auto drive = parseDriveValue(stripProfileQuotes(text.value(l)), letter, lineNumber);
        if (!drive) continue;
        definedOn[index] = lineNumber;
        drives[index] = std::move(*drive);
    }
}

}  // namespace qms::win::kernel
