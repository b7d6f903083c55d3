// The suite's own pair as an import format: the header of each location read as the conversion
// reads it (pair opened read-only), element types, number formats and refusals.
#include "formats/em_korvex_lib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace {

namespace fs = std::filesystem;
using kx::Idat;

// Header values are addressed by label through this lookup, so the tests do not depend on the
// positions in the header.
std::int64_t slot(const char* label) {
    std::int64_t index = 0;
    kx::find_idat_index(label, index);
    return index;
}

std::string slurp(const fs::path& p) {
    // Binary mode gives the exact bytes, which the comparison before and after a read needs.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Read {
    // The presets of -1 differ from the status values 0 and 1 that the tests expect, so an output
    // that was not set shows up.
    std::int64_t ierr = -1, unit = -1, cpu = -1;
    std::string type = std::string(4, ' ');
    bool is_unsigned = false;
    // Text arguments are passed at full length, filled with blanks, as the call expects
    // fixed-length strings.
    std::string text = std::string(kx::kFormatTextLength, ' ');
    std::string out;  // what was printed
};

class KorvexImport : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved because SetUp changes the working directory of the whole process; TearDown must
        // bring it back.
        old_cwd_ = fs::current_path();
        base_ = fs::temp_directory_path() / ("kx_korvex_import_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process number may have left behind.
        fs::remove_all(base_);
        fs::create_directories(base_ / "root");
        // The library finds its own files through KORVEX_ROOT, so the test builds a small root:
        // this logical name table, the dimensions file copied from the source tree, and an empty
        // version file. They must exist before the first library call that looks for them.
        std::ofstream(base_ / "root" / "lognames_unx.drv") << "kx:       $KORVEX_ROOT/\n";
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "root" / "korvex.dim", base_ / "root" / "korvex.dim");
        std::ofstream(base_ / "root" / "version_20261216");
        // The variable stays set after the test; the next SetUp overwrites it with its own
        // directory.
        setenv("KORVEX_ROOT", (base_ / "root").c_str(), 1);
        // The tests use bare names such as "pair", which now land in the temporary directory.
        fs::current_path(base_);
    }
    void TearDown() override {
        // Order matters: files are closed first, then the directory is left, and then it is
        // removed.
        kx::close_imfiles();
        fs::current_path(old_cwd_);
        fs::remove_all(base_);
    }

    // Writes a pair of `count` locations of ix x iy elements; `edit` may change each location's
    // header before it is written.
    void write_pair(const std::string& name, const std::string& type, std::int64_t count, std::int64_t realtype,
                    const std::function<void(std::int64_t, Idat&)>& edit = {}, std::int64_t izlp = 1) {
        Idat idat;
        idat.idat(slot("IXLP")) = 3;
        idat.idat(slot("IYLP")) = 4;
        idat.idat(slot("IZLP")) = izlp;
        // Locations are shared out over volumes of izlp sections: 6 locations with izlp = 2 make 3
        // volumes. count should be a multiple of izlp, since the division drops a remainder.
        idat.idat(slot("I4LP")) = count / izlp;
        std::string t = type;
        std::int64_t num = 0, lbuf = 0;
        kx::openim(num, name, idat, lbuf, "NEW", t);
        // A fatal failure leaves this helper but not the test that called it.
        ASSERT_NE(num, 0);
        kx::put_into_idat_type(idat, type);
        // Image data of ones; its content does not matter to the tests, which look at headers. The
        // size follows the line buffer length from openim, with 24 if that is not positive.
        std::vector<double> data(static_cast<std::size_t>(lbuf > 0 ? lbuf : 24), 1.0);
        for (std::int64_t loc = 1; loc <= count; ++loc) {
            // Set before edit runs, so that edit has the last word on the header.
            idat.idat(slot("REALTYPE")) = realtype;
            // The same header object serves all locations, so a change made by edit carries over
            // to later ones unless edit sets the field again. An empty function, the default, is
            // skipped.
            if (edit) edit(loc, idat);
            kx::write_imag(num, loc, idat, data);
            kx::write_head(num, loc, idat, type, "title of " + std::to_string(loc), "", "NEW", "");
            ASSERT_NE(num, 0);
        }
        kx::closeim(num, idat);
    }

    // Opens the pair read-only, as the conversion does.
    void open(const std::string& name) {
        // The buffer is emptied before the flag is set; the other way round the flag would be
        // lost. The flag must be in the header before openim is called with it.
        buffer_.clear();
        buffer_.head.idat(slot("READONLY")) = 1;
        std::string type(4, ' ');
        std::int64_t lbuf = 0;
        kx::openim(num_, name, buffer_.head, lbuf, "OLD", type);
        ASSERT_NE(num_, 0);
    }

    Read read(std::int64_t location, const std::string& name = "pair") {
        Read r;
        std::string file(512, ' ');
        // Overwrites the first characters and keeps the length at 512.
        file.replace(0, name.size(), name);
        // A copy is passed, because a refusal sets the unit to 0 and num_ is still needed to close
        // the pair.
        r.unit = num_;
        // Output still waiting from the steps before must not land in the capture.
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        kx::get_header_korvex(r.unit, file, location, r.type, r.is_unsigned, r.cpu, buffer_, r.text, r.ierr);
        kx::flush_all_units();
        r.out = ::testing::internal::GetCapturedStdout();
        return r;
    }

    fs::path base_, old_cwd_;
    kx::FormatHeaderBuffer buffer_;
    std::int64_t num_ = 0;
};

