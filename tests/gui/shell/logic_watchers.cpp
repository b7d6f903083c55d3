// The file and key watchers, driven by calling their callbacks directly.
#include <sys/time.h>

#include <cstdio>

#include <FL/Fl.H>

#include "../viewers/pair_fixture.h"
#include "logic_utilities_support.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/watchers.h"

using namespace gl_test;
using pair_fixture::PairSpec;

namespace {

// One callback as it was recorded. The three recorders below share this form: previous is the
// earlier access time from onAccessed and 0 from the others, and first is always 0 from onChanged,
// which is given no such flag.
struct Call {
    std::string key;
    int first;
    std::time_t previous;
};
// Kept at file scope because the recorders are free functions that cannot reach the fixture; SetUp
// empties it so that no test sees the calls of another.
std::vector<Call> calls;

void onModified(const std::string& key, int first) { calls.push_back({key, first, 0}); }
void onAccessed(const std::string& key, int first, std::time_t previous) { calls.push_back({key, first, previous}); }
// There is no field for the old value, so it is joined to the key: a change away from "res.hed" is
// recorded as "0510_RESULT=res.hed".
void onChanged(const std::string& key, const std::string& previous) { calls.push_back({key + "=" + previous, 0, 0}); }

// Sets a file's access and modification times.
void setTimes(const char* path, std::time_t access, std::time_t modify) {
    // utimes takes the access time first and the modification time second. Times are in whole
    // seconds, which lets the tests compare plain numbers such as 1000 and 2000.
    const struct timeval tv[2] = {{access, 0}, {modify, 0}};
    ASSERT_EQ(::utimes(path, tv), 0);
}

// A scratch folder whose project file names res.hed under the key 0510_RESULT, and two watchers
// the tests step by hand. Most tests never run FLTK's event loop themselves; they ask FLTK which
// callback is installed and call it directly.
class GuiWatchers : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        saved_ = frontEnv().timers;
        // The look for a pair waits this long for events; zero lets the tests step through it
        // without delay.
        frontEnv().timers.watcherIdle = 0;
        projectFile = "project.kx";
        // Written after the base set-up, which has made the scratch folder the working directory;
        // earlier, this relative name would land in the folder the tests were started from.
        spit("project.kx", "0510_RESULT: res.hed\n");
        calls.clear();
    }
    void TearDown() override {
        // The idle and timeout entries hold plain pointers to these two members. They must be gone
        // before the fixture is, or FLTK would call back into a destroyed object.
        dog.stop();
        dog2.stop();
        frontEnv().timers = saved_;
        projectFile.clear();
        ScratchTest::TearDown();
    }
    void makePair(const PairSpec& spec, std::size_t cut = 0) {
        std::string h = pair_fixture::headerBytes(spec);
        // A cut other than 0 keeps that many bytes of the header, which makes a file that looks
        // half written.
        if (cut) h.resize(cut);
        spit("res.hed", h);
        spit("res.img", "data");
    }
    // The dog through its first two steps; true when it took the pair.
    bool lookForPair() {
        dog.key = "0510_RESULT";
        dog.active = true;
        // The first step installs the second as an idle callback when there is something to watch.
        // The second removes itself and starts the file timer once it accepts the pair, so both
        // conditions are checked: a watcher left in both states would go on looking while it
        // watches.
        KorvexWatchDog::watch_dog_init_cb(&dog);
        if (!Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, &dog)) return false;
        KorvexWatchDog::watch_dog_2_init_cb(&dog);
        return !Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, &dog) &&
               Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, &dog);
    }
    KorvexWatchDog dog;
    KorvexWatchDog2 dog2;

private:
    TimerLengths saved_;
};

}  // namespace

TEST_F(GuiWatchers, OnlyAPairOfSeveralImagesWithSizesIsWatched) {
    struct Case {
        const char* what;
        int count;
        std::uint32_t realType;
        std::size_t cut;
        bool watched;
    } cases[] = {{"several images", 3, kRealTypeLittle, 0, true},
                 {"big-endian", 3, kRealTypeBig, 0, true},
                 {"a single image", 1, kRealTypeLittle, 0, false},
                 {"a short header", 3, kRealTypeLittle, 1023, false}};
    for (const Case& c : cases) {
        PairSpec spec;
        spec.count = c.count;
        spec.realType = c.realType;
        makePair(spec, c.cut);
        dog.stop();
        // stop() has dropped the watch flags, as the end of this test relies on, so the flag is
        // set anew in each round.
        dog.watchModified = true;
        EXPECT_EQ(lookForPair(), c.watched) << c.what;
        // The file name is filled in for refused pairs too, so a non-empty name does not mean that
        // the pair is being watched.
        EXPECT_EQ(dog.file, "res.hed") << c.what;
        if (!c.watched) {
            EXPECT_TRUE(Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, &dog)) << c.what << ": keeps looking";
        }
    }
    // Without a watch flag, a project or the active flag there is no look at all.
    dog.stop();
    // The project and the active flag are in place here, so the missing watch flag alone has to
    // prevent the look.
    dog.active = true;
    KorvexWatchDog::watch_dog_init_cb(&dog);
    EXPECT_FALSE(Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, &dog));
}

