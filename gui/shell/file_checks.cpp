#include "shell/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "shell/file_door.h"
#include "shell/utilities.h"

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool regularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

bool checkHeader(const std::string& name) {
    if (name.empty()) return false;
    const std::string path = cutExtension(name) + ".hed";
    // Opened through the reading door: a FIFO there is never waited on, and a file the user may
    // not read holds no record for the caller.
    const InputFile header(path);
    return header.isOpen() && header.size() > 1023;
}

bool plotExists(const std::string& name) { return !name.empty() && exists(cutExtension(name) + ".plt"); }

bool removeKorvexFile(const std::string& name) {
    if (!korvexFileExists(name)) return false;
    const std::string base = cutExtension(name);
    ::unlink((base + ".hed").c_str());
    ::unlink((base + ".img").c_str());
    return true;
}

bool foreignImageName(const std::string& name) {
    const std::string base = cutExtension(name);
    if (base.size() >= name.size()) return false;
    std::string extension = name.substr(base.size() + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const known[] = {"mrc", "mrcs", "map", "ccp4", "st", "ali", "rec", "em", "spi", "spider",
                                        "dm3", "dm4", "ser", "pif", "situs"};
    for (const char* k : known)
        if (extension == k) return true;
    return false;
}

std::string korvexPairProblem(const std::string& name, std::size_t shown) {
    if (name.empty() || korvexFileExists(name)) return std::string();
    const std::string cut = cutExtension(name);
    const std::string extension = name.substr(cut.size());
    shown = std::min(shown, cut.size());
    const std::string base = cut.substr(shown);
    if (!extension.empty() && extension != ".hed" && extension != ".img" && regularFile(name))
        return "Not a KORVEX image file: " + base + extension + (foreignImageName(name) ? " (convert it with FX2FX)" : "");
    const bool header = exists(cut + ".hed"), image = exists(cut + ".img");
    if (header && !image) return "KORVEX image density file does not exist (" + base + ".img)";
    if (image && !header) return "KORVEX header file does not exist (" + base + ".hed)";
    return "KORVEX image file does not exist (" + base + ".hed, " + base + ".img)";
}
