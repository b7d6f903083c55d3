// Grey-level scaling and get_image on small pairs, and the statistics' range and warning rules.
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <limits>
#include <numeric>

#include <FL/Fl_Image.H>

#include "../shell/logic_utilities_support.h"
#include "pair_fixture.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"
#include "viewers/image_stats.h"

using namespace gl_test;
using namespace pair_fixture;

using GuiImageData = ScratchTest;

namespace {

std::vector<int> grey(std::vector<std::int32_t> values, int images, GreyMode mode, GreyLimits* limits = nullptr) {
    const std::int64_t pixels = static_cast<std::int64_t>(values.size()) / images;
    std::vector<unsigned char> out(static_cast<std::size_t>(pixels));
    const GreyLimits l = scaleToGrey(values, pixels, images, mode, out.data());
    if (limits != nullptr) *limits = l;
    return {out.begin(), out.end()};
}

// Loads an image through get_image and returns its grey levels (empty when none came back).
std::vector<int> load(const std::string& name, int location, double mn, double mx, int count, bool inverse = false,
                      bool fromHeader = false, bool sigma = false, double factor = 3) {
    ReadHeader r(name, 1);
    Fl_Image* img = get_image(*r.file, location, mn, mx, count, inverse, fromHeader, sigma, factor);
    if (img == nullptr) return {};
    const std::size_t n = static_cast<std::size_t>(img->w()) * img->h();
    delete img;
    return {iIcon, iIcon + n};
}

}  // namespace

TEST_F(GuiImageData, GreyLevelsOfTheContrastModes) {
    GreyMode local;
    EXPECT_EQ(grey({100, 150, 200}, 1, local), (std::vector<int>{0, 127, 255}));
    GreyMode inverse;
    inverse.inverse = true;
    // A constant image: no range, grey 0 (255 inverted).
    EXPECT_EQ(grey({7, 7}, 1, local), (std::vector<int>{0, 0}));
    EXPECT_EQ(grey({7, 7}, 1, inverse), (std::vector<int>{255, 255}));
    // 0 and 5 are limits: clipped to 0 ... 5.
    GreyMode given;
    given.maximum = 5;
    EXPECT_EQ(grey({-3, 0, 2, 5, 9}, 1, given), (std::vector<int>{0, 0, 102, 255, 255}));
    // Given limits win over the sigma choice.
    given.sigmaContrast = true;
    EXPECT_EQ(grey({-3, 0, 2, 5, 9}, 1, given), (std::vector<int>{0, 0, 102, 255, 255}));
    // Two images of 0 and 255 average to 127.5: grey 127.
    EXPECT_EQ(grey({0, 255}, 2, local), (std::vector<int>{127}));
    // Crossed limits give no garbage bytes.
    GreyMode crossed;
    crossed.minimum = 10;
    crossed.maximum = 2;
    for (int g : grey({0, 5, 20}, 1, crossed)) EXPECT_TRUE(g == 0 || g == 255);
}

