// Drive letters, DOS paths, file existence and the error mode.
//
// The drive map of a context comes from drives.ini in the Windows folder
// (see docs/drives.md): section [Drives], one key per letter, the value a
// type and, after a comma, the folder. Without drives.ini, mounted iso9660
// and udf file systems (from /proc/self/mounts) get the letters D: onwards as
// CD-ROM drives. The map is built at the first drive call of a context and
// built again whenever drives.ini appears, disappears or changes (its inode,
// size or modification time); the mounts are read only when the map is built.
#include "win/kernel/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/kernel/drive_file.h"
#include "win/kernel/profile.h"
#include "win/win16.h"

namespace qms::win::kernel {

bool hasDriveLetter(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

namespace {

// What GetDriveType reports for a CD-ROM drive: the saver's walk expects a
// CD-ROM drive to be a remote one, as it was under Windows 3.1.
constexpr UINT kCdromType = DRIVE_REMOTE;

struct Drive {
    UINT type = 0;       // 0: the letter does not exist
    std::string folder;  // host folder, empty when none
    std::shared_ptr<DiscImage> image;  // or the disc image that stands for the drive
};

struct DriveState {
    bool built = false;
    bool iniPresent = false;
    ino_t iniIno = 0;
    off_t iniSize = 0;
    timespec iniMtime{};
    std::array<Drive, 26> drives{};
    UINT errorMode = 0;
};

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "";
    return {};
}

// A text of drives.ini (UTF-8 by intent) made safe for one trace line.
std::string printable(std::string_view s) { return traceEscaped(s); }

// A mistake of the user's drive set-up: on the `drive` trace and standard error.
void warnText(const std::string& text) {
    ctx().trace().write("drive", text);
    std::fprintf(stderr, "qmsmov: %s\n", text.c_str());
}

void warn(size_t lineNumber, const std::string& what, bool skipped = true) {
    warnText("drives.ini line " + std::to_string(lineNumber) + ": " + what + (skipped ? "; line skipped" : ""));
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

void parseDrivesIni(const std::string& bytes, std::array<Drive, 26>& drives) {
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
            warn(lineNumber, "\"" + printable(trimProfileBlanks(content)) + "\" stands before [Drives]");
            continue;
        }
        if (l.kind != Kind::Key) {
            warn(lineNumber, "\"" + printable(trimProfileBlanks(content)) + "\" is not LETTER=TYPE,FOLDER");
            continue;
        }
        std::string_view key = text.name(l);
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])) ||
            static_cast<unsigned char>(key[0]) >= 0x80) {
            warn(lineNumber, "\"" + printable(key) + "\" is not a drive letter A to Z");
            continue;
        }
        size_t index = size_t(std::toupper(static_cast<unsigned char>(key[0])) - 'A');
        char letter = char('A' + index);
        if (definedOn[index]) {
            warn(lineNumber, std::string(1, letter) + ": is already given on line " +
                                 std::to_string(definedOn[index]));
            continue;
        }
        std::string_view value = stripProfileQuotes(text.value(l));
        size_t comma = value.find(',');
        std::string_view typeText = trimProfileBlanks(value.substr(0, comma));
        std::string_view folderText =
            comma == std::string_view::npos ? std::string_view() : trimProfileBlanks(value.substr(comma + 1));
        folderText = stripProfileQuotes(folderText);
        auto type = parseType(typeText);
        if (!type) {
            warn(lineNumber, "unknown drive type \"" + printable(typeText) +
                                 "\" (removable, fixed, remote, cdrom or a number 0 to 255)");
            continue;
        }
        std::string folder;
        if (folderText == "~" || folderText.substr(0, 2) == "~/") {
            std::string home = homeFolder();
            if (home.empty()) {
                warn(lineNumber, "the home folder is not known");
                continue;
            }
            folder = home + std::string(folderText.substr(1));
        } else if (!folderText.empty()) {
            if (folderText[0] != '/') {
                warn(lineNumber, "the folder \"" + printable(folderText) + "\" is not an absolute path");
                continue;
            }
            folder = std::string(folderText);
        }
        struct stat sb;
        std::shared_ptr<DiscImage> image;
        if (!folder.empty() && ::stat(folder.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) {
            // A disc image in place of the folder; one that cannot be read
            // is a drive without its disc.
            std::string why;
            image = DiscImage::open(folder, why);
            if (!image)
                warn(lineNumber, "the disc image \"" + printable(folder) + "\" of " + letter + ": cannot be read: " +
                                     why + "; the drive holds no disc", false);
            folder.clear();
        } else if (!folder.empty() && (::stat(folder.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode))) {
            warn(lineNumber, "the folder \"" + printable(folder) + "\" of " + letter + ": is not there", false);
        }
        definedOn[index] = lineNumber;
        drives[index].type = *type;
        drives[index].folder = std::move(folder);
        drives[index].image = std::move(image);
    }
}

