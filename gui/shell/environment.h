// What the front end takes from its surroundings and what tests inject in its place: the clock, the
// lengths of its timers, the seed of its job ids, the stem of its temporary names and the path of
// the os-release file, the change of the current directory. Production code reads them only through frontEnv().
#pragma once

#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>

struct TimerLengths {
    double clock = 1.0;             // the top bar's clock
    double popup = 5.0;             // pop-ups hide after this
    double messageLine = 5.0;       // message lines of the pages
    double watcherFirst = 10.0;     // file and key watchers: first look
    double watcherEvery = 0.5;      //   then every
    double watcherIdle = 1.0;       //   the look for a usable pair waits for events this long
    double trackerFirst = 0.1;      // job tracker: first look after a job is made
    double trackerEvery = 1.0;      //   then every
    double killTerm = 2.0;          // after "**ERROR" or a failed write: SIGTERM to the group after this
    double killKill = 3.0;          //   and SIGKILL this much later
    double reRunStart = 0.1;        // a step picked on a re-run menu starts after this
};

struct FrontEnv {
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    TimerLengths timers;
    unsigned jobIdSeed = 0;                  // 0: seeded from the time and process id
    std::string osReleasePath = "/etc/os-release";
    std::string temporaryStem;               // non-empty: used in place of the random part of names
    std::string jobShell;                    // non-empty: the shell a spawned job script runs under
                                             // (empty: its own "#!/bin/sh" line decides)
    // The change of the process's current directory (0, or -1 with errno set).
    std::function<int(const std::string&)> changeDirectory = [](const std::string& d) { return ::chdir(d.c_str()); };
};

FrontEnv& frontEnv();
