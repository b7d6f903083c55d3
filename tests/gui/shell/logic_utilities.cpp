// Text, path and environment utilities of the front end.
#include <sys/stat.h>

#include <climits>
#include <stdexcept>

#include "logic_utilities_support.h"
#include "shell/environment.h"
#include "shell/utilities.h"

using namespace gl_test;

namespace {

// One path with the three pieces expected of it. dir keeps its closing slash and base is what
// follows, so dir + base gives path again; cut is the whole path, folder included, without its
// last extension.
struct NameCase {
    const char* path;
    const char* dir;
    const char* base;
    const char* cut;
};

}  // namespace

// The last dot counts, and just when it stands after the last slash: "run/mics.tar.gz" loses ".gz"
// and keeps ".tar", while "dir.d/file" stays whole. The dot of ".hidden" counts as the start of an
// extension, so nothing is left of that name.
TEST(Utilities, FileNamePieces) {
    const NameCase cases[] = {
        {"a/b", "a/", "b", "a/b"},
        {"b", "", "b", "b"},
        {"a/", "a/", "", "a/"},
        {"mics.hed", "", "mics.hed", "mics"},
        {"run/mics.tar.gz", "run/", "mics.tar.gz", "run/mics.tar"},
        // A "." in a directory name begins no extension.
        {"dir.d/file", "dir.d/", "file", "dir.d/file"},
        {"/data/old.data/mics", "/data/old.data/", "mics", "/data/old.data/mics"},
        {"dir.d/file.img", "dir.d/", "file.img", "dir.d/file"},
        {".hidden", "", ".hidden", ""},
        {"", "", "", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dirName(c.path), c.dir);
        EXPECT_EQ(baseName(c.path), c.base);
        EXPECT_EQ(cutExtension(c.path), c.cut);
    }
}

// The two tests differ on a name that equals the suffix: ".plt" has the suffix but does not pass
// as a file with that extension. Both answer false for a text shorter than the suffix, and
// verifyExtension minds upper and lower case.
TEST(Utilities, SuffixAndExtensionTests) {
    EXPECT_TRUE(verifyExtension("peaks.plt", ".plt"));
    EXPECT_FALSE(verifyExtension("peaks", ".plt"));
    EXPECT_FALSE(verifyExtension(".plt", ".plt"));  // not longer than the extension
    EXPECT_FALSE(verifyExtension("peaks.PLT", ".plt"));
    EXPECT_TRUE(has_suffix("peaks.plt", ".plt"));
    EXPECT_TRUE(has_suffix(".plt", ".plt"));
    EXPECT_TRUE(has_suffix("x", ""));
    EXPECT_FALSE(has_suffix("lt", ".plt"));
}

// A text with n separators gives n + 1 pieces, so the separators can be counted back from the
// result: ",a,,b" has three commas and gives four pieces, two of them empty.
TEST(Utilities, SplitKeepsEmptyPieces) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,", {"a", "b", ""}},
        {"a", {"a"}},
        {"", {""}},
        {",", {"", ""}},
        {",a,,b", {"", "a", "", "b"}},
    };
    for (const auto& c : cases) {
        // The vector starts with an entry in it, which shows that split replaces the contents; if
        // it appended, the count and the comparison below would both be off by one.
        std::vector<std::string> out{"left over"};
        EXPECT_EQ(split(c.text, out, ','), static_cast<int>(c.pieces.size())) << c.text;
        EXPECT_EQ(out, c.pieces) << c.text;
    }
}

TEST(Utilities, TrimUsesTheWhiteSpaceTest) {
    std::string s = " \t\r\n\v\f value  with  inside \r\n";
    // The copies are taken first because the three functions change their argument in place. The
    // double spaces inside the value have to survive, since trimming works on the ends alone.
    std::string l = s, r = s;
    ltrim(l);
    rtrim(r);
    trim(s);
    EXPECT_EQ(l, "value  with  inside \r\n");
    EXPECT_EQ(r, " \t\r\n\v\f value  with  inside");
    EXPECT_EQ(s, "value  with  inside");
    std::string blank = " \t ";
    trim(blank);
    EXPECT_EQ(blank, "");
}

