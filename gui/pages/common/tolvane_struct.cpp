/*
 * Reads the record's rows into typed fields, each falling back on its own built-in value, and
 * keeps one shared result.
 */
#include "pages/common/tolvane_struct.h"

#include "pages/common/typed_defaults.h"

TolvaneStruct tolvaneStructOf(const AutoValuesRecord& r) {
    TolvaneStruct t;
    t.OUTPUT_APPENDIX = defaultsText(r, "OUTPUT_APPENDIX", t.OUTPUT_APPENDIX);
    t.USE_SIGMA_P = defaultsText(r, "USE_SIGMA_P", t.USE_SIGMA_P);
    t.USE_DENSMINMAX_P = defaultsText(r, "USE_DENSMINMAX_P", t.USE_DENSMINMAX_P);
    t.USE_CCC = defaultsText(r, "USE_CCC", t.USE_CCC);
    t.SELECT_USE_SIGMA = defaultsReal(r, "SELECT_USE_SIGMA", t.SELECT_USE_SIGMA);
    t.NUMCLS = defaultsWhole(r, "NUMCLS", t.NUMCLS);
    return t;
}

const TolvaneStruct& tolvaneValues() {
    static const TolvaneStruct builtIn;
    // The static below is filled only once, so building it before the load would fix the built-in
    // values for good.
    if (!tolvaneAutoValues.loaded) return builtIn;
    static const TolvaneStruct typed = tolvaneStructOf(tolvaneAutoValues);
    return typed;
}
