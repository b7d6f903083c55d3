// The command dictionary: abbreviation rule, entry look-up in one and two dictionaries, and a
// rebuild whose result is looked up again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "dialogue/korvexlb.h"

namespace fs = std::filesystem;

namespace {

using kx::testing_common::printed;

std::string trim(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string pad(const std::string& s, std::size_t n) {
    std::string t = s;
    t.resize(std::max(n, s.size()), ' ');
    return t;
}

// Writes a dictionary of 72-byte records: the header, the index entries (name and definition
// record, 0 for none) and filler definition records up to `records` in all.
void write_dictionary(const fs::path& path, const std::vector<std::pair<std::string, int>>& index, int records) {
    std::ofstream out(path, std::ios::binary);
    auto rec = [&](const std::string& text) { out << pad(text, 72).substr(0, 72); };
    char head[40];
    std::snprintf(head, sizeof head, "NUMBER OF ENTRIES : %5d,", static_cast<int>(index.size()));
    rec(head);
    for (const auto& [name, def] : index) {
        std::string t = "&" + name;
        if (def > 0) {
            char num[16];
            std::snprintf(num, sizeof num, "%5d,", def);
            t += num;
        }
        rec(t);
    }
    for (int r = static_cast<int>(index.size()) + 2; r <= records; ++r) rec("ENTRY FILLER " + std::to_string(r));
}

std::int64_t open_dict(const fs::path& path, std::int64_t unit) {
    std::int64_t ierr = 0;
    kx::open_direct(unit, path.string(), "OLD", 72, 0, true, ierr);
    EXPECT_EQ(ierr, 0);
    return unit;
}

struct Lookup {
    std::int64_t pointer;
    std::string name;
    std::int64_t ifile;
};

Lookup look(std::int64_t luncom, std::int64_t lun2com, const std::string& abbrev) {
    std::string line(72, ' ');
    std::string cmd = pad(abbrev, 40);
    std::vector<std::int64_t> pointer(11, 99);
    std::vector<std::int64_t> ifile(11, 0);
    kx::gentry(luncom, lun2com, line, cmd, pointer, ifile, 1);
    EXPECT_EQ(cmd.size(), 40u) << abbrev;
    return {pointer[0], trim(cmd), ifile[0]};
}

class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kx_korvexlb_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        for (std::int64_t u : units_) kx::close_unit(u);
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    std::int64_t open(const std::string& name, std::int64_t unit) {
        const std::int64_t u = open_dict(dir_ / name, unit);
        units_.push_back(u);
        return u;
    }
    fs::path dir_, old_;
    std::vector<std::int64_t> units_;
};

}  // namespace

TEST(Matchcom, AbbreviationTable) {
    struct Case {
        const char* abbrev;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"", "ANY-NAME", true},
        {"*", "ANY-NAME", true},
        {"*SEARCH", "IMAGE-SEARCH", true},
        {"*SEARCH", "SEARCH-ALL", true},
        {"*SEARCH", "RESEARC", false},
        {"M-R", "MSA-RUN", true},
        {"M-R", "MSA-RUN-FAST", true},
        {"MSA", "MSA", true},
        {"MSA", "MSA-RUN", true},
        {"MSA", "MSAX", true},
        {"msa-r", "MSA-RUN", true},
        {"-R", "A-RUN", true},
        {"-R", "A-BRUN", false},
        {"A--C", "A-B-CD", true},
        {"MSA-R-F", "MSA-RUN", false},
        {"MSAXY", "MSAX", false},
        {"MSB", "MSA", false},
        {"A-B-C-D-E-F", "A-B-C-D-E-F", true},
    };
    for (const Case& c : cases) {
        std::string abbrev = pad(c.abbrev, 20);
        bool found = !c.found;
        const std::string out = printed([&] { kx::matchcom(abbrev, c.name, found); });
        EXPECT_EQ(found, c.found) << c.abbrev << " / " << c.name;
        EXPECT_EQ(out, "") << c.abbrev;
        EXPECT_EQ(abbrev.size(), 20u);
    }
}

