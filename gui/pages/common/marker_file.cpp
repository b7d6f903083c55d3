#include "pages/common/marker_file.h"

#include <unistd.h>

#include <utility>

std::string markerFileName(const std::string& source) { return source + ".plt"; }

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
    text = std::move(data);
    return FileFault::none;
}

std::string markerReadAlert(const std::string& name, FileFault fault) {
    return "Error reading marker plt file:\n" + fileFaultMessage(name, fault);
}
