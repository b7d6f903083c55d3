// The multi-line form of the input-file field (its text editor needs a display), and the single-line
// form typed into.
#include "../shell/win_fixture.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/fl_draw.H>

#include <filesystem>
#include <memory>

#include "pair_fixture.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"

using namespace wintest;
using namespace pair_fixture;

namespace {

class InpFileMultiLine : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        old_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "kx_win_fields_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        DialogTest::TearDown();
    }
    std::filesystem::path old_, dir_;
};

int notified = 0;
void countNotify(Fl_Widget*, void*) { ++notified; }

}  // namespace

TEST_F(InpFileMultiLine, SettingTheTextReadsTheHeaderAndNotifies) {
    PairSpec s;
    s.height = 128;
    s.width = 128;
    s.words = {{2, 191}, {61, 64}, {62, 3}};
    spitBytes("vol.hed", headerBytes(s));
    spitBytes("vol.img", "");
    KorvexInpFile field(0, 0, 400, 80, "Files", true, true, false, false, true);
    ASSERT_EQ(field.input, nullptr);
    ASSERT_NE(field.buffer, nullptr);
    Fl_Box notify(0, 0, 1, 1);
    notify.callback(countNotify);
    field.notifyWidget = &notify;
    notified = 0;
    field.text("vol");
    EXPECT_EQ(field.text(), "vol");
    EXPECT_STREQ(field.summary->label(), "Size = 128x128x64, Volumes = 3");
    EXPECT_EQ(notified, 1);
    // a name without a header: the summary of the pair before does not stay beside it
    field.text("nosuch");
    EXPECT_STREQ(field.summary->label(), "");
    EXPECT_EQ(notified, 2);
    field.text("vol");
    EXPECT_STREQ(field.summary->label(), "Size = 128x128x64, Volumes = 3");
    field.ReadOnly(true);
    EXPECT_EQ(field.editor->color(), 49u);
}

TEST_F(InpFileMultiLine, AHeaderThatCannotBeReadIsReadAndAlertedOnce) {
    spitBytes("cut.hed", std::string(100, '\0'));
    spitBytes("cut.img", "");
    PairSpec s;
    s.width = s.height = 8;
    spitBytes("good.hed", headerBytes(s));
    spitBytes("good.img", std::string(8 * 8 * 4, '\0'));
    KorvexInpFile field(0, 0, 400, 40, "File", false, true, true, false, false);
    // A notify that reads the header whenever the field holds none, as the pages' notifies do.
    static KorvexInpFile* shown = nullptr;
    shown = &field;
    Fl_Box notify(0, 0, 1, 1);
    notify.callback([](Fl_Widget*, void*) {
        if (++notified > 50) return;
        const bool held = shown->header != nullptr && shown->header->file.headerWords != nullptr;
        if (!held && !shown->headerUnreadable()) shown->readHeader();
        shown->readHeader();   // asked again from inside the notify: nothing more
    });
    field.notifyWidget = &notify;
    notified = 0;
    field.text("cut");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Too small file: cut.hed"});
    EXPECT_TRUE(field.headerUnreadable());
    // Another name is read as before.
    field.text("good");
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(field.headerUnreadable());
    EXPECT_EQ(dialogs_.alerts.size(), 1u);
}

// A name typed into the single-line field a key at a time: every change but to the empty text tells
// the notify widget, the summary stays empty while the name names no pair, and the last key, which
// completes the name of a header, brings its summary.
TEST_F(InpFileMultiLine, TypingIntoTheSingleLineFieldReadsTheHeaderOnceItExists) {
    PairSpec s;
    s.height = 512;
    s.width = 512;
    s.words = {{2, 3999}, {61, 1}, {62, 4000}};
    spitBytes("stack.hed", headerBytes(s));
    spitBytes("stack.img", "");
    auto window = std::make_unique<Fl_Double_Window>(420, 80, "typed field");
    auto* field = new KorvexInpFile(0, 0, 400, true, false, true);
    auto* notify = new Fl_Box(0, 70, 1, 1);
    window->end();
    notify->callback(countNotify);
    field->notifyWidget = notify;
    notified = 0;
    window->show();
    ASSERT_TRUE(waitDrawn(window.get()));
    ASSERT_TRUE(typeOver(window.get(), field->input, "stac"));
    EXPECT_EQ(field->text(), "stac");
    EXPECT_EQ(field->summary->label() == nullptr ? std::string() : field->summary->label(), "");
    EXPECT_EQ(field->header, nullptr);
    EXPECT_EQ(notified, 4);   // after every non-empty change
    typeText(window.get(), "k");
    EXPECT_STREQ(field->summary->label(), "Size = 512x512, Images = 4000 (not a 3D volume)");
    ASSERT_NE(field->header, nullptr);
    EXPECT_EQ(field->header->file.imageCount, 4000);
    EXPECT_EQ(notified, 5);
}

// A summary longer than the field's line (a movie file's frames in a narrow field) is drawn
// smaller, within the line; the summary of the next name, short again, is drawn at the size the
// field was built with.
TEST_F(InpFileMultiLine, ASummaryLongerThanItsLineIsDrawnSmallerWithinIt) {
    PairSpec movie;
    movie.height = movie.width = 64;
    movie.count = 14;
    movie.words = {{74, 7}};
    spitBytes("movie.hed", headerBytes(movie));
    spitBytes("movie.img", "");
    PairSpec single;
    single.height = single.width = 8;
    spitBytes("one.hed", headerBytes(single));
    spitBytes("one.img", "");
    auto window = std::make_unique<Fl_Double_Window>(220, 60, "narrow field");
    auto* field = new KorvexInpFile(0, 0, 200, true, true, false);
    window->end();
    window->show();
    ASSERT_TRUE(waitDrawn(window.get()));
    const int built = field->summary->labelsize();
    const auto drawnWidth = [field] {
        fl_font(field->summary->labelfont(), field->summary->labelsize());
        return static_cast<int>(fl_width(field->summary->label()) + 0.5);
    };
    ASSERT_TRUE(typeOver(window.get(), field->input, "movie"));
    EXPECT_STREQ(field->summary->label(), "Size = 64x64, Images = 14, Frames per movie = 7");
    EXPECT_LT(field->summary->labelsize(), built);
    EXPECT_LE(drawnWidth(), insideLabelRoom(field->summary));
    ASSERT_TRUE(typeOver(window.get(), field->input, "one"));
    EXPECT_STREQ(field->summary->label(), "Size = 8x8, Images = 1");
    EXPECT_EQ(field->summary->labelsize(), built);
}
