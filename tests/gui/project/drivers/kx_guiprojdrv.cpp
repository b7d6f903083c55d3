// Test driver on the front end's library: the project-file writers and the restart.
//
//   kx_guiprojdrv write FILE PREFIX N   writes PREFIX_000 … PREFIX_<N-1> as a page dump does (each
//                                       write followed by the page entries' sort); status 1 when a
//                                       write failed
//   kx_guiprojdrv read FILE KEY         prints "VALUE=[value]"
//   kx_guiprojdrv set FILE KEY VALUE    one write and the sort of the page entries; status 1 when
//                                       either failed
//   kx_guiprojdrv jobhead DIR FILE OUT PAGE
//                                       prints the head of a job script for the working directory
//                                       DIR, the project file FILE, the print-out OUT and the page
//   kx_guiprojdrv restart DIR           changes to DIR and restarts itself as the front end does
//   kx_guiprojdrv                       (as restarted) prints "RESTARTED", argv[0] and the directory
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/project_file.h"
#include "shell/job_scripts.h"
#include "shell/globals.h"
#include "shell/utilities.h"

int main(int argc, char** argv) {
    if (argc == 1) {
        char cwd[4097];
        std::printf("RESTARTED argv0=%s cwd=%s\n", argv[0], ::getcwd(cwd, sizeof cwd) ? cwd : "?");
        return 0;
    }
    const std::string op = argv[1];
    if (op == "write" && argc == 5) {
        const std::string file = argv[2];
        const std::string prefix = argv[3];
        const int n = std::atoi(argv[4]);
        int failed = 0;
        for (int i = 0; i < n; ++i) {
            char key[256];
            std::snprintf(key, sizeof key, "%s_%03d", prefix.c_str(), i);
            if (!writeProjectFile(file, key, "front end " + std::to_string(i))) ++failed;
            if (!sortProjectFile(file, "PAGE_")) ++failed;
        }
        std::printf("FAILED=%d\n", failed);
        return failed == 0 ? 0 : 1;
    }
    if (op == "read" && argc == 4) {
        std::printf("VALUE=[%s]\n", readProjectFile(argv[2], argv[3]).c_str());
        return 0;
    }
    if (op == "set" && argc == 5) {
        return writeProjectFile(argv[2], argv[3], argv[4]) && sortProjectFile(argv[2], "PAGE_") ? 0 : 1;
    }
    if (op == "jobhead" && argc == 6) {
        std::fputs(jobScriptHead(argv[2], argv[3], argv[4], std::atoi(argv[5])).c_str(), stdout);
        return 0;
    }
    if (op == "restart" && argc == 3) {
        execName = argv[0];
        setKorvexWorkingDirectory(argv[2]);
        restartKorvexGUI();
    }
    std::fputs("usage: kx_guiprojdrv write FILE PREFIX N | read FILE KEY | set FILE KEY VALUE | jobhead DIR FILE OUT PAGE | restart DIR\n", stderr);
    return 2;
}