TEST_F(KorvexImport, TheNumberOfVolumesSurvivesLaterLocations) {
    // Location 1 stores 3 volumes, location 5 stores 1 and the others store 0, so a reader that
    // simply took over the stored value would show it.
    write_pair("pair", "REAL", 6, kx::kRealTypeLittleEndian,
               [](std::int64_t loc, Idat& h) { h.idat(slot("I4LP")) = loc == 1 ? 3 : (loc == 5 ? 1 : 0); }, 2);
    // The snapshot is taken after write_pair has closed the pair and before it is opened again.
    const std::string hed = slurp("pair.hed"), img = slurp("pair.img");
    struct stat before {};
    ASSERT_EQ(stat("pair.hed", &before), 0);
    open("pair");
    // Location 1 comes first, as it holds the true number; the later reads at 5 and 3 must then
    // leave the 3 in the buffer.
    for (std::int64_t loc : {1, 5, 3}) {
        const Read r = read(loc);
        EXPECT_EQ(r.ierr, 0) << r.out;
        EXPECT_EQ(r.unit, num_);
        EXPECT_EQ(buffer_.head.idat(slot("I4LP")), 3) << loc;
        EXPECT_EQ(buffer_.head.idat(slot("IZLP")), 2);
        EXPECT_EQ(r.type, "REAL");
        EXPECT_FALSE(r.is_unsigned);
        EXPECT_EQ(r.text.size(), 800U);
        // "title of 5" has 10 characters, so two blanks fill the 12 compared here, and the next
        // check finds blanks up to the end.
        EXPECT_EQ(r.text.substr(0, 12), "title of " + std::to_string(loc) + "  ");
        EXPECT_EQ(r.text.find_first_not_of(' ', 12), std::string::npos);
    }
    kx::closeim(num_, buffer_.head);
    // reading changes nothing of the pair
    struct stat after {};
    ASSERT_EQ(stat("pair.hed", &after), 0);
    EXPECT_EQ(slurp("pair.hed"), hed);
    EXPECT_EQ(slurp("pair.img"), img);
    // A rewrite with identical bytes would pass the two comparisons above; the modification time
    // can reveal it.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(KorvexImport, ElementTypesAndNumberFormats) {
    struct Case {
        const char* type;
        std::int64_t realtype;
        bool is_unsigned;
    };
    // PACK is the one type here reported as unsigned. The number format stored in the header comes
    // back unchanged as cpu, for the VAX form too.
    const Case cases[] = {{"PACK", kx::kRealTypeLittleEndian, true}, {"INTG", kx::kRealTypeBigEndian, false},
                          {"LONG", kx::kRealTypeLittleEndian, false}, {"REAL", kx::kRealTypeBigEndian, false},
                          {"REAL", kx::kRealTypeVax, false}};
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, because REAL occurs twice and write_pair opens its pair as
        // new.
        const std::string name = "p" + std::to_string(n++);
        write_pair(name, c.type, 2, c.realtype);
        open(name);
        for (std::int64_t loc : {1, 2}) {
            const Read r = read(loc, name);
            EXPECT_EQ(r.ierr, 0) << r.out;
            EXPECT_EQ(r.type, c.type);
            EXPECT_EQ(r.is_unsigned, c.is_unsigned) << c.type;
            EXPECT_EQ(r.cpu, c.realtype) << c.type;
        }
        kx::closeim(num_, buffer_.head);
    }
}

TEST_F(KorvexImport, TypesTheConversionDoesNotTakeAndMissingLocationsAreRefused) {
    // The type also serves as the name of the pair.
    const std::pair<const char*, const char*> cases[] = {
        {"COMP", "\n **ERROR: Complex input images cannot be converted (GET_HEADER_KORVEX)\n"},
        {"DBLE", "\n **ERROR: KORVEX data type not recognised: DBLE (GET_HEADER_KORVEX)\n"}};
    for (const auto& [type, message] : cases) {
        write_pair(type, type, 1, kx::kRealTypeLittleEndian);
        open(type);
        const Read r = read(1, type);
        EXPECT_EQ(r.ierr, 1);
        EXPECT_EQ(r.unit, 0);
        EXPECT_EQ(r.out, message);
        // Closed through num_, since the unit in the result is 0 after the refusal.
        kx::closeim(num_, buffer_.head);
    }
    write_pair("two", "REAL", 2, kx::kRealTypeLittleEndian);
    open("two");
    // The pair has two locations, so 7 lies past its end. The message shows the file name without
    // its padding and with the location added.
    const Read r = read(7, "two");
    EXPECT_EQ(r.ierr, 1);
    EXPECT_EQ(r.unit, 0);
    // Searched for inside the output and not compared whole, so other lines may stand around it.
    EXPECT_NE(r.out.find("\n **ERROR: Cannot read input header (GET_HEADER_KORVEX)\n          File = two,7\n"),
              std::string::npos)
        << r.out;
}

}  // namespace