TEST_F(GuiImageData, LocalLimitsAreTheFiniteExtremesWhereverTheyLie) {
    // The range is taken 32 values at a time with the rest one by one: extremes and values that
    // are not finite in every lane of the vectors and in the rest.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const std::int64_t n : {std::int64_t{1}, std::int64_t{31}, std::int64_t{32}, std::int64_t{100}, std::int64_t{1000}}) {
        for (std::int64_t at = 0; at < n; at += n > 40 ? 7 : 1) {
            std::vector<float> v(static_cast<std::size_t>(n));
            for (std::int64_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>((i * 37) % 11);
            v[static_cast<std::size_t>(at)] = -4.5f;
            v[static_cast<std::size_t>(n - 1 - at)] = at == n - 1 - at ? -4.5f : 12.25f;
            const std::int64_t spoiled[] = {(at + 3) % n, (at + 5) % n, (at + 9) % n};
            const float bad[] = {nan, inf, -inf};
            for (int k = 0; k < 3; ++k)
                if (spoiled[k] != at && spoiled[k] != n - 1 - at) v[static_cast<std::size_t>(spoiled[k])] = bad[k];
            float lo = inf, hi = -inf;
            for (float x : v)
                if (std::isfinite(x)) lo = std::min(lo, x), hi = std::max(hi, x);
            std::vector<unsigned char> out(static_cast<std::size_t>(n));
            const GreyLimits g = scaleToGrey(v, n, 1, GreyMode{}, out.data());
            ASSERT_EQ(g.lo, lo) << n << " " << at;
            ASSERT_EQ(g.hi, hi) << n << " " << at;
        }
    }
    std::vector<std::int32_t> w(1000);
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<std::int32_t>((i * 37) % 11);
    w[517] = -2000000000;
    w[999] = 2000000000;
    std::vector<unsigned char> out(w.size());
    const GreyLimits g = scaleToGrey(w, 1000, 1, GreyMode{}, out.data());
    EXPECT_EQ(g.lo, -2000000000.0);
    EXPECT_EQ(g.hi, 2000000000.0);
}

TEST_F(GuiImageData, SigmaModeClipsAtTruncatedLimits) {
    GreyMode mode;
    mode.sigmaContrast = true;
    mode.sigmaFactor = 3;
    GreyLimits limits;
    // Mean 5, standard deviation 4: lo = -7, hi = 17.
    EXPECT_EQ(grey({1, 9, 1, 9}, 1, mode, &limits), (std::vector<int>{85, 170, 85, 170}));
    EXPECT_EQ(limits.lo, -7);
    EXPECT_EQ(limits.hi, 17);
    // 99 zeros and one 100: mean 1, s = sqrt(99); limits truncated toward zero, 100 clipped to hi.
    std::vector<std::int32_t> v(100, 0);
    v[99] = 100;
    const std::vector<int> g = grey(v, 1, mode, &limits);
    const double s = std::sqrt(99.0);
    EXPECT_EQ(limits.lo, std::trunc(static_cast<float>(1 - 3 * s)));
    EXPECT_EQ(limits.hi, std::trunc(static_cast<float>(1 + 3 * s)));
    EXPECT_EQ(g[99], 255);
    const float r = static_cast<float>(limits.hi - limits.lo);
    EXPECT_EQ(g[0], static_cast<int>(255.0 * static_cast<double>(static_cast<float>(-limits.lo) / r)));
}

TEST_F(GuiImageData, ReadsWholeImagesOnlyAndAlertsOnBadRequests) {
    PairSpec s;
    s.type = "PACK";
    s.width = 2;
    s.height = 2;
    s.count = 3;
    writePair("p", s, {0, 10, 20, 30, 40, 50, 60, 70, 255, 255, 255, 255});
    EXPECT_EQ(load("p", 1, 0, 0, 1), (std::vector<int>{0, 85, 170, 255}));
    EXPECT_EQ(load("p", 1, 0, 0, 0), load("p", 1, 0, 0, 1));    // count 0 reads one image
    EXPECT_EQ(load("p", 2, 0, 0, 99), load("p", 2, 0, 0, 2));   // a count past the end stops at the last image
    EXPECT_TRUE(dialog.alerts.empty());

    const struct {
        const char* label;
        int location;
        int count;
        std::string alertStart;
    } bad[] = {
        {"location 0", 0, 1, "**ERROR: Incorrect file size (file p.img size:4)"},
        {"past the end", 4, 1, "**ERROR: Can not read data (4 bytes at pos 12) from KORVEX file p.img (loc # 4)"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.label);
        dialog.alerts.clear();
        EXPECT_TRUE(load("p", b.location, 0, 0, b.count).empty());
        ASSERT_EQ(dialog.alerts.size(), 1u);
        EXPECT_EQ(dialog.alerts[0].rfind(b.alertStart, 0), 0u) << dialog.alerts[0];
    }

    // A truncated data file: the last image is incomplete and counts as missing.
    fs::resize_file("p.img", 10);
    dialog.alerts.clear();
    EXPECT_EQ(load("p", 2, 0, 0, 5), load("p", 2, 0, 0, 1));
    EXPECT_TRUE(load("p", 3, 0, 0, 1).empty());
    EXPECT_EQ(dialog.alerts.size(), 1u);

    // A header claiming 2^30 lines of a small file: an alert, no allocation of its size.
    PairSpec huge;
    huge.height = 1 << 30;
    spitBytes("h.hed", headerBytes(huge));
    spitBytes("h.img", std::string(64, '\0'));
    dialog.alerts.clear();
    EXPECT_TRUE(load("h", 1, 0, 0, 1).empty());
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0].rfind("**ERROR: Can not read data", 0), 0u);

    // A header file of 1023 bytes yields no record and no picture.
    spitBytes("t.hed", std::string(1023, '\0'));
    spitBytes("t.img", std::string(64, '\0'));
    EXPECT_TRUE(load("t", 1, 0, 0, 1).empty());
}

