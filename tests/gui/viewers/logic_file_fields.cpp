// The file-name fields: summaries and tooltips of the header, and when the field calls its page.
#include <FL/Fl_Box.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>

#include "../shell/logic_utilities_support.h"
#include "pair_fixture.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"

using namespace gl_test;
using namespace pair_fixture;

namespace {

const char* kImages = "The image dimensions (height(X) x width(Y)) and the number of images.";
const char* kVolumes = "The volume dimensions (height(X) x width(Y) x sections(Z)) and the number of volumes.";
// Expected only for more than one frame: a count of 1 gets the text and tooltip of plain images.
const char* kFrames =
    "The image dimensions (height(X) x width(Y)), the number of images and the number of frames per movie.";

// A header of one record with the given sizes and counts (and an empty data file).
void headerOnly(const std::string& base, int X, int Y, int Z, int N, int F) {
    // Word 2 holds the number of images after the first, over all sections: 4000 images of one
    // section give 3999, and 3 volumes of 64 sections would give 191. The empty data file suffices
    // because the summary is made from the header alone.
    PairSpec s;
    s.height = X;
    s.width = Y;
    s.words = {{2, static_cast<std::uint32_t>(N * Z - 1)}, {61, static_cast<std::uint32_t>(Z)},
               {62, static_cast<std::uint32_t>(N)}, {74, static_cast<std::uint32_t>(F)}};
    spitBytes(base + ".hed", headerBytes(s));
    spitBytes(base + ".img", "");
}

// Counts the calls of one target widget and keeps the data pointer of the last call. The widget's
// user_data must stay the Counter.
struct Counter {
    int calls = 0;
    void* lastData = nullptr;
    static void cb(Fl_Widget* w, void* data) {
        // With notifyWithField set, data is the field and no Counter, so the Counter is then taken
        // from the widget's own user_data. Casting data directly would write into the field.
        auto* self = static_cast<Counter*>(w->user_data() == data ? data : static_cast<Fl_Widget*>(w)->user_data());
        ++self->calls;
        self->lastData = data;
    }
};

}  // namespace

TEST(GuiFileFields, SummariesAndTooltips) {
    // The volume flag wins over the image flag. With one section it still gives the volume
    // tooltip, but the text counts images and says that this is no 3D volume. With no flag set,
    // only the size is shown, and the section count chooses between the image and the volume
    // tooltip.
    const struct {
        int X, Y, Z, N, F;
        bool images, volumes, frames;
        const char* text;
        std::string tooltip;
    } cases[] = {
        {128, 128, 64, 3, 0, false, true, false, "Size = 128x128x64, Volumes = 3", kVolumes},
        {512, 512, 1, 4000, 0, true, true, false, "Size = 512x512, Images = 4000 (not a 3D volume)", kVolumes},
        {512, 256, 1, 40, 1, true, false, true, "Size = 512x256, Images = 40", kImages},
        {512, 256, 1, 40, 5, true, false, true, "Size = 512x256, Images = 40, Frames per movie = 5", kFrames},
        {64, 32, 1, 1, 0, false, false, false, "Size = 64x32", "The image size (height(X) x width(Y))."},
        {64, 32, 8, 1, 0, false, false, false, "Size = 64x32x8", "The volume size (height(X) x width(Y) x sections(Z))."},
    };
    for (const auto& c : cases) {
        const FileSummary s = fileSummary(c.X, c.Y, c.Z, c.N, c.F, c.images, c.volumes, c.frames);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.tooltip, c.tooltip) << c.text;
    }
}

class GuiFileFieldsOnDisk : public ScratchTest {};

