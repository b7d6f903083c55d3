// Image pairs as closed files: copying, renaming, deleting, deleting by pattern, and the header
// print-outs.
#include "imagefile/pairfile_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"

namespace {

namespace fs = std::filesystem;

using kx::testing_common::printed;

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// routine under test sees complete content. An existing file is truncated. A path that cannot be
// opened is not reported here; the file is just missing afterwards.
void put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Reads the bytes unformatted, so blanks and line ends survive. A missing file gives an empty
// string, which fails a comparison with non-empty content rather than throwing.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the directory's entries.
std::set<std::string> listing(const std::string& dir = ".") {
    std::set<std::string> names;
    // Not recursive: a subdirectory counts as one name and its content stays invisible. The set
    // makes comparisons independent of the order in which the file system returns entries.
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Each test works in a fresh directory of its own, so that messages show short relative names.
class PairFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Names are resolved through the logical-name files of an installation root.
        if (std::getenv("KORVEX_ROOT") == nullptr) {
            // Set only when the environment has no value, so a root chosen by the caller wins. The
            // flag lets TearDown undo just this change.
            setenv("KORVEX_ROOT", KX_SOURCE_DIR "/root", 1);
            set_root_ = true;
        }
        // Taken before the change of directory; TearDown needs it to get back.
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kx_pairfiles_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a directory with the same process id and
        // test name. Its files would spoil the exact listings below.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Leave the directory before deleting it; otherwise the process would stand in a directory
        // that no longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
        if (set_root_) unsetenv("KORVEX_ROOT");
    }
    fs::path old_, dir_;
    bool set_root_ = false;
};

// ---- Copying ----------------------------------------------------------------------------------

TEST_F(PairFiles, CopyTakesTheMembersThatExist) {
    // One row of the table: which members the source has, which routine is called, and which
    // members the target must then have.
    struct Case {
        std::vector<std::string> present;   // members of "run"
        bool with_plt;
        std::set<std::string> copied;       // members of "out" afterwards
    };
    const Case cases[] = {
        {{"hed"}, false, {"out.hed"}},
        {{"img"}, false, {"out.img"}},
        {{"hed", "img", "plt"}, false, {"out.hed", "out.img"}},
        {{"hed", "img", "plt"}, true, {"out.hed", "out.img", "out.plt"}},
        {{"plt"}, true, {"out.plt"}},
    };
    for (const Case& c : cases) {
        // Start from an empty directory, so that a target file from the case before cannot pass
        // for a copy made now.
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        for (const std::string& ext : c.present) put("run." + ext, "content of " + ext);
        // Neither success nor failure, so a zero afterwards must have been written by the routine.
        std::int64_t ierr = -1;
        // The source is named with an extension: it is replaced for every member.
        const std::string out = printed([&] {
            if (c.with_plt) kx::copy_image_and_plt_file("  run.img", "out", ierr);
            else kx::copy_image_file("  run.img", "out", ierr);
        });
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(out, "");
        std::set<std::string> got;
        for (const std::string& name : listing()) {
            // A search from the end limited to position 0 is a prefix test: it accepts "out.hed"
            // and skips "run.hed".
            if (name.rfind("out.", 0) == 0) {
                got.insert(name);
                // The content names the extension it was written under. For "out.hed" the part
                // from position 4 is "hed", so the file must hold "content of hed"; a header
                // copied to the image name would show up here.
                EXPECT_EQ(contents(name), "content of " + name.substr(4)) << name;
            }
        }
        EXPECT_EQ(got, c.copied);
    }
}

