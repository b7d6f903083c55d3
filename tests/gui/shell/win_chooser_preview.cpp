// The one-file chooser's preview panel: a PLT file as curves, a stack as a gallery, one-line images
// as curves through a temporary PLT file that is removed afterwards, a TIFF picture, nothing for
// other files; and the panel in a shown chooser.
#include "win_fixture.h"
#include "../viewers/pair_fixture.h"

#include "plot/plot_widget.h"
#include "viewers/chooser_preview.h"
#include "shell/globals.h"
#include "shell/widgets.h"
#include "viewers/gallery.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// A fresh folder, entered as the working directory, with a sample file for the kinds of preview.
// The tests use relative names, and the folder also shows whether a preview leaves temporary files
// behind.
class ChooserPreviewTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        connectChooserPreview();   // as the program does at start-up
        old_ = fs::current_path();
        // The process number keeps test programs that run side by side apart; the removal that
        // follows clears what an earlier process with the same number may have left.
        dir_ = fs::temp_directory_path() / ("kx_preview_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        std::ofstream("curve.plt") << "Title\nV\nH\n0 0 1\n1 1 1\n4 2 1\n";
        pair_fixture::PairSpec stack;
        stack.width = 8;
        stack.height = 6;
        stack.count = 3;
        pair_fixture::writePair("stack", stack, std::vector<double>(8 * 6 * 3, 1.0));
        pair_fixture::PairSpec lines;
        lines.width = 32;
        // A height of 1 is what sets this pair apart from the stack above: it is shown as curves,
        // not as a gallery. The 64 values are two lines of 32 points, each rising from 0 to 31.
        lines.height = 1;
        lines.count = 2;
        std::vector<double> values(64);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 32);
        pair_fixture::writePair("lines", lines, values);
        writeTiff("picture.tif", 40, 30);
        std::ofstream("notes.txt") << "text\n";
        std::ofstream("map.mrc") << std::string(2048, '\0');
        pair_fixture::writePair("half", stack, std::vector<double>(8 * 6 * 3, 1.0));
        // The pair is written whole first, so the header that stays is a proper one and the
        // missing image is the sole fault.
        fs::remove("half.img");
    }
    void TearDown() override {
        // The folder is left before it is removed, or the process would stand in a directory that
        // no longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
        DialogTest::TearDown();
    }
    static void writeTiff(const char* name, int w, int h) {
        TIFF* t = TIFFOpen(name, "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
        std::vector<unsigned char> row(static_cast<std::size_t>(w));
        for (int y = 0; y < h; ++y) {
            // A grey ramp along the row: at a width of 40 the last value is 39 * 6 = 234, which
            // fits a byte. From a width of 44 on the values would wrap.
            for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(x * 6);
            TIFFWriteScanline(t, row.data(), static_cast<unsigned>(y), 0);
        }
        TIFFClose(t);
    }
    // Counts the PLT files in the working directory other than the sample one, so it notices a
    // leftover only if the temporary file is made there.
    static int temporaryPlts() {
        int n = 0;
        for (const auto& e : fs::directory_iterator(".")) n += e.path().extension() == ".plt" && e.path().filename() != "curve.plt";
        return n;
    }
    fs::path old_, dir_;
};

