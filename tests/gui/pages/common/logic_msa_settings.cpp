// The one reader of the MSA pages' run settings: every widget read into its setting, a widget a
// page does not have leaving the default, the refinement only with the alignment, and the file
// pane hidden read as "not parallel".
#include "pages/common/msa_settings.h"

#include "shell/widgets.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Value_Input.H>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Holds a file pane with its three name fields and the table of widget pointers the reader is
// given. The tests fill in only the pointers they need, so a pointer left unset stands for a page
// without that widget. The pane owns every widget made here; the table merely refers to them.
class MsaSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no current group the new pane gets no parent. A group left current would adopt it
        // and delete it a second time, after the unique_ptr.
        Fl_Group::current(nullptr);
        pane = std::make_unique<Fl_Group>(0, 0, 600, 600);
        // Creating the pane made it the current group, so these fields become its children until
        // end() and are deleted with it.
        input = new KorvexInpFile(0, 0, 300, 40, nullptr, false, false, true, false, false);
        original = new KorvexInpFile(0, 0, 300, 40, nullptr, false, false, true, false, false);
        localName = new KorvexOutFile(0, 0, 200, 25);
        pane->end();
        Fl_Group::current(nullptr);
        pane->show();
        input->text("parts");
        original->text("originals");
        localName->text("/scratch/kx");
        w.filePane = pane.get();
        w.input = input;
        w.original = original;
        w.localName = localName;
    }
    // A widget of the pane.
    template <class W>
    W* add(int w, int h) {
        // Reopens the pane so that the new widget becomes its child and needs no delete of its
        // own. Closing it again keeps widgets made later from landing in it by accident.
        pane->begin();
        auto* made = new W(0, 0, w, h);
        pane->end();
        Fl_Group::current(nullptr);
        return made;
    }
    Fl_Check_Button* button(bool on) {
        auto* b = add<Fl_Check_Button>(10, 10);
        b->value(on ? 1 : 0);
        return b;
    }
    Fl_Value_Input* field(double v) {
        auto* f = add<Fl_Value_Input>(50, 20);
        // FLTK stores a value set this way without clamping it, so 33 or 0.05 are both kept
        // whatever the field's range is.
        f->value(v);
        return f;
    }
    KorvexSpinner* spinner(double v) {
        auto* s = add<KorvexSpinner>(150, 20);
        // The range is set before the value and is wide enough for all the counts used in these
        // tests.
        s->spinner()->range(0, 1000);
        s->spinner()->value(v);
        return s;
    }
    std::unique_ptr<Fl_Group> pane;
    KorvexInpFile* input = nullptr;
    KorvexInpFile* original = nullptr;
    KorvexOutFile* localName = nullptr;
    MsaSettingsWidgets w;
};

