// The prepare-CTF page's keys in the project file: the dump of its 26 keys and their restore by
// section, with the failures of a missing key.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "../../shell/logic_utilities_support.h"
#include "pages/ctf/prepare_ctf_state.h"
#include "store/project_file.h"

using namespace gl_test;

namespace {

using W = PrepareCTFWidget;

// The widget calls of a restore, as one line each.
struct Recorder {
    std::vector<std::string> calls;
    // The lambdas hold `this`, so the Recorder must outlive the port and must not be moved while
    // the port is in use. The tests keep it as a local and pass the port as a temporary.
    PrepareCTFRestorePort port() {
        PrepareCTFRestorePort p;
        p.input = [this](const std::string& t) { calls.push_back("input " + t); };
        p.button = [this](W w, bool on, bool fire) {
            // For a widget with enum value 5, switched on with its callback, the line reads
            // "button 5 on fired".
            calls.push_back("button " + std::to_string(static_cast<int>(w)) + (on ? " on" : " off") + (fire ? " fired" : ""));
        };
        p.value = [this](W w, double v) {
            // The default precision of six digits would print 4194304 as 4.1943e+06, and the
            // look-up of the class count would miss it. Twelve digits keep it whole.
            std::ostringstream o;
            o << std::setprecision(12) << "value " << static_cast<int>(w) << " " << v;
            calls.push_back(o.str());
        };
        p.localFileName = [this](const std::string& t) { calls.push_back("local " + t); };
        return p;
    }
    // Compares whole lines and ignores their order; a test that cares about order looks into
    // `calls` itself.
    bool has(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

// Must build the same text as the button lambda in Recorder::port. If one format changes alone,
// the positive checks fail and the negative ones pass without testing anything.
std::string button(W w, bool on, bool fire) {
    return "button " + std::to_string(static_cast<int>(w)) + (on ? " on" : " off") + (fire ? " fired" : "");
}

class PrepareCTFState : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        // A key of the work flow and a key of page 5 are there before the dump, to show that
        // writing page 6 leaves other entries in place and that the prefix filter skips other
        // pages.
        spit(dir / "proj", "0110_MICROGRAPH_PREPARED: mics\nPAGE_05_000_title: other\n");
        s.input = "mics.hed";
        s.mpiParallelisation = true;
        s.mpiNodes = 6;
        s.filterMicrograph = false;
        s.lfCutOffMicrograph = 0.25;
        s.coarsenAmplitudes = true;
        s.coaAmplSum = 3;
        s.msaClassify = true;
        s.msaRingMaskInner = 0.3;
        s.counters.nClasses.value = 4194304;   // whole numbers in full
    }
    // Writes all of the page's keys again, so a second call also puts back a key that a test has
    // removed. A failed ASSERT leaves this function alone, and the calling test goes on.
    void dump(const std::string& run = "CLASSIFY_AMPLITUDES") {
        ASSERT_TRUE(writePageKeys("proj", prepareCTFPageKeys(s, run).entries()));
    }
    PrepareCTFSettings s;
};

}  // namespace

