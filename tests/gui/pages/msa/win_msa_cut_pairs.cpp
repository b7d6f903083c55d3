// The refinement page's MSA Load over result pairs whose data file was cut short of what the header
// promises: each is named in one alert, the press reports the failure, and no file changes.
#include "msa_runs_window.h"
#include "../common/load_files.h"

#include "pages/common/kept_results.h"
#include "store/project_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace wintest;

class MsaCutPairs : public msatest::MsaRunsWindow {
protected:
    MsaCutPairs() : MsaRunsWindow("msa_cut", "MSA cut pairs") {}
    bool pressLoad() {
        outputDisplay[18]->buffer()->text("");
        click(loadButton);
        settle();
        return pagetest::reportsLoaded(outputDisplay[18]);
    }
};

TEST_F(MsaCutPairs, EachCutResultPairIsNamedOnceAndTheLoadFails) {
    ASSERT_NE(runAllOn(18, true, true), nullptr);
    ASSERT_TRUE(pressLoad()) << pagetest::panelText(outputDisplay[18]);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // the pairs the Load shows: the moved particles, the eigenimages and the class averages: all, good and filtered
    const std::vector<std::string> shown = {"run_msa1_images_move", "run_msa1_eigenimages", "run_msa1_classums_all", "run_msa1_classums_good", "run_msa1_classums_filt"};
    const auto named = pagetest::namedPairs(projectFile, {"parts", "vol", "classes"});
    for (const std::string& pair : shown) {
        ASSERT_NE(std::find(named.begin(), named.end(), pair), named.end()) << pair;
        const std::uintmax_t record = pagetest::imageBytesOf(pair);
        const std::uintmax_t size = std::filesystem::file_size(pair + ".img");
        // nothing, half an image, all but half of the last image
        for (const std::uintmax_t cut : {std::uintmax_t{0}, record / 2, size - record / 2}) {
            SCOPED_TRACE(pair + ".img cut to " + std::to_string(cut));
            const std::string kept = pagetest::cutData(pair, cut);
            const auto before = pagetest::workFiles();
            dialogs_.alerts.clear();
            EXPECT_FALSE(pressLoad());
            EXPECT_TRUE(pagetest::reportsLoadFailed(outputDisplay[18])) << pagetest::panelText(outputDisplay[18]);
            ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
            EXPECT_NE(dialogs_.alerts[0].find(pair + ".img"), std::string::npos) << dialogs_.alerts[0];
            EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});
            pagetest::putBack(pair, kept);
        }
        // a header too short for its first record
        const std::string header = pagetest::fileBytes(pair + ".hed");
        std::filesystem::resize_file(pair + ".hed", 300);
        const auto before = pagetest::workFiles();
        dialogs_.alerts.clear();
        EXPECT_FALSE(pressLoad()) << pair << ".hed cut";
        EXPECT_TRUE(pagetest::reportsLoadFailed(outputDisplay[18])) << pair << ".hed cut";
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << pair << ".hed cut: " << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(dialogs_.alerts[0].find(pair), std::string::npos) << dialogs_.alerts[0];
        EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});
        std::ofstream(pair + ".hed", std::ios::binary | std::ios::trunc) << header;
        // a header that promises no image at all (IFOL -1)
        std::string none = header;
        const std::int32_t minusOne = -1;
        std::memcpy(&none[4], &minusOne, 4);
        std::ofstream(pair + ".hed", std::ios::binary | std::ios::trunc) << none;
        dialogs_.alerts.clear();
        EXPECT_FALSE(pressLoad()) << pair << ".hed without images";
        EXPECT_TRUE(pagetest::reportsLoadFailed(outputDisplay[18])) << pair << ".hed without images";
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << pair << ".hed without images: " << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(dialogs_.alerts[0].find(pair), std::string::npos) << dialogs_.alerts[0];
        std::ofstream(pair + ".hed", std::ios::binary | std::ios::trunc) << header;
    }
    dialogs_.alerts.clear();
    EXPECT_TRUE(pressLoad()) << pagetest::panelText(outputDisplay[18]);
    // the pairs the page keeps for its tabs without showing them now: cut, a FIFO in the data
    // file's place or the data file removed, each is named in one alert and the Load fails
    int kept = 0;
    for (const char* key : {"0320_LAST_PARTICLES_MOVED", "0360_LAST_CLASSUMS_ALIGNED"}) {
        const std::string pair = readProjectFile(projectFile, keptResultKey(18, key));
        if (pair.empty() || std::find(shown.begin(), shown.end(), pair) != shown.end()) continue;
        ++kept;
        const std::string whole = pagetest::fileBytes(pair + ".img");
        for (const char* damage : {"cut", "a FIFO", "removed"}) {
            SCOPED_TRACE(pair + ".img " + damage);
            const std::string how = damage;
            std::filesystem::remove(pair + ".img");
            if (how == "a FIFO") ASSERT_EQ(::mkfifo((pair + ".img").c_str(), 0600), 0);
            else if (how == "cut") std::ofstream(pair + ".img", std::ios::binary) << whole.substr(0, whole.size() / 2);
            dialogs_.alerts.clear();
            EXPECT_FALSE(pressLoad());
            EXPECT_TRUE(pagetest::reportsLoadFailed(outputDisplay[18])) << pagetest::panelText(outputDisplay[18]);
            ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
            EXPECT_NE(dialogs_.alerts[0].find(pair + ".img"), std::string::npos) << dialogs_.alerts[0];
            std::filesystem::remove(pair + ".img");
            std::ofstream(pair + ".img", std::ios::binary) << whole;
        }
    }
    EXPECT_GT(kept, 0);
    dialogs_.alerts.clear();
    EXPECT_TRUE(pressLoad()) << pagetest::panelText(outputDisplay[18]);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
}

}  // namespace
