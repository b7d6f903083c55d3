// The header of each object written in the suite's format: names, program text, the list files
// of defocus, microscope values and micrograph numbers, and their ends.
#include "fx2fx/fx2fx_header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"

namespace {

namespace fs = std::filesystem;

using kx::testing_common::printed;

// The answers of one run and the state the calls carry from object to object.
struct HeaderRun {
    // Strings are created at full width, because the tests compare name2 with all 80 characters,
    // blanks included.
    std::string file_import = std::string(512, ' ');
    std::string name_import = std::string(30, ' ');
    bool text_file = false, text_fx2fx = false, text_list = false;
    std::string list_name = std::string(512, ' ');
    std::int64_t text_unit = 0;
    std::string text_head = std::string(800, ' ');
    std::int64_t frames = 0;
    bool set_defocus = false, defocus_list = false;
    std::int64_t defocus_unit = 0;
    double d1 = 0, d2 = 0, da = 0;
    bool set_em = false, em_list = false;
    std::int64_t em_unit = 0;
    double voltage = 0, focdist = 0, sphaber = 0, aperture = 0;
    bool set_mident = false, mident_list = false;
    std::int64_t mident_unit = 0;
    std::int64_t mnumber = 0;
    // Unlike exp, imp is not cleared between calls, so a value a test puts into its header holds
    // for all later objects of the run.
    kx::FormatHeaderBuffer imp, exp;
    std::string name1 = std::string(80, ' '), name2 = std::string(80, ' ');
    std::string progdat = std::string(52, ' ');
    std::string history1 = std::string(228, ' '), history2 = std::string(228, ' ');
    std::int64_t ierr = -1;
    std::string out;

    // Clears the export header first, so what real() and integer() read afterwards comes from this
    // call alone. The switches, units and values are handed over as members and keep what the call
    // changed, which is how the end of a list at one object affects the next.
    void call(std::int64_t imn) {
        exp.clear();
        out = printed([&] {
            kx::set_export_korvex_header(imn, file_import, name_import, text_file, text_fx2fx, text_list, list_name,
                                         text_unit, text_head, frames, set_defocus, defocus_list, defocus_unit, d1,
                                         d2, da, set_em, em_list, em_unit, voltage, focdist, sphaber, aperture,
                                         set_mident, mident_list, mident_unit, mnumber, imp, exp, name1, name2,
                                         progdat, history1, history2, ierr);
        });
    }
    // The lookup fills a real and an integer result together; this reads the real one and
    // integer() the other, so the caller must pick the one that suits the label.
    double real(std::string_view label) const {
        double r = 0;
        std::int64_t i = 0;
        kx::get_from_idat(exp.head, label, r, i);
        return r;
    }
    std::int64_t integer(std::string_view label) const {
        double r = 0;
        std::int64_t i = 0;
        kx::get_from_idat(exp.head, label, r, i);
        return i;
    }
};

// Replaces the content but keeps the field's width: a short value is filled with blanks, a long
// one cut.
void set(std::string& field, std::string_view value) {
    const std::size_t n = field.size();
    field.assign(value);
    field.resize(n, ' ');
}

class ExportHeader : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kx_exphead_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of its statement, so the content is on disk before
    // the file is opened for reading. Use the returned unit and not 40, since one test holds three
    // lists open at once. The check is an EXPECT because a fatal assertion cannot stand in a
    // function that returns a value.
    std::int64_t open_list(const std::string& name, const std::string& content) {
        const fs::path p = dir / name;
        std::ofstream(p) << content;
        std::int64_t unit = 40;
        std::int64_t ierr = 0;
        kx::open_text(unit, p.string(), "OLD", true, false, ierr);
        EXPECT_EQ(ierr, 0);
        return unit;
    }
};

TEST_F(ExportHeader, ImageNamesAndProgramText) {
    struct Case {
        std::size_t length;
        bool file, fx2fx;
        std::string expected;
    };
    // The lengths sit around the 80 characters of name2. 72 plus the 8 of " (fx2fx)" fills it
    // exactly; 75 would need 83, so the suffix is dropped; 90 keeps its last 77 behind "...",
    // which loses just the 13 x's.
    const std::string n72(72, 'a'), n75(75, 'b'), n90 = std::string(13, 'x') + std::string(77, 'c');
    const Case cases[] = {
        {72, false, true, n72 + " (fx2fx)"},
        {75, false, true, n75},
        {90, false, true, "..." + std::string(77, 'c')},
        {75, true, false, n75},
        {90, true, false, "..." + std::string(77, 'c')},
    };
    for (const Case& c : cases) {
        // A new run for each case, so no name or switch carries over from the one before.
        HeaderRun run;
        set(run.file_import, c.length == 72 ? n72 : c.length == 75 ? n75 : n90);
        run.text_file = c.file;
        run.text_fx2fx = c.fx2fx;
        run.call(3);
        std::string expected = c.expected;
        expected.resize(80, ' ');
        EXPECT_EQ(run.name2, expected) << c.length;
        EXPECT_EQ(run.progdat.substr(0, 6), "FX2FX ");
        EXPECT_EQ(run.integer("IMN"), 3);
    }
    // With this import format the header text supplies both the name and the tag in the program
    // text, although neither text switch is set. The blank that ends each expected prefix shows
    // that nothing follows "A1".
    HeaderRun fabosa;
    set(fabosa.name_import, "TIFF_FABOSA");
    set(fabosa.text_head, "A1");
    fabosa.call(1);
    EXPECT_EQ(fabosa.progdat.substr(0, 13), "FX2FX(A1/A1) ");
    EXPECT_EQ(fabosa.name2.substr(0, 3), "A1 ");
}