TEST(Matchcom, UpperCasesInPlaceAndLimitsDashes) {
    std::string abbrev = pad("msa-r", 12);
    bool found = false;
    kx::matchcom(abbrev, "MSA-RUN", found);
    EXPECT_EQ(abbrev, pad("MSA-R", 12));

    // Six dashes in the abbreviation: no match and nothing printed, even against the same name.
    std::string six = pad("A-B-C-D-E-F-G", 20);
    std::string out = printed([&] { kx::matchcom(six, "A-B-C-D-E-F-G", found); });
    EXPECT_FALSE(found);
    EXPECT_EQ(out, "");

    // Six dashes in the name: no match and the dash error, one line without an empty line.
    std::string a = pad("A", 20);
    found = true;
    out = printed([&] { kx::matchcom(a, "A-B-C-D-E-F-G", found); });
    EXPECT_FALSE(found);
    EXPECT_EQ(out, " **ERROR: Too many dashes in command\n");
    // The wild cards never look at the dashes.
    std::string star = pad("*", 4);
    out = printed([&] { kx::matchcom(star, "A-B-C-D-E-F-G", found); });
    EXPECT_TRUE(found);
    EXPECT_EQ(out, "");
}

TEST_F(DictionaryTest, LookUpTableOneDictionary) {
    // Index (sorted) with definition records; 0 = no definition.
    write_dictionary(dir_ / "commands.dat",
                     {{"A-B", 12}, {"A-B-C", 14}, {"IMAGE-SEARCH", 16}, {"MSA", 18}, {"MSA-RUN", 20},
                      {"MSAX", 0}, {"NODEF", 0}},
                     22);
    const std::int64_t lun = open("commands.dat", 20);
    struct Case {
        const char* abbrev;
        std::int64_t pointer;
        const char* name;  // cmd afterwards
    };
    const Case cases[] = {
        {"MSA", 18, "MSA"},          // exact name wins over MSA-RUN and MSAX
        {"MSA-R", 20, "MSA-RUN"},
        {"MSA-RUN", 20, "MSA-RUN"},
        {"MS", -2, "MS"},            // several prefixes, none exact: cmd unchanged
        {"M-R", 20, "MSA-RUN"},
        {"MSAX", -1, "MSAX"},        // listed without a definition
        {"NO", -1, "NODEF"},
        {"A-B", 12, "A-B"},          // exact, although also a prefix of A-B-C
        {"A-B-", 14, "A-B-C"},       // an empty word matches anything, but needs the dash
        {"A", -2, "A"},
        {"-S", 16, "IMAGE-SEARCH"},  // second word begins with S
        {"I", 16, "IMAGE-SEARCH"},
        {"ZZZ", 0, "ZZZ"},
        {"A-B-C-D-E-F-G", 0, "A-B-C-D-E-F-G"},
        {"", -2, ""},
    };
    for (const Case& c : cases) {
        const Lookup r = look(lun, 0, c.abbrev);
        EXPECT_EQ(r.pointer, c.pointer) << c.abbrev;
        EXPECT_EQ(r.name, c.name) << c.abbrev;
        EXPECT_EQ(r.ifile, c.pointer > 0 ? lun : 0) << c.abbrev;
    }
}

TEST_F(DictionaryTest, LookUpSecondDictionaryFirst) {
    write_dictionary(dir_ / "installed.dat",
                     {{"FX2FX", 10}, {"MSA", 12}, {"MSA-RUN", 14}, {"VOLUME", 16}}, 18);
    write_dictionary(dir_ / "local.dat", {{"FX", 0}, {"LOCAL-ONLY", 6}, {"MSA", 8}, {"VOLUME", 0}}, 9);
    const std::int64_t luncom = open("installed.dat", 20);
    const std::int64_t lun2com = open("local.dat", 30);
    struct Case {
        const char* abbrev;
        std::int64_t pointer;
        const char* name;
        std::int64_t ifile;
    };
    const Case cases[] = {
        {"MSA", 8, "MSA", lun2com},            // the local definition wins
        {"LOC", 6, "LOCAL-ONLY", lun2com},
        {"VOL", 16, "VOLUME", luncom},         // local entry without definition: installed by full name
        {"FX", -1, "FX", 0},                   // FX itself is a (local) command: FX2FX is no rival
        {"MS", 8, "MSA", lun2com},             // unique in the local one: installed names unseen
        {"F", -2, "F", 0},                     // local FX only by prefix, installed FX2FX too
        {"MSA-R", 14, "MSA-RUN", luncom},
        {"NOTHING", 0, "NOTHING", 0},
    };
    for (const Case& c : cases) {
        const Lookup r = look(luncom, lun2com, c.abbrev);
        EXPECT_EQ(r.pointer, c.pointer) << c.abbrev;
        EXPECT_EQ(r.name, c.name) << c.abbrev;
        EXPECT_EQ(r.ifile, c.ifile) << c.abbrev;
    }
}