// A shown size taken from another pair's header (2^30 x 256 pixels) overflows the toolkit's copy:
// refused with one alert, as is a size of no pixels.
TEST_F(GuiImageData, RefusesAShownSizeNoPictureHolds) {
    PairSpec s;
    s.type = "PACK";
    s.width = 2;
    s.height = 2;
    writePair("p", s, {0, 10, 20, 30});
    const struct {
        const char* label;
        std::int32_t width, height;
    } cases[] = {{"2^30 x 256", 1 << 30, 256}, {"256 x 2^30", 256, 1 << 30}, {"65536 x 65536", 65536, 65536},
                 {"no width", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ReadHeader r("p", 1);
        imFile f = *r.file;
        f.resized = true;
        f.dataWidth = f.width;
        f.dataHeight = f.height;
        f.width = c.width;
        f.height = c.height;
        dialog.alerts.clear();
        EXPECT_EQ(get_image(f, 1, 0, 0, 1, false, false, false, 3), nullptr);
        ASSERT_EQ(dialog.alerts.size(), 1u);
        EXPECT_EQ(dialog.alerts[0].rfind("**ERROR: Can not show KORVEX file p.img at", 0), 0u) << dialog.alerts[0];
    }
    EXPECT_TRUE(pictureSizeFits(8192, 8192));
    EXPECT_FALSE(pictureSizeFits(std::int64_t{1} << 30, 256));
}

// What a pair's data file holds of the images its header promises, in 64 bits.
TEST_F(GuiImageData, PairHoldingCountsTheWholeImagesOfTheDataFile) {
    PairSpec s;
    s.type = "PACK";
    s.width = 2;
    s.height = 2;
    s.count = 3;
    writePair("p", s, std::vector<double>(12, 1.0));
    const auto holding = [] {
        ReadHeader r("p", 1);
        return pairHolding(*r.file);
    };
    EXPECT_EQ(holding().promised, 3);
    EXPECT_EQ(holding().held, 3);
    EXPECT_TRUE(pairHoldsItsImages("p.hed"));
    fs::resize_file("p.img", 9);   // two whole images and a part
    EXPECT_EQ(holding().held, 2);
    fs::resize_file("p.img", 0);
    EXPECT_EQ(holding().held, 0);
    EXPECT_TRUE(dialog.alerts.empty());
    EXPECT_FALSE(pairHoldsItsImages("p"));
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "**ERROR: The image file p.img holds 0 of the 3 images of 2 x 2 pixels that its header "
                                "p.hed promises");
    // IFOL 2^30 of a file of 2 images: the count in 64 bits.
    writePair("p", s, std::vector<double>(12, 1.0));
    fs::resize_file("p.img", 8);
    {
        std::fstream h("p.hed", std::ios::in | std::ios::out | std::ios::binary);
        const std::uint32_t ifol = 1u << 30;
        h.seekp(4);
        h.write(reinterpret_cast<const char*>(&ifol), 4);
    }
    EXPECT_EQ(holding().promised, (std::int64_t{1} << 30) + 1);
    EXPECT_EQ(holding().held, 2);
}

