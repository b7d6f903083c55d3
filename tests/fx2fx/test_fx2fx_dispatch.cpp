// The dispatchers of the conversion run: name tests, raw and text files, headerless formats,
// unknown names and the colour-image count of an RGB export.
#include "fx2fx/fx2fx_dispatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../common/capture.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"

namespace {

namespace fs = std::filesystem;

using kx::testing_common::printed;

// Blank-pads to the fixed width the dispatchers are given for names and paths; resize also cuts,
// so a text longer than n loses its end.
std::string padded(std::string_view s, std::size_t n) {
    std::string t(s);
    t.resize(n, ' ');
    return t;
}

TEST(FormatNameTest, FirstLettersBlankPadded) {
    EXPECT_TRUE(kx::format_is(padded("EM_TVIPS", 30), "EM"));
    EXPECT_TRUE(kx::format_is(padded("RAW_I", 30), "RAW_I"));
    // The names part at the fourth character, '_' against 'I', so sharing the first three letters
    // is not enough for a match.
    EXPECT_FALSE(kx::format_is(padded("RAW_IMAGE", 30), "RAWIV"));
    EXPECT_TRUE(kx::format_is("DM", "DM "));   // a short name counts as blank-padded
    EXPECT_FALSE(kx::format_is("DM", "DM2"));
    // After the four shared letters the padded name has a blank where the longer one has '_', so
    // plain TIFF is not taken for the RGB variant.
    EXPECT_FALSE(kx::format_is(padded("TIFF", 30), "TIFF_RGB"));
}

class Dispatch : public ::testing::Test {
protected:
    fs::path dir;
    kx::FormatHeaderBuffer imp, exp;
    void SetUp() override {
        // Process id and test name together keep the directories apart when tests run in parallel,
        // so TearDown can remove the whole tree without touching another test's files.
        dir = fs::temp_directory_path() / ("kx_dispatch_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Only builds the padded name and creates nothing, so a test can pass a file that does not
    // exist.
    std::string path(const char* name) { return padded((dir / name).string(), 512); }
};

TEST_F(Dispatch, RawImportOpensReadsNoHeaderAndCloses) {
    std::ofstream(dir / "raw.dat", std::ios::binary) << std::string(64, 'x');
    // The starting values are ones a successful open must not leave behind, so the checks below
    // show that the call itself set them.
    std::int64_t unit = -1, ierr = -1, ipos1 = 9, ipos2 = 9;
    std::string type(4, ' ');
    kx::open_import_file(unit, padded("OFFSET", 30), path("raw.dat"), type, 0, false, ipos1, ipos2, imp, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_GE(unit, 15);
    EXPECT_EQ(ipos1 + ipos2, 0);
    std::string name = padded("OFFSET", 30), text(800, 'z');
    std::int64_t cpu = 0, lglob = 0, lloc = 5;
    bool is_unsigned = false;
    // The text starts as 800 z's and lloc as 5; a format without a header must still blank the one
    // and zero the other, or values of an earlier file would shift the data position.
    kx::get_import_header(unit, name, path("raw.dat"), 1, imp, type, is_unsigned, text, cpu, lglob, lloc, false, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(text, std::string(800, ' '));
    EXPECT_EQ(lloc, 0);
    kx::close_import(unit, name, imp, ierr);
    EXPECT_EQ(ierr, 0);
}

TEST_F(Dispatch, TextImportIsNeverCreated) {
    std::int64_t unit = 0, ierr = 0, p1 = 0, p2 = 0;
    std::string type(4, ' ');
    kx::open_import_file(unit, padded("FORMATTED", 30), path("missing.txt"), type, 0, false, p1, p2, imp, ierr);
    // A failed open must also leave no empty file behind, hence the second check on the directory.
    EXPECT_EQ(ierr, 1);
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
}

TEST_F(Dispatch, UnknownNamesAndHeaderlessExports) {
    std::int64_t unit = 0, ierr = 0;
    std::string name = padded("QQQ", 30), text(800, ' '), type(4, ' ');
    std::int64_t cpu = 0, a = 0, b = 0;
    bool u = false;
    std::string out = printed([&] {
        kx::get_import_header(unit, name, path("x"), 1, imp, type, u, text, cpu, a, b, false, ierr);
    });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Unknown import image format: QQQ\n          (GET_IMPORT_HEADER)\n");
    out = printed([&] {
        kx::put_export_header(unit, padded("QQQ", 80), path("x"), imp, exp, text, type, u, ierr);
    });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Unknown export image format: QQQ\n          (PUT_EXPORT_HEADER)\n");
    // ierr still holds 1 from the refused name, so the 0 shows that a headerless export sets it to
    // success rather than leaving it alone.
    kx::put_export_header(unit, padded("RAW_I", 80), path("x"), imp, exp, text, type, u, ierr);
    EXPECT_EQ(ierr, 0);
}

TEST_F(Dispatch, RawExportAndRgbCount) {
    std::int64_t unit = 0, ierr = -1, icolor = 0;
    std::string status(8, ' ');
    kx::open_export_file(unit, padded("RAW_I", 80), path("out.raw"), exp, 4, 4, 1, 1, "REAL", status, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_GE(unit, 19);
    // The status keeps its eight characters, so the seven-letter word comes back with one blank.
    EXPECT_EQ(status, "UNKNOWN ");
    kx::close_export(unit, padded("RAW_I", 80), path("out.raw"), exp, 0, 0, 0, 1, icolor, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(fs::exists(dir / "out.raw"));

    // An RGB picture needs three colour images; closing with a count of 2 has to report an error
    // and still reset the unit, which is set to 1 here so that the 0 is visible.
    icolor = 2;
    unit = 1;
    const std::string out = printed([&] {
        kx::close_export(unit, padded("TIFF_RGB", 80), path("c.tif"), exp, 0, 0, 0, 1, icolor, ierr);
    });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(unit, 0);
    EXPECT_NE(out.find(" **ERROR: Too few RGB input images: 2\n          Output RGB TIFF is incorrect\n"),
              std::string::npos)
        << out;
}

}  // namespace
