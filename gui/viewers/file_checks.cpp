/*
 * Answers questions about files on disk by cutting a name to its base and appending the wanted
 * extension. Nothing is remembered between calls, so an answer holds only for the moment of the
 * check. removeKorvexFile deletes only after korvexFileExists has found both files.
 */
#include "viewers/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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
    // For ".hed", the names "a" and "a.hed" fit, while "a.img" and "a.HED" do not.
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
    // The extension is put back because a base may itself hold a dot: "x.1.img" gives "x.1", which
    // headerExists would refuse for its ".1".
    return headerExists(base + ".hed") && imageExists(base + ".img");
}

bool checkHeader(const std::string& name) {
    if (name.empty()) return false;
    const std::string path = cutExtension(name) + ".hed";
    if (!exists(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // Seeking to the end makes ftello return the size, so 1024 bytes is the least that passes.
    const bool ok = std::fseek(f, 0, SEEK_END) == 0 && ::ftello(f) > 1023;
    std::fclose(f);
    return ok;
}

bool plotExists(const std::string& name) { return !name.empty() && exists(cutExtension(name) + ".plt"); }

bool removeKorvexFile(const std::string& name) {
    if (!korvexFileExists(name)) return false;
    const std::string base = cutExtension(name);
    ::unlink((base + ".hed").c_str());
    ::unlink((base + ".img").c_str());
    return true;
}
