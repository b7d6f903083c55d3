// Watchers a page sets on what a running program writes: KorvexWatchDog follows the image pair a
// project-file key names and reports when both of its files have been rewritten (or read);
// KorvexWatchDog2 follows a key's value and reports when it changes. Both run on FLTK timers (and
// an idle callback) in the one thread; their lengths come from frontEnv().timers.
#pragma once

#include <ctime>
#include <string>

#include "shell/environment.h"

struct KorvexWatchDog {
    std::string key;     // project-file key naming the watched pair
    std::string file;    // its value last read
    double interval = frontEnv().timers.watcherEvery;
    bool active = false;
    int firstCall = 1;
    bool watchModified = false;
    bool watchAccessed = false;
    void (*modified)(const std::string& key, int firstCall) = nullptr;
    void (*accessed)(const std::string& key, int firstCall, std::time_t previousAccess) = nullptr;
    std::time_t hedAccess = 0, hedModify = 0, imgAccess = 0, imgModify = 0;
    // Off: the first look at a usable pair only takes its times, and a callback waits for the next
    // rewrite. On: that first look calls at once (firstCall 1), then every rewrite calls again.
    // A page that shows a pair being written sets it when it arms the watcher; stop() keeps it.
    bool callOnFirstLook = false;

    // Starts the watcher after the first-look time (the page fills the record and sets it active).
    void start();
    void stop();

    static void watch_dog_init_cb(void* record);    // timer: installs the idle look
    static void watch_dog_2_init_cb(void* record);  // idle: looks for a usable pair
    static void watch_dog_file_cb(void* record);    // timer: compares the files' times
};

struct KorvexWatchDog2 {
    std::string key;
    std::string value;   // the value last seen
    double interval = frontEnv().timers.watcherEvery;
    bool active = false;
    void (*changed)(const std::string& key, const std::string& previous) = nullptr;

    void start();        // the first look at once
    void stop();         // clears the active flag and removes the time-out

    static void watch_dog_2_init_cb(void* record);  // timer
};

// Whether `name`'s pair is one the watcher follows: its header holds a first record whose IFOL,
// IXLP and IYLP are all above 0.
bool watchablePair(const std::string& name);