TEST_F(GuiFileFieldsOnDisk, TypingReadsTheHeaderOnceItExists) {
    headerOnly("stack", 512, 512, 1, 4000, 0);
    // The last two flags stand in the other order than in fileSummary: here the third asks for
    // frames and the fourth for volumes, as the summaries of this field and of the one in the next
    // test show.
    KorvexInpFile field(0, 0, 400, true, false, true);
    Fl_Box notify(0, 0, 1, 1), empty(0, 0, 1, 1), leave(0, 0, 1, 1);
    Counter notified, emptied, left;
    notify.callback(Counter::cb, &notified);
    empty.callback(Counter::cb, &emptied);
    leave.callback(Counter::cb, &left);
    field.notifyWidget = &notify;
    field.emptyTarget = &empty;
    field.leaveTarget = &leave;
    // (Typing the name a key at a time: the window test of the single-line field.)
    field.text("stac");
    // A label may be null, which std::string can't be built from. The unfinished name "stac" shows
    // nothing, yet the notify target is called.
    EXPECT_EQ(field.summary->label() == nullptr ? std::string() : field.summary->label(), "");
    EXPECT_EQ(notified.calls, 1);
    field.text("stack.img");        // the data file's name names no header
    EXPECT_EQ(field.header, nullptr);
    field.text("stack");
    EXPECT_STREQ(field.summary->label(), "Size = 512x512, Images = 4000 (not a 3D volume)");
    EXPECT_STREQ(field.summary->tooltip(), kVolumes);
    ASSERT_NE(field.header, nullptr);
    EXPECT_EQ(field.header->file.imageCount, 4000);
    // One call for each of "stac", "stack.img" and "stack", whether or not a header was read.
    EXPECT_EQ(notified.calls, 3);
    EXPECT_EQ(notified.lastData, &notified);
    field.notifyWithField = true;
    field.text("stack.hed");
    EXPECT_EQ(notified.lastData, &field);

    // Clearing runs the empty target and leaves the summary; readHeader on an empty name clears it.
    field.text("");
    EXPECT_EQ(emptied.calls, 1);
    // Still the 4 calls up to "stack.hed": an empty name goes to the empty target instead of the
    // notify target.
    EXPECT_EQ(notified.calls, 4);
    EXPECT_STREQ(field.summary->label(), "Size = 512x512, Images = 4000 (not a 3D volume)");
    field.readHeader();
    EXPECT_STREQ(field.summary->label(), "");

    // The leave target fires on the pointer leaving by default, on focus loss when asked.
    field.handle(FL_LEAVE);
    EXPECT_EQ(left.calls, 1);
    // The trigger event replaces the default instead of adding to it, so the next FL_LEAVE must
    // not count.
    field.triggerEvent = FL_UNFOCUS;
    field.handle(FL_LEAVE);
    EXPECT_EQ(left.calls, 1);
    field.handle(FL_UNFOCUS);
    EXPECT_EQ(left.calls, 2);
    // Names without a header, such as "stac", are passed over silently, since they occur while a
    // name is being typed.
    EXPECT_TRUE(dialog.alerts.empty());
}

TEST_F(GuiFileFieldsOnDisk, UnreadableHeadersAlertAndKeepTheSummary) {
    headerOnly("movie", 256, 256, 1, 30, 10);
    // The header file exists but is too short for a record, which raises an alert, unlike a
    // missing one.
    spitBytes("short.hed", std::string(100, '\0'));
    spitBytes("short.img", "");
    KorvexInpFile field(0, 0, 400, true, true, false);
    field.text("movie");
    EXPECT_STREQ(field.summary->label(), "Size = 256x256, Images = 30, Frames per movie = 10");
    field.text("short");
    // The field now names "short" while the summary still describes "movie": a failed read
    // replaces nothing.
    EXPECT_STREQ(field.summary->label(), "Size = 256x256, Images = 30, Frames per movie = 10");
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "Too small file: short.hed");
}

TEST_F(GuiFileFieldsOnDisk, OutputFieldsAreReadOnlyUntilUnlocked) {
    KorvexOutFile out(0, 0, 400, 25);
    EXPECT_TRUE(out.input->readonly());
    EXPECT_EQ(out.input->color(), 49u);
    // Unlocking changes the colour together with the read-only state, so the two must be kept in
    // step.
    out.ReadOnly(false);
    EXPECT_FALSE(out.input->readonly());
    EXPECT_EQ(out.input->color(), 7u);
    out.text("result");
    EXPECT_EQ(out.text(), "result");
}
