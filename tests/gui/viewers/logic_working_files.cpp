// The viewers', plots' and FSC pages' readers on what a working directory may hold in a file's
// place: a named pipe, a directory, a device link, a sparse file of gigabytes, a file the user may
// not read. Each read ends at once and says so; none waits, none grows a buffer without bound.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tiffio.h>

#include <FL/Fl_Image.H>

#include <functional>
#include <memory>

#include "../shell/logic_utilities_support.h"
#include "pages/fsc/fsc_curve.h"
#include "pages/fsc/volume_range.h"
#include "pair_fixture.h"
#include "plot/plt_reader.h"
#include "viewers/display_logic.h"
#include "viewers/foreign_pictures.h"
#include "shell/header_access.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"
#include "viewers/image_stats.h"

using namespace gl_test;
using namespace pair_fixture;

namespace {

class WorkingFiles : public ScratchTest {};

// What may stand in a file's place, and the reason a reader of text names for it.
struct Placed {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* reason;
    bool textOnly;   // a sparse file is sound data for the binary readers
};

const Placed kPlaced[] = {
    {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "not a regular file", false},
    {"a directory", [](const std::string& p) { fs::create_directory(p); }, "not a regular file", false},
    {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file",
     false},
    {"a link to /dev/urandom", [](const std::string& p) { fs::create_symlink("/dev/urandom", p); },
     "not a regular file", false},
    {"a sparse file of 6 GiB",
     [](const std::string& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, off_t{6} << 30), 0);
         ::close(fd);
     },
     "too large", true},
};

// A reader run on the file `file` of the pair "p" (2 x 2 PACK, one image) and of the plots; true
// when it refused the file (for the text readers: with `reason` in its message).
struct Reader {
    const char* what;
    const char* file;
    std::function<bool(const char* reason)> refuses;
};

bool names(const std::string& message, const std::string& file, const char* reason) {
    return message.find(file) != std::string::npos && message.find(reason) != std::string::npos;
}

const Reader kReaders[] = {
    {"the header reader", "p.hed", [](const char*) { return !ReadHeader("p", 1).file->valid; }},
    {"the header accessor", "p.hed", [](const char*) { return !HeaderAccess("p.hed").isOpen(); }},
    {"the header patcher", "p.hed", [](const char*) { return !HeaderAccess("p.hed", true).isOpen(); }},
    {"the image reader", "p.img",
     [](const char*) {
         ReadHeader r("p", 1);
         return get_image(*r.file, 1, 0, 0, 1, false, false, false, 3) == nullptr;
     }},
    {"the pixel tip", "p.img",
     [](const char*) {
         ReadHeader r("p", 1);
         double value = 0;
         return !readPixelValue(*r.file, 1, DataPixel{}, value);
     }},
    {"the volume range", "p.img",
     [](const char*) {
         ReadHeader r("p", 1);
         return !FSCGet3DVolumeMinMaxValues(*r.file, 0, 1).found;
     }},
    {"the statistics", "p.img",
     [](const char*) {
         ReadStats stats(std::make_shared<ReadHeader>("p", 1), 0, false);
         return !stats.done;
     }},
    {"the count check", "p.img",
     [](const char*) {
         ReadHeader r("p", 1);
         return pairHolding(*r.file).held == 0 && !pairHoldsItsImages("p");
     }},
    {"the curves of one-line images", "p.img",
     [](const char*) {
         ReadHeader r("p", 1);
         return transformOneDimensionKorvexFileToPlt("p", r, 1).empty();
     }},
    {"the MRC kind", "movie.mrc", [](const char*) { return GetMRCInfo("movie.mrc").kind == nullptr; }},
    {"the TIFF kind", "mic.tif", [](const char*) { return std::string(GetTiffInfo("mic.tif").kind) == "UNKNOWN"; }},
    {"the TIFF preview", "mic.tif",
     [](const char*) {
         Fl_Image* picture = readTiff("mic.tif", 16, 16);
         delete picture;
         return picture == nullptr;
     }},
    {"the plot reader", "curve.plt",
     [](const char* reason) {
         imPlot data;
         std::string message;
         return readPltFile("curve.hed", 0, data, message) == 0 && data.xValues.empty() &&
                names(message, "curve.plt", reason);
     }},
    {"the FSC section count", "fsc.plt",
     [](const char* reason) {
         FscSectionCounts counts;
         std::string alert;
         return !countFscSections("fsc.plt", counts, alert) && names(alert, "fsc.plt", reason);
     }},
    {"the FSC section reader", "fsc.plt",
     [](const char* reason) {
         FscCurvePair curves;
         std::string alert;
         return !readFscSection("fsc.plt", 1, curves, alert) && names(alert, "fsc.plt", reason);
     }},
    {"the coordinate markers", "marks.plt",
     [](const char* reason) {
         std::vector<MarkerBox> boxes;
         FileFault fault = FileFault::none;
         return !readMarkers("marks.plt", 1, 0, 0, 20, boxes, &fault) && boxes.empty() &&
                names(fileFaultMessage("marks.plt", fault), "marks.plt", reason);
     }},
};

