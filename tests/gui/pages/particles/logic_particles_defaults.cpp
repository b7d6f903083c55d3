// The prepare-particles page's defaults: soventra's ".auto" lines through the front end's one
// reader into the typed record, and the installed file.
#include "../../shell/logic_utilities_support.h"
#include "pages/particles/particles_defaults.h"
#include "shell/auto_values.h"

using namespace gl_test;

namespace {

// Each test gets a scratch directory, and the text it supplies goes through a real file, so the
// line reader and the conversion to the typed record are tested together. An expected value
// therefore depends on both steps.
class ParticlesDefaults : public ScratchTest {
protected:
    // Every call builds a new record from the text just written, so values converted for one case
    // cannot reach the next.
    SoventraStruct of(const std::string& text) {
        spit(dir / "soventra.auto", text);
        AutoValuesRecord r;
        r.entries = readAutoValuesFile((dir / "soventra.auto").string(), "KORVEX");
        return soventraStructOf(r);
    }
};

}  // namespace

// The text holds only a comment line and a blank line, so no key is found and every field checked
// here must come from its fallback.
TEST_F(ParticlesDefaults, FallbacksForAnEmptyFile) {
    const SoventraStruct s = of("! nothing\n\n");
    const SoventraStruct f;
    EXPECT_EQ(s.centerImages, "YES");
    EXPECT_EQ(s.modeCentring, "TOTSUM");
    EXPECT_EQ(s.nas, "NO");
    EXPECT_EQ(s.bandPass, "YES");
    EXPECT_EQ(s.normalise, "YES");
    EXPECT_EQ(s.maskImages, "YES");
    EXPECT_EQ(s.nIterCentring, 5);
    EXPECT_DOUBLE_EQ(s.maxshiftCentring, 0.1);
    EXPECT_DOUBLE_EQ(s.lowpassCentring, 0.2);
    EXPECT_DOUBLE_EQ(s.bandpass3, 0.8);
    EXPECT_DOUBLE_EQ(s.sigmaNew, 10.0);
    EXPECT_DOUBLE_EQ(s.radCirc, 0.8);
    EXPECT_DOUBLE_EQ(s.edgeCirc, 0.05);
    EXPECT_DOUBLE_EQ(s.nasBandpass3, 0);
    EXPECT_TRUE(s.outPrepareSuffix.empty() && s.outCentSuffix.empty());
    // Ties the converted record to a default-constructed one; the installed-file test relies on
    // such a record as its source of fallbacks.
    EXPECT_EQ(s.outPrepareSuffix, f.outPrepareSuffix);
}

TEST_F(ParticlesDefaults, LineRuleAndConversions) {
    struct Case {
        std::string line;
        std::function<bool(const SoventraStruct&)> holds;
    };
    // The colon must directly follow the key: with a space before it the line is not matched and
    // TOTSUM stays. Text values lose the "!" comment and outer blanks but keep their case. Numbers
    // take the leading numeric part, so 12.5px gives 12.5 and 7.9 becomes 7, while 99999999999 is
    // held at 2147483647. A value with no usable number gives 0, not the fallback of 10. Texts are
    // cut to 4095 characters.
    const std::vector<Case> cases = {
        {"MODE_CENTRING: SELF ! comment", [](const SoventraStruct& s) { return s.modeCentring == "SELF"; }},
        {"MODE_CENTRING : SELF", [](const SoventraStruct& s) { return s.modeCentring == "TOTSUM"; }},
        {"NAS:   YES   ! use NAS", [](const SoventraStruct& s) { return s.nas == "YES"; }},
        {"NAS: yes", [](const SoventraStruct& s) { return s.nas == "yes"; }},
        {"N_ITER_CENTRING: 7.9", [](const SoventraStruct& s) { return s.nIterCentring == 7; }},
        {"N_ITER_CENTRING: 99999999999", [](const SoventraStruct& s) { return s.nIterCentring == 2147483647; }},
        {"SIGMA_NEW: abc", [](const SoventraStruct& s) { return s.sigmaNew == 0; }},
        {"SIGMA_NEW: nan", [](const SoventraStruct& s) { return s.sigmaNew == 0; }},
        {"BANDPASS3: 0.5 ! x: y", [](const SoventraStruct& s) { return s.bandpass3 == 0.5; }},
        {"CENTER_IMAGES: no", [](const SoventraStruct& s) { return s.centerImages == "no"; }},
        {"RAD_CIRC: 12.5px", [](const SoventraStruct& s) { return s.radCirc == 12.5; }},
        {"OUT_PREPARE_SUFFIX: " + std::string(5000, 'a'),
         [](const SoventraStruct& s) { return s.outPrepareSuffix == std::string(4095, 'a'); }},
    };
    for (const Case& c : cases) {
        const SoventraStruct s = of(c.line + "\n");
        EXPECT_TRUE(c.holds(s)) << c.line;
    }
    // the last line of a key wins; a value that is not there is an empty text
    EXPECT_EQ(of("MODE_CENTRING: SELF\nMODE_CENTRING: MASS\n").modeCentring, "MASS");
    // A key present without a value overrides the fallback TOTSUM with an empty text; only a
    // missing key keeps it.
    EXPECT_EQ(of("MODE_CENTRING:\n").modeCentring, "");
}

TEST_F(ParticlesDefaults, InstalledFileAdvisesAgainstCentring) {
    const char* root = std::getenv("KX_TEST_ROOT");
    // The environment variable takes precedence over the compiled-in root.
    const std::string path = std::string(root ? root : KX_INSTALL_ROOT) + "/zuno/soventra.auto";
    AutoValuesRecord r;
    r.entries = readAutoValuesFile(path, "KORVEX");
    // the 27 keys (comment lines are entries under keys no loader asks for)
    EXPECT_EQ(std::count_if(r.entries.begin(), r.entries.end(), [](const auto& e) { return e.first[0] != '!'; }), 27);
    const SoventraStruct s = soventraStructOf(r);
    const SoventraStruct fallback;
    // This differs from the fallback "YES", so it also proves that the file was found and read.
    EXPECT_EQ(s.centerImages, "NO");
    EXPECT_EQ(s.modeCentring, fallback.modeCentring);
    EXPECT_EQ(s.nas, fallback.nas);
    EXPECT_EQ(s.nIterCentring, fallback.nIterCentring);
    // A failure prints the two numbers but not the field, which has to be found from the values.
    for (const auto& [got, want] : std::vector<std::pair<double, double>>{
             {s.thresholdCentring, fallback.thresholdCentring}, {s.maxshiftCentring, fallback.maxshiftCentring},
             {s.lowpassCentring, fallback.lowpassCentring}, {s.nasBandpass1, fallback.nasBandpass1},
             {s.nasBandpass2, fallback.nasBandpass2}, {s.nasBandpass3, fallback.nasBandpass3},
             {s.bandpass1, fallback.bandpass1}, {s.bandpass2, fallback.bandpass2}, {s.bandpass3, fallback.bandpass3},
             {s.sigmaNew, fallback.sigmaNew}, {s.radCirc, fallback.radCirc}, {s.edgeCirc, fallback.edgeCirc}})
        EXPECT_DOUBLE_EQ(got, want);
    // The fallback suffixes are empty, so the file must supply both; their exact text is left
    // open.
    EXPECT_FALSE(s.outPrepareSuffix.empty());
    EXPECT_FALSE(s.outCentSuffix.empty());
}
