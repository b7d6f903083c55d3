/*
 * Draws random job ids and checks them against the files on disk; a returned id is not reserved,
 * so korvexJobHeader creates its files exclusively and draws again on EEXIST.
 */
#include "shell/job_ids.h"

#include "shell/environment.h"
#include "shell/file_door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>

const char* const kJobFileEndings[8] = {".b", ".add", ".out", ".gui", ".1st", ".mpi", ".shd", ".log"};

namespace {
bool seeded = false;
std::mt19937 generator;
}  // namespace

std::string jobFileName(const std::string& directory, int id, const std::string& ending) {
    return directory + "acc_" + std::to_string(id) + ending;
}

bool jobIdInUse(const std::string& directory, int id) {
    struct stat st {};
    // lstat does not follow links, so even a dangling symbolic link makes the id count as taken.
    for (const char* ending : kJobFileEndings)
        if (::lstat(jobFileName(directory, id, ending).c_str(), &st) == 0) return true;
    return false;
}

void resetJobIdAllocator() { seeded = false; }

int allocateJobId(const std::string& directory) {
    if (!seeded) {
        unsigned seed = frontEnv().jobIdSeed;
        if (seed == 0) {
            struct timespec ts {};
            ::clock_gettime(CLOCK_REALTIME, &ts);
            // The process id is mixed into the upper bits so that processes starting at the same
            // moment tend to get different seeds.
            seed = static_cast<unsigned>(ts.tv_sec) ^ static_cast<unsigned>(ts.tv_nsec) ^
                   (static_cast<unsigned>(::getpid()) << 16);
        }
        generator.seed(seed);
        seeded = true;
    }
    std::uniform_int_distribution<int> pick(100000, 199999);
    // Draws can repeat, so -1 means 1000 misses in a row, not that all 100000 ids are taken.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int id = pick(generator);
        if (!jobIdInUse(directory, id)) return id;
    }
    return -1;
}

int createJobFile(const std::string& path, int mode) { return createFileExclusively(path, mode); }