// Coding writes two upper-case digits a byte, and decoding takes no lower-case ones: "6a6b" is
// refused although its length is even. Text from another source has to be put in upper case before
// it is decoded.
TEST(Utilities, HexCoding) {
    EXPECT_EQ(string_to_hex("abc"), "616263");
    // The length is given because the text begins with a NUL byte; without it the string would end
    // before its first byte.
    EXPECT_EQ(string_to_hex(std::string("\x00\xff\x10", 3)), "00FF10");
    EXPECT_EQ(hex_to_string("616263"), "abc");
    EXPECT_EQ(hex_to_string("00FF10"), std::string("\x00\xff\x10", 3));
    EXPECT_EQ(hex_to_string(""), "");
    const struct {
        const char* hex;
        const char* error;
    } bad[] = {{"6a6b", "not a hex digit"}, {"616", "odd length"}, {"6G", "not a hex digit"}, {" 1", "not a hex digit"}};
    for (const auto& b : bad) {
        // A bad text must throw std::invalid_argument with the exact message. Returning normally
        // reaches ADD_FAILURE, and an exception of another type leaves the loop and fails the
        // test.
        try {
            hex_to_string(b.hex);
            ADD_FAILURE() << b.hex << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), b.error) << b.hex;
        }
    }
    // Two characters, a digit and a NUL, so the length is even and the digit test has to refuse
    // it. It cannot stand in the table above, whose C strings would end at the NUL.
    std::string embedded("6", 1);
    embedded += '\0';
    EXPECT_THROW(hex_to_string(embedded), std::invalid_argument);
}

// Doubles come out with six significant digits and no trailing zeros: 1234567 becomes 1.23457e+06,
// so the text does not always read back as the same number. INT_MIN is tried because its negation
// does not fit an int.
TEST(Utilities, NumbersAsText) {
    const struct {
        double value;
        const char* text;
    } doubles[] = {{2.7, "2.7"}, {1e6, "1e+06"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {300, "300"},
                   {123456, "123456"}, {1234567, "1.23457e+06"}, {-0.5, "-0.5"}, {0, "0"}, {3.14159265, "3.14159"}};
    for (const auto& d : doubles) EXPECT_STREQ(ToString<double>(d.value), d.text) << d.value;
    EXPECT_STREQ(ToString<int>(-42), "-42");
    EXPECT_STREQ(ToString<int>(INT_MIN), "-2147483648");
}

// Rounding goes towards the larger number, also below zero: -7 with step 3 gives -6, not -9. A
// step of 0 returns the value as it is, where a plain remainder would divide by zero.
TEST(Utilities, RoundUpAndNameOrder) {
    const struct {
        int value, step, result;
    } cases[] = {{7, 3, 9}, {9, 3, 9}, {7, 0, 7}, {-7, 3, -6}, {-6, 3, -6}, {0, 5, 0}, {1, 1, 1}};
    for (const auto& c : cases) EXPECT_EQ(roundUp(c.value, c.step), c.result) << c.value << " " << c.step;
    EXPECT_TRUE(sortByName("abc", "abd"));
    EXPECT_TRUE(sortByName("ab", "abc"));  // a prefix sorts first
    // Equal names must give false: std::sort needs a strict order, and a comparison that is true
    // both ways round breaks it.
    EXPECT_FALSE(sortByName("abc", "abc"));
    // The order is that of the byte values, not of the alphabet: "Z" is 0x5A and comes before "a",
    // 0x61.
    EXPECT_TRUE(sortByName("Z", "a"));
    EXPECT_TRUE(sortByName("a", "a\xe9"));  // bytes compare unsigned
    EXPECT_TRUE(sortByName("a\x7f", "a\x80"));
}

using UtilitiesEnv = ScratchTest;

// The fixture's exit routine throws ExitCalled, so a call that would end the program comes back
// here with its status and can be checked.
TEST_F(UtilitiesEnv, AMissingRootEndsTheFrontEndWithStatusOne) {
    for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv root("KORVEX_ROOT", unset);
        dialog.alerts.clear();
        try {
            returnKorvexRootPath();
            ADD_FAILURE() << "returned without a root";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.status, 1);
        }
        // The alerts are compared before returnLognamesFile runs, because that call ends in the
        // exit routine as well and could add to the list.
        EXPECT_EQ(dialog.alerts, std::vector<std::string>{"**ERROR: KORVEX_ROOT environment variable undefined. Aborting."});
        EXPECT_THROW(returnLognamesFile(), ExitCalled);
    }
    ScopedEnv root("KORVEX_ROOT", dir.string());
    EXPECT_EQ(returnKorvexRootPath(), dir.string());
    EXPECT_EQ(returnLognamesFile(), "");
    // The file is looked for at the time of the call: the same root gave no name a line earlier
    // and gives the full path once the file is there.
    spit(dir / "lognames_unx.drv", "x\n");
    EXPECT_EQ(returnLognamesFile(), dir.string() + "/lognames_unx.drv");
}

