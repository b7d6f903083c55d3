/*
 * Turns the text rows of an auto-values record into a typed QuorrinStruct and gives callers one
 * shared view of the loaded defaults. quorrinStructOf does the conversion, and quorrinValues
 * passes it to loadedDefaults together with mraAutoValues. quorrinKeys lists the same keys that
 * the conversion reads, in the same order.
 */
#include "pages/mra/quorrin_struct.h"

#include "pages/common/typed_defaults.h"

// Starts from a default-constructed struct and overwrites it field by field. A new default needs
// its member in the struct, its line here and its entry in quorrinKeys; the compiler does not
// notice when one of them is left out.
QuorrinStruct quorrinStructOf(const AutoValuesRecord& r) {
    QuorrinStruct q;
    // The field goes in as the fallback and receives the result, so a key missing from the record
    // leaves the built-in value. Without a THRESHOLD_VALUE row, for example, the field stays 0.01.
    const auto text = [&r](const char* key, std::string& field) { field = defaultsText(r, key, field); };
    const auto real = [&r](const char* key, double& field) { field = defaultsReal(r, key, field); };
    const auto whole = [&r](const char* key, std::int32_t& field) { field = defaultsWhole(r, key, field); };
    text("OUT_MRAREF_SUFFIX", q.OUT_MRAREF_SUFFIX);
    text("OUT_MRAREF_APPENDIX", q.OUT_MRAREF_APPENDIX);
    text("OUT_MRA_SUFFIX", q.OUT_MRA_SUFFIX);
    text("OUT_MRA_APPENDIX", q.OUT_MRA_APPENDIX);
    text("REFERENCE_OPTION", q.REFERENCE_OPTION);
    real("THRESHOLD_VALUE", q.THRESHOLD_VALUE);
    whole("N_REFERENCES", q.N_REFERENCES);
    text("CREATE_MIRROR_REFERENCES", q.CREATE_MIRROR_REFERENCES);
    text("EULER_ANGLES_OPTION", q.EULER_ANGLES_OPTION);
    real("ANGULAR_MIN_DIST", q.ANGULAR_MIN_DIST);
    real("ANGULAR_INCREMENT", q.ANGULAR_INCREMENT);
    real("TOMO_ANGULAR_START", q.TOMO_ANGULAR_START);
    real("TOMO_ANGULAR_STOP", q.TOMO_ANGULAR_STOP);
    text("MODE_ALIGNMENT", q.MODE_ALIGNMENT);
    text("MODE_ROT_TRANS", q.MODE_ROT_TRANS);
    text("MODE_CORRELATION", q.MODE_CORRELATION);
    real("SHIFT_MAX_ALL", q.SHIFT_MAX_ALL);
    real("ROTATE_MAX_ALL", q.ROTATE_MAX_ALL);
    real("SHIFT_MAX_ALIGN", q.SHIFT_MAX_ALIGN);
    real("ROTATE_MAX_ALIGN", q.ROTATE_MAX_ALIGN);
    text("NSAMPLE_OPTION", q.NSAMPLE_OPTION);
    whole("NSAMPLE_VALUE", q.NSAMPLE_VALUE);
    real("RADIUS_INNER", q.RADIUS_INNER);
    real("RADIUS_OUTER", q.RADIUS_OUTER);
    whole("MAX_ITERATION_ALIGN", q.MAX_ITERATION_ALIGN);
    text("FILTER_REFERENCE", q.FILTER_REFERENCE);
    real("HF_CUTOFF_LP", q.HF_CUTOFF_LP);
    real("LF_CUTOFF_BP", q.LF_CUTOFF_BP);
    real("HF_CUTOFF_BP", q.HF_CUTOFF_BP);
    real("HF_CUTOFF", q.HF_CUTOFF);
    real("HF_DROPOFF", q.HF_DROPOFF);
    return q;
}

const std::vector<std::string>& quorrinKeys() {
    // Built once at the first call, so the returned reference stays valid for later calls.
    static const std::vector<std::string> keys = {
        "OUT_MRAREF_SUFFIX", "OUT_MRAREF_APPENDIX", "OUT_MRA_SUFFIX",      "OUT_MRA_APPENDIX",
        "REFERENCE_OPTION",  "THRESHOLD_VALUE",     "N_REFERENCES",        "CREATE_MIRROR_REFERENCES",
        "EULER_ANGLES_OPTION", "ANGULAR_MIN_DIST",  "ANGULAR_INCREMENT",   "TOMO_ANGULAR_START",
        "TOMO_ANGULAR_STOP", "MODE_ALIGNMENT",      "MODE_ROT_TRANS",      "MODE_CORRELATION",
        "SHIFT_MAX_ALL",     "ROTATE_MAX_ALL",      "SHIFT_MAX_ALIGN",     "ROTATE_MAX_ALIGN",
        "NSAMPLE_OPTION",    "NSAMPLE_VALUE",       "RADIUS_INNER",        "RADIUS_OUTER",
        "MAX_ITERATION_ALIGN", "FILTER_REFERENCE",  "HF_CUTOFF_LP",        "LF_CUTOFF_BP",
        "HF_CUTOFF_BP",      "HF_CUTOFF",           "HF_DROPOFF"};
    return keys;
}

const QuorrinStruct& quorrinValues() {
    return loadedDefaults<QuorrinStruct, quorrinStructOf>(mraAutoValues);
}