TEST_F(MsaSettingsTest, EachWidgetIsReadIntoItsSetting) {
    // each value its own, each switch the opposite of its default
    w.hermitian = button(true);
    // The numbers differ from one another so that two settings read from each other's widgets
    // would show, such as topY (24) and bottomX (25). A switch left at its default would pass even
    // if it were never read.
    w.innerRadius = field(0.05);
    w.outerRadius = field(0.7);
    w.circular = button(false);
    w.centred = button(false);
    w.centreX = field(11);
    w.centreY = field(12);
    w.radius = field(0.6);
    w.width = field(21);
    w.height = field(22);
    w.topX = field(23);
    w.topY = field(24);
    w.bottomX = field(25);
    w.bottomY = field(26);
    w.modulation = button(false);
    w.euclidian = button(true);
    w.eigen = spinner(7);
    w.iterations = spinner(31);
    w.hac = button(false);
    w.kmeans = button(true);
    w.classEigen = spinner(5);
    w.classes = spinner(17);
    w.fraction = field(0.25);
    w.automask = button(true);
    w.automaskThreshold = field(33);
    // The alignment has to be on here, or the refinement set next would be read as off.
    w.align = button(true);
    w.refine = button(true);
    w.refineIterations = spinner(4);
    w.remove = button(true);
    w.tooFew = button(true);
    w.minimal = spinner(9);
    w.badQuality = button(true);
    w.sigmaCheck = button(true);
    w.sigma = field(2.5);
    w.bandpass = button(true);
    w.low = field(0.02);
    w.high = field(0.45);
    w.parallel = button(true);
    w.nodes = spinner(6);
    w.localFile = button(true);
    const MsaRunSettings s = readMsaRunSettings(w);
    EXPECT_EQ(s.input, "parts");
    EXPECT_EQ(s.original, "originals");
    EXPECT_TRUE(s.hermitian);
    EXPECT_DOUBLE_EQ(s.innerRadius, 0.05);
    EXPECT_DOUBLE_EQ(s.outerRadius, 0.7);
    EXPECT_FALSE(s.circular);
    EXPECT_FALSE(s.centred);
    // Both arrays must list the fields in the same order, since they are compared by index; a
    // failure prints that index, so 6 means topY.
    const double mask[] = {s.centreX, s.centreY, s.radius, s.width, s.height, s.topX, s.topY, s.bottomX, s.bottomY};
    const double typed[] = {11, 12, 0.6, 21, 22, 23, 24, 25, 26};
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(mask[i], typed[i]) << i;
    EXPECT_FALSE(s.modulation);
    EXPECT_TRUE(s.euclidian);
    EXPECT_EQ(s.eigen, 7);
    EXPECT_EQ(s.iterations, 31);
    EXPECT_FALSE(s.hac);
    EXPECT_TRUE(s.kmeans);
    EXPECT_EQ(s.classEigen, 5);
    EXPECT_EQ(s.classes, 17);
    EXPECT_DOUBLE_EQ(s.fraction, 0.25);
    EXPECT_TRUE(s.automask);
    EXPECT_DOUBLE_EQ(s.automaskThreshold, 33);
    EXPECT_TRUE(s.align);
    EXPECT_TRUE(s.refine);
    EXPECT_EQ(s.refineIterations, 4);
    // The four switches share one check, so a failure does not tell which of them was not read.
    EXPECT_TRUE(s.remove && s.tooFew && s.badQuality && s.sigmaCheck);
    EXPECT_EQ(s.minimal, 9);
    EXPECT_DOUBLE_EQ(s.sigma, 2.5);
    EXPECT_TRUE(s.bandpass);
    EXPECT_DOUBLE_EQ(s.low, 0.02);
    EXPECT_DOUBLE_EQ(s.high, 0.45);
    // No widget of its own stands behind this one: it comes from the pane in w.filePane, which
    // SetUp has shown.
    EXPECT_TRUE(s.leftShown);
    EXPECT_TRUE(s.parallel);
    EXPECT_EQ(s.nodes, 6);
    EXPECT_TRUE(s.localFile);
    // The name was typed in SetUp; it is read as it stands, without a file of that name having to
    // exist.
    EXPECT_EQ(s.localName, "/scratch/kx");
}

TEST_F(MsaSettingsTest, MissingWidgetsKeepTheDefaultsAndTheRefinementNeedsTheAlignment) {
    // the pages of the second MSA have no alignment switch: its refinement is not read as on
    w.refine = button(true);
    MsaRunSettings s = readMsaRunSettings(w);
    // Comparing with a freshly made settings object keeps this test valid when a default changes;
    // only the rule that a missing widget leaves the default is fixed here.
    const MsaRunSettings d;
    EXPECT_FALSE(s.align);
    EXPECT_FALSE(s.refine);
    EXPECT_EQ(s.circular, d.circular);
    EXPECT_EQ(s.modulation, d.modulation);
    EXPECT_EQ(s.eigen, d.eigen);
    EXPECT_EQ(s.nodes, d.nodes);
    EXPECT_DOUBLE_EQ(s.high, d.high);
    // no input fields at all: empty names
    w.input = w.original = nullptr;
    // Only the pointers are cleared. The fields stay children of the pane and are still deleted
    // with it.
    w.localName = nullptr;
    // The settings are a snapshot, so the widgets have to be read again after the table changes.
    s = readMsaRunSettings(w);
    EXPECT_EQ(s.input, "");
    EXPECT_EQ(s.original, "");
    EXPECT_EQ(s.localName, "");
    // the file pane hidden
    pane->hide();
    // The table still points to the pane; its visibility alone turns this setting off.
    EXPECT_FALSE(readMsaRunSettings(w).leftShown);
}

}  // namespace
