// Windows Help: the saver's own help page stands in for context 9000 of
// "control.hlp" and opens with the desktop's opener. The pages live in
// $QMS_HELP_DIR, or in docs/help beside the folder of the executable.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/win16.h"

namespace {

struct HelpState {
    bool opened = false;  // a page was opened in this run
};

// $QMS_HELP_DIR; else, beside the executable's folder (PREFIX/bin or the
// build folder), share/qmsmov/help of an installed program before docs/help
// of the source tree.
std::filesystem::path helpFolder() {
    if (const char* dir = getenv("QMS_HELP_DIR"); dir && *dir) return dir;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto root = exe.parent_path().parent_path();
    if (auto installed = root / "share" / "qmsmov" / "help"; std::filesystem::is_directory(installed, ec))
        return installed;
    return root / "docs" / "help";
}

// The file name without its folder, upper-cased: "C:\WINDOWS\control.hlp" is "CONTROL.HLP".
std::string baseName(LPCSTR file) {
    std::string f = file ? file : "";
    size_t cut = f.find_last_of("\\/:");
    if (cut != std::string::npos) f = f.substr(cut + 1);
    qms::cp932::upperInPlace(f.data());
    return f;
}

}  // namespace

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data) {
    auto& c = qms::win::ctx();
    auto& tr = c.trace();
    auto& st = c.state<HelpState>();
    std::string name = qms::cp932::toUtf8(helpFile ? helpFile : "");
    switch (command) {
        case HELP_CONTEXT: {
            if (baseName(helpFile) != "CONTROL.HLP" || data != 9000) {
                tr.printf("help", "WinHelp \"%s\" context %lu: no such page", name.c_str(), (unsigned long)data);
                return FALSE;
            }
            auto page = helpFolder() / "control-9000.html";
            std::error_code ec;
            if (!std::filesystem::is_regular_file(page, ec)) {
                tr.printf("help", "WinHelp \"%s\" context %lu: %s is missing", name.c_str(), (unsigned long)data,
                          page.c_str());
                return FALSE;
            }
            bool ok = c.host().openDocument(page.string());
            tr.printf("help", "WinHelp \"%s\" context %lu from %s: %s %s", name.c_str(), (unsigned long)data,
                      hwnd ? "a window" : "no window", page.c_str(), ok ? "opened" : "cannot be opened");
            if (ok) st.opened = true;
            return ok ? TRUE : FALSE;
        }
        case HELP_QUIT:
            // The opener's viewer is a program of its own; the request is only noted.
            tr.printf("help", "WinHelp \"%s\" HELP_QUIT%s", name.c_str(), st.opened ? "" : " (nothing open)");
            st.opened = false;
            return TRUE;
        default:
            tr.printf("help", "WinHelp \"%s\" command %u: not available", name.c_str(), command);
            return FALSE;
    }
}
