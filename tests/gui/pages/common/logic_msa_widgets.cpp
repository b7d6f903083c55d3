// What the MSA pages' widgets share: the nine mask fields read into and written from the plain
// mask, the field a widget is and the radius's text; the input a field read, the scratch choice
// and a label's size.
#include "pages/common/msa_widgets.h"

#include "../../viewers/pair_fixture.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Value_Input.H>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the tests a full set of mask widgets. The group owns them, while f holds plain pointers
// that are valid as long as the group lives.
class MsaMaskFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fl_Group::current(nullptr);
        group = std::make_unique<Fl_Group>(0, 0, 300, 300);
        f.centred = new Fl_Check_Button(0, 0, 10, 10);
        // The loop goes over the addresses of the pointers, so that each member of f is set to a
        // widget of its own and not just a copy of the pointer.
        for (Fl_Value_Input** v : {&f.centreX, &f.centreY, &f.radius, &f.width, &f.height, &f.topX, &f.bottomX, &f.topY,
                                   &f.bottomY})
            *v = new Fl_Value_Input(0, 0, 50, 20);
        group->end();
        Fl_Group::current(nullptr);
    }
    std::unique_ptr<Fl_Group> group;
    MsaMaskFields f;
};

TEST_F(MsaMaskFieldsTest, EachFieldIsReadAndWrittenWithItsLimits) {
    MsaMask mask;
    double n = 1;
    for (MaskField k : {MaskField::centreX, MaskField::centreY, MaskField::radius, MaskField::width, MaskField::height,
                        MaskField::topX, MaskField::bottomX, MaskField::topY, MaskField::bottomY}) {
        // The order is value, minimum, maximum. Counting from 1, topX is the sixth field and gets
        // {6, 5, 106}, and bottomY the ninth with {9, 8, 109}.
        mask.field(k) = {n, n - 1, n + 100};   // a value of each field of its own
        n += 1;
    }
    mask.bottomY.value = 500;   // beyond its maximum: written as it stands
    f.write(mask);
    EXPECT_EQ(f.bottomY->value(), 500);
    // The minimum written for topX, 6 - 1, shows that the limits reach the widget along with the
    // value.
    EXPECT_EQ(f.topX->minimum(), 5);
    // The limits come back from the widgets too. bottomY returns as 500 with its maximum still
    // 109, so neither writing nor reading clamps it.
    MsaMask back = f.read();
    for (MaskField k : {MaskField::centreX, MaskField::radius, MaskField::topY, MaskField::bottomY}) {
        EXPECT_EQ(back.field(k).value, mask.field(k).value);
        EXPECT_EQ(back.field(k).min, mask.field(k).min);
        EXPECT_EQ(back.field(k).max, mask.field(k).max);
    }
    // which field a widget is: the corners are told apart, other widgets are none
    MaskField which = MaskField::radius;
    // The answer comes in two parts: the return value tells whether the widget is a mask field,
    // and the second argument receives which one. It starts as radius, so a call that left it
    // untouched would fail the next check.
    EXPECT_TRUE(f.which(f.bottomX, which));
    EXPECT_EQ(which, MaskField::bottomX);
    EXPECT_TRUE(f.which(f.topY, which));
    EXPECT_EQ(which, MaskField::topY);
    EXPECT_FALSE(f.which(f.centred, which));
    EXPECT_FALSE(f.which(nullptr, which));
}

// Pixels are cut, not rounded: 12.7 shows as 12. A value of exactly 1 still counts as a fraction
// and shows as 1.000.
TEST_F(MsaMaskFieldsTest, ARadiusInPixelsShowsNoDecimalsAFractionThree) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{12.7, "12"}, {32, "32"}, {0.5, "0.500"}, {1, "1.000"}};
    for (const auto& c : cases) {
        f.radius->value(c.value);
        // This has to follow the setting of the value, because FLTK rewrites the text of the input
        // whenever the value changes.
        showMsaRadius(f.radius);
        // The text is taken from the inner input, as value() gives the stored number and not what
        // the user sees.
        EXPECT_STREQ(f.radius->input.value(), c.text) << c.value;
        EXPECT_EQ(f.radius->value(), c.value);   // the field keeps its value
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Alerts kept, not shown.
class KeptAlerts : public DialogLayer {
public:
    // Keeping the messages lets a test count them and needs no window or user to answer.
    void alert(const std::string& message) override { alerts.push_back(message); }
    std::vector<std::string> alerts;
};

// A working folder of its own with an installation root whose logical-name file names a scratch
// directory.
class MsaWidgetsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char stem[] = "/tmp/kx_msa_widgets_XXXXXX";
        base = ::mkdtemp(stem);
        old = fs::current_path();
        fs::current_path(base);
        fs::create_directories(base + "/root/Scratch");
        std::ofstream(base + "/root/lognames_unx.drv") << "local: $KORVEX_ROOT/Scratch/\n";
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* r = std::getenv("KORVEX_ROOT")) oldRoot = r;
        ::setenv("KORVEX_ROOT", (base + "/root").c_str(), 1);
        iPrefix = "pre";
        Fl_Group::current(nullptr);
        // The dialog layer now points into this fixture, so TearDown must take it back before the
        // fixture is destroyed.
        setDialogLayer(&alerts);
    }
    void TearDown() override {
        setDialogLayer(nullptr);
        // An empty oldRoot stands for a variable that was not set, so it is removed again instead
        // of being left empty.
        if (oldRoot.empty()) ::unsetenv("KORVEX_ROOT");
        else ::setenv("KORVEX_ROOT", oldRoot.c_str(), 1);
        // The process leaves the folder before it is deleted; otherwise later tests would start in
        // a directory that is gone.
        fs::current_path(old);
        fs::remove_all(base);
        iPrefix.clear();
    }
    std::string base, oldRoot;
    fs::path old;
    KeptAlerts alerts;
};

