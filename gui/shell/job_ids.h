// Job ids: one allocator for the jobs of the run modes, the command page's question passes and its
// accumulate scripts. An id is a decimal number from 100000 to 199999 naming the files "acc_" + id
// + ".b", ".add", ".out", ".gui", ".1st", ".mpi", ".shd" and ".log" in the working directory.
#pragma once

#include <string>

// The endings of the files an id names.
extern const char* const kJobFileEndings[8];

// The name of one of an id's files: directory (empty, or ending in "/") + "acc_" + id + ending.
std::string jobFileName(const std::string& directory, int id, const std::string& ending);

// True when any file of the id exists in the directory.
bool jobIdInUse(const std::string& directory, int id);

// A new id whose files do not exist in the directory. The generator is seeded once, from
// frontEnv().jobIdSeed, else from the time and the process id. -1 when no free id is found.
int allocateJobId(const std::string& directory);

// Reseeds the generator on its next use (tests change frontEnv().jobIdSeed).
void resetJobIdAllocator();

// Creates the file exclusively (O_EXCL) with the mode; -1 and errno set when it exists or fails.
int createJobFile(const std::string& path, int mode);
