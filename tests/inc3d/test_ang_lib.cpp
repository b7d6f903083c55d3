// Point-group names brought to their Schoenflies form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/unx_io_lib.h"
#include "inc3d/ang_lib.h"

namespace {

std::string trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

struct Outcome {
    std::int64_t ierr;
    std::string normalised;  // trimmed; "keep" when left as it was
    std::string name_after;  // the caller's text afterwards, trimmed
    std::string printed;     // on unit 6
};

Outcome normalise(const std::string& given, bool full_output) {
    std::string name = given + std::string(20, ' ');
    std::string normalised = "keep" + std::string(8, ' ');
    std::int64_t ierr = -1;
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    kx::schoenvlies(6, name, normalised, full_output, ierr);
    kx::flush_all_units();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(normalised.size(), 12u);
    return {ierr, trim(normalised), trim(name), printed};
}

const std::string kCyclic = "\n **WARNING: You specified an unusual cyclical pointgroup: ";
const std::string kDihedral = "\n **WARNING: You specified an unusual dihedral pointgroup: ";
const std::string kWrong = "\n **ERROR: You specified an incorrect pointgroup: ";

TEST(Schoenvlies, NamesAsATable) {
    const struct {
        const char* given;
        bool full;
        std::int64_t ierr;
        const char* normalised;
        const char* name_after;
        std::string printed;
    } cases[] = {
        // Cyclic groups by either name.
        {"1", true, 0, "C1", "1", ""},
        {"C1", true, 0, "C1", "C1", ""},
        {"7", true, 0, "C7", "7", ""},
        {"22", true, 0, "C22", "22", ""},
        {"C22", true, 0, "C22", "C22", ""},
        // Dihedral groups by either name.
        {"222", true, 0, "D2", "222", ""},
        {"D2", true, 0, "D2", "D2", ""},
        {"32", true, 0, "D3", "32", ""},
        {"92", true, 0, "D9", "92", ""},
        {"172", true, 0, "D17", "172", ""},
        {"D17", true, 0, "D17", "D17", ""},
        // The cubic groups by symbol or first letter.
        {"23", true, 0, "T", "23", ""},
        {"TETRAGONAL", true, 0, "T", "TETRAGONAL", ""},
        {"432", true, 0, "O", "432", ""},
        {"OCTAHEDRAL/CUBIC", true, 0, "O", "OCTAHEDRAL/CUBIC", ""},
        {"532", true, 0, "I", "532", ""},
        {"ICOSAHEDRAL", true, 0, "I", "ICOSAHEDRAL", ""},
        // No symmetry: the caller's text becomes "C1".
        {"NONE", true, 0, "C1", "C1", ""},
        {"N", false, 0, "C1", "C1", ""},
        {"NO", true, 0, "C1", "C1", ""},
        {"NON", true, 0, "C1", "C1", ""},
        {"NONEATALL", true, 0, "C1", "C1", ""},
        // Unusual cyclic and dihedral names pass unchanged; the warning only with full output.
        {"C24", true, 0, "C24", "C24", kCyclic + "C24\n\n"},
        {"C24", false, 0, "C24", "C24", ""},
        {"CY5", true, 0, "CY5", "CY5", kCyclic + "CY5\n\n"},
        {"D10", true, 0, "D10", "D10", kDihedral + "D10\n"},
        {"DY3", false, 0, "DY3", "DY3", ""},
        // Only the first 12 characters are judged.
        {"D17         X", true, 0, "D17", "D17         X", ""},
        // Refused names: the error whatever the flag; the blank name only tells with full output.
        {"c5", false, 1, "keep", "c5", kWrong + "c5\n"},
        {"c5", true, 1, "keep", "c5", kWrong + "c5\n"},
        {"24", false, 1, "keep", "24", kWrong + "24\n"},
        {"0", true, 1, "keep", "0", kWrong + "0\n"},
        {"NOX", true, 1, "keep", "NOX", kWrong + "NOX\n"},
        {"icosahedral", false, 1, "keep", "icosahedral", kWrong + "icosahedral\n"},
        {"XYZXYZXYZXYZXYZ", false, 1, "keep", "XYZXYZXYZXYZXYZ", kWrong + "XYZXYZXYZXYZ\n"},
        {"", true, 1, "keep", "", "\n **ERROR: No POINTGROUP specified\n"},
        {"", false, 1, "keep", "", ""},
    };
    for (const auto& c : cases) {
        const Outcome o = normalise(c.given, c.full);
        const std::string label = std::string("\"") + c.given + "\" full=" + (c.full ? "1" : "0");
        EXPECT_EQ(o.ierr, c.ierr) << label;
        EXPECT_EQ(o.normalised, c.normalised) << label;
        EXPECT_EQ(o.name_after, c.name_after) << label;
        EXPECT_EQ(o.printed, c.printed) << label;
    }
}

TEST(Schoenvlies, MessagesGoToTheCallersUnit) {
    char tmpl[] = "/tmp/kx_ang_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string file = std::string(tmpl) + "/messages.txt";
    std::int64_t unit = 40;
    std::int64_t ierr = -1;
    kx::open_text(unit, file, "NEW", false, false, ierr);
    ASSERT_EQ(ierr, 0);
    std::string name = "D12" + std::string(9, ' ');
    std::string normalised(12, ' ');
    kx::flush_all_units();
    ::testing::internal::CaptureStdout();
    kx::schoenvlies(unit, name, normalised, true, ierr);
    kx::flush_all_units();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    kx::close_unit(unit);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(trim(normalised), "D12");
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), kDihedral + "D12\n");
    std::filesystem::remove_all(tmpl);
}

}  // namespace
