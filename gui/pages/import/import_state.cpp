#include "pages/import/import_state.h"

#include "project/project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

const char* const kImportRunName = "importMicrograph";

namespace {

const char* const kTitle = "Import Micrographs";

}  // namespace

PageKeyEntries importPageEntries(const ImportSettings& s, int page, const std::string& runButtonName) {
    PageKeyEntries e;
    int ordinal = 0;
    const auto add = [&](const std::string& name, const std::string& value) {
        e.emplace_back(pageKey(page, ordinal++, name), value);
    };
    const auto radios = [&](const char* name, int count, int on) {
        for (int i = 1; i <= count; ++i) add(std::string(name) + std::to_string(i), pageKeyFlag(on == i));
    };
    add("title", kTitle);
    add("fileOfFilenames", s.fileOfFilenames);
    add("fileFormat", s.format);
    add("multipleFiles", pageKeyFlag(s.multipleFiles));
    radios("inCaseOfTypeConflictsButton_", 4, s.typeConflict);
    radios("movieFramesButton_", 2, s.movieFrames ? 2 : 1);
    add("movieFramesSpinner", pageKeyWhole(s.framesPerMovie));
    radios("digitalMicrographButton_", 3, s.dmVersion);
    add("numberOfImages", pageKeyWhole(s.numberOfImages));
    add("imageLength", pageKeyWhole(s.imageLength));
    add("imageWidth", pageKeyWhole(s.imageWidth));
    add("imageHeight", pageKeyWhole(s.imageHeight));
    add("formatString", s.formatString);
    radios("dataFormat_", 7, s.dataFormat);
    add("flipImages", pageKeyFlag(s.flipImages));
    radios("cpuType_", 9, s.cpuType);
    add("offset", pageKeyWhole(s.offset));
    add("runButtonName", runButtonName);
    return e;
}

bool readInputListFile(const std::string& name, std::string& text) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string all;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!all.empty() && all.back() == '\n') all.pop_back();
    text = std::move(all);
    return true;
}

ImportLoad readImportPageEntries(const std::string& projectFile, int page, ImportSettings& s) {
    ImportLoad r;
    // Each entry is the first line of its key; an absent key reads as an empty text.
    const PageKeyEntries wanted = importPageEntries(s, page, kImportRunName);
    std::vector<std::string> values;
    values.reserve(wanted.size());
    for (const auto& entry : wanted) values.push_back(readProjectFile(projectFile, entry.first));

    const auto fail = [&](int ordinal) {
        r.failedAt = ordinal;
        return r;
    };
    const auto required = [&](int ordinal) { return !values[static_cast<std::size_t>(ordinal)].empty(); };
    const auto flag = [&](int ordinal) { return pageKeyFlagOn(values[static_cast<std::size_t>(ordinal)]); };
    const auto radio = [&](int first, int count, int& member) {
        // Each button on is made the only one in turn (the last one stays); none on clears the group.
        member = 0;
        for (int i = 0; i < count; ++i)
            if (flag(first + i)) member = i + 1;
    };
    const auto number = [&](int ordinal, double& member) {
        const auto v = pageKeyReadWhole(values[static_cast<std::size_t>(ordinal)]);
        if (!v) return false;
        member = static_cast<double>(std::clamp<long long>(*v, -2147483648LL, 2147483647LL));
        return true;
    };

    if (!required(1)) return fail(1);
    std::string list;
    if (!readInputListFile(values[1], list)) return fail(1);
    s.fileOfFilenames = values[1];
    s.inputText = std::move(list);
    if (!required(2)) return fail(2);
    s.format = values[2];
    if (!required(3)) return fail(3);
    s.multipleFiles = flag(3);
    radio(4, 4, s.typeConflict);
    int movie = s.movieFrames ? 2 : 1;
    radio(8, 2, movie);
    s.movieFrames = movie == 2;
    if (!required(10) || !number(10, s.framesPerMovie)) return fail(10);
    radio(11, 3, s.dmVersion);
    for (const auto& [ordinal, member] : {std::pair{14, &ImportSettings::numberOfImages},
                                          {15, &ImportSettings::imageLength},
                                          {16, &ImportSettings::imageWidth},
                                          {17, &ImportSettings::imageHeight}})
        if (!required(ordinal) || !number(ordinal, s.*member)) return fail(ordinal);
    if (s.format.rfind("Formatted", 0) == 0 && values[18].empty()) return fail(18);
    s.formatString = values[18];
    radio(19, 7, s.dataFormat);
    s.flipImages = flag(26);
    radio(27, 9, s.cpuType);
    if (!required(36) || !number(36, s.offset)) return fail(36);
    if (values[37] != kImportRunName) return fail(37);
    r.ok = true;
    return r;
}
