// The typed defaults of velquist: the line rule's cases, the keys it shares with brenvik, and the
// file the installation ships.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pages/common/brenvik_struct.h"
#include "pages/common/typed_defaults.h"
#include "pages/msa/velquist_struct.h"

namespace {

// Reads a defaults file from the source tree and not from an installation. The entries are filled
// in by hand, so loaded has to be set here as well.
AutoValuesRecord shippedRecord(const char* file) {
    AutoValuesRecord r;
    r.entries = readAutoValuesFile(std::string(KX_SOURCE_DIR) + "/root/zuno/" + file, "KORVEX");
    r.loaded = true;
    return r;
}

// One row of the line rule: the text of a defaults file and a condition on the record made from
// it, which may look at one field or at the whole record.
struct LineCase {
    const char* what;
    const char* text;
    std::function<bool(const VelquistStruct&)> holds;
};

}  // namespace

TEST(VelquistStruct, LineRuleCases) {
    // The key ends right at the colon, so a blank before it makes another key and the iterations
    // keep their fallback 3. The first exclamation mark ends the value; blanks around the value,
    // tabs and the carriage return go, inner blanks stay. Text for a real reads as 0.0, not as the
    // fallback. "THRESHOLD_VALUE 5" is a key of its own and leaves THRESHOLD_VALUE at -99999,
    // whereas RADIUS_OUTER alone is the key without a value and reads as 0.0.
    const std::vector<LineCase> cases = {
        {"empty file", "", [](const VelquistStruct& v) { return v == VelquistStruct{}; }},
        {"42 with a comment", "N_ITER_ALIGN_REP:   42   ! forty-two\n",
         [](const VelquistStruct& v) { return v.N_ITER_ALIGN_REP == 42; }},
        {"blank before the colon", "N_ITER_ALIGN_REP : 42\n",
         [](const VelquistStruct& v) { return v.N_ITER_ALIGN_REP == 3; }},
        {"empty text", "OUT_REPRO_APPENDIX:\n", [](const VelquistStruct& v) { return v.OUT_REPRO_APPENDIX.empty(); }},
        {"two comments", "OUT_IMAGES_MOVE_APPENDIX: _mv ! one ! two\n",
         [](const VelquistStruct& v) { return v.OUT_IMAGES_MOVE_APPENDIX == "_mv"; }},
        {"inner blanks", "OUT_CLASSUMS_ALIGN_APPENDIX:  _a  b \t\r\n",
         [](const VelquistStruct& v) { return v.OUT_CLASSUMS_ALIGN_APPENDIX == "_a  b"; }},
        {"text for a real", "ANGULAR_LIMIT: wide\n", [](const VelquistStruct& v) { return v.ANGULAR_LIMIT == 0.0; }},
        {"a line without a colon is its own key", "THRESHOLD_VALUE 5\nRADIUS_OUTER\n",
         [](const VelquistStruct& v) { return v.THRESHOLD_VALUE == -99999.0 && v.RADIUS_OUTER == 0.0; }},
        {"7 iterations", "N_ITER_ALIGN_REP: 7\n", [](const VelquistStruct& v) { return v.N_ITER_ALIGN_REP == 7; }},
        {"the last of two lines", "SHIFT_MAX_ALIGN: 0.1\nSHIFT_MAX_ALIGN: 0.2\n",
         [](const VelquistStruct& v) { return v.SHIFT_MAX_ALIGN == 0.2; }},
    };
    for (const LineCase& c : cases) EXPECT_TRUE(c.holds(velquistStructOf(defaultsRecordOfText(c.text)))) << c.what;
    // A text is kept whole, however long.
    const std::string longText(5000, 'x');
    EXPECT_EQ(velquistStructOf(defaultsRecordOfText("OUT_REPRO_APPENDIX: " + longText + "\n")).OUT_REPRO_APPENDIX,
              longText);
}

TEST(VelquistStruct, KeysBothFilesKnowSetOnlyTheirOwnRecord) {
    const std::string velquist = "SHIFT_MAX_ALIGN: 0.05\nRADIUS_INNER: 2\nRADIUS_OUTER: 0.9\n";
    const std::string brenvik = "SHIFT_MAX_ALIGN: 0.03\nRADIUS_INNER: 4\nRADIUS_OUTER: 0.6\n";
    // The two texts give the three shared keys different values, so a value taken from the wrong
    // record would show: the outer radius must be 0.9 here and 0.6 for brenvik.
    const VelquistStruct v = velquistStructOf(defaultsRecordOfText(velquist));
    const BrenvikStruct b = brenvikStructOf(defaultsRecordOfText(brenvik));
    EXPECT_EQ(v.SHIFT_MAX_ALIGN, 0.05);
    EXPECT_EQ(v.RADIUS_INNER, 2.0);
    EXPECT_EQ(v.RADIUS_OUTER, 0.9);
    EXPECT_EQ(b.SHIFT_MAX_ALIGN, 0.03);
    EXPECT_EQ(b.RADIUS_INNER, 4.0);
    EXPECT_EQ(b.RADIUS_OUTER, 0.6);
    // A velquist file without them keeps velquist's own values, whatever brenvik's file holds.
    EXPECT_TRUE(velquistStructOf(defaultsRecordOfText("N_ITER_ALIGN_REP: 3\n")) == VelquistStruct{});
}

TEST(VelquistStruct, ShippedFileHoldsEveryKeyWithItsFallback) {
    // A new key changes this count and also needs its line in velquist.auto, or the check of the
    // keys below fails.
    EXPECT_EQ(velquistKeys().size(), 9u);
    const AutoValuesRecord r = shippedRecord("velquist.auto");
    for (const std::string& k : velquistKeys()) EXPECT_TRUE(r.has(k)) << k;
    // The text keys are taken out of a copy so that they fall back, which leaves the comparison
    // with a default record to the shipped numbers alone. The keys come from velquistKeys(), so
    // erasing entries does not disturb the loop.
    AutoValuesRecord numbers = r;
    for (const std::string& k : velquistKeys())
        if (k.rfind("OUT_", 0) == 0) numbers.entries.erase(k);
    EXPECT_TRUE(velquistStructOf(numbers) == VelquistStruct{});
    // The full record again, for the texts left out above: the shipped file must give these
    // appendices itself.
    const VelquistStruct v = velquistStructOf(r);
    EXPECT_EQ(v.OUT_REPRO_APPENDIX, "_repro");
    EXPECT_EQ(v.OUT_IMAGES_MOVE_APPENDIX, "_images_move");
}