// The sound files of the working directory, each replaced in turn.
void writeSoundFiles() {
    PairSpec s;
    s.type = "PACK";
    s.width = 2;
    s.height = 2;
    writePair("p", s, {1, 2, 3, 4});
    spit("curve.plt", "Title\nVertical\nHorizontal\n1 2 1\n");
    spit("fsc.plt", "FSC - 1/2 Bit\nx\ny\n1 0.1 1\n0.5 0.1 2\nFSC - 3 Sigma\nx\ny\n1 0.1 1\n0.5 0.1 2\n");
    spit("marks.plt", "10 10 1\n");
    std::string mrc(1024, '\0');
    mrc.replace(208, 4, "MAP ");
    spit("movie.mrc", mrc);
    TIFF* tif = TIFFOpen("mic.tif", "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    unsigned char pixels[4] = {0, 64, 128, 255};
    TIFFWriteEncodedStrip(tif, 0, pixels, 4);
    TIFFClose(tif);
}

// The reader in a child: a read that waits is ended by the alarm, one that grows without bound by
// the memory limit (not under the sanitizers, which map their shadow memory beyond any such limit).
int refusedInChild(const Reader& reader, const char* reason) {
    return inChild([&] {
        ::alarm(5);
#if !defined(__SANITIZE_ADDRESS__)
        const rlimit memory{rlim_t{3} << 30, rlim_t{3} << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        try {
            return reader.refuses(reason) ? 0 : 1;
        } catch (...) {
            return 2;   // the memory limit met
        }
    });
}

}  // namespace

TEST_F(WorkingFiles, EveryReaderRefusesWhatIsNoRegularFileOrTooLarge) {
    writeSoundFiles();
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.what);
        // The sound file is read.
        EXPECT_EQ(refusedInChild(reader, ""), 1);
        const std::string keep = reader.file;
        fs::rename(keep, keep + ".sound");
        for (const Placed& placed : kPlaced) {
            if (placed.textOnly && keep.find(".plt") == std::string::npos) continue;
            SCOPED_TRACE(placed.what);
            placed.make(keep);
            EXPECT_EQ(refusedInChild(reader, placed.reason), 0);
            std::error_code ec;
            fs::remove_all(keep, ec);
        }
        fs::rename(keep + ".sound", keep);
    }
}

// An image file the user may not read (another user's, in a shared folder): the count check names
// the pair and the reason, once, and the pair counts as damaged; a header the user may not read
// is named as well.
TEST_F(WorkingFiles, APairThatMayNotBeReadIsNamedOnceWithTheReason) {
    writeSoundFiles();
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions("p.hed", fs::perms::owner_all | fs::perms::others_read);
    fs::permissions("p.img", fs::perms::owner_write);
    EXPECT_EQ(asUnprivileged([&] {
                  forgetNamedPairs();
                  const std::int64_t before = pairShortfallsNamed();
                  ReadHeader r("p", 1);
                  if (!r.file->valid) return 1;
                  const PairHolding holding = pairHolding(*r.file);
                  if (holding.held != 0 || holding.whole()) return 2;
                  if (pairHoldsItsImages("p") || pairHoldsItsImages("p.img")) return 3;
                  namePairShortfall(*r.file, holding);
                  if (dialog.alerts != std::vector<std::string>{"**ERROR: The image file p.img of the pair p.hed "
                                                                "cannot be read: not readable"})
                      return 4;
                  if (pairShortfallsNamed() == before) return 5;
                  return 0;
              }),
              0);
    fs::permissions("p.hed", fs::perms::owner_write);
    EXPECT_EQ(asUnprivileged([&] {
                  forgetNamedPairs();
                  const std::int64_t before = pairShortfallsNamed();
                  if (!nameUnreadableHeader("p")) return 1;
                  if (dialog.alerts != std::vector<std::string>{"Error opening file: p.hed: not readable"}) return 2;
                  return pairShortfallsNamed() == before + 1 ? 0 : 3;
              }),
              0);
}

// The exports write a new file and rename it over the name: a link planted under the name is
// replaced, the file it names left as it was.
TEST_F(WorkingFiles, AnExportReplacesALinkPlantedUnderItsName) {
    spit("outside", "keep");
    fs::create_symlink(dir / "outside", "view.jpg");
    const std::vector<unsigned char> rgb(8 * 8 * 3, 128);
    ASSERT_EQ(write_jpeg("view.jpg", rgb.data(), 8, 8), 1);
    EXPECT_FALSE(fs::is_symlink("view.jpg"));
    EXPECT_EQ(slurp("view.jpg").substr(0, 2), "\xff\xd8");
    EXPECT_EQ(slurp("outside"), "keep");
    // A folder that cannot take the file: nothing written, the name as it was.
    EXPECT_EQ(write_jpeg("missing/view.jpg", rgb.data(), 8, 8), 0);
}

// A plot within the file bound whose line is beyond the line bound (a sparse file of zeros holds
// one such line): refused with the reason, nothing kept.
TEST_F(WorkingFiles, APlotLineBeyondItsBoundIsTooLarge) {
    spit("curve.plt", "Title\nVertical\nHorizontal\n1 2 1\n");
    ASSERT_EQ(::truncate("curve.plt", static_cast<off_t>(kPltLineLimit) + (1 << 20)), 0);
    imPlot data;
    std::string message;
    EXPECT_EQ(readPltFile("curve", 0, data, message), 0);
    EXPECT_EQ(message, "Error reading plot file: curve.plt: too large");
    EXPECT_TRUE(data.xValues.empty());
}
