/*
 * Builds a SoventraStruct by looking up fixed keys in a record of defaults. The three helpers, one
 * each for texts, reals and whole numbers, write to a field only when its key is present, so the
 * struct's own initialisers act as the fallbacks. soventraDefaults applies this to the shared
 * soventraAutoValues, which must have been filled before the call.
 */
#include "pages/particles/particles_defaults.h"

#include "shell/auto_values.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::size_t kNameText = 4095;

void text(const AutoValuesRecord& r, const char* key, std::string& out, std::size_t limit = std::string::npos) {
    if (r.has(key)) out = r.value(key).substr(0, limit);
}

// A key that is present replaces the fallback even when its value holds no number: "abc" for
// MAXSHIFT_CENTRING gives 0, not 0.1.
void real(const AutoValuesRecord& r, const char* key, double& out) {
    if (!r.has(key)) return;
    const double v = std::strtod(r.value(key).c_str(), nullptr);
    out = std::isfinite(v) ? v : 0.0;   // "inf" or "nan" is no value a field can hold
}

void whole(const AutoValuesRecord& r, const char* key, std::int32_t& out) {
    if (!r.has(key)) return;
    errno = 0;
    const long v = std::strtol(r.value(key).c_str(), nullptr, 10);
    // The clamp matters where long has 64 bits: "3000000000" becomes 2147483647 instead of
    // wrapping to a negative count.
    out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(v);
}

}  // namespace

SoventraStruct soventraStructOf(const AutoValuesRecord& r) {
    // Starts with the fallbacks in place; bandPass and normalise are not touched below and so keep
    // "YES".
    SoventraStruct s;
    text(r, "OUT_CENT_SUFFIX", s.outCentSuffix, kNameText);
    text(r, "OUT_CENT_APPENDIX", s.outCentAppendix, kNameText);
    text(r, "OUT_NAS_SUFFIX", s.outNasSuffix, kNameText);
    text(r, "OUT_NAS_APPENDIX", s.outNasAppendix, kNameText);
    text(r, "OUT_PRETREAT_SUFFIX", s.outPretreatSuffix, kNameText);
    text(r, "OUT_PRETREAT_APPENDIX", s.outPretreatAppendix, kNameText);
    text(r, "OUT_MASK_SUFFIX", s.outMaskSuffix, kNameText);
    text(r, "OUT_MASK_APPENDIX", s.outMaskAppendix, kNameText);
    text(r, "OUT_PREPARE_SUFFIX", s.outPrepareSuffix, kNameText);
    text(r, "OUT_PREPARE_APPENDIX", s.outPrepareAppendix, kNameText);
    text(r, "CENTER_IMAGES", s.centerImages);
    text(r, "MODE_CENTRING", s.modeCentring);
    real(r, "THRESHOLD_CENTRING", s.thresholdCentring);
    real(r, "MAXSHIFT_CENTRING", s.maxshiftCentring);
    real(r, "LOWPASS_CENTRING", s.lowpassCentring);
    whole(r, "N_ITER_CENTRING", s.nIterCentring);
    text(r, "NAS", s.nas);
    real(r, "NAS_BANDPASS1", s.nasBandpass1);
    real(r, "NAS_BANDPASS2", s.nasBandpass2);
    real(r, "NAS_BANDPASS3", s.nasBandpass3);
    real(r, "BANDPASS1", s.bandpass1);
    real(r, "BANDPASS2", s.bandpass2);
    real(r, "BANDPASS3", s.bandpass3);
    real(r, "SIGMA_NEW", s.sigmaNew);
    text(r, "MASK_IMAGES", s.maskImages);
    real(r, "RAD_CIRC", s.radCirc);
    real(r, "EDGE_CIRC", s.edgeCirc);
    return s;
}

SoventraStruct soventraDefaults() { return soventraStructOf(soventraAutoValues); }
