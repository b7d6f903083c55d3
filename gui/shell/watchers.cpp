#include "shell/watchers.h"

#include <FL/Fl.H>
#include <sys/stat.h>

#include "store/project_file.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"
#include "shell/header_access.h"

namespace {

struct Times {
    std::time_t access = 0, modify = 0;
    bool seen = false;
};

Times timesOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_atime, st.st_mtime, true};
}

}  // namespace

bool watchablePair(const std::string& name) {
    if (!korvexFileExists(name)) return false;
    HeaderAccess header(cutExtension(name) + ".hed");
    HeaderAccess::RecordWords w{};
    if (!header.readRecord(1, w)) return false;
    return static_cast<std::int32_t>(w[1]) > 0 && static_cast<std::int32_t>(w[12]) > 0 && static_cast<std::int32_t>(w[13]) > 0;
}

void KorvexWatchDog::start() { Fl::add_timeout(frontEnv().timers.watcherFirst, watch_dog_init_cb, this); }

void KorvexWatchDog::stop() {
    active = false;
    watchModified = watchAccessed = false;
    Fl::remove_timeout(watch_dog_init_cb, this);
    Fl::remove_timeout(watch_dog_file_cb, this);
    Fl::remove_idle(watch_dog_2_init_cb, this);
    firstCall = 1;
    interval = frontEnv().timers.watcherEvery;
    modified = nullptr;
    accessed = nullptr;
    hedAccess = hedModify = imgAccess = imgModify = 0;
}

void KorvexWatchDog::watch_dog_init_cb(void* record) {
    auto* d = static_cast<KorvexWatchDog*>(record);
    if (!projectFile.empty() && (d->watchModified || d->watchAccessed) && d->active && !Fl::has_idle(watch_dog_2_init_cb, d))
        Fl::add_idle(watch_dog_2_init_cb, d);
}

void KorvexWatchDog::watch_dog_2_init_cb(void* record) {
    auto* d = static_cast<KorvexWatchDog*>(record);
    // The look waits for events first, and meanwhile it is no idle callback: FLTK does not wait at
    // all while one is installed, and the look would read the project file without pause.
    Fl::remove_idle(watch_dog_2_init_cb, d);
    if (frontEnv().timers.watcherIdle > 0) Fl::wait(frontEnv().timers.watcherIdle);  // paces the look
    if (!d->active || Fl::has_idle(watch_dog_2_init_cb, d)) return;   // stopped, or armed again meanwhile
    d->file = readProjectFile(projectFile, d->key);
    if (watchablePair(d->file)) {
        Fl::remove_timeout(watch_dog_file_cb, d);
        Fl::add_timeout(d->interval, watch_dog_file_cb, d);
        return;
    }
    Fl::add_idle(watch_dog_2_init_cb, d);
}

void KorvexWatchDog::watch_dog_file_cb(void* record) {
    auto* d = static_cast<KorvexWatchDog*>(record);
    const std::string base = cutExtension(d->file);
    const Times hed = timesOf(base + ".hed");
    const Times img = timesOf(base + ".img");
    // A file that cannot be examined counts as unchanged.
    const std::time_t hedA = hed.seen ? hed.access : d->hedAccess, hedM = hed.seen ? hed.modify : d->hedModify;
    const std::time_t imgA = img.seen ? img.access : d->imgAccess, imgM = img.seen ? img.modify : d->imgModify;
    // With the first-look switch on, the look that finds no remembered times counts as a change.
    const bool both = hed.seen && img.seen;
    const bool firstModify = d->callOnFirstLook && both && d->hedModify == 0 && d->imgModify == 0;
    const bool firstAccess = d->callOnFirstLook && both && d->hedAccess == 0 && d->imgAccess == 0;
    if (d->watchModified &&
        (firstModify || (d->hedModify != 0 && d->imgModify != 0 && hedM != d->hedModify && imgM != d->imgModify))) {
        d->hedModify = hedM;
        d->imgModify = imgM;
        if (d->modified) d->modified(d->key, d->firstCall);
        d->firstCall = 0;
    }
    if (d->watchAccessed &&
        (firstAccess || (d->hedAccess != 0 && d->imgAccess != 0 && hedA != d->hedAccess && imgA != d->imgAccess))) {
        const std::time_t previous = d->hedAccess;
        d->hedAccess = hedA;
        d->imgAccess = imgA;
        if (d->accessed) d->accessed(d->key, d->firstCall, previous);
        d->firstCall = 0;
    }
    if (d->hedAccess == 0) d->hedAccess = hedA;
    if (d->hedModify == 0) d->hedModify = hedM;
    if (d->imgAccess == 0) d->imgAccess = imgA;
    if (d->imgModify == 0) d->imgModify = imgM;
    Fl::remove_timeout(watch_dog_file_cb, d);  // one pending look, also when called directly
    if (d->active) Fl::add_timeout(d->interval, watch_dog_file_cb, d);
}

void KorvexWatchDog2::start() { Fl::add_timeout(0.0, watch_dog_2_init_cb, this); }

void KorvexWatchDog2::stop() {
    active = false;
    Fl::remove_timeout(watch_dog_2_init_cb, this);
}

void KorvexWatchDog2::watch_dog_2_init_cb(void* record) {
    auto* d = static_cast<KorvexWatchDog2*>(record);
    const std::string now = readProjectFile(projectFile, d->key);
    if (now != d->value) {
        const std::string previous = d->value;
        d->value = now;
        if (d->changed) d->changed(d->key, previous);
    }
    Fl::remove_timeout(watch_dog_2_init_cb, d);
    if (d->active) Fl::add_timeout(d->interval, watch_dog_2_init_cb, d);
}
