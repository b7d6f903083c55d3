#include "pages/common/marker_file.h"

#include "shell/job_scripts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

std::string markerFileName(const std::string& source) { return source + ".plt"; }

bool writeMarkerFile(const std::string& name, const std::string& text) {
    // A fresh name beside the marker: created here (O_EXCL), never an entry that was there.
    static unsigned counter = 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = name + ".kxtmp" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, text);
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), name.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

void removeMarkerFile(const std::string& name) { ::unlink(name.c_str()); }