TEST_F(PrepareCTFState, DumpWritesTheSortedKeys) {
    dump();
    std::vector<std::string> page;
    std::istringstream in(slurp(dir / "proj"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("PAGE_06_", 0) == 0) page.push_back(line);
    ASSERT_EQ(page.size(), 26u);
    // Strictly rising lines mean sorted and free of duplicates. The three-digit numbers padded
    // with zeros make text order the same as number order.
    for (std::size_t i = 1; i < page.size(); ++i) EXPECT_LT(page[i - 1], page[i]);
    EXPECT_EQ(page.front(), "PAGE_06_000_title: Prepare CTF Correction");
    EXPECT_EQ(page[2], "PAGE_06_002_mpiParallelisation: 1");
    EXPECT_EQ(page[7], "PAGE_06_007_lfCutOffMicrograph: 0.25");
    EXPECT_EQ(page[24], "PAGE_06_024_nClassesBox: 4194304");
    EXPECT_EQ(page.back(), "PAGE_06_025_runButtonName: CLASSIFY_AMPLITUDES");
    EXPECT_EQ(readProjectFile("proj", "0110_MICROGRAPH_PREPARED"), "mics");
    // The inner radius comes out as the short text 0.3, without the digits of its binary value.
    EXPECT_EQ(prepareCTFRadiusEntries(s)[0].second, "0.3");
}

TEST_F(PrepareCTFState, SectionsRestoreTheirWidgets) {
    dump();
    Recorder all;
    // Section 0 restores the whole page and also returns the name of the run that was stored with
    // it.
    const PrepareCTFRestore r0 = restorePrepareCTFSection("proj", 0, all.port());
    EXPECT_TRUE(r0.ok);
    EXPECT_EQ(r0.run, "CLASSIFY_AMPLITUDES");
    EXPECT_EQ(all.calls.front(), "input mics.hed");
    EXPECT_TRUE(all.has(button(W::mpiParallelisation, true, true)));
    EXPECT_TRUE(all.has(button(W::filterMicrographButton, false, false)));   // off: no callback
    EXPECT_TRUE(all.has(button(W::coarsenAmplitudesButton, true, true)));
    EXPECT_TRUE(all.has(button(W::msaClassifyButton, true, true)));
    // The eigenfilter button is off and still fires its callback, unlike the filter button above,
    // which is restored silently when off.
    EXPECT_TRUE(all.has(button(W::msaEigenfilterButton, false, true)));
    EXPECT_TRUE(all.has("value " + std::to_string(static_cast<int>(W::nClassesBox)) + " 4194304"));

    Recorder filter;
    EXPECT_TRUE(restorePrepareCTFSection("proj", 1, filter.port()).ok);
    // Section 1 is the filter section: it must leave the input field, the parallel choice and the
    // number of classes alone. The searches look for parts of lines, so they hold whatever value
    // would have been written.
    for (const auto& c : filter.calls) {
        EXPECT_EQ(c.find("input"), std::string::npos);
        EXPECT_NE(c, button(W::mpiParallelisation, true, true));
        EXPECT_EQ(c.find("value " + std::to_string(static_cast<int>(W::nClassesBox))), std::string::npos);
    }
    Recorder msa;
    EXPECT_TRUE(restorePrepareCTFSection("proj", 2, msa.port()).ok);
    // Section 2 covers the MSA fields, so the coarsening stored as on must not be touched.
    EXPECT_FALSE(msa.has(button(W::coarsenAmplitudesButton, true, true)));
    EXPECT_TRUE(msa.has("value " + std::to_string(static_cast<int>(W::msaRingMaskInnerBox)) + " 0.3"));
    Recorder three;
    EXPECT_TRUE(restorePrepareCTFSection("proj", 3, three.port()).ok);
    EXPECT_TRUE(three.has(button(W::mpiParallelisation, true, true)));
    EXPECT_FALSE(three.has(button(W::msaClassifyButton, true, true)));   // options: section 0 only
}

TEST_F(PrepareCTFState, MissingKeysEndTheLoad) {
    dump();
    // The hidden amplitude field's key is required although never restored: the filter section
    // fails there with the fields before it restored.
    ASSERT_TRUE(reduceProjectFile("proj", "PAGE_06_011_remainingLFAmplitudes"));
    Recorder r;
    const PrepareCTFRestore f = restorePrepareCTFSection("proj", 1, r.port());
    EXPECT_FALSE(f.ok);
    // failedAt is the number of the key that ended the load, here 011.
    EXPECT_EQ(f.failedAt, 11);
    // Fields restored before the failure keep their new values; there is no way back to the state
    // before the load. The 0.03 is the default, as SetUp leaves this field alone.
    EXPECT_TRUE(r.has("value " + std::to_string(static_cast<int>(W::lfCutOffAmplitudes)) + " 0.03"));

    // An aborted run: the run name is gone, the section loads still succeed.
    dump();
    ASSERT_TRUE(reduceProjectFile("proj", "PAGE_06_025_runButtonName"));
    Recorder a;
    // Key 025 is needed by section 0, which reports the run, but not by section 2, whose load
    // succeeds below.
    EXPECT_EQ(restorePrepareCTFSection("proj", 0, a.port()).failedAt, 25);
    EXPECT_TRUE(restorePrepareCTFSection("proj", 2, a.port()).ok);

    // A scratch file on without its name fails sections 0 and 3, not 1.
    s.mpiUseLocalFile = true;
    s.mpiLocalFileName = "";
    dump();
    // 5 is the key of the scratch file's name. Section 1 does not read the parallel fields, so the
    // same project still loads there.
    EXPECT_EQ(restorePrepareCTFSection("proj", 3, a.port()).failedAt, 5);
    EXPECT_EQ(restorePrepareCTFSection("proj", 0, a.port()).failedAt, 5);
    EXPECT_TRUE(restorePrepareCTFSection("proj", 1, a.port()).ok);

    // No title: only section 0 goes on.
    ASSERT_TRUE(reduceProjectFile("proj", "PAGE_06_000_title"));
    // The title is key 0. A missing project file gives the same 0 below, so failedAt does not tell
    // the two apart.
    EXPECT_EQ(restorePrepareCTFSection("proj", 2, a.port()).failedAt, 0);
    // No file at all.
    EXPECT_EQ(restorePrepareCTFSection("missing", 2, a.port()).failedAt, 0);
}
