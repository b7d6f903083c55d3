/*
 * Builds the page area between the window's top and bottom bars: a wizard with one child group per
 * page number, then the display, movie, plot and command pages. makeTable pairs the wizard pages'
 * pane rectangles with the functions that fill them; buildPages reads that table through pageTable
 * and has buildPane make the panes. The results are left in globals such as pagePanes and
 * outputDisplay. FLTK adds a new widget to whichever group is open, so the order of constructors
 * and end() calls decides both parent and drawing order.
 */
#include "app/pages.h"

#include "command/command_page.h"
#include "pages/corrpick/corrpick_page.h"
#include "pages/corrpick/refprep_page.h"
#include "pages/ctf/correct_ctf_page.h"
#include "pages/ctf/prepare_ctf_page.h"
#include "pages/fsc/end_page.h"
#include "pages/fsc/standalone_page.h"
#include "pages/fsc/wizard_page.h"
#include "pages/import/camera_page.h"
#include "pages/import/import_page.h"
#include "pages/movie/alignment_page.h"
#include "pages/movie/prepare_page.h"
#include "pages/mra/mra_page.h"
#include "pages/msa/msa_page.h"
#include "pages/msa1/msa1_page.h"
#include "pages/particles/particles_page.h"
#include "pages/particles/references_page.h"
#include "pages/picking/interactive_page.h"
#include "pages/picking/modulation_page.h"
#include "pages/refine3d/refine_page.h"
#include "pages/startup3d/select_page.h"
#include "pages/startup3d/startup_page.h"
#include "project/papers.h"
#include "project/project_page.h"
#include "project/start_cube.h"
#include "project/start_page.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/utilities.h"
#include "viewers/display_page.h"
#include "viewers/movie_page.h"
#include "viewers/plot_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Wizard.H>

#include <algorithm>
#include <sys/stat.h>

