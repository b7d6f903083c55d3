// A page's Load over a project file that stands in its place but cannot be read (a named pipe, a
// folder, a device link, a link to nothing, a sparse giant, UTF-16 text, a line of 10 MB, a file
// the user may not read), made so while the start page is shown: the page shown next keeps its Load button, and its
// press names the file and the reason in one alert and reports the failure, where the button was
// dead without a word.
#include "main_window_fixture.h"
#include "load_press.h"

#include "../pages/common/permission_override.h"
#include "../pages/common/placed_files.h"

#include <fstream>
#include <string>

namespace {

using namespace wintest;

class UnreadableProjectLoad : public mainwindow_test::MainWindowTest {};

TEST_F(UnreadableProjectLoad, ThePageShownNextNamesTheFileAndWhyOnItsLoad) {
    startAtFont(14);
    if (HasFatalFailure()) return;
    const std::string project = projectFile;
    const std::string stored = "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_07_runButtonName: runAll\n";
    enum class Made { fifo, directory, devZero, nothing, sparse, utf16, longLine, unreadable };
    const struct {
        Made made;
        const char* what;
        const char* reason;
    } cases[] = {
        {Made::fifo, "a named pipe", "not a regular file"},
        {Made::directory, "a folder", "not a regular file"},
        {Made::devZero, "a link to /dev/zero", "not a regular file"},
        {Made::nothing, "a link to nothing", "missing"},
        {Made::sparse, "a sparse file of 6 GiB", "too large"},
        {Made::utf16, "UTF-16 text with its byte-order mark", "UTF-16"},
        {Made::longLine, "a line of 10 MB", "a line longer than 64 KiB"},
        {Made::unreadable, "a file the user may not read", "not readable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(project);
        std::ofstream(project) << stored;
        show(0);
        switch (c.made) {
            case Made::fifo: placed::place(project, placed::Kind::fifo); break;
            case Made::directory: placed::place(project, placed::Kind::directory); break;
            case Made::devZero: placed::place(project, placed::Kind::devZero); break;
            case Made::nothing:
                std::filesystem::remove(project);
                std::filesystem::create_symlink("kx_nothing_here", project);
                break;
            case Made::sparse: placed::place(project, placed::Kind::sparse); break;
            case Made::utf16: {
                std::string text = "\xff\xfe";
                for (const char ch : stored) text += std::string{ch, '\0'};
                std::ofstream(project, std::ios::binary) << text;
                break;
            }
            case Made::longLine: placed::place(project, placed::Kind::longLine, stored); break;
            case Made::unreadable: ::chmod(project.c_str(), 0); break;
        }
        dialogs_.alerts.clear();
        loadpress::Outcome o;
        {
            const permission_test::WithoutPermissionOverride unprivileged(true);
            show(7);
            o = loadpress::pressLoad(7);
        }
        EXPECT_TRUE(o.shown) << "the Load button is inactive";
        EXPECT_TRUE(o.notLoaded) << o.printOut;
        EXPECT_FALSE(o.loaded);
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << alerted();
        EXPECT_EQ(dialogs_.alerts[0].rfind("\n**ERROR: Load: the project file cannot be read:", 0), 0u) << alerted();
        EXPECT_NE(dialogs_.alerts[0].find(project + ": " + c.reason), std::string::npos) << alerted();
        ::chmod(project.c_str(), 0644);
    }
    // Where nothing stands at the name the page has no results to load: the button stays inactive
    // and nothing is said.
    std::filesystem::remove_all(project);
    show(0);
    dialogs_.alerts.clear();
    show(7);
    EXPECT_FALSE(loadButton->active());
    EXPECT_TRUE(dialogs_.alerts.empty()) << alerted();
    std::ofstream(project) << stored;
}

// A key of the page's with NUL bytes in it (a file damaged on a disk or in a copy) names no entry:
// the Load names it in its one alert and fails, where it failed without a word.
TEST_F(UnreadableProjectLoad, AKeyOfThePageWithNulBytesIsNamedOnItsLoad) {
    startAtFont(14);
    if (HasFatalFailure()) return;
    for (const std::size_t at : {std::size_t{7}, std::size_t{12}}) {
        SCOPED_TRACE("a NUL byte at byte " + std::to_string(at));
        std::string line = "PAGE_07_003_inputCLS: p_amplitudes";
        line.insert(at, 1, '\0');
        std::ofstream(projectFile, std::ios::binary | std::ios::trunc)
            << "0000_SINGLE_PARTICLES_ANALYIS:\n" << line << "\nPAGE_07_runButtonName: runAll\n";
        show(0);
        dialogs_.alerts.clear();
        show(7);
        const loadpress::Outcome o = loadpress::pressLoad(7);
        ASSERT_TRUE(o.shown);
        EXPECT_TRUE(o.notLoaded) << o.printOut;
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_NE(dialogs_.alerts[0].find("**ERROR: Load: the project file holds a damaged entry of this page"),
                  std::string::npos) << alerted();
        EXPECT_NE(dialogs_.alerts[0].find("PAGE_07_003_inputCLS: (NUL bytes in its line)"), std::string::npos)
            << alerted();
    }
}

}  // namespace
