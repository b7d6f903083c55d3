#include "pages/common/ostenmar_struct.h"

#include "pages/common/typed_defaults.h"

OstenmarStruct ostenmarStructOf(const AutoValuesRecord& r) {
    OstenmarStruct o;
    o.PREFIX_APPENDIX = defaultsText(r, "PREFIX_APPENDIX", o.PREFIX_APPENDIX);
    o.PLT_PEAKS_SUFFIX = defaultsText(r, "PLT_PEAKS_SUFFIX", o.PLT_PEAKS_SUFFIX);
    o.OUT_CENT_REF_SUFFIX = defaultsText(r, "OUT_CENT_REF_SUFFIX", o.OUT_CENT_REF_SUFFIX);
    o.OUT_CLS_REF_SUFFIX = defaultsText(r, "OUT_CLS_REF_SUFFIX", o.OUT_CLS_REF_SUFFIX);
    o.N_PARTICLES_WANTED = defaultsWhole(r, "N_PARTICLES_WANTED", o.N_PARTICLES_WANTED);
    return o;
}

const OstenmarStruct& ostenmarValues() {
    static const OstenmarStruct builtIn;
    if (!modulationAutoValues.loaded) return builtIn;
    static const OstenmarStruct typed = ostenmarStructOf(modulationAutoValues);
    return typed;
}
