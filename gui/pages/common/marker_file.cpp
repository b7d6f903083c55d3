/*
 * Names, writes, reads and removes marker files, and lends the shared marker name to one run at a
 * time. RunMarkerFile saves the earlier text on its first successful write and restores it in its
 * destructor, so the object must outlive the program that reads the marker.
 */
#include "pages/common/marker_file.h"

#include <unistd.h>

#include <utility>

std::string markerFileName(const std::string& source) { return source + ".plt"; }

std::string keptMarkerFileName(const std::string& source, int page) {
    return source + ".page" + std::to_string(page) + ".plt";
}

RunMarkerFile::~RunMarkerFile() {
    if (!written_) return;
    // When the earlier marks cannot be written back, the run's marker is removed as well, so its
    // marks are not left behind as someone else's.
    if (!hadEarlier_ || !writeMarkerFile(name_, earlier_)) removeMarkerFile(name_);
}

bool RunMarkerFile::write(const std::string& text) {
    // Only until a write succeeds: a second write would otherwise save the run's own marks as the
    // earlier ones.
    if (!written_) {
        const FileFault fault = readMarkerFile(name_, earlier_);
        if (fault != FileFault::none && fault != FileFault::missing) return false;
        hadEarlier_ = fault == FileFault::none;
    }
    if (!writeMarkerFile(name_, text)) return false;
    written_ = true;
    return true;
}

FileFault readKeptMarks(const std::string& source, int page, std::string& name, std::string& text) {
    name = keptMarkerFileName(source, page);
    const FileFault fault = readMarkerFile(name, text);
    // Only a missing file leads to the older name; a marker that is there but unreadable is
    // reported under its own name.
    if (fault != FileFault::missing) return fault;
    const std::string earlier = markerFileName(source);
    const FileFault old = readMarkerFile(earlier, text);
    if (old == FileFault::missing) return fault;
    name = earlier;
    return old;
}

bool writeMarkerFile(const std::string& name, const std::string& text) {
    // Through the writing door: a fresh file beside the marker, renamed over its name.
    return !name.empty() && writeFileText(name, text, nullptr, LinkAtTarget::replace, ".korvex_marker");
}

void removeMarkerFile(const std::string& name) { ::unlink(name.c_str()); }

FileFault readMarkerFile(const std::string& name, std::string& text) {
    text.clear();
    std::string data;
    const FileFault fault = readFileText(name, data);
    if (fault != FileFault::none) return fault;
    // No line of marks is longer than a text line may be.
    for (std::size_t start = 0; start < data.size();) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        if (end - start > kTextLineLimit) return FileFault::tooLarge;
        start = end + 1;
    }
    // Handed over only after every line has passed, so a refused file leaves `text` empty.
    text = std::move(data);
    return FileFault::none;
}

std::string markerReadAlert(const std::string& name, FileFault fault) {
    return "Error reading marker plt file:\n" + fileFaultMessage(name, fault);
}