void autoDetect(std::array<Drive, 26>& drives) {
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    size_t index = 3;  // D:
    for (const std::string& mount : opticalMountPoints(s.str())) {
        if (index >= drives.size()) break;
        drives[index].type = kCdromType;
        drives[index].folder = mount;
        ++index;
    }
}

// Said after the map is built; defined with the path matching below.
void warnOfMoviesWithoutCatalogue(const std::array<Drive, 26>& drives);

DriveState& driveMap() {
    DriveState& st = ctx().state<DriveState>();
    std::string iniPath = ctx().windir() + "/drives.ini";
    struct stat sb;
    bool present = ::stat(iniPath.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
    if (st.built && present == st.iniPresent &&
        (!present || (sb.st_ino == st.iniIno && sb.st_size == st.iniSize &&
                      sb.st_mtim.tv_sec == st.iniMtime.tv_sec && sb.st_mtim.tv_nsec == st.iniMtime.tv_nsec)))
        return st;
    st.drives = {};
    st.built = true;
    st.iniPresent = present;
    if (present) {
        st.iniIno = sb.st_ino;
        st.iniSize = sb.st_size;
        st.iniMtime = sb.st_mtim;
        int err = 0;
        if (auto bytes = readProfileBytes(iniPath, err)) {
            // UTF-8 by design, so a byte-order mark that an editor put there
            // is no part of the first line.
            if (hasUtf8Bom(*bytes)) bytes->erase(0, 3);
            parseDrivesIni(*bytes, st.drives);
        } else {
            warnText(std::string("drives.ini cannot be read (") + std::strerror(err) + "): no drive letters");
        }
    } else {
        autoDetect(st.drives);
    }
    warnOfMoviesWithoutCatalogue(st.drives);
    if (ctx().trace().enabled("drive")) {
        std::string map;
        for (size_t i = 0; i < st.drives.size(); ++i) {
            if (!st.drives[i].type) continue;
            map += ' ';
            map += char('A' + i);
            map += "=" + std::to_string(st.drives[i].type);
            if (!st.drives[i].folder.empty()) map += "," + printable(st.drives[i].folder);
            if (st.drives[i].image) map += ",image " + printable(st.drives[i].image->path());
        }
        ctx().trace().printf("drive", "drive map from %s:%s", present ? "drives.ini" : "mounted discs",
                             map.empty() ? " none" : map.c_str());
    }
    return st;
}

const Drive* driveOf(std::string_view dosPath) {
    if (!hasDriveLetter(dosPath)) return nullptr;
    size_t index = size_t(std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A');
    const Drive& d = driveMap().drives[index];
    if (!d.type || d.folder.empty()) return nullptr;
    return &d;
}

std::optional<std::string> realPath(const std::string& p) {
    char* r = ::realpath(p.c_str(), nullptr);
    if (!r) return std::nullopt;
    std::string out(r);
    std::free(r);
    return out;
}

bool inside(const std::string& path, const std::string& root) {
    if (path == root) return true;
    if (root == "/") return !path.empty() && path[0] == '/';
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// Splits a DOS path at "\" and "/" that are not trail bytes.
std::vector<std::string> splitDos(std::string_view rest) {
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < rest.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(rest[i]);
        if (cp932::isLeadByte(c) && i + 1 < rest.size()) {
            cur += rest[i];
            cur += rest[++i];
        } else if (c == '\\' || c == '/') {
            parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += char(c);
        }
    }
    parts.push_back(std::move(cur));
    return parts;
}

bool asciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

struct RealRoots {
    std::unordered_map<std::string, std::string> paths;  // folder -> its real path
};

bool exists(const std::string& p) {
    struct stat sb;
    return ::lstat(p.c_str(), &sb) == 0;
}

struct Entry {
    std::string name;
    bool symlink = false;
};

std::optional<Entry> entryIfThere(const std::string& dir, const std::string& name) {
    struct stat sb;
    if (::lstat((dir + "/" + name).c_str(), &sb) != 0) return std::nullopt;
    return Entry{name, S_ISLNK(sb.st_mode)};
}

// The entry of `dir` that `component` (CP932) stands for.
std::optional<Entry> matchEntry(const std::string& dir, const std::string& component) {
    if (auto e = entryIfThere(dir, component)) return e;
    std::string utf8 = cp932::toUtf8(component);
    if (utf8 != component)
        if (auto e = entryIfThere(dir, utf8)) return e;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        if (cp932::compareNoCase(name, component) == 0 || asciiEqualNoCase(name, utf8))
            matches.emplace_back(name);
    }
    ::closedir(d);
    if (matches.empty()) return std::nullopt;
    return entryIfThere(dir, *std::min_element(matches.begin(), matches.end()));
}

bool holdsMovieFiles(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n.size() > 4 && cp932::compareNoCase(n.substr(n.size() - 4), ".MOV") == 0) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// A searched drive that holds movies (in its root or in MOVIE) but no
// catalogue is almost surely a copy of the disc that lost its QMMV.SD, and
// the saver would pass it by without a word.
void warnOfMoviesWithoutCatalogue(const std::array<Drive, 26>& drives) {
    for (size_t i = 0; i < drives.size(); ++i) {
        const Drive& d = drives[i];
        if (d.type < DRIVE_FIXED || d.folder.empty() || matchEntry(d.folder, "QMMV.SD")) continue;
        auto movies = matchEntry(d.folder, "MOVIE");
        if (!holdsMovieFiles(d.folder) && !(movies && holdsMovieFiles(d.folder + "/" + movies->name))) continue;
        warnText(std::string("drive ") + char('A' + i) + ": (\"" + printable(d.folder) +
                 "\") holds movie files but no catalogue QMMV.SD, so it is not taken for the movie disc");
    }
}

std::optional<std::string> resolveOnDrive(std::string_view dosPath, bool lastMayBeNew) {
    const Drive* d = driveOf(dosPath);
    if (!d) return std::nullopt;
    return resolveUnder(d->folder, dosPath.substr(2), lastMayBeNew);
}

// `confined`: the result, links followed, must lie inside `root`.
std::optional<std::string> resolveIn(const std::string& root, std::string_view rest, bool lastMayBeNew,
                                     bool confined) {
    // The root's real path, found once per context: every path below is built
    // on it and checked component by component, so a root that is later
    // replaced by a link still cannot lead outside the folder first found.
    auto& roots = ctx().state<RealRoots>().paths;
    auto known = roots.find(root);
    std::optional<std::string> rootReal;
    if (known != roots.end()) {
        rootReal = known->second;
    } else {
        rootReal = realPath(root);
        if (!rootReal) return std::nullopt;
        roots.emplace(root, *rootReal);
    }
    std::vector<std::string> parts;
    for (std::string& p : splitDos(rest)) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (parts.empty()) return std::nullopt;  // would leave the folder
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(p));
    }
    std::string path = *rootReal == "/" ? std::string() : *rootReal;
    bool linked = false;  // a symbolic link on the way: check where it leads
    bool isNew = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string dir = path.empty() ? "/" : path;
        auto entry = matchEntry(dir, parts[i]);
        if (!entry) {
            if (i + 1 < parts.size() || !lastMayBeNew) return std::nullopt;
            entry = Entry{cp932::toUtf8(parts[i]), false};
            isNew = true;
        }
        linked = linked || entry->symlink;
        path += "/" + entry->name;
    }
    if (path.empty()) path = "/";
    if (parts.empty() && !exists(path)) return std::nullopt;
    if (!confined) return path;  // opened through its links
    if (!isNew) {
        if (!linked) return path;  // every component is a plain entry inside the root
        auto real = realPath(path);
        if (!real || !inside(*real, *rootReal)) return std::nullopt;
        return real;
    }
    // A new file: its folder must lie inside the root.
    std::string parent = path.substr(0, path.rfind('/'));
    auto realParent = realPath(parent.empty() ? "/" : parent);
    if (!realParent || !inside(*realParent, *rootReal)) return std::nullopt;
    return (*realParent == "/" ? std::string() : *realParent) + path.substr(path.rfind('/'));
}

}  // namespace

