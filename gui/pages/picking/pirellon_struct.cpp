/*
 * Copies the interactive-picking defaults from the untyped record into named fields and builds the
 * page's file names from them. The name builders take the struct as an argument, so they depend on
 * no global state.
 */
#include "pages/picking/pirellon_struct.h"

#include "pages/common/typed_defaults.h"

PirellonStruct pirellonStructOf(const AutoValuesRecord& r) {
    PirellonStruct p;
    auto text = [&r](const char* key, std::string& field) { field = defaultsText(r, key, field); };
    text("PREFIX_APPENDIX", p.PREFIX_APPENDIX);
    text("PLT_PEAKS_SUFFIX", p.PLT_PEAKS_SUFFIX);
    text("PLT_PEAKS_APPENDIX", p.PLT_PEAKS_APPENDIX);
    text("OUT_SUBFILE_SUFFIX", p.OUT_SUBFILE_SUFFIX);
    text("OUT_SUBFILE_APPENDIX", p.OUT_SUBFILE_APPENDIX);
    text("OUT_EXTRACT_SUFFIX", p.OUT_EXTRACT_SUFFIX);
    text("OUT_EXTRACT_APPENDIX", p.OUT_EXTRACT_APPENDIX);
    text("PLT_PEAKS_EXTRACT_SUFFIX", p.PLT_PEAKS_EXTRACT_SUFFIX);
    text("OUT_CENT_REF_SUFFIX", p.OUT_CENT_REF_SUFFIX);
    text("OUT_CLS_REF_SUFFIX", p.OUT_CLS_REF_SUFFIX);
    return p;
}

const PirellonStruct& pirellonValues() {
    static const PirellonStruct builtIn;
    // Until the file is loaded callers get the empty struct. The typed copy is made once, at the
    // first call after loading, so later changes to the record do not reach it.
    if (!interactiveAutoValues.loaded) return builtIn;
    static const PirellonStruct typed = pirellonStructOf(interactiveAutoValues);
    return typed;
}

std::string interactiveRunPrefix(const std::string& iPrefix, const PirellonStruct& p) {
    return iPrefix + p.PREFIX_APPENDIX;
}

// With iPrefix "run1", PREFIX_APPENDIX "_a" and PLT_PEAKS_SUFFIX "_b" the result is
// "run1_a_b.plt".
std::string interactivePicksFile(const std::string& iPrefix, const PirellonStruct& p) {
    return interactiveRunPrefix(iPrefix, p) + p.PLT_PEAKS_SUFFIX + ".plt";
}

std::string interactiveMarkedListFile(const std::string& iPrefix, const PirellonStruct& p) {
    return interactiveRunPrefix(iPrefix, p) + p.OUT_SUBFILE_APPENDIX + ".plt";
}