TEST_F(GuiImageData, KeepsThePreviousPictureWhenALoadFails) {
    PairSpec s;
    s.type = "PACK";
    s.width = 2;
    s.height = 1;
    writePair("p", s, {0, 255});
    ASSERT_FALSE(load("p", 1, 0, 0, 1).empty());
    unsigned char* before = iIcon;
    EXPECT_TRUE(load("p", 9, 0, 0, 1).empty());
    EXPECT_EQ(iIcon, before);
    EXPECT_EQ(iIcon[1], 255);
}

TEST_F(GuiImageData, HeaderLimitsComeFromTheRecordOfTheLocation) {
    PairSpec s;
    s.width = 3;
    s.height = 1;
    s.count = 2;
    s.blocks = 2;
    s.realType = kRealTypeBig;
    writePair("p", s, {0, 5, 10, 0, 5, 10});
    {
        HeaderAccess h("p.hed", true);
        ASSERT_TRUE(h.patchReal(2, 23, 5));   // DENSMIN
        ASSERT_TRUE(h.patchReal(2, 22, 10));  // DENSMAX
    }
    EXPECT_EQ(load("p", 2, 0, 0, 1, false, true), (std::vector<int>{0, 0, 255}));
    // Record 1 holds 0 and 0: local mode.
    EXPECT_EQ(load("p", 1, 0, 0, 1, false, true), (std::vector<int>{0, 127, 255}));
}

TEST_F(GuiImageData, OneLineImagesAsCurves) {
    PairSpec s;
    s.type = "PACK";
    s.width = 3;
    s.height = 1;
    s.count = 2;
    writePair("line", s, {10, 20, 30, 1, 2, 3});
    ReadHeader r("line", 1);
    const std::string path = transformOneDimensionKorvexFileToPlt("line", r, 2);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(slurp(path), "Plot title\nVertical axis\nHorizontal axis\n10 0 1\n20 1 1\n30 2 1\n1 0 2\n2 1 2\n3 2 2\n");
    const std::string single = transformOneDimensionKorvexFileToPlt("line", r, 0);
    EXPECT_EQ(slurp(single), "Plot title\nVertical axis\nHorizontal axis\n10 0 1\n20 1 1\n30 2 1\n"
                             "Plot title\nVertical axis\nHorizontal axis\n1 0 1\n2 1 1\n3 2 1\n");
    std::remove(path.c_str());
    std::remove(single.c_str());
    // A data file shorter than its header says gives no curve file, and leaves no partial one.
    std::filesystem::resize_file("line.img", 4);
    EXPECT_EQ(transformOneDimensionKorvexFileToPlt("line", r, 2), "");
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_NE(e.path().extension(), ".plt") << e.path();
}

// A working directory the user may read but not write: no curve file is made, and nothing is
// written through a name planted there (a link to a file of the user's elsewhere).
TEST_F(GuiImageData, NoCurvesWhereNoTemporaryFileCanBeMade) {
    PairSpec s;
    s.type = "PACK";
    s.width = 3;
    s.height = 1;
    s.count = 1;
    writePair("line", s, {10, 20, 30});
    fs::create_directory(dir / "own");
    spit(dir / "own" / "notes.txt", "keep\n");
    fs::permissions(dir / "own", fs::perms::all);
    fs::permissions(dir / "own" / "notes.txt", fs::perms::all);
    for (const char* planted : {".korvex_temporary_file.plt", ".korvex_temporary_file"})
        fs::create_symlink(dir / "own" / "notes.txt", dir / planted);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(asUnprivileged([] {
                  ReadHeader r("line", 1);
                  return transformOneDimensionKorvexFileToPlt("line", r, 1).empty() ? 0 : 1;
              }),
              0);
    EXPECT_EQ(slurp(dir / "own" / "notes.txt"), "keep\n");
}

