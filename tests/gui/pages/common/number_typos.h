// A page's number field typed over with key events, as a user types: each typo of a table is
// refused when the field is left, with an alert naming the field and what was typed, and the
// field shows its last good value again; a good number is taken without a word.
#pragma once

#include "../../shell/win_fixture.h"

#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>

#include <functional>
#include <string>
#include <vector>

namespace wintest {

// Texts that are no whole number, however a field reads numbers.
inline const std::vector<std::string>& wholeNumberTypos() {
    static const std::vector<std::string> typos = {"1..5", "2,5", "1.5.", "1e", "--3", " 1 5", "0x10", "6.5"};
    return typos;
}

struct TypedField {
    Fl_Window* window;
    Fl_Input_* input;                 // the field's text
    std::function<double()> value;    // the value the page reads
    std::function<void(double)> set;  // a good value put in place before each typo
    std::string name;                 // the name the alert gives the field
};

// Types each typo over the field and leaves it with Tab: refused by name, the value `kept` stays
// and is shown. Then types `good` and leaves: taken as `goodValue`, no alert.
inline void expectTyposRefused(const TypedField& f, RecordingDialogs& dialogs, double kept, const std::string& good,
                               double goodValue) {
    ASSERT_TRUE(f.input->visible_r() && f.input->active_r()) << f.name;
    for (const std::string& typo : wholeNumberTypos()) {
        SCOPED_TRACE(f.name + " \"" + typo + "\"");
        f.set(kept);
        settle();
        dialogs.alerts.clear();
        ASSERT_TRUE(typeOver(f.window, f.input, typo));
        pressKey(f.window, FL_Tab);
        settle();
        EXPECT_EQ(f.value(), kept);
        ASSERT_EQ(dialogs.alerts.size(), 1u);
        EXPECT_EQ(dialogs.alerts[0].rfind(f.name + ": \"" + typo + "\" is not a whole number", 0), 0u) << dialogs.alerts[0];
        EXPECT_EQ(std::stod(f.input->value()), kept) << f.input->value();
    }
    f.set(kept);
    settle();
    dialogs.alerts.clear();
    ASSERT_TRUE(typeOver(f.window, f.input, good));
    pressKey(f.window, FL_Tab);
    settle();
    EXPECT_EQ(f.value(), goodValue) << f.name;
    EXPECT_TRUE(dialogs.alerts.empty()) << dialogs.alerts.front();
}

}  // namespace wintest
