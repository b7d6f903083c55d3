/*
 * Copies the text and number rows of an auto-values record into the typed PrepareCTFStruct, one
 * field per key. The struct starts with its built-in values, and each row is looked up with the
 * field's present value passed along, so the order of the rows doesn't matter. prepareCTFValues
 * applies this conversion to prepareCTFAutoValues through the shared loadedDefaults helper.
 */
#include "pages/ctf/prepare_ctf_defaults.h"

#include "pages/common/typed_defaults.h"

PrepareCTFStruct prepareCTFStructOf(const AutoValuesRecord& r) {
    PrepareCTFStruct p;
    // The three helpers take the field by reference, so its type must fit: an int32 field given to
    // real doesn't compile. Key and field are paired by hand, though, and no compiler check
    // catches a key that names a different field.
    const auto text = [&](const char* key, std::string& f) { f = defaultsText(r, key, f); };
    const auto real = [&](const char* key, double& f) { f = defaultsReal(r, key, f); };
    const auto whole = [&](const char* key, std::int32_t& f) { f = defaultsWhole(r, key, f); };
    text("FILTER_IMAGES", p.FILTER_IMAGES);
    real("IMG_BP1", p.IMG_BP1);
    real("IMG_BP2", p.IMG_BP2);
    real("IMG_BP3", p.IMG_BP3);
    real("SIGMA_NEW", p.SIGMA_NEW);
    real("RADIUS_MASK", p.RADIUS_MASK);
    real("EDGE_MASK", p.EDGE_MASK);
    real("AMP_BP1", p.AMP_BP1);
    real("AMP_BP2", p.AMP_BP2);
    real("AMP_BP3", p.AMP_BP3);
    text("AMP_COARSEN", p.AMP_COARSEN);
    whole("AMP_COARSE_PARAMETER", p.AMP_COARSE_PARAMETER);
    text("MSA_OPTION", p.MSA_OPTION);
    real("RAD_RING_MASK1", p.RAD_RING_MASK1);
    real("RAD_RING_MASK2", p.RAD_RING_MASK2);
    whole("N_MSA_ITER_WANTED", p.N_MSA_ITER_WANTED);
    whole("N_EIGEN_MSA", p.N_EIGEN_MSA);
    whole("N_EIGEN_CLASSIFY", p.N_EIGEN_CLASSIFY);
    whole("EIGENVECTOR_RANGE1", p.EIGENVECTOR_RANGE1);
    whole("EIGENVECTOR_RANGE2", p.EIGENVECTOR_RANGE2);
    real("WEIGHT_OF_EIGENVECTOR_ONE", p.WEIGHT_OF_EIGENVECTOR_ONE);
    text("OUT_PRETREAT_SUFFIX", p.OUT_PRETREAT_SUFFIX);
    text("OUT_PRETREAT_APPENDIX", p.OUT_PRETREAT_APPENDIX);
    text("OUT_AMPL_SUFFIX", p.OUT_AMPL_SUFFIX);
    text("OUT_AMPL_SUM_SUFFIX", p.OUT_AMPL_SUM_SUFFIX);
    text("OUT_AMPL_PROFILE_SUFFIX", p.OUT_AMPL_PROFILE_SUFFIX);
    text("OUT_MSA_MASK_SUFFIX", p.OUT_MSA_MASK_SUFFIX);
    text("OUT_MSA_SUFFIX", p.OUT_MSA_SUFFIX);
    text("OUT_EIGEN_SUFFIX", p.OUT_EIGEN_SUFFIX);
    text("OUT_EFILT_SUFFIX", p.OUT_EFILT_SUFFIX);
    text("OUT_EQUAL_SUFFIX", p.OUT_EQUAL_SUFFIX);
    text("OUT_CLS_SUFFIX", p.OUT_CLS_SUFFIX);
    text("OUT_CLSSUM_SUFFIX", p.OUT_CLSSUM_SUFFIX);
    text("AMP_FILTER", p.AMP_FILTER);
    real("IMG_BP1_SINE", p.IMG_BP1_SINE);
    real("IMG_BP2_SINE", p.IMG_BP2_SINE);
    real("IMG_BP3_SINE", p.IMG_BP3_SINE);
    real("SIGMA_NEW_SINE", p.SIGMA_NEW_SINE);
    real("AMP_BP1_SINE", p.AMP_BP1_SINE);
    real("AMP_BP2_SINE", p.AMP_BP2_SINE);
    real("AMP_BP3_SINE", p.AMP_BP3_SINE);
    real("DISP_MIN_GREY", p.DISP_MIN_GREY);
    whole("N_EIGEN_EFILT", p.N_EIGEN_EFILT);
    return p;
}

// The conversion is a template argument, so loadedDefaults is instantiated for this pair of struct
// and function.
const PrepareCTFStruct& prepareCTFValues() {
    return loadedDefaults<PrepareCTFStruct, prepareCTFStructOf>(prepareCTFAutoValues);
}
