// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows folder: made when missing, the host paths of its files, and the
// system's files that stand in for those it lacks.
#include "win/kernel/windows_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/kernel/drives.h"
#include "win/trace.h"

namespace qms::win::kernel {

namespace {

struct WindowsFolderState {
    bool ready = false;
    // System files already said on the trace to stand in for the user's.
    std::unordered_set<std::string> standInsSaid;
};

// Settings that others can write are settings that others can change, the
// password protection among them: said once per run for each.
void warnIfOthersCanWrite(const std::string& path, const char* what) {
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0 || !(sb.st_mode & (S_IWGRP | S_IWOTH))) return;
    std::string text = std::string(what) + " " + traceQuoted(path) +
                       " is writable by other users: they can change the settings and turn password protection "
                       "off (chmod go-w fixes it)";
    std::fprintf(stderr, "qmsmov: %s\n", text.c_str());
    ctx().trace().write("profile", text);
}

// A name of a file right in the Windows folder ("control.ini"): no drive,
// no folder.
bool isWindowsFolderName(std::string_view file) {
    return !file.empty() && !hasDriveLetter(file) && splitDosPath(file).size() == 1 &&
           file.find_first_of("\\/") == std::string_view::npos;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

Expected<void, std::string> ensureWindowsFolder() {
    WindowsFolderState& st = ctx().state<WindowsFolderState>();
    if (st.ready) return {};
    std::filesystem::path dir(ctx().windir());
    if (dir.empty()) return Unexpected(std::string("no Windows folder is set"));
    if (!dir.has_filename()) dir = dir.parent_path();  // a trailing "/"
    std::error_code ec;
    int err = 0;
    if (!std::filesystem::exists(dir, ec)) {
        // The folders above are the user's; the folder itself holds the
        // scrambled password and is its owner's alone.
        // A folder above that cannot be made is the reason (a read-only
        // home), not the missing parent that mkdir would then report.
        if (dir.has_parent_path() && !std::filesystem::create_directories(dir.parent_path(), ec) && ec)
            err = ec.value();
        else if (::mkdir(dir.c_str(), 0700) == 0)
            ::chmod(dir.c_str(), 0700);
        else
            err = errno;
    }
    if (!std::filesystem::is_directory(dir, ec))
        return Unexpected(std::string(err ? std::strerror(err) : "it is not a folder"));
    warnIfOthersCanWrite(dir.string(), "the Windows folder");
    if (auto ini = resolveInWindowsFolder("control.ini", false)) warnIfOthersCanWrite(*ini, "the settings file");
    st.ready = true;
    return {};
}

std::optional<std::string> systemStandIn(std::string_view name) {
    if (!isWindowsFolderName(name)) return std::nullopt;
    for (const std::string& folder : ctx().systemFolders()) {
        std::string path = folder + "/" + cp932::toUtf8(name);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        WindowsFolderState& state = ctx().state<WindowsFolderState>();
        if (state.standInsSaid.insert(path).second)
            ctx().trace().printf("profile", "%s is not in the Windows folder: the system's %s is read",
                                 traceQuoted(cp932::toUtf8(name)).c_str(), traceQuoted(path).c_str());
        return path;
    }
    return std::nullopt;
}

std::string windowsFileToRead(std::string_view name) {
    std::string own = ctx().windir() + "/" + std::string(name);
    if (pathExists(own)) return own;
    return systemStandIn(name).value_or(own);
}

std::optional<std::string> profileHostPath(std::string_view file, bool forWrite) {
    if (file.empty()) return std::nullopt;
    if (hasDriveLetter(file)) return forWrite ? resolveDosPathForCreate(file) : resolveDosPath(file);
    if (file[0] == '\\' || file[0] == '/') return std::nullopt;  // no current drive
    if (!ensureWindowsFolder()) return std::nullopt;
    auto own = resolveInWindowsFolder(file, true);
    if (forWrite || !own || pathExists(*own)) return own;
    return systemStandIn(file).value_or(*own);
}

}  // namespace qms::win::kernel