TEST_F(PairFiles, CopyRefusesMissingNamesAndSources) {
    struct Case {
        std::string from, to;
        bool with_plt;
        std::string message;
    };
    // The order of the rows matters: the first one runs while run.plt exists, the others after its
    // removal. A name of blanks counts as no name, for which the message has no file line.
    const Case cases[] = {
        {"run", "out", false, "\n **ERROR: Files to copy not found (COPY_IMAGE_FILE)\n          File = run\n"},
        {"run", "out", true,
         "\n **ERROR: Files to copy not found (COPY_IMAGE_AND_PLT_FILE)\n          File = run\n"},
        {"   ", "out", false, "\n **ERROR: No file to copy specified (COPY_IMAGE_FILE)\n"},
        {"run", "", true, "\n **ERROR: No output file name specified (COPY_IMAGE_AND_PLT_FILE)\n"},
    };
    put("run.plt", "curves");  // not a member of the pair copy
    for (const Case& c : cases) {
        // The copy with curve file would succeed with run.plt alone, so it has to go before the
        // second case. Removing it again in the fourth case is harmless: a missing file just
        // returns false.
        if (c.with_plt) fs::remove("run.plt");
        std::int64_t ierr = 0;
        const std::string out = printed([&] {
            if (c.with_plt) kx::copy_image_and_plt_file(c.from, c.to, ierr);
            else kx::copy_image_file(c.from, c.to, ierr);
        });
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(out, c.message);
        EXPECT_FALSE(fs::exists("out.plt"));
    }
}