TEST_F(MsaWidgetsFolder, TheInputIsWhatItsFieldRead) {
    pair_fixture::PairSpec spec;
    spec.width = 64;    // pixels per line
    spec.height = 32;   // lines
    spec.count = 3;
    // This header word is the one that comes back as the particle size, 40, in the first case
    // below.
    spec.words[75] = 40;
    pair_fixture::writePair("parts", spec);
    // An empty header file and an image of one byte: the pair exists, but there is no header to
    // read, so it counts as one image with no lines or pixels and is not usable.
    std::ofstream("bare.hed");
    std::ofstream("bare.img") << "x";
    KorvexInpFile field(0, 0, 400, 40, nullptr, false, true, true, false, false);
    const struct {
        const char* name;
        bool exists, header;
        std::int64_t images, lines, pixels, particle;
    } cases[] = {
        {"parts", true, true, 3, 32, 64, 40},
        {"bare", true, false, 1, 0, 0, 0},
        {"none", false, false, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field.text(c.name);
        const MsaInput in = msaInputOf(&field);
        EXPECT_EQ(in.exists, c.exists);
        EXPECT_EQ(in.header, c.header);
        EXPECT_EQ(in.images(), c.images);
        EXPECT_EQ(in.lines, c.lines);
        EXPECT_EQ(in.pixels, c.pixels);
        EXPECT_EQ(in.particle, c.particle);
        EXPECT_EQ(in.usable(), c.header);
    }
    // A null field reads as an input that does not exist, and like the missing pair it raises no
    // alert.
    EXPECT_FALSE(msaInputOf(nullptr).exists);
    ASSERT_EQ(alerts.alerts.size(), 1u);   // the header too small to read, said once
}

TEST_F(MsaWidgetsFolder, TheScratchChoiceNamesAndUnlocksTheField) {
    KorvexOutFile field(0, 0, 200, 25);
    // The folder is the "local" entry of the logical-name file with KORVEX_ROOT filled in,
    // followed by the prefix from SetUp and the process id.
    const std::string proposed = base + "/root/Scratch/pre_scr_" + std::to_string(::getpid()) + "_";
    applyScratchChoice(&field, true);
    EXPECT_EQ(field.text(), proposed);
    EXPECT_FALSE(field.input->readonly());
    EXPECT_EQ(field.input->color(), field.editableColour);
    // Switching the choice off locks and recolours the field but leaves the name in it.
    applyScratchChoice(&field, false);
    EXPECT_EQ(field.text(), proposed);
    EXPECT_TRUE(field.input->readonly());
    EXPECT_EQ(field.input->color(), field.readOnlyColour);
    // A name already in the field wins over the proposal when the choice is switched on again.
    field.text("/elsewhere/mine");
    applyScratchChoice(&field, true);
    EXPECT_EQ(field.text(), "/elsewhere/mine");
}

TEST(MsaWidgetsLabel, WithoutADisplayTheSizeIsEstimatedFromTheLongestLine) {
    int w = 0, h = 0;
    // The longest line has 4 characters, each taken as 6/10 of the size 10, which gives a width of
    // 24. The height counts both lines at 13 each, 26 in all.
    measureLabel("ab\nabcd", FL_HELVETICA, 10, w, h);
    EXPECT_EQ(w, 4 * 10 * 6 / 10);
    EXPECT_EQ(h, 2 * 13);
}

}  // namespace