namespace {

const char* const kClosingText =
    "To reach this point you (more or less) followed the 'red' pipeline given by this Single Particles GUI.\n\n"
    "But note: A work flow used for cryo-EM data analysis must always be flexible. So you may want to "
    "refine/re-do some calculations in some of the windows or working with other commands provided by KORVEX. "
    "Press the 'Command' button to get the large variety of KORVEX commands.\n\n"
    "Once having finished the analysis here you will probably continue with Chimera (which can import KORVEX "
    "volumes), Phenix, REFMAC, Coot, PyMOL or ... to continue with model building and fitting atomic "
    "co-ordinates.";

// Returned still open: widgets created next go into it until the caller, or buildPane for a
// maker's result, calls end().
Fl_Group* downBoxGroup(int x, int y, int w, int h) {
    auto* group = new Fl_Group(x, y, w, h);
    group->box(FL_DOWN_BOX);
    return group;
}

// The closing page's left pane: a down box holding the closing line.
Fl_Group* makeFinalLeft(int x, int y, int w, int h) {
    auto* group = downBoxGroup(x, y, w, h);
    auto* line = new Fl_Box(x, y, w, h, "End of the KORVEX Single Particles guideline");
    line->box(FL_NO_BOX);
    line->labelfont(FL_BOLD);
    line->labelsize(FL_NORMAL_SIZE);
    line->tooltip(kClosingText);
    return group;
}

// The closing page's right pane: a large "?" over an inner group carrying the closing text.
Fl_Group* makeFinalRight(int x, int y, int w, int h) {
    auto* group = downBoxGroup(x, y, w, h);
    group->label("?");
    group->labelsize(92);
    group->align(FL_ALIGN_INSIDE);
    // This group has no box, so it does not paint over the "?" that its parent draws first. The
    // inset of 2 keeps it inside the parent's frame.
    auto* inner = new Fl_Group(x + 2, y + 2, w - 4, h - 4);
    inner->tooltip(kClosingText);
    inner->end();
    return group;
}

// The places of a page's three panes and its print-out panel.
struct PageGeometry {
    PaneRect left, middle, right, output;
};

// Sets the rectangles only and leaves makers and flags at their defaults. In the table an
// assignment from row() replaces the whole entry, so it has to come before the lines that set that
// page's makers and flags.
PageSpec row(PaneRect left, PaneRect middle, PaneRect right, PaneRect output) {
    PageSpec spec;
    spec.left.rect = left;
    spec.middle.rect = middle;
    spec.right.rect = right;
    spec.output = output;
    return spec;
}

PageSpec row(const PageGeometry& g) { return row(g.left, g.middle, g.right, g.output); }

// Rectangles are x, y, width and height in window coordinates. In g8 the left pane ends at 435 and
// the middle one starts at 445; the left pane's bottom is 485, and the output panel runs from 490
// to 840, level with the right pane (55 + 785). A change to a pane's height has to be carried over
// to the panel below it.
std::array<PageSpec, kWizardPages> makeTable() {
    std::array<PageSpec, kWizardPages> t{};
    // Page 0 is the start page, built by buildStartPage.
    // Pages of one layout share its geometry only: each row's makers are its own.
    const PageGeometry g8{{15, 55, 420, 430}, {445, 55, 345, 430}, {800, 55, 720, 785}, {15, 490, 775, 350}};
    const PageGeometry g10{{15, 55, 640, 380}, {665, 55, 280, 785}, {955, 55, 565, 785}, {15, 440, 640, 400}};
    // The columns of g10 with the left pane 20 shorter and the output panel 20 higher up and 20
    // taller, so both layouts end at 840.
    const PageGeometry g20{{15, 55, 640, 360}, {665, 55, 280, 785}, {955, 55, 565, 785}, {15, 420, 640, 420}};
    const PageGeometry g22{{15, 55, 420, 410}, {445, 55, 345, 410}, {800, 55, 720, 785}, {15, 470, 775, 370}};
    t[1] = row({15, 55, 410, 440}, {435, 55, 320, 440}, {765, 55, 755, 785}, {15, 500, 740, 340});
    t[1].right.innerGroup = true;
    t[1].left.make = makeImportMicrographLeft;
    t[1].middle.make = makeImportMicrographMiddle;
    t[1].right.make = makeImportMicrographRight;
    t[2] = row({15, 55, 410, 785}, {435, 55, 320, 785}, {765, 55, 755, 785}, {});
    t[2].right.innerGroup = true;
    t[2].left.make = makeProjectPageLeft;
    t[2].middle.make = makeProjectPageMiddle;
    t[2].right.make = makeProjectPageRight;
    t[3] = row({15, 55, 410, 380}, {435, 55, 320, 380}, {765, 55, 755, 785}, {15, 440, 740, 400});
    t[3].left.make = makeCameraCorrectionLeft;
    t[3].middle.make = makeCameraCorrectionMiddle;
    t[3].right.make = makeCameraCorrectionRight;
    // The middle pane runs the full height here, so the output panel is only as wide as the left
    // pane, 510.
    t[4] = row({15, 55, 510, 475}, {535, 55, 320, 785}, {865, 55, 655, 785}, {15, 535, 510, 305});
    t[4].left.make = makeMovieAlignmentLeft;
    t[4].middle.make = makeMovieAlignmentMiddle;
    t[4].right.make = makeMovieAlignmentRight;
    t[5] = row({15, 55, 410, 440}, {435, 55, 320, 440}, {765, 55, 755, 785}, {15, 500, 740, 340});
    t[5].right.innerGroup = true;
    t[5].left.make = makePrepareMicrographLeft;
    t[5].middle.make = makePrepareMicrographMiddle;
    t[5].right.make = makePrepareMicrographRight;
    t[6] = row({15, 55, 660, 380}, {685, 55, 280, 785}, {975, 55, 545, 785}, {15, 440, 660, 400});
    t[6].left.make = makePrepareCTFCorrectionLeft;
    t[6].middle.make = makePrepareCTFCorrectionMiddle;
    t[6].right.make = makePrepareCTFCorrectionRight;
    t[7] = row({15, 55, 640, 400}, {665, 55, 280, 785}, {955, 55, 565, 785}, {15, 460, 640, 380});
    t[7].left.make = makeCorrectCTFLeft;
    t[7].middle.make = makeCorrectCTFMiddle;
    t[7].right.make = makeCorrectCTFRight;
    t[8] = row(g8);
    t[8].left.make = makePickParticlesLeft;
    t[8].middle.make = makePickParticlesMiddle;
    t[8].right.make = makePickParticlesRight;
    t[9] = row(g8);
    t[9].left.make = makePickParticlesInteractiveLeft;
    t[9].middle.make = makePickParticlesInteractiveMiddle;
    t[9].right.make = makePickParticlesInteractiveRight;
    t[10] = row(g10);
    t[10].left.make = makePickParticlesPretreatLeft;
    t[10].middle.make = makePickParticlesPretreatMiddle;
    t[10].right.make = makePickParticlesPretreatRight;
    t[11] = row(g8);
    t[11].left.make = makePickPrepareCorrelationLeft;
    t[11].middle.make = makePickPrepareCorrelationMiddle;
    t[11].right.make = makePickPrepareCorrelationRight;
    t[12] = row(g10);
    t[12].left.make = makeCorrelationPickingLeft;
    t[12].middle.make = makeCorrelationPickingMiddle;
    t[12].right.make = makeCorrelationPickingRight;
    t[13] = row(g10);
    t[13].left.make = makePrepareParticleImagesLeft;
    t[13].middle.make = makePrepareParticleImagesMiddle;
    t[13].right.make = makePrepareParticleImagesRight;
    t[14] = row({15, 55, 640, 420}, {665, 55, 280, 785}, {955, 55, 565, 785}, {15, 480, 640, 360});
    t[14].left.make = makeFirstMSAandClassificationLeft;
    t[14].middle.make = makeFirstMSAandClassificationMiddle;
    t[14].right.make = makeFirstMSAandClassificationRight;
    t[15] = row(g10);
    t[15].left.make = make3DReconstructionExtractLeft;
    t[15].middle.make = make3DReconstructionExtractMiddle;
    t[15].right.make = make3DReconstructionExtractRight;
    t[16] = row(g10);
    t[16].left.make = make3DReconstructionStartUpLeft;
    t[16].middle.make = make3DReconstructionStartUpMiddle;
    t[16].right.make = make3DReconstructionStartUpRight;
    t[17] = row(g10);
    t[17].left.make = make3DReconstructionLeft;
    t[17].middle.make = make3DReconstructionMiddle;
    t[17].right.make = make3DReconstructionRight;
    t[18] = row({15, 55, 640, 480}, {665, 55, 280, 785}, {955, 55, 565, 785}, {15, 540, 640, 300});
    t[18].left.make = makeMSAandClassificationLeft;
    t[18].middle.make = makeMSAandClassificationMiddle;
    t[18].right.make = makeMSAandClassificationRight;
    t[19] = row({15, 55, 640, 400}, {665, 55, 280, 785}, {955, 55, 565, 785}, {15, 460, 640, 380});
    // The right pane's maker runs once outputDisplay[19] has been set, and the pane follows the
    // panel in the page's child order.
    t[19].rightAfterOutput = true;
    t[19].left.make = makeMultiReferenceAlignmentLeft;
    t[19].middle.make = makeMultiReferenceAlignmentMiddle;
    t[19].right.make = makeMultiReferenceAlignmentRight;
    t[20] = row(g20);
    t[20].left.make = makeMSAandClassification2Left;
    t[20].middle.make = makeMSAandClassification2Middle;
    t[20].right.make = makeMSAandClassification2Right;
    t[21] = row(g20);
    // With no makers set, buildPane gives this page three empty framed panes beside its output
    // panel.
    t[22] = row(g22);
    t[22].rightAfterOutput = true;
    t[22].left.make = makeVolcmpCorrelationLeft;
    t[22].middle.make = makeVolcmpCorrelationMiddle;
    t[22].right.make = makeVolcmpCorrelationRight;
    t[23] = row(g22);
    t[23].rightAfterOutput = true;
    t[23].left.make = makeVolcmpCorrelationStandaloneLeft;
    t[23].middle.make = makeVolcmpCorrelationStandaloneMiddle;
    t[23].right.make = makeVolcmpCorrelationStandaloneRight;
    t[24] = row(g22);
    // buildPages reads pagePanes[25] by number, so the closing page cannot move to another index
    // without a change there.
    t[25] = row({15, 55, 410, 240}, {435, 55, 320, 240}, {765, 55, 755, 785}, {15, 300, 740, 540});
    t[25].left.make = makeFinalLeft;
    t[25].middle.make = makeFinalMiddle;
    t[25].right.make = makeFinalRight;
    return t;
}

// A maker must create its group inside the open page group and return it. end() on the pane
// reopens the pane's parent, whether or not the maker closed its groups itself, so the next pane
// lands beside this one and not inside it.
Fl_Group* buildPane(const PaneSpec& spec) {
    const PaneRect& r = spec.rect;
    Fl_Group* pane = spec.make ? spec.make(r.x, r.y, r.w, r.h) : downBoxGroup(r.x, r.y, r.w, r.h);
    // innerGroup counts only for a pane without a maker; a maker builds its own content.
    if (spec.innerGroup && !spec.make) {
        auto* inner = new Fl_Group(r.x, r.y, r.w, r.h);
        inner->box(FL_DOWN_BOX);
        inner->end();
    }
    pane->end();
    return pane;
}

// stat() follows links, so a link to a regular file counts; a folder, a missing file or a path
// that cannot be reached gives false.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The title box of a page.
Fl_Box* titleBox(const std::string& text) {
    auto* title = new Fl_Box(15, 30, 300, 25);
    title->box(FL_NO_BOX);
    title->labelfont(FL_BOLD);
    title->labelsize(FL_NORMAL_SIZE + 3);
    title->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    // Copied because the text may be a temporary, as when buildViewerPage passes a plain char
    // pointer; label() would keep a pointer to freed memory.
    title->copy_label(text.c_str());
    return title;
}

// Returned open. Its flat box paints the whole page background in bc, and the callers here make it
// the resizable of the group around it, so that it grows with the page.
Fl_Group* innerPageGroup() {
    auto* inner = new Fl_Group(10, 30, 1520, 820);
    inner->box(FL_FLAT_BOX);
    inner->color(bc);
    return inner;
}

// Expects inner to be the open group. The cube and picture groups share one rectangle inside
// startPageWidgetsGroup, and the papers group lies over the same rectangle as that group's
// sibling. Picture and papers are hidden once built, so they do not cover the cube at first.
void buildStartPage(Fl_Group* inner) {
    startPageLeftBox = new KorvexStartPageLeft(15, 55, 410, 570);
    // With the left box at 55 and 570 high, this one starts at 635 and ends at 840, level with the
    // right side.
    startPageBottomBox = new KorvexStartPageBottom(15, startPageLeftBox->y() + startPageLeftBox->h() + 10, 410, 205);
    pagePanes[0][0] = startPageLeftBox;

    startPageWidgetsGroup = new Fl_Group(450, 55, 1050, 785);
    startPageCubeGroup = downBoxGroup(450, 55, 1050, 785);
    startPageCubeGroup->color(fl_rgb_color(139, 139, 139));
    buildStartCube();
    startPageCubeGroup->end();
    startPageImageGroup = downBoxGroup(450, 55, 1050, 785);
    startPageImage = new Fl_Box(460, 65, 1030, 765);
    startPageImage->align(FL_ALIGN_INSIDE);
    const std::string picture = returnExecutablePath() + "/" + startPictureName();
    if (fileExists(picture)) {
        // get() returns null for a file it cannot load, and otherwise a counted reference. A
        // usable picture keeps its reference in startPageSharedImage; one without size is released
        // at once. If there is no usable picture the box stays empty and the page is still built.
        if (Fl_Shared_Image* image = Fl_Shared_Image::get(picture.c_str())) {
            if (image->w() > 0 && image->h() > 0) {
                startPageSharedImage = image;
                showStartPicture();
            } else {
                image->release();
            }
        }
    }
    startPageImageGroup->end();
    startPageImageGroup->hide();
    startPageWidgetsGroup->end();

    startPagePapersGroup = downBoxGroup(450, 55, 1050, 785);
    startPagePapersGroup->end();
    startPagePapersGroup->hide();
    // A hidden group still counts for resizing: its rectangle takes the extra width, so the left
    // column keeps its 410.
    inner->resizable(startPagePapersGroup);
}

// A viewer page: a top-left and a bottom-left pane and a right pane with an inner group.
// A viewer page's three panes (top, bottom, right); a page without its own pane makers gets empty
// panes, the right one holding its raised inner group.
Fl_Group* buildViewerPage(const char* title, Fl_Group* panes[3], const PaneMaker makers[3] = nullptr) {
    // Fills the caller's array in the order top, bottom, right. The page is left hidden because it
    // covers the same 1520 by 820 area as the wizard.
    auto* page = new Fl_Group(10, 30, 1520, 820);
    Fl_Group* inner = innerPageGroup();
    titleBox(title);
    if (makers != nullptr) {
        // Unlike in buildPane, the results are not closed here, so each maker has to end its own
        // group; otherwise the next pane would be created inside it.
        panes[0] = makers[0](15, 55, 560, 100);
        panes[1] = makers[1](15, 160, 560, 680);
        panes[2] = makers[2](585, 55, 935, 785);
    } else {
        panes[0] = downBoxGroup(15, 55, 560, 100);
        panes[0]->end();
        panes[1] = downBoxGroup(15, 160, 560, 680);
        panes[1]->end();
        panes[2] = downBoxGroup(585, 55, 935, 785);
        auto* rightInner = new Fl_Group(590, 60, 925, 775);
        rightInner->box(FL_UP_BOX);
        rightInner->end();
        panes[2]->end();
    }
    inner->end();
    page->resizable(inner);
    page->end();
    page->hide();
    return page;
}

}  // namespace