TEST_F(PairFiles, CopyIntoAPlaceThatCannotBeWrittenFails) {
    put("run.hed", "h");
    put("run.img", "i");
    put("afile", "a regular file");
    // Two ways for a target to be impossible: its directory does not exist, or the directory part
    // of the path is a regular file.
    for (const std::string target : {"missing/out", "afile/out"}) {
        std::int64_t ierr = 0;
        const std::string out = printed([&] { kx::copy_image_file("run", target, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(out.find("**ERROR: Cannot copy file (COPY_FILE)"), std::string::npos) << out;
        // Two messages are expected: the one from copying a single file, and last the one from the
        // pair routine, which says which member failed. Only this ending is compared in full.
        const std::string tail = "\n **ERROR: Cannot copy header file (COPY_IMAGE_FILE)\n          File = run.hed\n";
        // The sizes are unsigned. With a shorter output the subtraction below would wrap and
        // substr would throw, so the test stops here instead.
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
    // Neither a partial target nor a new directory may remain, and the sources must still be
    // there.
    EXPECT_EQ(listing(), (std::set<std::string>{"afile", "run.hed", "run.img"}));
}

TEST_F(PairFiles, AFailedCopyRemovesOnlyWhatItCreated) {
    put("run.hed", "header");
    fs::create_directory("run.img");  // exists, but cannot be copied as a file
    std::int64_t ierr = 0;
    // The header is copied first and succeeds, then the image fails. That order is what makes a
    // half-finished pair possible and the clean-up necessary.
    std::string out = printed([&] { kx::copy_image_file("run", "out", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("\n **ERROR: Cannot copy image file (COPY_IMAGE_FILE)\n          File = run.img\n"),
              std::string::npos) << out;
    EXPECT_FALSE(fs::exists("out.hed"));  // created by the copy, removed again

    // A header file that was there before is not this routine's to delete.
    put("out.hed", "older header");
    out = printed([&] { kx::copy_image_file("run", "out", ierr); });
    EXPECT_EQ(ierr, 1);
    // Existence is what counts here; whether the old content survived the attempt is not checked.
    EXPECT_TRUE(fs::exists("out.hed"));
    EXPECT_TRUE(fs::is_regular_file("run.hed"));
    EXPECT_TRUE(fs::is_directory("run.img"));
    EXPECT_FALSE(fs::exists("out.img"));
}

TEST_F(PairFiles, CopyOntoItselfLeavesThePair) {
    put("run.hed", "header");
    put("run.img", "data");
    std::int64_t ierr = 0;
    // The printed text is dropped on purpose of this check: only the status and the file contents
    // are pinned down.
    printed([&] { kx::copy_image_file("run", "run", ierr); });
    EXPECT_EQ(ierr, 1);
    // Opening the target for writing before noticing that it is the source would leave an empty
    // file. The old content shows that this did not happen.
    EXPECT_EQ(contents("run.hed"), "header");
    EXPECT_EQ(contents("run.img"), "data");
}

TEST_F(PairFiles, NamesThatTakeNoExtensionAreReported) {
    // 510 characters still fit as a bare name, but 510 + 4 = 514 do not. The failure therefore
    // arises when the extension is added, not when the name is taken.
    const std::string longname(510, 'x');  // with ".hed" beyond the 512 characters of a name
    put("run.hed", "h");
    std::int64_t ierr = 0;
    std::string out = printed([&] { kx::copy_image_file("run", longname, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("\n **ERROR: Cannot append header extension (COPY_IMAGE_FILE)\n"), std::string::npos);
    out = printed([&] { kx::delete_image_files(longname, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("\n **ERROR: Cannot append header extension (DELETE_IMAGE_FILES)\n"), std::string::npos);
    // The old name takes its extension without trouble, so the message has to speak of the new
    // file.
    out = printed([&] { kx::rename_image_files("run", longname, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("\n **ERROR: Cannot append header extension to new file\n          (RENAME_IMAGE_FILES)\n"),
              std::string::npos) << out;
    EXPECT_TRUE(fs::exists("run.hed"));
}

// ---- Deleting ---------------------------------------------------------------------------------

TEST_F(PairFiles, DeleteRemovesTheMembers) {
    struct Case {
        bool with_plt;
        std::set<std::string> left;
    };
    // The file other.hed must survive both rounds: it shares an extension with the pair but not
    // the root name.
    for (const Case& c : {Case{false, {"run.plt", "other.hed"}}, Case{true, {"other.hed"}}}) {
        for (const std::string name : {"run.hed", "run.img", "run.plt", "other.hed"}) put(name, "x");
        std::int64_t ierr = -1;
        const std::string out = printed([&] {
            if (c.with_plt) kx::delete_image_and_plt("run.img", ierr);
            else kx::delete_image_files("run.img", ierr);
        });
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(out, "");
        // Compares the whole directory, so a file deleted by mistake is noticed as well as one
        // left behind.
        EXPECT_EQ(listing(), c.left);
        // After the second round this empties the directory, which the calls below rely on.
        fs::remove("other.hed");
    }
    // Nothing there, or no name: nothing to do.
    std::int64_t ierr = -1;
    // Unlike copying, deleting accepts a missing pair: the wanted state is already reached, so the
    // status is 0 and nothing is printed.
    EXPECT_EQ(printed([&] { kx::delete_image_and_plt("run", ierr); }), "");
    EXPECT_EQ(ierr, 0);
    ierr = -1;
    EXPECT_EQ(printed([&] { kx::delete_image_files("    ", ierr); }), "");
    EXPECT_EQ(ierr, 0);
}

TEST_F(PairFiles, DeleteReportsAMemberThatStays) {
    // The directory is empty, so a plain fs::remove would take it away. The expected error shows
    // that the routine does not delete a directory in place of a member.
    fs::create_directory("run.hed");
    put("run.img", "data");
    std::int64_t ierr = 0;
    std::string out = printed([&] { kx::delete_image_files("run", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Cannot delete header file (DELETE_IMAGE_FILES)\n          File = run.hed\n");
    // The header comes first and its failure ends the call, so the image is not touched.
    EXPECT_TRUE(fs::exists("run.img"));

    // Clears the obstacle, so that the next call gets past the pair and fails at the curve file.
    fs::remove("run.hed");
    fs::create_directory("run.plt");
    out = printed([&] { kx::delete_image_and_plt("run", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Cannot delete PLT file (DELETE_IMAGE_AND_PLT)\n");
    // The pair is deleted before the curve file is tried, and a failure there does not bring it
    // back.
    EXPECT_FALSE(fs::exists("run.img"));
}

// ---- Renaming ---------------------------------------------------------------------------------

TEST_F(PairFiles, RenameMovesTheMembersThatExist) {
    // The same table layout as for copying, but the expected set covers the whole directory, since
    // a rename must also make the old names disappear.
    struct Case {
        std::vector<std::string> present;  // members of "a"
        bool with_plt;
        std::set<std::string> after;
    };
    const Case cases[] = {
        {{"hed", "img", "plt"}, false, {"b.hed", "b.img", "a.plt"}},
        {{"hed", "img", "plt"}, true, {"b.hed", "b.img", "b.plt"}},
        {{"img"}, false, {"b.img"}},
        {{"hed", "plt"}, true, {"b.hed", "b.plt"}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        for (const std::string& ext : c.present) put("a." + ext, ext);
        std::int64_t ierr = -1;
        const std::string out = printed([&] {
            // The extension of the new name is replaced too: "b.xyz" leads to b.hed and b.img,
            // never to a file ending in .xyz.
            if (c.with_plt) kx::rename_image_and_plt("a", "b.xyz", ierr);
            else kx::rename_image_files("a", "b.xyz", ierr);
        });
        // This holds for the last case as well, where no member exists: renaming nothing is a
        // success, whereas copying nothing is an error.
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(out, "");
        EXPECT_EQ(listing(), c.after);
        // Both root names are one letter long, so cutting two characters leaves the extension for
        // "b.hed" as well as for an unmoved "a.plt".
        for (const std::string& name : c.after) EXPECT_EQ(contents(name), name.substr(2));
    }
}

TEST_F(PairFiles, RenameFailuresAreReported) {
    struct Case {
        std::string old_name, new_name;
        bool with_plt;
        std::string message;
    };
    const Case cases[] = {
        {"", "b", false, "\n **ERROR: No input file name given (RENAME_IMAGE_FILES)\n"},
        {" ", "b", true, "\n **ERROR: No input file name given (RENAME_IMAGE_AND_PLT)\n"},
        {"a", "", false,
         "\n **ERROR: Cannot rename file. No new name given (RENAME_IMAGE_FILES)\n          File to rename = a\n"},
        {"a", " ", true,
         "\n **ERROR: Cannot rename file. No new name given\n          (RENAME_IMAGE_AND_PLT)\n"
         "          File to rename = a\n"},
    };
    // With a header present, the missing name is the only reason left for a failure.
    put("a.hed", "h");
    for (const Case& c : cases) {
        std::int64_t ierr = 0;
        const std::string out = printed([&] {
            if (c.with_plt) kx::rename_image_and_plt(c.old_name, c.new_name, ierr);
            else kx::rename_image_files(c.old_name, c.new_name, ierr);
        });
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(out, c.message);
    }

    // A target directory that does not exist: the pair stays, and so does its curve file.
    put("a.img", "i");
    put("a.plt", "p");
    std::int64_t ierr = 0;
    // The ending expected below carries the name of the pair routine although the one with curve
    // file is called: the pair is renamed first, and its failure ends the call before the curve
    // file is tried.
    const std::string out = printed([&] { kx::rename_image_and_plt("a", "missing/b", ierr); });
    EXPECT_EQ(ierr, 1);
    const std::string tail = "\n **ERROR: Cannot rename header file (RENAME_IMAGE_FILES)\n"
                             "          Old file = a.hed\n          New file = missing/b.hed\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(listing(), (std::set<std::string>{"a.hed", "a.img", "a.plt"}));

    // The curve file alone cannot go: the pair has moved, the failure is reported.
    fs::create_directories("c.plt/a.plt");  // a directory in the way of the curve file
    // A file cannot replace c.plt, which is a directory. Should the move go into that directory
    // instead, it meets a non-empty directory a.plt there and fails too.
    put("c.plt/a.plt/x", "keeps the directory");
    const std::string out2 = printed([&] { kx::rename_image_and_plt("a", "c", ierr); });
    EXPECT_EQ(ierr, 1);
    const std::string tail2 = "\n **ERROR: Cannot rename PLT file (RENAME_IMAGE_AND_PLT)\n          File = a.plt\n";
    ASSERT_GE(out2.size(), tail2.size());
    EXPECT_EQ(out2.substr(out2.size() - tail2.size()), tail2);
    // The pair keeps its new name after the late failure, so the caller is left with c.hed and
    // c.img beside a.plt.
    EXPECT_TRUE(fs::exists("c.hed") && fs::exists("c.img") && fs::exists("a.plt"));
}

// ---- Deleting by pattern ------------------------------------------------------------------------

TEST_F(PairFiles, DeleteByPattern) {
    // The root is the start of the file name, optionally with a directory; the extension may be
    // empty. The last member lists what must remain in the working directory.
    struct Case {
        std::string root, ext;
        std::set<std::string> left;
    };
    // Names close to a match on either side: without extension, with another one, with text before
    // the root, and with text after the extension.
    const std::set<std::string> all = {"_4711abc.hed", "_4711.hed", "_4711abc.img", "_4711", "x_4711.hed",
                                       "_4711.hed.bak", "sub"};
    // The extension works with or without its dot and with blanks around it, and must end the
    // name, so _4711.hed.bak stays. An empty extension matches any ending: then _4711,
    // _4711abc.img and _4711.hed.bak go too, while x_4711.hed stays because it does not begin with
    // the root.
    const Case cases[] = {
        {"_4711", ".hed", {"_4711abc.img", "_4711", "x_4711.hed", "_4711.hed.bak", "sub"}},
        {"  _4711", "hed  ", {"_4711abc.img", "_4711", "x_4711.hed", "_4711.hed.bak", "sub"}},
        {"_4711", "", {"x_4711.hed", "sub"}},
        {"", "hed", all},      // no blank prefix
        {"", "", all},
        {"./", "hed", all},    // a directory alone is no prefix either
        {"sub/_4711", "hed", all},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        for (const std::string& name : all) {
            // The name sub belongs to the expected listing but has to be a directory, which is
            // created after the loop.
            if (name != "sub") put(name, "x");
        }
        fs::create_directory("sub");
        put("sub/_4711a.hed", "x");
        fs::create_directory("_4711dir.hed");  // a directory is never removed
        EXPECT_EQ(printed([&] { kx::del_files_all(c.root, c.ext); }), "");
        std::set<std::string> want = c.left;
        want.insert("_4711dir.hed");
        EXPECT_EQ(listing(), want) << c.root << " " << c.ext;
        // The search stays in the directory named by the root. Thus sub/_4711a.hed goes only for
        // "sub/_4711", and that case in turn leaves the matching names of the working directory
        // alone.
        EXPECT_EQ(fs::exists("sub/_4711a.hed"), c.root != "sub/_4711");
    }
}

// ---- Print-outs -------------------------------------------------------------------------------

kx::Idat stamped(std::int64_t ixlp, std::int64_t iylp, std::int64_t loc, const std::string& type) {
    kx::Idat h;
    // Slot 1 comes out as the location, slots 13 and 14 as the two sizes of the identification
    // line.
    h.idat(1) = loc;
    h.idat(13) = ixlp;
    h.idat(14) = iylp;
    kx::put_into_idat_type(h, type);
    h.idat(5) = 3;     // NMONTH
    h.idat(6) = 5;     // NDAY
    h.idat(7) = 2026;  // NYEAR
    // Slots 8 to 10 are the time of day. The values 14, 3 and 9 print as 14:03:09, so the single
    // digits also test the padding with zeros.
    h.idat(8) = 14;
    h.idat(9) = 3;
    h.idat(10) = 9;
    return h;
}

TEST(HeaderPrintout, IdentificationLine) {
    struct Case {
        std::int64_t ixlp, iylp, loc, month;
        std::string type, line;
    };
    // The rows probe the widths of the number fields. The first size has five places: 12345 fills
    // them, and 123456 becomes five asterisks. A location of eight digits closes up to its label.
    // Months 0 and 13 lie just outside the valid range and must give "xxx".
    const Case cases[] = {
        {128, 128, 1, 3, "REAL", "Size: 128, 128  Loc: 1  Type: REAL  Cre.Date: 05-Mar-2026  Time: 14:03:09"},
        {1024, 1024, 7, 12, "PACK", "Size: 1024,1024  Loc: 7  Type: PACK  Cre.Date: 05-Dec-2026  Time: 14:03:09"},
        {12345, 12345, 12, 1, "COMP", "Size:12345,12345  Loc: 12  Type: COMP  Cre.Date: 05-Jan-2026  Time: 14:03:09"},
        {1024, 64, 12345678, 0, "INTG", "Size: 1024, 64  Loc:12345678  Type: INTG  Cre.Date: 05-xxx-2026  Time: 14:03:09"},
        {64, 12345, 3, 13, "LRGE", "Size: 64,12345  Loc: 3  Type: LRGE  Cre.Date: 05-xxx-2026  Time: 14:03:09"},
        {123456, 1, 1, 2, "DBLE", "Size:*****, 1  Loc: 1  Type: DBLE  Cre.Date: 05-Feb-2026  Time: 14:03:09"},
    };
    for (const Case& c : cases) {
        kx::Idat h = stamped(c.ixlp, c.iylp, c.loc, c.type);
        // Replaces the month set by stamped; the rest of the date stays as it was.
        h.idat(5) = c.month;
        kx::idat_put_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, "run1");
        EXPECT_EQ(printed([&] { kx::datpr(h); }), "\nImage name: run1\n" + c.line + "\n");
    }
}

TEST(HeaderPrintout, LongNamesStandOnTheirOwnLine) {
    kx::Idat h = stamped(4, 4, 1, "REAL");
    const std::string line = "Size: 4, 4  Loc: 1  Type: REAL  Cre.Date: 05-Mar-2026  Time: 14:03:09\n";
    // The two lengths on either side of the limit. The label "Image name: " has 12 characters, so
    // 67 more make a line of 79; with 68 the text moves to a line of its own under a different
    // label. The final "b" shows that the last character is not cut off.
    const std::string n67(67, 'a'), n68 = std::string(67, 'a') + "b";
    // Trailing blanks do not count towards the limit: these 70 characters still print as a name of
    // 67.
    kx::idat_put_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, n67 + "   ");
    EXPECT_EQ(printed([&] { kx::datpr(h); }), "\nImage name: " + n67 + "\n" + line);
    kx::idat_put_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, n68);
    EXPECT_EQ(printed([&] { kx::datpr(h); }), "\nImage name, parameters [and history]:\n" + n68 + "\n" + line);
    // An empty title keeps its label, including the blank after the colon.
    kx::idat_put_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, "");
    EXPECT_EQ(printed([&] { kx::datpr(h); }), "\nImage name: \n" + line);
}

TEST(HeaderPrintout, History) {
    kx::Idat h;
    // An empty history still prints one line end.
    EXPECT_EQ(printed([&] { kx::histpr(h); }), "\n");
    std::string text;
    // A running alphabet instead of one repeated letter, so that a lost or doubled character at a
    // line break changes the result.
    for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + i % 26);
    kx::idat_put_text(h, kx::kIdatSlotHistory, kx::kIdatHistoryChars, text);
    // The line length is 78, so 100 characters give lines of 78 and 22.
    EXPECT_EQ(printed([&] { kx::histpr(h); }), text.substr(0, 78) + "\n" + text.substr(78) + "\n");
    // A full history: 78, 78 and 72 characters; blanks inside a line are kept.
    std::string full(228, 'z');
    // Index 77 is the last place of the first line. A print-out that trimmed its lines would drop
    // this blank and fail the comparison.
    full[77] = ' ';
    kx::idat_put_text(h, kx::kIdatSlotHistory, kx::kIdatHistoryChars, full);
    // This variant takes the bare slots instead of a header: 57 slots from number 200 on, at four
    // characters each, hold the 228 characters.
    EXPECT_EQ(printed([&] { kx::hist2pr(h.slots(200, 57)); }),
              full.substr(0, 78) + "\n" + full.substr(78, 78) + "\n" + full.substr(156) + "\n");
}

TEST(HeaderPrintout, FullListing) {
    kx::Idat h = stamped(64, 32, 2, "REAL");
    kx::idat_put_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, "particles");
    kx::idat_put_text(h, kx::kIdatSlotHistory, kx::kIdatHistoryChars, "FX2FX;");
    h.set_dat(18, 1.5);     // AVDENS
    h.set_dat(104, -0.25);  // CCC
    h.idat(97) = 3;         // NUMHEAD
    h.idat(107) = -12;      // REF
    // The flag adds further slots to the listing; the checks below run for both settings.
    for (const bool show : {false, true}) {
        const std::string out = printed([&] { kx::print_header_all(h, "  KX_TEST  ", show); });
        std::vector<std::string> lines;
        // Splits at line ends and keeps empty lines: "a\n\nb\n" gives "a", "" and "b". Text after
        // the last line end would be dropped.
        for (std::size_t p = 0, q; (q = out.find('\n', p)) != std::string::npos; p = q + 1)
            lines.push_back(out.substr(p, q - p));
        // The blanks around the program name are gone. Slots 6 to 10 are replaced by a line of
        // dots, and slot 1 shows the location 2 given to stamped.
        const std::vector<std::string> head = {
            "", "", "PROGRAM/SUBROUTINE: KX_TEST", "", "Image name: particles",
            "Size: 64, 32  Loc: 2  Type: REAL  Cre.Date: 05-Mar-2026  Time: 14:03:09", "FX2FX;", "",
            "   IDAT     Label        Header value", "",
            "      1     IMN          2", "      2     IFOL         0", "      3     IERROR       0",
            "      4     NBLOCKS      0", "      5     NMONTH       3", "     ..", "     11     FREE         0",
            "     12     IZOLD        0", "     13     IXLP         64"};
        // The range below would run past the end of a shorter listing, so this check has to stop
        // the test.
        ASSERT_GE(lines.size(), head.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
        // With the flag set, six more slots appear and one line of dots disappears.
        const std::size_t slots = 99 + (show ? 6 : 0), gaps = show ? 2 : 3;
        // Ten lines stand before the first slot and two after the last. That makes 10 + 99 + 3 + 2
        // = 114 lines without the flag and 10 + 105 + 2 + 2 = 119 with it.
        EXPECT_EQ(lines.size(), 10 + slots + gaps + 2);
        EXPECT_EQ(lines[lines.size() - 2], "    ...");
        EXPECT_EQ(lines.back(), "");
        // Compares whole lines, so a shifted column fails just like a wrong value.
        auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
        EXPECT_TRUE(has("     15     TYPE         REAL"));
        EXPECT_TRUE(has("     18     AVDENS       1.5"));
        EXPECT_TRUE(has("    104     CCC          -0.25"));
        EXPECT_TRUE(has("    107     REF          -12"));
        // A zero in a real-valued slot prints as 0.0, in an integer slot as a plain 0; the listing
        // must know which kind a slot holds.
        EXPECT_TRUE(has("    130     ACTMSA       0.0"));
        EXPECT_FALSE(has("    131     COOSMSA      0.0"));
        // Slots 97 and 99 are among those the flag controls, so their presence must equal it.
        EXPECT_EQ(has("     97     NUMHEAD      3"), show);
        EXPECT_EQ(has("     99     READONLY     0"), show);
        // The title is text and already stands in the head of the print-out; its slots must not
        // reappear as numbers.
        EXPECT_FALSE(has("     30     TITLE        0"));
    }
}

}  // namespace
