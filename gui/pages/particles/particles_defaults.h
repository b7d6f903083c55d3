// The defaults of the prepare-particles page: soventra's ".auto" file (read at start-up into
// `soventraAutoValues` by the one ".auto" reader) typed into one record. A key the file lacks
// keeps its fallback; a real takes strtod of the value (its leading number, 0 when there is none),
// the iteration count strtol in base 10 (saturated to the 32-bit range); texts are taken as they
// stand, a name text cut to 4095 characters.
#pragma once

#include <cstdint>
#include <string>

struct AutoValuesRecord;

struct SoventraStruct {
    // Output name parts, read and kept (soventra names its outputs itself).
    std::string outCentSuffix, outCentAppendix, outNasSuffix, outNasAppendix, outPretreatSuffix,
        outPretreatAppendix, outMaskSuffix, outMaskAppendix, outPrepareSuffix, outPrepareAppendix;
    std::string centerImages = "YES";   // exactly "NO" leaves "Centre particles" off
    std::string modeCentring = "TOTSUM";  // "TOTSUM", "SELF", "ROTATE_SELF" or "MASS"
    double thresholdCentring = 0;
    double maxshiftCentring = 0.1;
    double lowpassCentring = 0.2;
    std::int32_t nIterCentring = 5;
    std::string nas = "NO";             // a first "Y" selects the NAS filter
    double nasBandpass1 = 0.1, nasBandpass2 = 0, nasBandpass3 = 0;
    std::string bandPass = "YES";       // no key: always "YES"
    double bandpass1 = 0.1, bandpass2 = 0, bandpass3 = 0.8;
    std::string normalise = "YES";      // no key: always "YES"
    double sigmaNew = 10.0;
    std::string maskImages = "YES";
    double radCirc = 0.8, edgeCirc = 0.05;
};

// The record of the entries of a defaults file.
SoventraStruct soventraStructOf(const AutoValuesRecord& record);

// The record of `soventraAutoValues` as the front end read it.
SoventraStruct soventraDefaults();