TEST_F(ExportHeader, ListsLineByLineAndTheirEnds) {
    HeaderRun run;
    run.set_defocus = run.defocus_list = true;
    // The second line has two numbers, yet only the first counts: the second defocus is taken only
    // together with the angle, as on line three.
    run.defocus_unit = open_list("defocus.txt", "12000\n12000 13000\n12000 13000 45\n");
    run.set_em = run.em_list = true;
    // Voltages in the list are in kilovolts and reach the header in volts, 300 as 300000. A line
    // with two numbers gives the voltage alone; with three, focal distance and spherical
    // aberration follow, and a fourth adds the aperture.
    run.em_unit = open_list("em.txt", "300 2.7\n300 2.7 2.0\n200 2.7 2.0 30\n");
    run.set_mident = run.mident_list = true;
    // Micrograph numbers are rounded to the nearest integer, halves away from zero: 17.5 becomes
    // 18 and -3.5 becomes -4.
    run.mident_unit = open_list("mident.txt", "17.5\n-3.5\n4\n");
    struct Expect {
        double d1, d2, da, voltage, focdist, sphaber, aperture;
        std::int64_t mnumber;
    };
    const Expect expect[] = {
        {12000, 0, 0, 300000, 0, 0, 0, 18},
        {12000, 0, 0, 300000, 2.7, 2.0, 0, -4},
        {12000, 13000, 45, 200000, 2.7, 2.0, 30, 4},
    };
    for (std::int64_t k = 0; k < 3; ++k) {
        // Each call takes one line from each of the three lists, so the calls must run in the
        // order of the expected rows.
        run.call(k + 1);
        const Expect& e = expect[k];
        EXPECT_EQ(run.ierr, 0);
        EXPECT_EQ(run.real("DEFOCUS1"), e.d1) << k;
        EXPECT_EQ(run.real("DEFOCUS2"), e.d2) << k;
        EXPECT_EQ(run.real("DEFANGLE"), e.da) << k;
        EXPECT_EQ(run.real("VOLTAGE"), e.voltage) << k;
        // 2.7 has no exact binary form, so these two are compared within a few units of the last
        // place, while the whole numbers must match exactly.
        EXPECT_DOUBLE_EQ(run.real("FOCDIST"), e.focdist) << k;
        EXPECT_DOUBLE_EQ(run.real("SPHABER"), e.sphaber) << k;
        EXPECT_EQ(run.real("APERTURE"), e.aperture) << k;
        EXPECT_EQ(run.integer("MIDENT"), e.mnumber) << k;
        EXPECT_EQ(run.out, "");
    }
    // The fourth object: each list has ended; the warnings once, the values off for the run.
    run.call(4);
    EXPECT_NE(run.out.find(" **WARNING: Cannot read (new) defocus values from input list file\n"
                           "            No defocus values will be written to headers any more\n"
                           "            Current output location number = 4\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Cannot read (new) EM values"), std::string::npos);
    EXPECT_NE(run.out.find("Cannot read (new) micrograph ID"), std::string::npos);
    // The call switches the values off in the run's own members, and that is what keeps the next
    // object from trying the ended lists again.
    EXPECT_FALSE(run.set_defocus || run.defocus_list || run.set_em || run.em_list || run.set_mident);
    // The last defocus read, 12000, is not repeated for objects beyond the end of the list.
    EXPECT_EQ(run.real("DEFOCUS1"), 0.0);
    // Silence at the fifth object shows that the warnings come once and not for every further
    // object.
    run.call(5);
    EXPECT_EQ(run.out, "");
}

TEST_F(ExportHeader, DialogueValuesTextListAndFrames) {
    HeaderRun run;
    // Without the list switches the values are taken from the members as they stand. The voltage
    // is already in volts here and is not multiplied by 1000 as a list entry is.
    run.set_em = true;
    run.voltage = 300000;
    run.focdist = 2.7;
    run.set_defocus = true;
    run.d1 = 15000;
    run.text_list = true;
    run.text_unit = open_list("names.txt", "first micrograph\n");
    run.frames = 1;
    run.imp.head.idat(74) = 7;  // NUMFRAME of the import stays with a single frame
    run.call(1);
    EXPECT_EQ(run.real("VOLTAGE"), 300000);
    EXPECT_EQ(run.real("DEFOCUS1"), 15000);
    // The text has 16 characters; the 17th, a blank, shows that the line ends there without its
    // line break.
    EXPECT_EQ(run.name2.substr(0, 17), "first micrograph ");
    EXPECT_EQ(run.integer("NUMFRAME"), 7);
    run.frames = 5;
    run.call(2);  // the text list has ended
    // When the text list runs out the name becomes blank instead of keeping the previous object's
    // text, and the run goes on: a warning, with ierr still 0.
    EXPECT_EQ(run.name2, std::string(80, ' '));
    EXPECT_NE(run.out.find("**WARNING: No (new) header text found in input list file"), std::string::npos);
    // The import header still says 7, but a frame count above one from the run takes its place.
    EXPECT_EQ(run.integer("NUMFRAME"), 5);
    EXPECT_EQ(run.ierr, 0);
}

}  // namespace
