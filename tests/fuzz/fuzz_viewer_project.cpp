// Fuzz target: the project file's reader and writers. The input is a project file as a hand edit,
// a full disk or another machine may leave it: every key's value is read, the file is sorted, and
// a value is written and read back. A sort never changes the value a reader takes for a key, and a
// written value is the one read back.
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_viewer_support.h"
#include "store/project_file.h"

namespace {

// The keys of the file's lines (the text before the first colon), at most 32 of them.
std::vector<std::string> keysOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> keys;
    std::string line;
    for (std::size_t i = 0; i <= size && keys.size() < 32; ++i) {
        if (i == size || data[i] == '\n') {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos && colon > 0) keys.push_back(line.substr(0, colon));
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kx_fuzz_viewer::writeInput("in.prj", data, size);
    const std::string sorted = kx_fuzz_viewer::directory() + "/sorted.prj";
    const std::vector<std::string> keys = keysOf(data, size);
    std::vector<std::string> before;
    for (const std::string& k : keys) before.push_back(readProjectFile(path, k));
    std::vector<std::string> values;
    (void)readProjectFileValues(path, keys, values);

    std::filesystem::copy_file(path, sorted, std::filesystem::copy_options::overwrite_existing);
    if (sortProjectFile(sorted, "")) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (readProjectFile(sorted, keys[i]) != before[i]) std::abort();
    }
    const std::string key = keys.empty() ? std::string("0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION") : keys.front();
    if (writeProjectFile(sorted, key, "fuzz value") && readProjectFile(sorted, key) != "fuzz value") std::abort();
    (void)reduceProjectFile(sorted, key);
    return 0;
}
