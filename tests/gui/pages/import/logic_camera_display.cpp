// The camera-correction page's display plan: what each run and load shows from the result keys,
// for every mode and widget, and the alerts of the files that are missing.
#include "pages/import/camera_display.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Result keys and files as a run of halvorn leaves them.
struct FakeFiles {
    // The values are base names without an extension, so the histogram's ".plt" has to be added by
    // the plan.
    std::map<std::string, std::string> keys = {{"0061_MICROGRAPH_SIGMA_HISTOGRAM", "run_sigma_histogram"},
                                               {"0050_MICROGRAPH_CAMERA_AVDENS", "run_camera_average"},
                                               {"0060_MICROGRAPH_CAMERA_SIGMA", "run_camera_sigma"},
                                               {"0040_MICROGRAPH_CAMERA_CORRECTED", "run_camera_corrected"}};
    // Pairs and plots are looked up by base name, but files by full name with extension; a new
    // entry must follow the form of its own set.
    std::set<std::string> pairs = {"run_camera_average", "run_camera_sigma", "run_camera_corrected"};
    std::set<std::string> files = {"run_sigma_histogram.plt"};
    std::set<std::string> plots = {"run_camera_average", "run_camera_sigma"};

    // The callbacks capture this and look at the live containers, so the FakeFiles object must
    // outlive the returned services, and changes made to it later are seen through them.
    CameraDisplayFiles services() const {
        CameraDisplayFiles f;
        f.readKey = [this](const std::string& k) {
            const auto it = keys.find(k);
            // A missing key gives an empty string instead of failing.
            return it == keys.end() ? std::string() : it->second;
        };
        f.pairExists = [this](const std::string& n) { return pairs.count(n) != 0; };
        f.fileExists = [this](const std::string& n) { return files.count(n) != 0; };
        f.plotExists = [this](const std::string& n) { return plots.count(n) != 0; };
        return f;
    }
};

using W = CameraDisplayWidget;

// The flags m1, m2 and m3 stand for measure, correct, and measure and correct; at most one is set
// in a row, and the last row sets none.
TEST(CameraPageDisplay, WhatEachModeShows) {
    const FakeFiles files;
    const struct {
        const char* name;
        W widget;
        bool m1, m2, m3;
        bool ok, sigmaHistogram, cameraHistograms, images, corrected;
        CameraTab selected;
    } cases[] = {
        {"statistics, mode measure", W::statisticsButton, true, false, false, true, true, false, false, false,
         CameraTab::micrographStatistics},
        {"statistics, mode measure and correct", W::statisticsButton, false, false, true, true, true, false, false,
         false, CameraTab::micrographStatistics},
        // in mode "Correct" the statistics buttons show no histogram and end false
        {"statistics, mode correct", W::statisticsButton, false, true, false, false, false, false, false, false,
         CameraTab::inputMicrographs},
        {"measure", W::runButton, true, false, false, true, true, true, true, false, CameraTab::cameraStatistics},
        {"correct", W::runButton, false, true, false, true, false, false, true, true, CameraTab::cameraCorrected},
        {"measure and correct", W::runButton, false, false, true, true, true, true, true, true,
         CameraTab::cameraCorrected},
        {"another widget", W::other, false, true, false, false, false, false, false, false,
         CameraTab::inputMicrographs},
        {"no mode", W::runButton, false, false, false, false, false, false, false, false, CameraTab::inputMicrographs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CameraDisplayPlan p = cameraDisplayPlan(c.widget, c.m1, c.m2, c.m3, files.services());
        EXPECT_EQ(p.ok, c.ok);
        // Holds for the rows with ok false as well: having nothing to show for a widget or mode is
        // not reported as an error, unlike a missing file.
        EXPECT_EQ(p.alert, "");
        // The expected name is the key's value plus ".plt", or empty when this mode shows no sigma
        // histogram.
        EXPECT_EQ(p.sigmaHistogram, c.sigmaHistogram ? "run_sigma_histogram.plt" : "");
        EXPECT_EQ(p.cameraHistograms, c.cameraHistograms);
        EXPECT_EQ(p.images, c.images);
        EXPECT_EQ(p.correctedDisplay, c.corrected);
        EXPECT_EQ(p.selected, c.selected);
        // The names are compared only where images are shown. The Set flags are tested apart from
        // the names because a field can be set to a name whose pair does not exist, as the case
        // after the loop shows.
        if (c.images) {
            EXPECT_TRUE(p.averageSet && p.sigmaSet && p.correctedSet);
            EXPECT_EQ(p.average, "run_camera_average");
            EXPECT_EQ(p.sigma, "run_camera_sigma");
            EXPECT_EQ(p.corrected, "run_camera_corrected");
        }
    }
    // "Measure" puts whatever 0040 holds into the corrected field, an old or missing pair too
    FakeFiles old = files;
    // "gone" is in none of the sets. Measuring does not test the corrected pair, so the plan still
    // succeeds and passes the name on unchanged.
    old.keys["0040_MICROGRAPH_CAMERA_CORRECTED"] = "gone";
    const CameraDisplayPlan p = cameraDisplayPlan(W::runButton, true, false, false, old.services());
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.correctedSet);
    EXPECT_EQ(p.corrected, "gone");
}

