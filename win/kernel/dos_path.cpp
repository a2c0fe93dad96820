// SPDX-License-Identifier: GPL-3.0-or-later
// DOS paths resolved to host paths: through the drive map for "E:\..." and
// in the Windows folder for a bare name, file names matched without regard
// to letter case (disc file systems differ), never leaving the drive's folder.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "win/context.h"
#include "win/kernel/drive_map.h"
#include "win/kernel/drives.h"

namespace qms::win::kernel {

bool hasDriveLetter(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

namespace {

const Drive* driveOf(std::string_view dosPath) {
    if (!hasDriveLetter(dosPath)) return nullptr;
    const Drive& d = driveMap().drives[driveIndex(dosPath[0])];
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

struct RealRoots {
    std::unordered_map<std::string, std::string> paths;  // folder -> its real path
};

bool exists(const std::string& p) {
    struct stat sb;
    return ::lstat(p.c_str(), &sb) == 0;
}

std::optional<DirEntry> entryIfThere(const std::string& dir, const std::string& name) {
    struct stat sb;
    if (::lstat((dir + "/" + name).c_str(), &sb) != 0) return std::nullopt;
    return DirEntry{name, S_ISLNK(sb.st_mode)};
}

}  // namespace

// The entry of `dir` that `component` (CP932) stands for.
std::optional<DirEntry> matchEntry(const std::string& dir, const std::string& component) {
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
        if (cp932::compareNoCase(name, component) == 0 || cp932::equalAsciiNoCase(name, utf8))
            matches.emplace_back(name);
    }
    ::closedir(d);
    if (matches.empty()) return std::nullopt;
    return entryIfThere(dir, *std::min_element(matches.begin(), matches.end()));
}

namespace {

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
    auto below = dosPathParts(rest);
    if (!below) return std::nullopt;  // would leave the folder
    const std::vector<std::string>& parts = *below;
    std::string path = *rootReal == "/" ? std::string() : *rootReal;
    bool linked = false;  // a symbolic link on the way: check where it leads
    bool isNew = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string dir = path.empty() ? "/" : path;
        auto entry = matchEntry(dir, parts[i]);
        if (!entry) {
            if (i + 1 < parts.size() || !lastMayBeNew) return std::nullopt;
            entry = DirEntry{cp932::toUtf8(parts[i]), false};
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

std::optional<std::vector<std::string>> dosPathParts(std::string_view rest) {
    std::vector<std::string> parts;
    for (std::string& p : splitDos(rest)) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

std::optional<std::string> resolveDosPathForCreate(std::string_view dosPath) { return resolveOnDrive(dosPath, true); }

}  // namespace qms::win::kernel
