// A page's Load pressed in the main window as korvex_gui builds it, as a user presses it: the page
// shown, a click on the bar's Load button, each "How to continue?" window the load opens answered
// with a click on its Continue button (the choice it offers first), and what the press left: the
// banner in the page's print-out panel, and every file of the working directory that changed.
// The load table (test_gui) and the Load campaign (kx_load_campaign) share it.
#pragma once

#include "../shell/win_fixture.h"

#include "shell/continue_window.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace loadpress {

// What identifies a file's contents without reading them: a write changes its size or its time.
struct Stamp {
    std::uintmax_t size = 0;
    std::int64_t modified = 0;   // nanoseconds
    std::uintmax_t inode = 0;
    bool operator==(const Stamp&) const = default;
};

inline std::map<std::string, Stamp> stamps(const std::filesystem::path& dir = ".") {
    namespace fs = std::filesystem;
    std::map<std::string, Stamp> all;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        all[fs::relative(it->path(), dir).string()] = {static_cast<std::uintmax_t>(st.st_size),
                                                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                                                           st.st_mtim.tv_nsec,
                                                       static_cast<std::uintmax_t>(st.st_ino)};
    }
    return all;
}

// The files of `before` that are gone or were written since.
inline std::vector<std::string> changed(const std::map<std::string, Stamp>& before, const std::filesystem::path& dir = ".") {
    const auto now = stamps(dir);
    std::vector<std::string> names;
    for (const auto& [name, stamp] : before) {
        const auto it = now.find(name);
        if (it == now.end() || !(it->second == stamp)) names.push_back(name);
    }
    return names;
}

inline std::string printOut(int page) {
    if (page < 0 || page >= kSlotCount || outputDisplay[page] == nullptr) return {};
    char* t = outputDisplay[page]->buffer()->text();
    std::string s = t ? t : "";
    std::free(t);
    return s;
}

inline const char* const kLoaded = "Successfully loaded previous results.";
inline const char* const kNotLoaded = "Loading old results failed.";

// Clicks Continue of each how-to-continue window that is shown, while armed.
struct ChooserAnswers {
    int answered = 0;
    static void tick(void* data) {
        auto* self = static_cast<ChooserAnswers*>(data);
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
            auto* chooser = dynamic_cast<continueWindowClass*>(w);
            if (chooser && chooser->shown() && chooser->continueButton && chooser->continueButton->visible_r()) {
                ++self->answered;
                wintest::click(chooser->continueButton);
                break;
            }
        }
        Fl::repeat_timeout(0.05, tick, data);
    }
};

struct Outcome {
    bool shown = false;      // the page was shown before the press
    bool loaded = false;     // the success banner
    bool notLoaded = false;  // the failure banner
    int choosers = 0;        // how-to-continue windows answered
    std::vector<std::string> changed;
    std::string printOut;
};

// Shows page `page` (when it is not shown) and presses Load. The Load runs its replays before the
// click returns; what they left to the event loop (galleries reading, redraws) runs before the
// files are looked at.
inline Outcome pressLoad(int page) {
    Outcome o;
    if (WizardChild != page) WizardCtrl(page);
    wintest::settle();
    o.shown = WizardChild == page && loadButton != nullptr && loadButton->active_r() && loadButton->visible_r();
    if (!o.shown) return o;
    if (outputDisplay[page]) outputDisplay[page]->buffer()->text("");
    const auto before = stamps();
    ChooserAnswers answers;
    Fl::add_timeout(0.05, ChooserAnswers::tick, &answers);
    wintest::click(loadButton);
    wintest::waitFor([page] {
        const std::string s = printOut(page);
        return s.find(kLoaded) != std::string::npos || s.find(kNotLoaded) != std::string::npos;
    }, 10.0);
    wintest::settle();
    Fl::remove_timeout(ChooserAnswers::tick, &answers);
    o.choosers = answers.answered;
    o.printOut = printOut(page);
    o.loaded = o.printOut.find(kLoaded) != std::string::npos;
    o.notLoaded = o.printOut.find(kNotLoaded) != std::string::npos;
    o.changed = changed(before);
    return o;
}

}  // namespace loadpress