// Each row damages a complete set of results and runs one mode of the run button, so the alert can
// be traced to that change.
TEST(CameraPageDisplay, AlertsOfMissingResults) {
    const struct {
        const char* name;
        std::function<void(FakeFiles&)> change;
        bool m1, m2, m3;
        std::string alert;
    } cases[] = {
        {"sigma histogram missing", [](FakeFiles& f) { f.files.clear(); }, true, false, false,
         "Error opening PLT file with histogram of sigmas from densities: run_sigma_histogram.plt"},
        {"sigma histogram key with an extension", [](FakeFiles& f) {
             // The key's extension is replaced, not extended: "other.hed" becomes "other.plt".
             // That file is not in the set, so the alert shows the name that was looked for.
             f.keys["0061_MICROGRAPH_SIGMA_HISTOGRAM"] = "other.hed";
         }, false, false, true, "Error opening PLT file with histogram of sigmas from densities: other.plt"},
        {"average missing", [](FakeFiles& f) { f.pairs.erase("run_camera_average"); }, true, false, false,
         "Error opening camera statistics average file file: run_camera_average"},
        {"sigma missing", [](FakeFiles& f) { f.pairs.erase("run_camera_sigma"); }, false, false, true,
         "Error opening camera statistics sigma file file file: run_camera_sigma"},
        {"average histogram missing", [](FakeFiles& f) { f.plots.erase("run_camera_average"); }, true, false, false,
         "Error opening PLT file with the density values histogram of the camera statistics average image:\n"
         "run_camera_average.plt"},
        {"sigma histogram of the camera missing", [](FakeFiles& f) { f.plots.erase("run_camera_sigma"); }, false,
         false, true,
         "Error opening PLT file with the density values histogram of the camera statistics sigma image:\n"
         "run_camera_sigma.plt"},
        {"corrected missing", [](FakeFiles& f) { f.pairs.erase("run_camera_corrected"); }, false, true, false,
         "Error opening camera corrected micrographs file: run_camera_corrected"},
        // "Correct" tests the average and sigma that halvorn named again, but needs no histogram
        {"correct without its average", [](FakeFiles& f) { f.pairs.erase("run_camera_average"); }, false, true,
         false, "Error opening camera statistics average file file: run_camera_average"},
        {"correct without histograms", [](FakeFiles& f) { f.plots.clear(); f.files.clear(); }, false, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that one row's removals do not reach the next.
        FakeFiles f;
        c.change(f);
        const CameraDisplayPlan p = cameraDisplayPlan(W::runButton, c.m1, c.m2, c.m3, f.services());
        EXPECT_EQ(p.alert, c.alert);
        // With the run button and a mode set, failure and alert go together. This is not a general
        // rule: the statistics button in mode "Correct" fails with an empty alert.
        EXPECT_EQ(p.ok, c.alert.empty());
        // One missing file also withholds the images, even when the average, sigma and corrected
        // pairs are all present.
        EXPECT_EQ(p.images, c.alert.empty());
    }
}

// The gain correction reads the same 0040 key as the camera correction, but its alert has its own
// wording.
TEST(CameraPageDisplay, GainCorrectedPair) {
    FakeFiles f;
    f.keys["0040_MICROGRAPH_CAMERA_CORRECTED"] = "run_gain_corrected";
    // Both strings are reused by the two calls, so the final check also proves that a success
    // clears the alert left by the failure before it.
    std::string corrected, alert;
    EXPECT_FALSE(gainDisplayPlan(f.services(), corrected, alert));
    EXPECT_EQ(alert, "Error opening gain corrected micrographs file: run_gain_corrected");
    // Adding the pair is the only change between the calls, so its existence alone decides the
    // result.
    f.pairs.insert("run_gain_corrected");
    EXPECT_TRUE(gainDisplayPlan(f.services(), corrected, alert));
    EXPECT_EQ(corrected, "run_gain_corrected");
    EXPECT_EQ(alert, "");
}

}  // namespace