TEST_F(GuiImageData, StatisticsRangesAndWarnings) {
    const struct {
        std::int64_t count, sections;
        int volume;
        std::int64_t first, end, step;
    } ranges[] = {
        {500, 1, 0, 0, 500, 1},       {999, 1, 0, 0, 999, 1},       {9999, 1, 0, 0, 9999, 1},
        {25000, 1, 0, 0, 25000, 10},  {100000, 1, 0, 0, 100000, 100}, {192, 64, 3, 128, 192, 1},
        {0, 1, 0, 0, 0, 1},
    };
    for (const auto& r : ranges) {
        const StatsRange got = statsRange(r.count, r.sections, r.volume);
        EXPECT_EQ(got.first, r.first);
        EXPECT_EQ(got.end, r.end);
        EXPECT_EQ(got.step, r.step) << r.count;
    }
    EXPECT_TRUE(statsWarningNeeded(5000, 5000, 64 * 64));
    EXPECT_FALSE(statsWarningNeeded(1024, 1024, 512 * 512 * 4));   // 1 GiB exactly
    EXPECT_TRUE(statsWarningNeeded(1025, 1025, 512 * 512 * 4));
    EXPECT_FALSE(statsWarningNeeded(4096, 4096, 4));
}

TEST_F(GuiImageData, StatisticsOfSmallPairsAndTheirFailures) {
    PairSpec s;
    s.type = "COMP";
    s.width = 2;
    s.height = 1;
    s.count = 4;
    s.sections = 2;
    writePair("c", s, {3, 4, 1, 1, 10, 20, 30, 40});
    auto all = std::make_shared<ReadHeader>("c", 1);
    ReadStats whole(all, 0, false);
    ASSERT_TRUE(whole.done);
    EXPECT_EQ(whole.stats.minimum, 1);
    EXPECT_EQ(whole.stats.maximum, 40);
    EXPECT_EQ(all->file->densMax, 40);
    auto second = std::make_shared<ReadHeader>("c", 1);
    ReadStats volume(second, 2, false);
    ASSERT_TRUE(volume.done);
    EXPECT_EQ(volume.stats.minimum, 10);
    const double m = 25, sd = std::sqrt((225 + 25 + 25 + 225) / 4.0);
    EXPECT_DOUBLE_EQ(volume.stats.lower3Sigma, m - 3 * sd);
    EXPECT_DOUBLE_EQ(volume.stats.upper4Sigma, m + 4 * sd);

    // Volume 3 lies past the data: too small, nothing computed.
    auto third = std::make_shared<ReadHeader>("c", 1);
    ReadStats beyond(third, 3, false);
    EXPECT_FALSE(beyond.done);
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "Too small file: c.img");

    // A data file a byte short of what its header promises, named by the viewer that met it
    // first: the statistics over it name it no second time, and count it as a damaged pair met.
    dialog.alerts.clear();
    forgetNamedPairs();
    writePair("short", s, {3, 4, 1, 1, 10, 20, 30, 40});
    std::filesystem::resize_file("short.img", std::filesystem::file_size("short.img") - 1);
    EXPECT_FALSE(pairHoldsItsImages("short"));
    ASSERT_EQ(dialog.alerts.size(), 1u);
    const std::int64_t named = pairShortfallsNamed();
    ReadStats cut(std::make_shared<ReadHeader>("short", 1), 0, false);
    EXPECT_FALSE(cut.done);
    EXPECT_EQ(dialog.alerts.size(), 1u) << dialog.alerts.back();
    EXPECT_GT(pairShortfallsNamed(), named);
    forgetNamedPairs();

    // A cancel between images leaves six zeros.
    readStatsImageHook = [](ReadStats& r) {
        if (r.visited == 2) ReadStats::cancel_cb(nullptr, &r);
    };
    auto cancelled = std::make_shared<ReadHeader>("c", 1);
    ReadStats stopped(cancelled, 0, false);
    readStatsImageHook = nullptr;
    EXPECT_FALSE(stopped.done);
    EXPECT_EQ(stopped.stats.minimum, 0);
    EXPECT_EQ(stopped.stats.maximum, 0);
    EXPECT_EQ(stopped.stats.upper4Sigma, 0);

    // No image in the range: not done, zeros.
    PairSpec empty;
    empty.words = {{2, 0xffffffffu}};
    writePair("e", empty);
    auto none = std::make_shared<ReadHeader>("e", 1);
    ReadStats nothing(none, 0, false);
    EXPECT_FALSE(nothing.done);
    EXPECT_EQ(nothing.stats.maximum, 0);
}

