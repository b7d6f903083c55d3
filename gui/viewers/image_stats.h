// Global statistics of a whole pair or of one volume, read image by image while the interface
// keeps turning, for the "Global" contrast modes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Fl_Widget;
class Fl_Window;
class ReadHeader;
struct imFile;

struct imStats {
    double minimum = 0;
    double maximum = 0;
    double lower3Sigma = 0;
    double upper3Sigma = 0;
    double lower4Sigma = 0;
    double upper4Sigma = 0;
    // Values left out of all six because they are not finite numbers (NaN or infinite REAL data).
    std::int64_t nonFinite = 0;
};

// The images visited: first, first + step, ... below end (0-based).
struct StatsRange {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t step = 1;
};
// volume <= 0: all images; v >= 1: the sections of volume v. Step 10^(k - 3) for k = floor(log10 N) > 2.
StatsRange statsRange(std::int64_t imageCount, std::int64_t sections, int volume);
// The warning window is offered for more than 4096 images or more than 2^30 bytes in the range.
bool statsWarningNeeded(std::int64_t imageCount, std::int64_t rangeImages, std::int64_t bytesPerImage);

// The passes hold the header (and through it the record and the data file's name) they read: the
// viewer that started them may reload or drop its own while they turn the window's events.
class ReadStats {
public:
    ReadStats(std::shared_ptr<ReadHeader> header, int volume, bool warnLargeFiles);
    ~ReadStats();
    ReadStats(const ReadStats&) = delete;
    ReadStats& operator=(const ReadStats&) = delete;

    // Stops every computation running on `header` at its next event check. Its owner calls this
    // when it is destroyed by an event handled inside the passes: they then touch neither the
    // header nor its file again, and the result is six zeros, as after Cancel.
    static void abandon(const ReadHeader* header);
    // Whether a computation is running (its passes handle events meanwhile): work that a click
    // would start only once the page is at rest waits for it.
    static bool running();

    static void warnMessage(void* stats);
    static void ok_cb(Fl_Widget*, void* stats);
    static void cancel_cb(Fl_Widget*, void* stats);

    std::shared_ptr<ReadHeader> header;
    StatsRange range;
    std::int64_t visited = 0;    // images read so far
    Fl_Window* warningWindow = nullptr;
    std::atomic<bool> cancelled{false};
    imStats stats;
    bool done = false;

private:
    void compute(bool warnLargeFiles);
    void closeWarning();
};

// The line that tells the user how many values the statistics left out ("" for none).
std::string nonFiniteMessage(std::int64_t count);

// Run after the event check before every image read (tests watch and cancel here).
extern std::function<void(ReadStats&)> readStatsImageHook;
// Number of ReadStats computations started in this process.
extern int readStatsRuns;
