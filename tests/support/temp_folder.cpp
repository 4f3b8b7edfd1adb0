/*
 * Provides a uniquely named folder under the system temp folder that is removed with its contents
 * when the object goes. Also provides whole-file read and write helpers, and an environment
 * variable override that is undone at the end of its scope.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace lumen::testing {
namespace fs = std::filesystem;

// mkdtemp replaces the X's in `pattern`'s own buffer and creates the folder, so `path_` takes the
// final name. If it fails, a runtime_error is thrown.
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumen-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Owner permissions are added back on the top folder first, so one a test made read-only can
    // still be emptied. Both calls report through `ec`, so the destructor never throws.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// A file that cannot be opened yields an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Missing parent folders are created; an existing file is overwritten.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The old value is remembered before the change. A null `value` unsets the variable instead of
// setting it.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Restores the remembered value, or unsets the variable if it was not set before.
ScopedEnv::~ScopedEnv() {
    if (had_old_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace lumen::testing
