// What the fuzz targets of the front end's readers share: the input written to a file in a
// directory of the run's own, and alerts taken in silence instead of shown in windows.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/dialogs.h"

namespace kx_fuzz_viewer {

// Alerts and messages are taken in silence; a question is answered with its first button, a file
// chooser with nothing.
class SilentDialogs : public DialogLayer {
public:
    void alert(const std::string&) override {}
    int choice(const std::string&, const char*, const char*, const char*) override { return 0; }
    void message(const std::string&, const std::string&, bool) override {}
    void popup(const std::string&, double) override {}
    std::vector<std::string> chooseFiles(const FileChooserRequest&) override { return {}; }
};

inline std::string& directory() {
    static std::string d;
    return d;
}

// Writes the input to `name` in the run's directory and gives its path.
inline std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = directory() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

}  // namespace kx_fuzz_viewer

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char dir[] = "/tmp/kx_fuzz_viewer_XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    kx_fuzz_viewer::directory() = dir;
    static kx_fuzz_viewer::SilentDialogs silent;
    setDialogLayer(&silent);
    std::atexit([] {
        const std::string d = kx_fuzz_viewer::directory();
        for (const char* name : {"in.hed", "in.img", "in.mrc", "in.tif", "in.plt", "in.prj", "sorted.prj", ".korvex_gui_settings", "in.pic"}) ::unlink((d + "/" + name).c_str());
        ::rmdir(d.c_str());
    });
    return 0;
}
