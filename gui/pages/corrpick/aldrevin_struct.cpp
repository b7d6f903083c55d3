/*
 * Fills a typed record from the rows of a loaded defaults record and hands out one shared copy of
 * it. Three small helpers, for text, real and whole-number fields, each take a key and a field,
 * and the field serves both as the fallback and as the target. The shared copy is built on the
 * first call that finds the record loaded.
 */
#include "pages/corrpick/aldrevin_struct.h"

#include "pages/common/typed_defaults.h"

AldrevinStruct aldrevinStructOf(const AutoValuesRecord& r) {
    AldrevinStruct a;
    // The field comes in by reference holding its built-in value, so a key missing from the record
    // writes that same value back. A misspelt key therefore raises no error; the field just keeps
    // its default.
    auto text = [&r](const char* key, std::string& field) { field = defaultsText(r, key, field); };
    auto real = [&r](const char* key, double& field) { field = defaultsReal(r, key, field); };
    auto whole = [&r](const char* key, std::int32_t& field) { field = defaultsWhole(r, key, field); };
    text("OUT_REF_PICKED_SUFFIX", a.OUT_REF_PICKED_SUFFIX);
    text("OUT_REF_MASK_SUFFIX", a.OUT_REF_MASK_SUFFIX);
    text("OUT_REF_MASK_APPENDIX", a.OUT_REF_MASK_APPENDIX);
    text("OUT_REF_CENT_SUFFIX", a.OUT_REF_CENT_SUFFIX);
    text("OUT_REF_CENT_APPENDIX", a.OUT_REF_CENT_APPENDIX);
    text("OUT_REF_NORM_SUFFIX", a.OUT_REF_NORM_SUFFIX);
    text("OUT_REF_NORM_APPENDIX", a.OUT_REF_NORM_APPENDIX);
    text("OUT_REF_MIRROR_SUFFIX", a.OUT_REF_MIRROR_SUFFIX);
    text("OUT_REF_MIRROR_APPENDIX", a.OUT_REF_MIRROR_APPENDIX);
    text("OUT_REF_ALI_SUFFIX", a.OUT_REF_ALI_SUFFIX);
    text("OUT_REF_ALI_APPENDIX", a.OUT_REF_ALI_APPENDIX);
    text("OUT_REF_SYMM_SUFFIX", a.OUT_REF_SYMM_SUFFIX);
    text("OUT_REF_SYMM_APPENDIX", a.OUT_REF_SYMM_APPENDIX);
    text("OUT_REF_FINAL_SUFFIX", a.OUT_REF_FINAL_SUFFIX);
    real("RAD_CIRC", a.RAD_CIRC);
    real("EDGE_CIRC", a.EDGE_CIRC);
    // This switch and those like it stay text as the record holds them, with no check here; a key
    // present with an empty value replaces the built-in text with an empty one.
    text("CENTER_REFERENCES_PICK", a.CENTER_REFERENCES_PICK);
    text("CENTER_REFERENCES_ALIGN", a.CENTER_REFERENCES_ALIGN);
    text("MODE_CENTRING_PICK", a.MODE_CENTRING_PICK);
    text("MODE_CENTRING_ALIGN", a.MODE_CENTRING_ALIGN);
    real("THRESHOLD_CENTRING_PICK", a.THRESHOLD_CENTRING_PICK);
    real("MAXSHIFT_CENTRING", a.MAXSHIFT_CENTRING);
    real("LOWPASS_CENTRING", a.LOWPASS_CENTRING);
    real("RADIUS_CENTRING", a.RADIUS_CENTRING);
    real("EDGE_CENTRING", a.EDGE_CENTRING);
    // A whole number is read up to its first non-digit, so "3.7" gives 3.
    whole("N_ITER_CENTRING", a.N_ITER_CENTRING);
    text("NORMVAR_REFERENCES_PICK", a.NORMVAR_REFERENCES_PICK);
    text("NORMVAR_REFERENCES_ALIGN", a.NORMVAR_REFERENCES_ALIGN);
    real("SIGMA_NEW", a.SIGMA_NEW);
    text("CREATE_MIRRORS_PICK", a.CREATE_MIRRORS_PICK);
    text("CREATE_MIRRORS_ALIGN", a.CREATE_MIRRORS_ALIGN);
    text("ALIGN_REFERENCES_PICK", a.ALIGN_REFERENCES_PICK);
    text("ALIGN_REFERENCES_ALIGN", a.ALIGN_REFERENCES_ALIGN);
    text("ALIGN_MIRRORS", a.ALIGN_MIRRORS);
    text("MODE_ROT_TRANS", a.MODE_ROT_TRANS);
    real("THRESHOLD_ALIGN", a.THRESHOLD_ALIGN);
    real("SHIFT_MAX_ALIGN", a.SHIFT_MAX_ALIGN);
    real("ROTATE_MAX_ALIGN", a.ROTATE_MAX_ALIGN);
    real("RADIUS_INNER", a.RADIUS_INNER);
    real("RADIUS_OUTER", a.RADIUS_OUTER);
    whole("MAX_ITERATION_ALIGN", a.MAX_ITERATION_ALIGN);
    text("AVERAGE_ROTATIONAL_PICK", a.AVERAGE_ROTATIONAL_PICK);
    text("AVERAGE_ROTATIONAL_ALIGN", a.AVERAGE_ROTATIONAL_ALIGN);
    return a;
}

const AldrevinStruct& aldrevinValues() {
    static const AldrevinStruct builtIn;
    if (!aldrevinAutoValues.loaded) return builtIn;
    // Initialised once: rows changed in aldrevinAutoValues after this point do not reach the typed
    // values.
    static const AldrevinStruct typed = aldrevinStructOf(aldrevinAutoValues);
    return typed;
}
