// The viewers' window tests, as they share their set-up: a fresh folder under the temporary
// directory entered for the test, an empty window to put viewers in, the image stacks written
// there, the galleries and displays made in the window, and a display moved as a user moves it.
#pragma once

#include "../shell/win_fixture.h"
#include "pair_fixture.h"

#include "viewers/display.h"
#include "viewers/gallery.h"

#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wintest {

class ViewerWindowTest : public DialogTest {
protected:
    // `tag` names the folder (kx_<tag>_XXXXXX), `title` the window of `width` x `height`;
    // `firstLevel` is the level of the first image of the stacks the test writes.
    ViewerWindowTest(const char* tag, const char* title, int firstLevel, int width = 1200, int height = 660)
        : tag_(tag), title_(title), firstLevel_(firstLevel), width_(width), height_(height) {}
    void SetUp() override {
        DialogTest::SetUp();
        old_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / ("kx_" + tag_ + "_XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        window_ = new Fl_Double_Window(width_, height_, title_.c_str());
    }
    void TearDown() override {
        delete window_;
        settle();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        DialogTest::TearDown();
    }
    // n PACK images of w x h, image k (counted from the first level) holding k + column (mod 256).
    void stack(const std::string& base, int n, int w = 32, int h = 24) {
        pair_fixture::PairSpec s;
        s.type = "PACK";
        s.width = w;
        s.height = h;
        s.count = n;
        std::vector<double> v;
        for (int k = firstLevel_; k < firstLevel_ + n; ++k)
            for (int p = 0; p < w * h; ++p) v.push_back((k + p % w) % 256);
        pair_fixture::writePair(base, s, v);
    }
    KorvexGallery* gallery(const std::string& file, int x = 10, int y = 10, int w = 800, int h = 300,
                           bool euler = false, bool ref3d = false) {
        window_->begin();
        auto* g = new KorvexGallery(x, y, w, h, nullptr, file.c_str(), "stack", 0, 0, nullptr, 0, 0, 0, false, euler,
                                    ref3d, 0, false, false, false, false, false, false, 4);
        window_->end();
        return g;
    }
    KorvexDisplay* display(const char* file, int x = 10, int y = 10, int w = 400, int h = 300, bool fit = false,
                           double lo = 0, double hi = 0, int first = 0, int last = 0, int offset = 0, int frames = 1) {
        window_->begin();
        auto* d = new KorvexDisplay(x, y, w, h, nullptr, file, fit, 0, 0, lo, hi, first, last, offset, frames, true);
        window_->end();
        return d;
    }
    // A location typed into the display's Location counter and Enter, as a user goes to one.
    void goTo(KorvexDisplay* d, int location) {
        click(d->locationCounter);
        typeText(window_, std::to_string(location));
        pressKey(window_, FL_Enter);
    }
    bool loaded(KorvexDisplay* d, int loads) {
        return waitFor([&] { return d->loads >= loads && !d->loadPending(); });
    }
    Fl_Double_Window* window_ = nullptr;
    std::filesystem::path old_, dir_;

private:
    std::string tag_, title_;
    int firstLevel_, width_, height_;
};

}  // namespace wintest