TEST_F(ChooserPreviewTest, EachKindOfFileGetsItsPanel) {
    const struct {
        const char* path;
        PreviewKind kind;
    } cases[] = {{"curve.plt", PreviewKind::plot},  {"stack.hed", PreviewKind::gallery},
                 {"stack.img", PreviewKind::gallery}, {"lines.img", PreviewKind::lines},
                 {"picture.tif", PreviewKind::tiff}, {"notes.txt", PreviewKind::none},
                 {"missing.plt", PreviewKind::none},  {"missing.hed", PreviewKind::none}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The kind and the panel are asked for separately and have to agree: a file of kind none
        // must give no panel at all, and the others a panel with exactly one child.
        EXPECT_EQ(previewKindFor(c.path), c.kind);
        Fl_Group* panel = buildPreviewPanel(c.path, 500);
        if (c.kind == PreviewKind::none) {
            EXPECT_EQ(panel, nullptr);
            continue;
        }
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->w(), 500);
        EXPECT_EQ(panel->h(), kPreviewHeight);
        ASSERT_EQ(panel->children(), 1);
        Fl_Widget* content = panel->child(0);
        switch (c.kind) {
        case PreviewKind::plot:
        case PreviewKind::lines:
            EXPECT_NE(dynamic_cast<KorvexPlot*>(content), nullptr);
            break;
        case PreviewKind::gallery:
            EXPECT_NE(dynamic_cast<KorvexGallery*>(content), nullptr);
            break;
        // The TIFF case alone gets here, since none has already gone on to the next file.
        default:
            ASSERT_NE(dynamic_cast<Fl_Box*>(content), nullptr);
            ASSERT_NE(content->image(), nullptr);
            EXPECT_LE(content->image()->w(), 496);
            break;
        }
        // The panel belongs to the caller. Deleting a group deletes its children too, so content
        // may not be used after this.
        delete panel;
        // The one-line images' curve file is gone once plotted.
        EXPECT_EQ(temporaryPlts(), 0);
    }
    // A preview follows the selection, so files it cannot show, missing ones included, must not
    // bring up a message.
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// A file of another program's format, or a pair with a part missing, gets a panel that says so.
TEST_F(ChooserPreviewTest, FilesItCannotShowGetAPanelThatSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"map.mrc", "Not a KORVEX image file: map.mrc (convert it with FX2FX)"},
        {"half.hed", "KORVEX image density file does not exist (half.img)"},
    };
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        // The full path goes in, yet the expected text has the bare file name, which keeps the
        // message short enough for the panel.
        const std::string full = (dir_ / path).string();
        Fl_Group* panel = buildPreviewPanel(full, 470);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->w(), 470);
        EXPECT_EQ(panel->h(), kPreviewHeight);
        ASSERT_EQ(panel->children(), 1);
        auto* box = dynamic_cast<Fl_Box*>(panel->child(0));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->label(), nullptr);
        EXPECT_EQ(std::string(box->label()), text);
        // the text fits the panel at the largest font size the settings offer
        const int saved = FL_NORMAL_SIZE;
        // The font size is a global that counts when the panel is built, so the panel is made anew
        // under it. The old size returns straight afterwards, before a check can leave the test
        // early.
        FL_NORMAL_SIZE = 18;
        delete panel;
        panel = buildPreviewPanel(full, 470);
        FL_NORMAL_SIZE = saved;
        box = dynamic_cast<Fl_Box*>(panel->child(0));
        ASSERT_NE(box, nullptr);
        // The width passed to fl_measure is the one it wraps the text at, and both numbers come
        // back as the measured size. The 10 pixels less leave a margin for the label inside the
        // box.
        int tw = box->w() - 10, th = 0;
        // fl_measure works with the current font, so the box's own font and size are set first.
        fl_font(box->labelfont(), box->labelsize());
        fl_measure(box->label(), tw, th);
        EXPECT_LE(tw, box->w()) << box->label();
        EXPECT_LE(th, box->h());
        delete panel;
    }
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// The limit is inclusive: 680 against 1080 leaves 400 and fits, 681 does not. 500 against 768
// leaves 268 and is refused.
TEST_F(ChooserPreviewTest, OnlyAHighEnoughScreenShowsThePanel) {
    EXPECT_TRUE(previewFits(1080, 680));
    EXPECT_FALSE(previewFits(1080, 681));
    EXPECT_FALSE(previewFits(768, 500));
}

TEST_F(ChooserPreviewTest, TheShownChooserPreviewsTheSelection) {
    const bool saved = useStandardFileBrowser;
    useStandardFileBrowser = true;
    // Static because the timeout takes a plain function pointer: the lambda may not capture locals
    // but can use these. The starting values are ones the checks at the end reject, so a timeout
    // that found no chooser fails the test.
    static int extraChildren = -1;
    static int extraHeight = -1;
    static bool standardAfter = true;
    // Statics keep their values when the test is repeated in one process, so the two numbers are
    // set back.
    extraChildren = extraHeight = -1;
    // runFileChooser does not return while the chooser is shown, so the look at it has to come
    // from a timeout set beforehand.
    Fl::add_timeout(0.05, [](void*) {
        Fl_File_Chooser* chooser = shownFileChooser();
        if (!chooser) return;
        chooser->value("curve.plt");
        // The selection is set by code here, so the preview callback is called by hand.
        chooserPreview_cb(chooser, chooser);
        // add_extra hands back the widget it replaces; passing null takes the panel out so that it
        // can be examined, and the call below puts it in again.
        if (Fl_Widget* extra = chooser->add_extra(nullptr)) {
            extraChildren = static_cast<Fl_Group*>(extra)->children();
            extraHeight = extra->h();
            chooser->add_extra(extra);
        }
        standardAfter = chooser->preview() != 0;
        // A file without a panel gives the standard preview back.
        chooser->value("notes.txt");
        chooserPreview_cb(chooser, chooser);
        // Hiding the chooser lets runFileChooser return; without it the test would wait for a
        // user.
        chooser->hide();
    });
    FileChooserRequest request;
    request.directory = dir_.string();
    request.filter = "All (*)";
    request.preview = true;
    runFileChooser(request);
    useStandardFileBrowser = saved;
    EXPECT_EQ(extraChildren, 1);
    EXPECT_EQ(extraHeight, kPreviewHeight);
    EXPECT_FALSE(standardAfter);
}

}  // namespace