std::optional<std::string> resolveUnder(const std::string& root, std::string_view rest, bool lastMayBeNew) {
    return resolveIn(root, rest, lastMayBeNew, true);
}

std::optional<std::string> resolveInWindowsFolder(std::string_view rest, bool lastMayBeNew) {
    return resolveIn(ctx().windir(), rest, lastMayBeNew, false);
}

std::optional<std::string> resolveDosPath(std::string_view dosPath) { return resolveOnDrive(dosPath, false); }

std::vector<std::string> splitDosPath(std::string_view path) { return splitDos(path); }

std::unique_ptr<DriveFile> openDriveFile(std::string_view dosPath, std::string* why) {
    if (!hasDriveLetter(dosPath)) return nullptr;
    const Drive& d = driveMap().drives[size_t(std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A')];
    if (!d.type) return nullptr;
    if (d.image) return d.image->openFile(dosPath.substr(2), why);
    auto host = resolveDosPath(dosPath);
    return host ? openHostFile(*host) : nullptr;
}

std::optional<std::string> resolveDosPathForCreate(std::string_view dosPath) {
    return resolveOnDrive(dosPath, true);
}

std::vector<std::string> opticalMountPoints(std::string_view mountsText) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < mountsText.size()) {
        size_t nl = mountsText.find('\n', pos);
        std::string_view line = mountsText.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? mountsText.size() : nl + 1;
        std::vector<std::string_view> fields;
        size_t i = 0;
        while (i < line.size() && fields.size() < 3) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            size_t b = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > b) fields.push_back(line.substr(b, i - b));
        }
        if (fields.size() < 3 || (fields[2] != "iso9660" && fields[2] != "udf")) continue;
        std::string mount;
        std::string_view m = fields[1];
        for (size_t k = 0; k < m.size(); ++k) {
            if (m[k] == '\\' && k + 3 < m.size() && m[k + 1] >= '0' && m[k + 1] <= '3' && m[k + 2] >= '0' &&
                m[k + 2] <= '7' && m[k + 3] >= '0' && m[k + 3] <= '7') {
                mount += char((m[k + 1] - '0') * 64 + (m[k + 2] - '0') * 8 + (m[k + 3] - '0'));
                k += 3;
            } else {
                mount += m[k];
            }
        }
        if (!mount.empty() && mount[0] == '/') out.push_back(std::move(mount));
    }
    return out;
}

}  // namespace qms::win::kernel