// The inner blocks end the life of their ScopedEnv, so a variable has its old value back before
// the next block changes another.
TEST_F(UtilitiesEnv, EnvironmentValues) {
    {
        ScopedEnv path("PATH", std::nullopt);
        EXPECT_EQ(returnPathPath(), "");
    }
    {
        ScopedEnv fltk("FLTK_HOME", "/pictures/here");
        EXPECT_EQ(returnExecutablePath(), "/pictures/here");
    }
    {
        ScopedEnv fltk("FLTK_HOME", std::nullopt);
        // Without FLTK_HOME the folder of the running program is expected. Linux gives the
        // program's path through this link, and cutting at the last slash leaves the folder.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        EXPECT_EQ(returnExecutablePath(), self.substr(0, self.rfind('/')));
    }
    {
        ScopedEnv home("HOME", "/somewhere/home");
        EXPECT_EQ(returnHomePath(), "/somewhere/home");
    }
    {
        ScopedEnv home("HOME", std::nullopt);
        EXPECT_FALSE(returnHomePath().empty());  // from the password database
    }
    ScopedEnv v("KX_LOGIC_TEST_VALUE", "12345");
    // The second argument is the longest value accepted, and it is inclusive: five characters pass
    // a limit of 5. Over the limit nothing comes back, rather than a shortened value.
    EXPECT_EQ(returnEnvironmentVariable("KX_LOGIC_TEST_VALUE", 5), std::optional<std::string>("12345"));
    EXPECT_EQ(returnEnvironmentVariable("KX_LOGIC_TEST_VALUE", 4), std::nullopt);
    EXPECT_EQ(returnEnvironmentVariable("KX_LOGIC_TEST_UNSET", 100), std::nullopt);
    EXPECT_EQ(returnProcessID(), static_cast<int>(::getpid()));
}

TEST_F(UtilitiesEnv, WorkingDirectoryFallsBackToHome) {
    // HOME points at the scratch folder, so the fallback at the end lands in a known place, one
    // that differs from the "sub dir" entered before it.
    ScopedEnv home("HOME", dir.string());
    fs::create_directory(dir / "sub dir");
    EXPECT_EQ(setKorvexWorkingDirectory("sub dir"), (dir / "sub dir").string());
    EXPECT_EQ(fs::current_path(), dir / "sub dir");
    EXPECT_EQ(setKorvexWorkingDirectory(""), (dir / "sub dir").string());
    EXPECT_EQ(setKorvexWorkingDirectory("/no/such/directory"), dir.string());
}

TEST_F(UtilitiesEnv, TemporaryNames) {
    const std::string d = dir.string();
    // A stem that brings its own dot gets no second one: ".x" and "x" both lead to names that
    // begin with ".x_XXXX".
    const std::string dotted = returnTemporaryFileName(d, ".x");
    EXPECT_EQ(dotted.rfind(d + "/.x_XXXX", 0), 0u) << dotted;
    // The four X stay in the name as they are, and six more characters follow them.
    EXPECT_EQ(dotted.size(), d.size() + std::string("/.x_XXXX").size() + 6);
    // The search starts behind the slash at d.size() and the dot at d.size() + 1, so it would find
    // just a further dot.
    EXPECT_EQ(dotted.find('.', d.size() + 2), std::string::npos) << "a second dot: " << dotted;
    EXPECT_FALSE(fs::exists(dotted));  // the name only
    const std::string plain = returnTemporaryFileName(d, "x");
    EXPECT_EQ(plain.rfind(d + "/.x_XXXX", 0), 0u) << plain;
    // No name can be made: none comes back (never a fixed name, which anyone could have planted),
    // with the system's reason.
    std::string reason;
    EXPECT_EQ(returnTemporaryFileName(d + "/missing", "x", &reason), "");
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(noTemporaryFileMessage(d + "/missing", reason),
              "**ERROR: No temporary file can be made in " + d + "/missing: No such file or directory");

    std::FILE* fp = returnTemporaryFile(d, "stream", "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("data", fp);
    std::fclose(fp);
    // The stream does not tell its name, so the folder is searched for a file with the right
    // beginning and the text just written. The stream is closed first; until then the text may
    // still sit in its buffer.
    int found = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(".stream_XXXX", 0) == 0 && slurp(e.path()) == "data") ++found;
    }
    EXPECT_EQ(found, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(returnTemporaryFile(d + "/missing", "stream", "w"), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(d + "/missing/.stream_XXXX", 0), 0u) << err;
    EXPECT_NE(err.find(": No such file or directory\n"), std::string::npos) << err;

    // A test's fixed stem stands in for the random part; the file is still made exclusively.
    frontEnv().temporaryStem = "ABCDEF";
    EXPECT_EQ(returnTemporaryFileName(d, "t"), d + "/.t_XXXXABCDEF");
    std::FILE* first = returnTemporaryFile(d, "t", "w");
    ASSERT_NE(first, nullptr);
    std::fclose(first);
    testing::internal::CaptureStderr();
    // The first file still exists under this fixed name, so making it exclusively must fail rather
    // than open and empty it.
    EXPECT_EQ(returnTemporaryFile(d, "t", "w"), nullptr);
    testing::internal::GetCapturedStderr();
    // The stem lives in the shared front end state, which this fixture does not put back; left
    // set, later tests would all get the same temporary name.
    frontEnv().temporaryStem.clear();
}