// The extremes of REAL and LONG images of 128 values (four steps of the vector pass and a tail of
// none, or 130 values with a tail of two) are found wherever they lie: the lowest and the highest
// value and, for REAL, a NaN put at every place in turn; the NaN image leaves the extremes to its
// finite values and is counted.
TEST_F(GuiImageData, StatisticsFindTheExtremesAtEveryPlace) {
    for (const char* type : {"REAL", "LONG"}) {
        for (const int width : {64, 65}) {
            const int n = width * 2;
            for (int at = 0; at < n; ++at) {
                PairSpec s;
                s.type = type;
                s.width = width;
                s.height = 2;
                s.count = 2;
                std::vector<double> v(static_cast<std::size_t>(2 * n));
                for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(n + k)] = k % 7;
                v[static_cast<std::size_t>(at)] = -50;
                v[static_cast<std::size_t>(n + (n - 1 - at))] = 90;
                const bool nan = std::string(type) == "REAL";
                if (nan) v[static_cast<std::size_t>(n + at)] = std::numeric_limits<double>::quiet_NaN();
                if (nan && n - 1 - at == at) v[static_cast<std::size_t>(n + (at + 1) % n)] = 90;
                writePair("x", s, v);
                auto r = std::make_shared<ReadHeader>("x", 1);
                ReadStats stats(r, 0, false);
                ASSERT_TRUE(stats.done) << type << " " << at;
                EXPECT_EQ(stats.stats.minimum, -50) << type << " " << width << " " << at;
                EXPECT_EQ(stats.stats.maximum, 90) << type << " " << width << " " << at;
                EXPECT_EQ(stats.stats.nonFinite, nan ? 1 : 0) << type << " " << at;
            }
        }
    }
}

// The scratch area of get_image follows the images read: a much smaller image gives back the
// room of a large sum, and a closed viewer gives back all of it.
TEST_F(GuiImageData, ScratchAreaShrinksAndIsReleased) {
    const auto real = [](int side, int count) {
        PairSpec s;
        s.type = "REAL";
        s.width = s.height = side;
        s.count = count;
        return s;
    };
    writePair("big", real(1024, 8));
    writePair("small", real(64, 1));
    ASSERT_FALSE(load("big", 1, 0, 0, 8).empty());
    EXPECT_GE(imageScratchBytes(), std::size_t{8} << 22);
    ASSERT_FALSE(load("big", 1, 0, 0, 4).empty());   // half as much: kept
    EXPECT_GE(imageScratchBytes(), std::size_t{8} << 22);
    ASSERT_FALSE(load("small", 1, 0, 0, 1).empty());
    EXPECT_LE(imageScratchBytes(), std::size_t{1} << 20);
    releaseImageScratch();
    EXPECT_EQ(imageScratchBytes(), 0u);
    ASSERT_FALSE(load("small", 1, 0, 0, 1).empty());   // and taken again when needed
    EXPECT_GE(imageScratchBytes(), std::size_t{64} * 64 * 4);
}
