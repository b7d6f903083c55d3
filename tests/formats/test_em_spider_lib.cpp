// SPIDER headers: the mapping of header values to the suite's header and carried words and
// back, the header length and record rules, the stack values, and the routines on small files
// (both byte orders, refusals of implausible headers).
#include "formats/em_spider_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"

namespace {

namespace fs = std::filesystem;
namespace sd = kx::spider_detail;
using kx::FormatHeaderBuffer;

// Looks up the index of a named header element. The lookup returns it through its second argument,
// and the same index serves both the whole-number view idat() and the real view dat() of a header.
std::int64_t slot(const char* label) {
    std::int64_t index = 0;
    kx::find_idat_index(label, index);
    return index;
}

// The whole field is blanked before the copy, so a short text leaves nothing of an earlier title
// behind it. A text longer than the field is cut at the field's end.
void set_title(sd::SpiderHeader& s, const std::string& t) {
    std::fill(s.title.begin(), s.title.end(), ' ');
    std::copy_n(t.begin(), std::min(t.size(), s.title.size()), s.title.begin());
}

// A plain 2D image header of nsam x nrow.
sd::SpiderHeader image(double nsam, double nrow) {
    // The values are addressed by their SPIDER numbers, which count from 1: value 2 is the number
    // of rows, value 12 the number of samples in a row, value 5 the file type (1 for an image, 3
    // for a volume) and value 22 the header length in bytes.
    sd::SpiderHeader s;
    s.v[1] = 1;
    s.v[2] = nrow;
    s.v[5] = 1;
    s.v[12] = nsam;
    s.v[22] = 1024;
    return s;
}

struct Taken {
    FormatHeaderBuffer header;
    std::string text = std::string(800, ' ');
    sd::SpiderLayout layout;
};

// Runs the mapping on a buffer that already holds two stray words, which the first test expects
// back as 0. With `local` set, the values are taken as the header of one image inside a stack, for
// which the statistics flag, the file type and the image count follow other rules than in a file
// header.
Taken take(const sd::SpiderHeader& s, bool local = false) {
    Taken t;
    t.header.head.idat(1) = 99;  // nothing of an earlier header survives
    t.header.iword(300) = 77;
    sd::take_spider_header(s, local, t.header, t.text, t.layout);
    return t;
}

TEST(SpiderMapping, SizesStatisticsAndHeaderLength) {
    sd::SpiderHeader s = image(100, 60);
    s.v[6] = 1;
    s.v[7] = 9.5;
    s.v[8] = -2;
    s.v[9] = 3.25;
    s.v[10] = -1.0;
    s.v[22] = 0;
    s.v[38] = 1.75;
    s.v[39] = 300000;
    s.v[41] = 17.9;
    Taken t = take(s);
    const kx::Idat& h = t.header.head;
    // The axes change names on the way: the 60 rows (value 2) become IXLP and the 100 samples of a
    // row (value 12) become IYLP. Exchanging the two would still pass for square images, so the
    // test uses unequal sizes.
    EXPECT_EQ(h.idat(slot("IXLP")), 60);
    EXPECT_EQ(h.idat(slot("IYLP")), 100);
    EXPECT_EQ(h.idat(slot("IZLP")), 1);
    EXPECT_EQ(h.idat(slot("I4LP")), 1);
    // IFOL is the number of the last image counted from 0, so a single image gives 0 while I4LP
    // gives 1.
    EXPECT_EQ(h.idat(slot("IFOL")), 0);
    EXPECT_EQ(h.idat(1), 0);
    EXPECT_EQ(t.header.iword(300), 0);
    EXPECT_EQ(h.dat(slot("DENSMAX")), 9.5);
    EXPECT_EQ(h.dat(slot("DENSMIN")), -2);
    EXPECT_EQ(h.dat(slot("AVDENS")), 3.25);
    EXPECT_EQ(h.dat(slot("SIGMA")), 0.0);  // -1.0: not computed
    EXPECT_EQ(h.dat(slot("PIXSIZE")), 1.75);
    EXPECT_EQ(h.dat(slot("VOLTAGE")), 300000);
    // The identification number is cut, not rounded: 17.9 gives 17.
    EXPECT_EQ(h.idat(slot("MIDENT")), 17);
    EXPECT_EQ(t.layout.header_length, 1024);  // 0 gives 1024
    // A length of zero or below falls back to 1024, while a positive one such as 1200 is kept. The
    // mapping does not judge whether the length is plausible; get_header_spider refuses such
    // headers, as ImplausibleHeadersAreRefused shows.
    s.v[22] = -5;
    EXPECT_EQ(take(s).layout.header_length, 1024);
    s.v[22] = 1200;
    EXPECT_EQ(take(s).layout.header_length, 1200);
    // statistics only with the flag: the file header takes its whole-number part, an image
    // header of a stack only exactly 1
    s.v[6] = 0;
    EXPECT_EQ(take(s).header.head.dat(slot("DENSMAX")), 0.0);
    // With 1.5 the whole-number part is 1, so the file header takes the statistics. The same value
    // is not exactly 1, so the image header leaves the maximum at 0.
    s.v[6] = 1.5;
    EXPECT_EQ(take(s).header.head.dat(slot("DENSMAX")), 9.5);
    EXPECT_EQ(take(s, true).header.head.dat(slot("DENSMAX")), 0.0);
}

TEST(SpiderMapping, VolumesStacksAndFileTypes) {
    sd::SpiderHeader s = image(64, 32);
    // A negative slice count is taken by its size, so -128 means 128 slices. The slices also count
    // as images: IZLP is 128, I4LP stays 1 and IFOL becomes 127.
    s.v[1] = -128;
    s.v[5] = 3;
    Taken t = take(s);
    EXPECT_EQ(t.header.head.idat(slot("IZLP")), 128);
    EXPECT_EQ(t.header.head.idat(slot("I4LP")), 1);
    EXPECT_EQ(t.header.head.idat(slot("IFOL")), 127);
    // A slice count of 0 is read as one slice, so that the size along the third axis never becomes
    // zero here.
    s.v[1] = 0;
    EXPECT_EQ(take(s).header.head.idat(slot("IZLP")), 1);
    // a stack of images
    s = image(64, 32);
    // Value 24 marks the file as a stack and value 26 holds its number of images: 7 images give
    // I4LP 7 and IFOL 6.
    s.v[24] = 2;
    s.v[26] = 7;
    t = take(s);
    EXPECT_EQ(t.layout.istack, 2);
    EXPECT_EQ(t.header.head.idat(slot("I4LP")), 7);
    EXPECT_EQ(t.header.head.idat(slot("IFOL")), 6);
    // an image header of a stack: sizes only, its file type rounded
    s.v[5] = 2.6;
    // The stack flag and the image count are still set from the step before. The image header
    // ignores them and leaves I4LP and IFOL at 0, because the count belongs to the file header.
    s.v[1] = 4;
    t = take(s, true);
    EXPECT_EQ(t.layout.iform, 3);
    EXPECT_EQ(t.header.head.idat(slot("IZLP")), 4);
    EXPECT_EQ(t.header.head.idat(slot("I4LP")), 0);
    EXPECT_EQ(t.header.head.idat(slot("IFOL")), 0);
    EXPECT_EQ(take(s).layout.iform, 2);  // the file header truncates
}

TEST(SpiderMapping, AnglesAndCarriedValues) {
    sd::SpiderHeader s = image(8, 8);
    // Value 14 is the flag for the angles in values 15 to 17, value 31 the one for the two triples
    // in 32 to 37, and value 104 the one for 101 to 103. Values 18 to 21 have no flag in this test
    // and go to words 272 to 275.
    s.v[14] = 1;
    s.v[15] = 30;
    s.v[16] = 40;
    s.v[17] = 50;
    for (int k = 0; k < 4; ++k) s.v[static_cast<std::size_t>(18 + k)] = 1.5 + k;
    s.v[31] = 1;
    for (int k = 0; k < 6; ++k) s.v[static_cast<std::size_t>(32 + k)] = 10 + k;
    s.v[104] = 1;
    for (int k = 0; k < 3; ++k) s.v[static_cast<std::size_t>(101 + k)] = 20 + k;
    Taken t = take(s);
    double a = 0, b = 0, g = 0;
    kx::get_idat_euler_pm(t.header.head, a, b, g);
    // The angles 30, 40, 50 are converted as follows: the first result is the third angle less 90
    // (50 - 90 = -40), the second is unchanged (40), and the third is the first angle plus 90 (30
    // + 90 = 120).
    EXPECT_EQ(a, -40);
    EXPECT_EQ(b, 40);
    EXPECT_EQ(g, 120);
    const FormatHeaderBuffer& w = t.header;
    EXPECT_EQ(w.rword(272), 1.5);
    EXPECT_EQ(w.rword(275), 4.5);
    // The unconverted angles are kept beside the Euler angles, with their flag in word 276 and the
    // angles in 277 to 279. The writer uses them to give back the exact input instead of a
    // converted value.
    EXPECT_EQ(w.rword(276), 1);
    EXPECT_EQ(w.rword(277), 30);
    EXPECT_EQ(w.rword(279), 50);
    EXPECT_EQ(w.rword(280), 1);
    EXPECT_EQ(w.rword(281), 10);
    EXPECT_EQ(w.rword(283), 12);
    EXPECT_EQ(w.rword(284), 0);  // the second triple only with flag 2
    EXPECT_EQ(w.rword(315), 1);
    EXPECT_EQ(w.rword(316), 20);
    EXPECT_EQ(w.rword(318), 22);
    // With flag 2 the second triple is carried too, into words 284 to 286. Value 37 was set to 10
    // + 5 = 15 and is the last of them.
    s.v[31] = 2;
    EXPECT_EQ(take(s).header.rword(286), 15);
    // no angle flag: neither the Euler angles nor the raw angles are taken
    s.v[14] = 0;
    // Values 15 to 17 still hold 30, 40 and 50 here, so the zeros below come from the flag alone.
    t = take(s);
    kx::get_idat_euler_pm(t.header.head, a, b, g);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(t.header.rword(277), 0);
}

TEST(SpiderMapping, TitleHalvesJoinedWithoutBlank) {
    sd::SpiderHeader s = image(8, 8);
    set_title(s, "   first half");
    std::string second = "  second\x01" "half";
    // The title is two halves of 80 characters, and the second starts at offset 80. Each half
    // loses its leading blanks and the first also its trailing ones, so 10 and 11 characters join
    // directly into 21. The control character inside the second half becomes a blank.
    std::copy(second.begin(), second.end(), s.title.begin() + 80);
    Taken t = take(s);
    EXPECT_EQ(t.text.size(), 800U);
    EXPECT_EQ(t.text.substr(0, 26), "first halfsecond half     ");
    // A title made only of control characters ends up as blanks, and the text keeps its full
    // length of 800.
    s.title.fill('\x07');
    EXPECT_EQ(take(s).text, std::string(800, ' '));
}

// The import header of an image of iylp x ixlp x izlp with ifol + 1 images.
FormatHeaderBuffer import_of(std::int64_t ixlp, std::int64_t iylp, std::int64_t izlp, std::int64_t ifol) {
    FormatHeaderBuffer b;
    // The sizes go in as rows, samples, slices, the reverse of the order of image(nsam, nrow)
    // above. IFOL is the last image number counted from 0, so a stack of five images needs ifol =
    // 4.
    kx::put_idat_img_size_3d(b.head, ixlp, iylp, izlp);
    b.head.idat(slot("IFOL")) = ifol;
    return b;
}

TEST(SpiderMapping, HeaderRecordsAndStackValuesWritten) {
    // The same `s` and `l` serve all the calls of this test, so a value left over from the call
    // before would show: value 24 is 2 after the stack's file header and must be 0 again after the
    // image header.
    sd::SpiderHeader s;
    sd::SpiderLayout l;
    // A record is one row of 4-byte values. With 256 samples it has 1024 bytes, so one record
    // holds the header, and the file has 1 + 10 rows = 11 records (value 3).
    ASSERT_TRUE(sd::make_spider_header(import_of(10, 256, 1, 0), "", false, 0, 0, 0, s, l));
    EXPECT_EQ(l.header_length, 1024);
    EXPECT_EQ(s.v[13], 1);
    EXPECT_EQ(s.v[23], 1024);
    EXPECT_EQ(s.v[3], 11);
    // With 100 samples a record has 400 bytes. Two records give 800, which is less than 1024, so
    // the header is rounded up to three records and 1200 bytes.
    ASSERT_TRUE(sd::make_spider_header(import_of(10, 100, 1, 0), "", false, 0, 0, 0, s, l));
    EXPECT_EQ(l.header_length, 1200);
    EXPECT_EQ(s.v[13], 3);
    EXPECT_EQ(s.v[22], 1200);
    EXPECT_EQ(s.v[5], 1);
    EXPECT_EQ(s.v[24], 0);
    EXPECT_EQ(s.v[25], -1);
    EXPECT_EQ(s.v[26], 0);
    EXPECT_EQ(s.v[10], -1);  // a standard deviation of 0 is written as "not computed"
    EXPECT_EQ(s.v[6], 0);
    // a volume: file type 3, no stack whatever the stack flag
    ASSERT_TRUE(sd::make_spider_header(import_of(10, 20, 5, 4), "", false, 2, 0, 0, s, l));
    EXPECT_EQ(s.v[1], 5);
    EXPECT_EQ(s.v[5], 3);
    EXPECT_EQ(s.v[24], 0);
    EXPECT_EQ(s.v[26], 0);
    // a stack: the file header counts the images, the image headers carry the module's values
    ASSERT_TRUE(sd::make_spider_header(import_of(10, 20, 1, 4), "", false, 2, 0, 0, s, l));
    EXPECT_EQ(s.v[24], 2);
    EXPECT_EQ(s.v[26], 5);
    // The last three arguments are the stack flag, the number of images and the number of this
    // image. The image number 3 goes to value 27, while value 24 stays 0 although 2 was passed.
    ASSERT_TRUE(sd::make_spider_header(import_of(10, 20, 1, 4), "", true, 2, 5, 3, s, l));
    EXPECT_EQ(s.v[3], 0);
    EXPECT_EQ(s.v[24], 0);  // an image of a stack: stack flag 0 and its number
    EXPECT_EQ(s.v[26], 5);
    EXPECT_EQ(s.v[27], 3);
    // With ifol = 0 there is a single image, and value 26 stays 0 even though a count of 5 is
    // passed.
    ASSERT_TRUE(sd::make_spider_header(import_of(10, 20, 1, 0), "", true, 2, 5, 1, s, l));
    EXPECT_EQ(s.v[26], 0);
    // sizes a SPIDER header cannot hold
    EXPECT_FALSE(sd::make_spider_header(import_of(0, 20, 1, 0), "", false, 0, 0, 0, s, l));
    EXPECT_FALSE(sd::make_spider_header(import_of(10, -3, 1, 0), "", false, 0, 0, 0, s, l));
    EXPECT_FALSE(sd::make_spider_header(import_of(10, 20, 1, -1), "", false, 0, 0, 0, s, l));
    EXPECT_FALSE(sd::make_spider_header(import_of(10, sd::kLargestSize + 1, 1, 0), "", false, 0, 0, 0, s, l));
}

TEST(SpiderMapping, AnglesAndTitleWritten) {
    FormatHeaderBuffer b = import_of(8, 8, 1, 0);
    sd::SpiderHeader s;
    sd::SpiderLayout l;
    // When the three Euler angles are all 0, neither the flag nor the angles are written.
    // Converting them regardless would give -90 and 90 for an image that has no angles.
    ASSERT_TRUE(sd::make_spider_header(b, "", false, 0, 0, 0, s, l));
    EXPECT_EQ(s.v[14], 0);
    EXPECT_EQ(s.v[15], 0);
    kx::put_idat_euler_pm(b.head, 0.0, 0.0, 5.0);  // one angle: flag and all three converted
    ASSERT_TRUE(sd::make_spider_header(b, "", false, 0, 0, 0, s, l));
    EXPECT_EQ(s.v[14], 1);
    // This is the reverse of the conversion on import: the first SPIDER angle is the third Euler
    // angle less 90 (5 - 90 = -85) and the third is the first plus 90 (0 + 90 = 90).
    EXPECT_EQ(s.v[15], -85);
    EXPECT_EQ(s.v[16], 0);
    EXPECT_EQ(s.v[17], 90);
    kx::put_idat_euler_pm(b.head, -40.0, 40.0, 120.0);
    ASSERT_TRUE(sd::make_spider_header(b, "", false, 0, 0, 0, s, l));
    EXPECT_EQ(s.v[15], 30);
    EXPECT_EQ(s.v[16], 40);
    EXPECT_EQ(s.v[17], 50);
    // raw angles carried from a SPIDER import win over the converted ones
    b.set_rword(276, 1);
    b.set_rword(277, 1.25);
    b.set_rword(278, 2.5);
    b.set_rword(279, 3.75);
    ASSERT_TRUE(sd::make_spider_header(b, "", false, 0, 0, 0, s, l));
    EXPECT_EQ(s.v[15], 1.25);
    EXPECT_EQ(s.v[17], 3.75);
    // the title: left-trimmed, cut to 160; date of 10 characters and two zero bytes
    const std::string long_text = "   " + std::string(170, 'x');
    ASSERT_TRUE(sd::make_spider_header(b, long_text, false, 0, 0, 0, s, l));
    EXPECT_EQ(std::string(s.title.begin(), s.title.end()), std::string(160, 'x'));
    EXPECT_EQ(s.date[2], '-');
    EXPECT_EQ(s.date[10], '\0');
    EXPECT_EQ(s.date[11], '\0');
    EXPECT_EQ(s.time[2], ':');
    ASSERT_TRUE(sd::make_spider_header(b, std::string(800, ' '), false, 0, 0, 0, s, l));
    EXPECT_EQ(std::string(s.title.begin(), s.title.end()), std::string(160, ' '));
}

TEST(SpiderMapping, CarriedValuesSurviveARoundTrip) {
    sd::SpiderHeader s = image(20, 10);
    s.v[6] = 1;
    s.v[7] = 4;
    s.v[8] = -4;
    s.v[9] = 0.5;
    s.v[10] = 1.25;
    s.v[14] = 1;
    s.v[15] = 11;
    s.v[16] = 22;
    s.v[17] = 33;
    for (int k = 18; k <= 21; ++k) s.v[static_cast<std::size_t>(k)] = k * 0.5;
    // Flag 2 is needed for the full trip, since with 1 the values 35 to 37 would not be carried.
    s.v[31] = 2;
    for (int k = 32; k <= 37; ++k) s.v[static_cast<std::size_t>(k)] = -k;
    s.v[38] = 1.5;
    s.v[39] = 200000;
    s.v[41] = 42;
    s.v[104] = 1;
    for (int k = 101; k <= 103; ++k) s.v[static_cast<std::size_t>(k)] = k;
    Taken t = take(s);
    sd::SpiderHeader back;
    sd::SpiderLayout l;
    ASSERT_TRUE(sd::make_spider_header(t.header, t.text, false, 0, 0, 0, back, l));
    // The values compared are those the header takes over. Layout values are left out because the
    // writer works them out anew: 20 samples make records of 80 bytes, so the header becomes 13
    // records or 1040 bytes, not the 1024 of the input.
    for (int k : {1, 2, 6, 7, 8, 9, 10, 12, 14, 15, 16, 17, 18, 19, 20, 21, 31, 32, 33, 34, 35, 36, 37, 38, 39, 41,
                  101, 102, 103, 104}) {
        EXPECT_EQ(back.v[static_cast<std::size_t>(k)], s.v[static_cast<std::size_t>(k)]) << "value " << k;
    }
}

TEST(SpiderMapping, WholeNumberPart) {
    // The fraction is cut toward zero, not toward the lower number, so -2.9 gives -2. NaN gives 0,
    // and values beyond plus or minus 2 to the power 62 stop at that limit, because C++ leaves the
    // conversion of a double that does not fit the integer undefined.
    EXPECT_EQ(sd::whole(2.9), 2);
    EXPECT_EQ(sd::whole(-2.9), -2);
    EXPECT_EQ(sd::whole(std::nan("")), 0);
    EXPECT_EQ(sd::whole(1e300), 4611686018427387904LL);
    EXPECT_EQ(sd::whole(-INFINITY), -4611686018427387904LL);
}

// ---- The routines on small files ------------------------------------------------------------------

class SpiderFiles : public ::testing::Test {
protected:
    static constexpr std::int64_t kUnit = 15;
    fs::path dir;
    void SetUp() override {
        // The process number and the test name make the directory unique, so tests running side by
        // side do not overwrite each other's file.spi.
        dir = fs::temp_directory_path() / ("kx_spider_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // The header routines leave results in this global structure, such as imp_istack and
        // iform. It is reset here so that no test reads the state of the one before.
        kx::fx2fx_module_formats = kx::Fx2fxModuleFormats{};
    }
    void TearDown() override {
        std::int64_t unit = kUnit;
        // A test may end with the unit open or closed, so the descriptor is asked first. The file
        // is closed before its directory is removed.
        if (kx::lun_descriptor(kUnit) != kx::kUnitNotOpen) kx::close_imfile(unit);
        fs::remove_all(dir);
    }
    // A file holding the header values (big-endian when asked) and `data_bytes` zero bytes after
    // a header of `length` bytes.
    std::string spider_file(const std::vector<std::pair<int, float>>& values, bool big, std::int64_t length,
                            std::int64_t data_bytes) {
        // `length` is where the data start and need not agree with value 22, so a file can
        // contradict its own header. The buffer must reach past the highest value used.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(length + data_bytes), 0);
        for (const auto& [n, v] : values) {
            std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
            if (big) bits = __builtin_bswap32(bits);
            // Value n sits at byte 4 * (n - 1), so value 12 starts at byte 44. The swap above
            // assumes a little-endian host.
            std::memcpy(bytes.data() + 4 * (n - 1), &bits, 4);
        }
        const fs::path p = dir / "file.spi";
        // The stream is a temporary that ends with this statement, so the file is complete and
        // closed before its path is returned.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    struct Result {
        // The error code starts at -1, which is neither success nor refusal, so a routine that
        // never sets it fails the checks.
        std::int64_t ierr = -1, unit = 0, length = 0;
        FormatHeaderBuffer header;
        std::string out;
    };
    Result read(const std::string& path, std::int64_t cpu) {
        Result r;
        std::int64_t err = 0;
        kx::open_imfile(kUnit, path, 0, err);
        EXPECT_EQ(err, 0);
        r.unit = kUnit;
        std::string type(4, ' ');
        // The flag starts with the opposite of the expected answer and the type starts blank, so
        // the checks after a successful read show that the routine has set both.
        bool is_unsigned = true;
        std::string text(800, ' ');
        // Output waiting in the units is flushed before the capture starts, so it does not mix
        // with the text under test. The second flush brings the routine's own messages into the
        // capture.
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        kx::get_header_spider(r.unit, path, type, is_unsigned, cpu, r.header, text, r.length, false, r.ierr);
        kx::flush_all_units();
        r.out = ::testing::internal::GetCapturedStdout();
        if (r.ierr == 0) {
            EXPECT_EQ(type, "REAL");
            EXPECT_FALSE(is_unsigned);
        }
        // The close uses a fresh copy of the unit number, because a refused header leaves r.unit
        // at 0.
        std::int64_t unit = kUnit;
        kx::close_imfile(unit);
        return r;
    }
};

TEST_F(SpiderFiles, BothByteOrdersRead) {
    for (bool big : {false, true}) {
        // The 48 data bytes are exactly 3 rows of 4 samples of 4 bytes. The pixel size 2.5 has an
        // exact single-precision form, so it can be compared for equality.
        const std::string p = spider_file({{1, 1}, {2, 3}, {5, 1}, {12, 4}, {22, 1024}, {38, 2.5f}}, big, 1024, 48);
        const Result r = read(p, big ? kx::kRealTypeBigEndian : kx::kRealTypeLittleEndian);
        EXPECT_EQ(r.ierr, 0) << r.out;
        EXPECT_EQ(r.length, 1024);
        EXPECT_EQ(r.header.head.idat(slot("IXLP")), 3);
        EXPECT_EQ(r.header.head.idat(slot("IYLP")), 4);
        EXPECT_EQ(r.header.head.dat(slot("PIXSIZE")), 2.5);
    }
}

TEST_F(SpiderFiles, ImplausibleHeadersAreRefused) {
    struct Case {
        std::vector<std::pair<int, float>> values;
        std::int64_t length, data;
        const char* message;
    };
    // An image of 4 x 3 needs 48 bytes, so 47 is the nearest failing size. The stack of 16000000
    // images of 60000 x 60000 asks for about 2.3e17 bytes, so the size check has to work in 64
    // bits. The stack of volumes gets 4096 bytes, more than its two headers and volumes need (2 *
    // (1024 + 96) = 2240), so its refusal cannot come from a short file.
    const Case cases[] = {
        {{{2, -3}, {5, 1}, {12, 4}}, 1024, 48, "Incorrect image sizes in SPIDER header (GET_HEADER_SPIDER)"},
        {{{2, 3}, {5, 1}, {12, 0}}, 1024, 48, "Incorrect image sizes in SPIDER header"},
        {{{2, 3e9f}, {5, 1}, {12, 4}}, 1024, 48, "Incorrect image sizes in SPIDER header"},
        {{{2, 3}, {5, 1}, {12, 4}, {22, 999}}, 1024, 48, "Incorrect header length in SPIDER header"},
        {{{2, 3}, {5, 1}, {12, 4}, {22, 1e8f}}, 1024, 48, "Incorrect header length in SPIDER header"},
        {{{2, 3}, {5, 1}, {12, 4}}, 1024, 47, "SPIDER file too short for the sizes in its header"},
        {{{1, 5000}, {2, 3}, {5, 3}, {12, 4}}, 1024, 48, "SPIDER file too short"},
        {{{2, 3}, {5, 1}, {12, 4}, {24, 2}, {26, 1e9f}}, 1024, 48, "SPIDER file too short"},
        {{{2, 3}, {5, 1}, {12, 4}, {24, 2}, {26, -4}}, 1024, 48, "Incorrect number of images in SPIDER header"},
        {{{2, 60000}, {5, 1}, {12, 60000}, {24, 2}, {26, 16000000}}, 1024, 48, "SPIDER file too short"},
        {{{1, 2}, {2, 3}, {5, 3}, {12, 4}, {24, 2}, {26, 2}}, 1024, 4096, "Stacks of SPIDER volumes cannot be converted"},
    };
    for (const Case& c : cases) {
        const Result r = read(spider_file(c.values, false, c.length, c.data), kx::kRealTypeLittleEndian);
        EXPECT_EQ(r.ierr, 1) << c.message;
        // A refusal also sets the caller's unit number to 0, so the caller must not go on using
        // it.
        EXPECT_EQ(r.unit, 0);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    // a file shorter than a header
    std::ofstream(dir / "short.spi") << "abc";
    const Result r = read((dir / "short.spi").string(), kx::kRealTypeLittleEndian);
    EXPECT_EQ(r.ierr, 1);
    EXPECT_NE(r.out.find("**ERROR: Cannot read SPIDER header (GET_HEADER_SPIDER)"), std::string::npos) << r.out;
}

TEST_F(SpiderFiles, StackImageHeadersMustMatchTheFile) {
    // file header of a stack of two 4 x 3 images, then two image headers
    std::vector<std::pair<int, float>> values = {{2, 3}, {5, 1}, {12, 4}, {24, 2}, {26, 2}};
    // In a stack, each image has its own header of 1024 bytes before its 48 bytes of data, so the
    // images follow one another at steps of 1072 bytes.
    const std::string p = spider_file(values, false, 1024, 2 * (1024 + 48));
    {
        // Opening for both reading and writing keeps the contents; opening for output alone would
        // empty the file.
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        const float image[] = {1, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5};  // values 1..12: nrow 3, nsam 5
        f.seekp(1024 + 1072);
        f.write(reinterpret_cast<const char*>(image), sizeof image);
        const float good[] = {1, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4};
        f.seekp(1024);
        f.write(reinterpret_cast<const char*>(good), sizeof good);
    }
    Result r = read(p, kx::kRealTypeLittleEndian);
    // The wrong second image header does not stop this read. It is found only when that image's
    // own header is asked for.
    ASSERT_EQ(r.ierr, 0) << r.out;
    EXPECT_EQ(kx::fx2fx_module_formats.imp_istack, 2);
    std::int64_t err = 0;
    kx::open_imfile(kUnit, p, 0, err);
    std::int64_t unit = kUnit, cpu = kx::kRealTypeLittleEndian, length = 0, ierr = -1;
    std::string text(800, ' ');
    // Positions in the file count from 1, so the first image header, at byte offset 1024, is at
    // 1025. The sizes of the stack come from the file header read before, which is why that call
    // has to come first.
    kx::get_local_header_spider(unit, 1025, cpu, r.header, text, length, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(length, 1024);
    EXPECT_EQ(r.header.head.idat(slot("IYLP")), 4);
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    kx::get_local_header_spider(unit, 1025 + 1072, cpu, r.header, text, length, ierr);
    kx::flush_all_units();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(unit, 0);
    EXPECT_NE(out.find("**ERROR: Stack image sizes differ from the file's (GET_LOCAL_HEADER_SPIDER)"),
              std::string::npos)
        << out;
    // an image header past the end of the file
    unit = kUnit;
    ::testing::internal::CaptureStdout();
    // The position is 1025 + 2144 = 3169, one past the 3168 bytes of the file.
    kx::get_local_header_spider(unit, 1025 + 2 * 1072, cpu, r.header, text, length, ierr);
    kx::flush_all_units();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(unit, 0);
}

TEST_F(SpiderFiles, WriterFillerAndByteOrder) {
    FormatHeaderBuffer imp = import_of(2, 100, 1, 0);
    FormatHeaderBuffer exp;
    exp.iword(1) = 5;
    // The import header carries the byte order of the file it came from, and the writer uses it
    // for the new file. That is why value 12 is swapped before it is compared below.
    imp.set_rword(kx::kCarriedSpiderCpu, static_cast<double>(kx::kRealTypeBigEndian));
    const std::string p = (dir / "out.spi").string();
    std::int64_t err = 0;
    kx::open_imfile(kUnit, p, 1, err);
    std::int64_t unit = kUnit, ierr = -1;
    kx::put_header_spider(unit, imp, exp, "a title", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(exp.rword(22), 1200);  // the export buffer holds the values written
    EXPECT_EQ(kx::fx2fx_module_formats.iform, 1);
    kx::close_imfile(unit);
    std::ifstream in(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 1200U);
    // The SPIDER values and texts fill 1024 bytes. Rows of 100 samples need a header of 1200, and
    // the remaining 176 bytes must be zeros so that the data start on a record boundary.
    EXPECT_EQ(bytes.substr(1024), std::string(176, '\0'));
    std::uint32_t bits = 0;
    std::memcpy(&bits, bytes.data() + 4 * 11, 4);  // value 12, big-endian
    EXPECT_EQ(std::bit_cast<float>(__builtin_bswap32(bits)), 100.0f);
    // The title starts at byte 864, in the place of value 217. It is text, so it reads the same in
    // a big-endian file.
    EXPECT_EQ(bytes.substr(864, 7), "a title");
}

}  // namespace
