// The MSA pages' local scratch directory from the "local:" lines of a logical-name file, and the
// scratch name that "Yes" proposes.
#include "../../shell/logic_utilities_support.h"
#include "../common/placed_files.h"
#include "pages/common/scratch_file.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace gl_test;

namespace {

// Checks which directory localScratchDirectory takes from a logical-name file, what it gives when
// that file is missing, unreadable or not a plain small file, and when a proposed scratch name
// replaces a field's text. The fixture writes lognames_unx.drv in the test's own directory; tests
// either pass its path in or let localScratchFile find it through KORVEX_ROOT. An empty string is
// the expected answer wherever no directory can be given.
class ScratchFileTest : public ScratchTest {
protected:
    std::string lognames(const std::string& text) {
        const fs::path p = dir / "lognames_unx.drv";
        spit(p, text);
        return p.string();
    }
};

TEST_F(ScratchFileTest, LocalLinesGiveTheFirstExistingDirectoryAsWritten) {
    const std::string root = dir.string();
    fs::create_directories(dir / "Scratch");
    fs::create_directories(dir / "Mixed" / "Case");
    const std::string mixed = (dir / "Mixed" / "Case").string();
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // With root /r, "LOCAL:   $KORVEX_ROOT/Scratch/  " must give /r/Scratch: outer blanks and the
    // closing slash go, the path's own case stays. In the third row a missing directory and an
    // empty value are both passed over before the last line is taken, less its backslash.
    const std::vector<Case> cases = {
        {"capitals, blanks and the root", "LOCAL:   $KORVEX_ROOT/Scratch/  \n", root + "/Scratch"},
        {"root in mixed case", "Local: $Korvex_Root/Scratch\n", root + "/Scratch"},
        {"a later line when the first names none", "local: /no/such/dir\nlocal:\nlocal: " + mixed + "\\\n", mixed},
        {"the directory keeps its case", "other: /tmp\nlocal: " + mixed + "\n", mixed},
        {"no local line", "scratch: " + mixed + "\n#local: " + mixed + "\n", ""},
        {"only missing directories", "local: /no/such/dir\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(localScratchDirectory(lognames(c.text), root), c.expected) << c.what;
}

TEST_F(ScratchFileTest, NoFileOrAnUnreadableOneGivesNoDirectory) {
    EXPECT_EQ(localScratchDirectory("", dir.string()), "");
    EXPECT_EQ(localScratchDirectory((dir / "missing.drv").string(), dir.string()), "");
    fs::create_directories(dir / "s");
    const std::string file = lognames("local: " + (dir / "s").string() + "\n");
    EXPECT_EQ(localScratchDirectory((dir / "s").string(), dir.string()), "");   // a directory, not a file
    ::chmod(file.c_str(), 0);
    // Mode 0 does not keep root from reading, so the refusal is expected only where access()
    // confirms it.
    if (::access(file.c_str(), R_OK) != 0) {
        EXPECT_EQ(localScratchDirectory(file, dir.string()), "");
    }
}

// A named pipe, a device link, a file of gigabytes or a line of megabytes in the file's place:
// no directory, at once, within bounds.
TEST_F(ScratchFileTest, WhatIsNoLogicalNameFileWithinBoundsGivesNoDirectoryAtOnce) {
    // Search permission for others lets a process under another user reach the file by its path,
    // so the file's own mode decides.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    fs::create_directories(dir / "s");
    const std::string file = (dir / "lognames_unx.drv").string();
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place(file, p.kind, "local: " + (dir / "s").string() + "\n");
        // The 9 keeps a failed asNobody() apart from 0, no directory, and 1, a directory found.
        EXPECT_EQ(placed::watched(10, [&] {
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      return localScratchDirectory(file, dir.string()).empty() ? 0 : 1;
                  }),
                  0);
    }
}

TEST_F(ScratchFileTest, TheInstallationFileIsTheRootsOwn) {
    fs::create_directories(dir / "Scratch");
    ScopedEnv root("KORVEX_ROOT", dir.string());
    EXPECT_EQ(localScratchFile(), "");   // no lognames_unx.drv yet
    lognames("local: $korvex_root/Scratch\n");
    EXPECT_EQ(localScratchFile(), dir.string() + "/Scratch");
}

TEST(ScratchName, YesProposesTheNameOnlyForAnEmptyFieldOrOneInTheDirectory) {
    const std::string proposed = proposedScratchName("/scratch/x", "proj", ::getpid());
    EXPECT_EQ(proposed, "/scratch/x/proj_scr_" + std::to_string(::getpid()) + "_");
    EXPECT_EQ(proposedScratchName("/scratch", "proj", 12345), "/scratch/proj_scr_12345_");
    struct Case {
        std::string field, directory, expected;
    };
    // An empty field or a path below the directory takes the proposal. The bare directory
    // "/scratch/x" stays, and with an empty directory the field is kept even though a proposal is
    // at hand.
    const std::vector<Case> cases = {
        {"", "/scratch/x", proposed},
        {"/scratch/x/old", "/scratch/x", proposed},
        {"/data/old", "/scratch/x", "/data/old"},
        {"/scratch/x", "/scratch/x", "/scratch/x"},
        {"", "", ""},
        {"/scratch/x/old", "", "/scratch/x/old"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scratchFieldOnYes(c.field, c.directory, proposed), c.expected) << c.field << " in " << c.directory;
}

}  // namespace
