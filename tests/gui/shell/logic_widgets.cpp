// The file chooser's filter texts and the names it hands back, without a window.
// gtest first: the toolkit's headers bring X11's macros (None, Bool).
#include <gtest/gtest.h>

#include "shell/globals.h"
#include "shell/widgets.h"

namespace {

// The standard form sets prefix and pattern in brackets behind the label; the other form is label,
// tab, pattern and newline. The pattern can change more than that: "*.{hed,img}" gains a second
// entry after a tab, and ".korvex_project_*" replaces the label by "KORVEX files".
TEST(ChooserFilter, ToolkitAndSystemForms) {
    struct Case {
        bool standard;
        const char* label;
        const char* prefix;
        const char* pattern;
        const char* filter;
    } cases[] = {
        {true, "Log files", "", "*.log", "Log files (*.log)"},
        {true, "Images", "ribo_", "*.tif", "Images (ribo_*.tif)"},
        {true, "Image files", "", "*.{hed,img}", "Image files (*.{hed,img})\tKORVEX files (*.{hed,img})"},
        {true, "All", "", "", "All"},
        {false, "Log files", "", "*.log", "Log files\t*.log\n"},
        {false, "Project files", "", ".korvex_project_*", "KORVEX files\t.korvex_project_*\n"},
        {false, "All", "", "", "All"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooserFilter(c.standard, c.label, c.prefix, c.pattern), c.filter) << c.label;
}

// The folder has to match as a whole name, with or without its closing slash, so "/data/runx" is
// not inside "/data/run". Files in subfolders keep their full path, and cutting takes the last
// extension alone: "ribo.b.hed" becomes "ribo.b".
TEST(ChooserFilter, NamesInTheWorkingDirectoryComeBackBare) {
    struct Case {
        const char* cwd;
        const char* path;
        bool cut;
        const char* name;
    } cases[] = {
        {"/data/run/", "/data/run/ribo.hed", false, "ribo.hed"},
        {"/data/run/", "/data/run/ribo.hed", true, "ribo"},
        {"/data/run", "/data/run/ribo.b.hed", true, "ribo.b"},
        {"/data/run/", "/data/run/sub/ribo.hed", false, "/data/run/sub/ribo.hed"},
        {"/data/run/", "/data/run.d/file", true, "/data/run.d/file"},
        {"/data/run/", "/data/runx/ribo.hed", false, "/data/runx/ribo.hed"},
        {"", "/data/run/ribo.hed", false, "/data/run/ribo.hed"},
    };
    for (const Case& c : cases) {
        // chosenName reads the working directory from this global, not from the process.
        iCWD = c.cwd;
        EXPECT_EQ(chosenName(c.path, c.cut), c.name) << c.cwd << " " << c.path;
    }
    iCWD.clear();
}

}  // namespace