// A change counts once both files carry new times, so a pair of which one half is still being
// written is not reported. The times go from 1000 to 2000 to 3000: the first step gives the call
// with first = 1, the second the call with first = 0.
TEST_F(GuiWatchers, BothFilesRewrittenCallTheModifiedCallbackOnceEach) {
    PairSpec spec;
    spec.count = 2;
    makePair(spec);
    // The times are set after the pair is written, since writing gives the files the current time.
    setTimes("res.hed", 1000, 1000);
    setTimes("res.img", 1000, 1000);
    dog.watchModified = true;
    dog.modified = onModified;
    ASSERT_TRUE(lookForPair());
    KorvexWatchDog::watch_dog_file_cb(&dog);  // the base line
    EXPECT_TRUE(calls.empty());
    setTimes("res.hed", 1000, 2000);  // only the header
    KorvexWatchDog::watch_dog_file_cb(&dog);
    EXPECT_TRUE(calls.empty());
    // With the image at 2000 too the pair is complete. The next look reports it, and the one after
    // sees the same times and must stay silent.
    setTimes("res.img", 1000, 2000);
    KorvexWatchDog::watch_dog_file_cb(&dog);
    KorvexWatchDog::watch_dog_file_cb(&dog);  // nothing new
    setTimes("res.hed", 1000, 3000);
    setTimes("res.img", 1000, 3000);
    KorvexWatchDog::watch_dog_file_cb(&dog);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].key, "0510_RESULT");
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[1].first, 0);
    // The file callback starts its own timer again after a look. Clearing the active flag is
    // enough to end that: the next run returns without a new timer.
    EXPECT_TRUE(Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, &dog));
    dog.active = false;
    KorvexWatchDog::watch_dog_file_cb(&dog);
    EXPECT_FALSE(Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, &dog));
}

TEST_F(GuiWatchers, ReadingBothFilesCallsTheAccessedCallbackWithTheHeadersLastAccess) {
    PairSpec spec;
    spec.count = 2;
    makePair(spec);
    setTimes("res.hed", 1000, 1000);
    // The image gets a different access time, 1100, so that the 1000 expected below can have come
    // from the header alone.
    setTimes("res.img", 1100, 1000);
    dog.watchAccessed = true;
    dog.accessed = onAccessed;
    ASSERT_TRUE(lookForPair());
    // Reading may move the access time to the present, depending on how the file system is
    // mounted. It is put back so that the base line taken next is 1000.
    setTimes("res.hed", 1000, 1000);  // the look read the header
    KorvexWatchDog::watch_dog_file_cb(&dog);
    setTimes("res.hed", 5000, 1000);
    setTimes("res.img", 5000, 1000);
    KorvexWatchDog::watch_dog_file_cb(&dog);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[0].previous, 1000);
    dog.stop();
    // stop() puts the watcher back to its starting state, so the next use begins with a new base
    // line and a first call, and needs its callback set again.
    EXPECT_EQ(dog.firstCall, 1);
    EXPECT_EQ(dog.hedAccess, 0);
    EXPECT_EQ(dog.accessed, nullptr);
    EXPECT_FALSE(Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, &dog));
}

// This watcher has a single step that is its own timer, unlike the callback of the same name in
// KorvexWatchDog, which is an idle callback. The stored value is what the project file is compared
// with.
TEST_F(GuiWatchers, TheKeyWatcherCallsBackOnlyOnAChangedValue) {
    dog2.key = "0510_RESULT";
    dog2.value = "res.hed";
    dog2.active = true;
    dog2.changed = onChanged;
    KorvexWatchDog2::watch_dog_2_init_cb(&dog2);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Fl::has_timeout(KorvexWatchDog2::watch_dog_2_init_cb, &dog2));
    spit("project.kx", "0510_RESULT: res.hed2\n");
    KorvexWatchDog2::watch_dog_2_init_cb(&dog2);
    // The run before has stored "res.hed2" as the new value, so this one finds no difference;
    // without that a single change would be reported at every tick.
    KorvexWatchDog2::watch_dog_2_init_cb(&dog2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, "0510_RESULT=res.hed");
    EXPECT_EQ(dog2.value, "res.hed2");
    dog2.stop();
    EXPECT_FALSE(Fl::has_timeout(KorvexWatchDog2::watch_dog_2_init_cb, &dog2));
}