TEST_F(DictionaryTest, ResultGoesToTheNestingLevelOnly) {
    write_dictionary(dir_ / "commands.dat", {{"FX2FX", 3}}, 4);
    const std::int64_t lun = open("commands.dat", 20);
    std::string line(72, ' ');
    std::string cmd = pad("FX", 10);
    std::vector<std::int64_t> pointer(3, 99), ifile(3, 0);
    kx::gentry(lun, 0, line, cmd, pointer, ifile, 2);
    EXPECT_EQ(pointer, (std::vector<std::int64_t>{99, 3, 99}));
    EXPECT_EQ(ifile, (std::vector<std::int64_t>{0, lun, 0}));
    EXPECT_EQ(cmd, pad("FX2FX", 10));
    EXPECT_EQ(trim(line), "&FX2FX    3,");  // the last record read
    // A level beyond the arrays writes nothing.
    kx::gentry(lun, 0, line, cmd, pointer, ifile, 4);
    kx::gentry(lun, 0, line, cmd, pointer, ifile, 0);
    EXPECT_EQ(pointer, (std::vector<std::int64_t>{99, 3, 99}));
    // A unit that is not open reads as an empty dictionary.
    EXPECT_EQ(look(77, 0, "FX").pointer, 0);
}

TEST_F(DictionaryTest, RebuiltLocalDictionaryChoosesExactName) {
    ::setenv("KORVEX_ROOT", dir_.c_str(), 1);
    std::ofstream(dir_ / "lognames_unx.drv") << "kx:  $KORVEX_ROOT/\n";
    std::ofstream(dir_ / "driver.drv") << "kx:msa.icm\n";
    std::ofstream(dir_ / "msa.icm") << "&MSA-RUN\n&MSA\nC title\nENTRY MSA INTERACTIVE\nPROG kx:msa\n"
                                    << "ENTRY MSA-RUN INTERACTIVE\nPROG kx:msarun\n";
    std::int64_t luncom = 0;
    std::int64_t lun2com = 0;
    std::string line(72, ' ');
    std::string work(80, ' ');
    printed([&] { kx::regenerate(luncom, lun2com, line, 72, work, "LOCAL"); });
    ASSERT_EQ(lun2com, 89);  // the default unit of a local dictionary
    ASSERT_TRUE(kx::unit_is_open(lun2com));
    units_.push_back(lun2com);
    EXPECT_EQ(kx::record_length(lun2com), 72);

    const Lookup msa = look(lun2com, 0, "MSA");
    const Lookup run = look(lun2com, 0, "MSA-R");
    ASSERT_GT(msa.pointer, 0);
    ASSERT_GT(run.pointer, 0);
    std::string rec(72, ' ');
    std::int64_t ios = 0;
    kx::read_record(lun2com, msa.pointer, rec, ios);
    EXPECT_EQ(trim(rec), "ENTRY MSA INTERACTIVE kx:msa.icm");
    kx::read_record(lun2com, run.pointer + 1, rec, ios);
    EXPECT_EQ(trim(rec), "PROG kx:msarun");
    EXPECT_FALSE(fs::exists(dir_ / ("." + std::string("commands.dat.") + std::to_string(::getpid()) + ".tmp")));
    ::unsetenv("KORVEX_ROOT");
}
