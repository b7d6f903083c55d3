/*
 * Turns the loaded velquist rows into one typed, shared, read-only struct, so that callers read
 * fields instead of looking keys up by text.
 */
#include "pages/msa/velquist_struct.h"

#include "pages/common/typed_defaults.h"

// The fresh struct supplies the fallbacks: each lookup is handed the field's own initial value, so
// RADIUS_OUTER stays 0.7 for a record without that key.
VelquistStruct velquistStructOf(const AutoValuesRecord& r) {
    VelquistStruct v;
    v.OUT_REPRO_APPENDIX = defaultsText(r, "OUT_REPRO_APPENDIX", v.OUT_REPRO_APPENDIX);
    v.OUT_CLASSUMS_ALIGN_APPENDIX = defaultsText(r, "OUT_CLASSUMS_ALIGN_APPENDIX", v.OUT_CLASSUMS_ALIGN_APPENDIX);
    v.OUT_IMAGES_MOVE_APPENDIX = defaultsText(r, "OUT_IMAGES_MOVE_APPENDIX", v.OUT_IMAGES_MOVE_APPENDIX);
    v.THRESHOLD_VALUE = defaultsReal(r, "THRESHOLD_VALUE", v.THRESHOLD_VALUE);
    v.SHIFT_MAX_ALIGN = defaultsReal(r, "SHIFT_MAX_ALIGN", v.SHIFT_MAX_ALIGN);
    v.ANGULAR_LIMIT = defaultsReal(r, "ANGULAR_LIMIT", v.ANGULAR_LIMIT);
    v.RADIUS_INNER = defaultsReal(r, "RADIUS_INNER", v.RADIUS_INNER);
    v.RADIUS_OUTER = defaultsReal(r, "RADIUS_OUTER", v.RADIUS_OUTER);
    v.N_ITER_ALIGN_REP = defaultsWhole(r, "N_ITER_ALIGN_REP", v.N_ITER_ALIGN_REP);
    return v;
}

const std::vector<std::string>& velquistKeys() {
    static const std::vector<std::string> keys = {
        "OUT_REPRO_APPENDIX", "OUT_CLASSUMS_ALIGN_APPENDIX", "OUT_IMAGES_MOVE_APPENDIX", "THRESHOLD_VALUE",
        "SHIFT_MAX_ALIGN",    "ANGULAR_LIMIT",               "RADIUS_INNER",             "RADIUS_OUTER",
        "N_ITER_ALIGN_REP"};
    return keys;
}

const VelquistStruct& velquistValues() {
    static const VelquistStruct builtIn;
    if (!velquistAutoValues.loaded) return builtIn;
    // Converted once, on the first call that finds loaded set. Rows changed after that do not
    // reach it, and references handed out earlier stay valid.
    static const VelquistStruct typed = velquistStructOf(velquistAutoValues);
    return typed;
}