// The table is made on the first call and kept until the program ends, so the reference stays
// valid.
const std::array<PageSpec, kWizardPages>& pageTable() {
    static const std::array<PageSpec, kWizardPages> table = makeTable();
    return table;
}

// The main window must be the open group, or the pages would not become its children. The wizard's
// loop comes first because the closing page's globals are read from the pagePanes it fills.
void buildPages() {
    iWizard = new Fl_Wizard(10, 30, 1520, 820);
    const auto& table = pageTable();
    for (int n = 0; n < kWizardPages; ++n) {
        // A page that takuMask leaves out still gets an empty child group, so a child's index in
        // the wizard is its page number. Skipping the group would shift the pages after it.
        auto* child = new Fl_Group(10, 30, 1520, 820);
        if (pageBuilt(takuMask, n)) {
            Fl_Group* inner = innerPageGroup();
            iTitle = titleBox(PLabel[n]);
            if (n == 0) {
                buildStartPage(inner);
            } else {
                const PageSpec& spec = table[n];
                pagePanes[n][0] = buildPane(spec.left);
                pagePanes[n][1] = buildPane(spec.middle);
                // Without the flag the right pane is made before the output panel, so its maker
                // cannot use outputDisplay[n] yet; with the flag it is made after.
                if (!spec.rightAfterOutput) pagePanes[n][2] = buildPane(spec.right);
                if (spec.output.present()) {
                    const PaneRect& r = spec.output;
                    outputDisplay[n] = new KorvexOutput(r.x, r.y, r.w, r.h);
                }
                if (spec.rightAfterOutput) pagePanes[n][2] = buildPane(spec.right);
            }
            inner->end();
            child->resizable(inner);
        }
        child->end();
    }
    iWizard->end();
    // The start page the only one shown from the first: a wizard hides its other pages only when
    // it is first drawn, and a click or key that comes with the window's first expose would reach
    // a later page's widgets over the start page.
    iWizard->value(iWizard->child(0));
    for (int i = 0; i < kWizardPages; ++i) childPID[i] = 0;
    korvexPaperBox = nullptr;
    theEndLeftBox = pagePanes[25][0];
    theEndMiddleBox = pagePanes[25][1];
    theEndRightBox = pagePanes[25][2];

    iDisplay = buildDisplayViewerPage();
    // No makers are passed, so the three panes come back empty and closed. buildMoviePanes takes
    // that array and therefore has to follow.
    iMovie = buildViewerPage("Movie", korvexFileMovie);
    buildMoviePanes(korvexFileMovie);
    const PaneMaker plotPanes[3] = {makeKorvexFilePlotTopLeft, makeKorvexFilePlotBottomLeft, makeKorvexFilePlotRight};
    iPlot = buildViewerPage("Plot", korvexFilePlotPanes, plotPanes);
    bindPlotToggle();

    iKorvex = new Fl_Group(10, 30, 1520, 820);
    Fl_Group* inner = innerPageGroup();
    titleBox(commandPageTitle());
    // The initialiser gives the rectangle, the maker and the innerGroup flag. The single pane
    // takes the whole width, 15 to 1525, and going through buildPane closes the maker's group.
    korvexKorvexCommand = buildPane(PaneSpec{{15, 55, 1510, 785}, makeKorvexCommandPane, false});
    inner->end();
    iKorvex->resizable(inner);
    iKorvex->end();
    iKorvex->hide();
}
