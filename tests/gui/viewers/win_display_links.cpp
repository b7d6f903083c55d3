// A display that goes leaves no display pointing at it, also one that lists it as a partner
// without being listed by it (a page that couples its displays anew clears the partners of some
// of them only): that one's own going would otherwise reach into freed memory.
#include "../shell/win_fixture.h"
#include "pair_fixture.h"

#include "viewers/display.h"

#include <FL/Fl_Double_Window.H>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace wintest;

TEST(DisplayLinks, ADisplayThatGoesLeavesNoPartnerPointingAtIt) {
    const auto old = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "kx_display_links_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    std::filesystem::current_path(pattern);
    pair_fixture::PairSpec s;
    s.width = 32;
    s.height = 24;
    s.count = 2;
    pair_fixture::writePair("s", s);
    auto* window = new Fl_Double_Window(700, 300, "display links");
    auto* a = new KorvexDisplay(10, 10, 300, 250, nullptr, "s", false, 0, 0, 0, 0, 1, 2, 0, 1, true);
    auto* b = new KorvexDisplay(350, 10, 300, 250, nullptr, "s", false, 0, 0, 0, 0, 1, 2, 0, 1, true);
    window->end();
    // coupled both ways, then b's partners cleared (as a recoupling does): a still lists b
    a->linkedDisplays.push_back(b);
    b->linkedDisplays.push_back(a);
    b->linkedDisplays.clear();
    window->remove(b);
    delete b;
    EXPECT_EQ(std::find(a->linkedDisplays.begin(), a->linkedDisplays.end(), b), a->linkedDisplays.end());
    delete window;   // a goes: it must not reach b
    settle();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(pattern);
}

}  // namespace