// Here start() and FLTK's own timers drive the steps. The loops end after 2000 waits of at most 5
// ms, about ten seconds, so a watcher that never gets there fails the test instead of hanging it.
TEST_F(GuiWatchers, TimersOfMillisecondsRunTheWholeChain) {
    frontEnv().timers.watcherFirst = 0.001;
    PairSpec spec;
    spec.count = 2;
    makePair(spec);
    dog.key = "0510_RESULT";
    dog.interval = 0.001;
    dog.active = true;
    dog.watchModified = true;
    dog.modified = onModified;
    dog.start();
    for (int i = 0; i < 2000 && !Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, &dog); ++i) Fl::wait(0.005);
    ASSERT_TRUE(Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, &dog));
    // The base line must be taken before the times change. If the files already had 7000 at the
    // first look, that would become the base line and no call would follow.
    for (int i = 0; i < 2000 && dog.hedModify == 0; ++i) Fl::wait(0.005);
    setTimes("res.hed", 7000, 7000);
    setTimes("res.img", 7000, 7000);
    for (int i = 0; i < 2000 && calls.empty(); ++i) Fl::wait(0.005);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 1);
}

TEST_F(GuiWatchers, TheFirstLookSwitchCallsAtOnceForAPairAlreadyWritten) {
    PairSpec spec;
    spec.count = 2;
    makePair(spec);
    struct Case {
        const char* what;
        bool modify;
    } cases[] = {{"modifications", true}, {"accesses", false}};
    for (const Case& c : cases) {
        // The round before left both files at 2000, so they go back to 1000 to make the step to
        // 2000 a change again.
        setTimes("res.hed", 1000, 1000);
        setTimes("res.img", 1000, 1000);
        calls.clear();
        dog.stop();
        dog.callOnFirstLook = true;
        (c.modify ? dog.watchModified : dog.watchAccessed) = true;
        // Both callbacks are set while one kind is watched, so a call of the wrong one would show
        // as a second entry.
        dog.modified = onModified;
        dog.accessed = onAccessed;
        ASSERT_TRUE(lookForPair()) << c.what;
        // Without the switch this look would just take the base line. With it the call comes at
        // once with first = 1, and the next real change counts as a later call with first = 0.
        KorvexWatchDog::watch_dog_file_cb(&dog);  // the first look
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].first, 1) << c.what;
        KorvexWatchDog::watch_dog_file_cb(&dog);  // nothing new since
        EXPECT_EQ(calls.size(), 1u) << c.what;
        setTimes("res.hed", 2000, 2000);
        setTimes("res.img", 2000, 2000);
        KorvexWatchDog::watch_dog_file_cb(&dog);
        ASSERT_EQ(calls.size(), 2u) << c.what;
        EXPECT_EQ(calls[1].first, 0) << c.what;
        dog.stop();
        EXPECT_TRUE(dog.callOnFirstLook) << c.what << ": the switch outlives a stop";
    }
    // A pair gone before the first look: no call until it is there again.
    calls.clear();
    dog.stop();
    dog.watchModified = true;
    dog.modified = onModified;
    ASSERT_TRUE(lookForPair());
    // The image goes after the pair was accepted, so it is the file callback that meets the gap;
    // the switch is still on and must not make it report half a pair.
    std::remove("res.img");
    KorvexWatchDog::watch_dog_file_cb(&dog);
    EXPECT_TRUE(calls.empty());
    dog.callOnFirstLook = false;
}

// While the look for a pair waits for events it is no idle callback, so that the wait really
// waits (an installed idle callback makes FLTK return at once and the look would spin); after a
// look that found nothing it is installed again, and a stop during the wait ends it.
TEST_F(GuiWatchers, TheLookForAPairWaitsWithoutItsIdleCallback) {
    frontEnv().timers.watcherIdle = 0.05;
    dog.key = "0510_RESULT";
    dog.watchModified = true;
    dog.active = true;
    // Runs as a timeout inside the watcher's wait and notes whether the idle callback is installed
    // at that moment; with stop set it also stops the watcher from there.
    struct During {
        KorvexWatchDog* dog;
        // Starts as true so that a look that never ran cannot pass for a good result.
        bool idleWhileWaiting = true;
        bool seen = false;
        bool stop = false;
        static void look(void* data) {
            auto* d = static_cast<During*>(data);
            d->seen = true;
            d->idleWhileWaiting = Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, d->dog);
            if (d->stop) d->dog->stop();
        }
    } during{&dog};
    // Installed by hand, since the first step is left out; no pair has been written, so the look
    // finds nothing.
    Fl::add_idle(KorvexWatchDog::watch_dog_2_init_cb, &dog);
    Fl::add_timeout(0.0, During::look, &during);
    KorvexWatchDog::watch_dog_2_init_cb(&dog);   // no pair yet: waits, looks, and is back
    EXPECT_TRUE(during.seen);
    EXPECT_FALSE(during.idleWhileWaiting);
    EXPECT_TRUE(Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, &dog));
    during = During{&dog};
    during.stop = true;
    // An FLTK timeout fires once, so the second round needs a new one.
    Fl::add_timeout(0.0, During::look, &during);
    // After a stop during the wait the step must not install itself again, or a stopped watcher
    // would go on looking.
    KorvexWatchDog::watch_dog_2_init_cb(&dog);
    EXPECT_TRUE(during.seen);
    EXPECT_FALSE(Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, &dog));
}
