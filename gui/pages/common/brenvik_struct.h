// The MSA and alignment defaults of brenvik, typed: what the MSA pages, the reference page, the
// modulation search and the prepare-CTF reset read of "brenvik.auto". Built once from the rows of
// the file (msaAutoValues) after the start-up's loadAutoValues. Every field but the two centring
// filter values is named after the key that sets it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/auto_values.h"

struct BrenvikStruct {
    // Name parts of brenvik's outputs.
    std::string OUT_CENTER_SUFFIX;
    std::string OUT_HERMITIAN_SUFFIX;
    std::string OUT_ROOT_MSA_SUFFIX;
    std::string OUT_MSA_MASK_SUFFIX;
    std::string OUT_MSA_EIGEN_SUFFIX;
    std::string OUT_ROOT_CLS_SUFFIX;
    std::string OUT_ROOT_CLSSUM_SUFFIX;
    std::string OUT_CLS_ALIGN_APPENDIX;
    std::string OUT_CLS_MOVE_APPENDIX;
    std::string OUT_CLS_EXTRACT_APPENDIX;
    // Centring.
    std::string CENTER_IMAGES = "NO";
    std::string MODE_CENTRING = "TOTSUM";
    double THRESHOLD_CENTRING = 0;
    double MAXSHIFT_CENTRING = 0.2;
    double centringFilterValue1 = 0.8;    // no key: always this value
    double centringFilterValue2 = 0.05;   // no key: always this value
    double LOWPASS_CENTRING = 0.2;
    std::int32_t N_ITER_CENTRING = 5;
    // Masks.
    std::string USE_HERMITIAN = "YES";
    double HERM_RING_MASK1 = 0.001;
    double HERM_RING_MASK2 = 0.8;
    std::string MSA_MASK_OPTIONS = "TOTAL_SUM";
    double RAD_RING_MASK1 = 0.01;
    double RAD_RING_MASK2 = 0.8;
    double RAD_CIRC_MASK = 0.8;
    std::string MODE_MASK_TOTSUM = "CIRCULAR_MASK";
    double RAD_MASK_TOTSUM = 0.8;
    double RING_MASK_TOTSUM1 = 0.001;
    double RING_MASK_TOTSUM2 = 0.8;
    // MSA and classification.
    std::string DISTANCE = "MODULATION";
    std::int32_t N_EIGEN_MSA = 69;
    std::int32_t N_ITER_MSA = 50;
    std::string CLASSIFICATION_OPTION = "HAC";
    std::int32_t N_MIN_PER_CLASS = 20;
    std::int32_t N_MIN_CLASSES = 10;
    double IGNORE = 0;
    std::string DOWN_WEIGHT_SMALL_CLASSES = "YES";
    double WORST_IGNORE = 0;
    std::string MSA_SUM_STATISTICS = "VARIANCE";
    std::string MSA_SUM_AUTOMASK = "YES";
    double LF_CUT_OFF_AUTOMASK = 0.05;
    double HF_CUT_OFF_AUTOMASK = 0.25;
    double LOW_PASS_PARAMETER_AUTOMASK = 0.05;
    double THRESHOLD_AUTOMASK = 40.0;
    // Class averages: filter and alignment.
    std::string FILTER_CLASSUMS = "YES";
    double BANDPASS1 = 0.1;
    double BANDPASS2 = 0;
    double BANDPASS3 = 0.8;
    std::string ALIGN_CLASSUMS = "YES";
    std::int32_t N_ITER_ALIGN = 5;
    std::int32_t N_REF_ALIGN = 10;
    double THRESHOLD_ALIGN = -9999.0;
    double SHIFT_MAX_ALIGN = 0.01;
    double ROTATE_MAX_ALIGN = 180.0;
    double RADIUS_INNER = 0;
    double RADIUS_OUTER = 0.8;
    std::string ALIGN_AND_REFINE_FIRST_MSA = "YES";
    std::int32_t N_ITER_REFINE_FIRST_MSA = 1;
    std::string ALIGN_AND_REFINE = "YES";
    std::int32_t N_ITER_REFINE = 5;

    bool operator==(const BrenvikStruct&) const = default;
};

// The typed view of a record's rows.
BrenvikStruct brenvikStructOf(const AutoValuesRecord& record);

// The keys of the file, in the record's order (the centring filter values have none).
const std::vector<std::string>& brenvikKeys();

// The typed view of msaAutoValues, built at the first call after the file was loaded (the
// built-in values before).
const BrenvikStruct& brenvikValues();