using namespace qms::win::kernel;
using qms::win::ctx;
namespace cp932 = qms::cp932;

UINT GetDriveType(INT drive) {
    UINT type = 0;
    if (drive >= 0 && drive < 26) type = driveMap().drives[size_t(drive)].type;
    if (ctx().trace().enabled("drive")) {
        if (drive >= 0 && drive < 26) ctx().trace().printf("drive", "GetDriveType(%d) %c: = %u", int(drive), 'A' + drive, unsigned(type));
        else ctx().trace().printf("drive", "GetDriveType(%d) = %u", int(drive), unsigned(type));
    }
    return type;
}

UINT SetErrorMode(UINT mode) {
    DriveState& st = ctx().state<DriveState>();
    UINT previous = st.errorMode;
    st.errorMode = mode;
    ctx().trace().printf("drive", "SetErrorMode(0x%04X) = 0x%04X", unsigned(mode), unsigned(previous));
    return previous;
}

// OF_EXIST only: the file is opened and closed again; the result is the
// handle it had (5, the first DOS file handle) or HFILE_ERROR. A name
// without a drive letter is looked up in the Windows folder. `of` receives
// the upper-cased DOS path, whether the drive is fixed, and the DOS error
// code (2: file not found). Other styles are not provided and fail loudly.
HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT style) {
    std::string_view p = path ? std::string_view(path) : std::string_view();
    HFILE result = HFILE_ERROR;
    UINT error = 2;  // file not found
    bool fixed = false;
    if (!(style & OF_EXIST)) {
        error = 1;  // invalid function
        std::fprintf(stderr, "qmsmov: OpenFile: only OF_EXIST is provided (style 0x%04X)\n", unsigned(style));
    } else if (!p.empty()) {
        std::unique_ptr<DriveFile> file;
        if (hasDriveLetter(p)) {
            std::string why;
            file = openDriveFile(p, &why);
            if (!file && !why.empty()) warnText(why);
            size_t index = size_t(std::toupper(static_cast<unsigned char>(p[0])) - 'A');
            fixed = driveMap().drives[index].type == DRIVE_FIXED;
        } else if (p[0] != '\\' && p[0] != '/') {
            if (auto host = resolveInWindowsFolder(p, false)) file = openHostFile(*host);
        }
        if (file) {
            result = 5;
            error = 0;
        }
    }
    if (of) {
        std::memset(of, 0, sizeof *of);
        of->cBytes = BYTE(sizeof *of);
        of->fFixedDisk = fixed ? 1 : 0;
        of->nErrCode = error;
        size_t n = 0;
        while (n < p.size() && n + 1 < sizeof of->szPathName) {
            unsigned char c = static_cast<unsigned char>(p[n]);
            size_t width = cp932::isLeadByte(c) && n + 1 < p.size() ? 2 : 1;
            if (n + width + 1 > sizeof of->szPathName) break;
            for (size_t k = 0; k < width; ++k) {
                char b = p[n + k];
                if (width == 1 && b == '/') b = '\\';
                of->szPathName[n + k] = b;
            }
            n += width;
        }
        of->szPathName[n] = 0;
        cp932::upperInPlace(of->szPathName);
    }
    if (ctx().trace().enabled("drive")) {
        ctx().trace().printf("drive", "OpenFile(\"%s\", 0x%04X) = %d", printable(cp932::toUtf8(p)).c_str(),
                             unsigned(style), int(result));
    }
    return result;
}
