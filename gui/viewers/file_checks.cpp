#include "viewers/file_checks.h"

#include <sys/stat.h>

#include "shell/utilities.h"

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A name either has no extension or the given one (case counts).
bool extensionFits(const std::string& name, const std::string& extension) {
    if (name.empty()) return false;
    const std::string base = cutExtension(name);
    return base.size() == name.size() || name.compare(base.size(), std::string::npos, extension) == 0;
}

bool pairFileExists(const std::string& name, const std::string& extension) {
    return extensionFits(name, extension) && exists(cutExtension(name) + extension);
}

}  // namespace

bool headerExists(const std::string& name) { return pairFileExists(name, ".hed"); }

bool imageExists(const std::string& name) { return pairFileExists(name, ".img"); }

bool korvexFileExists(const std::string& name) {
    if (name.empty()) return false;
    const std::string base = cutExtension(name);
    return headerExists(base + ".hed") && imageExists(base + ".img");
}
