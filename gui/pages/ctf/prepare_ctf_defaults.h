// The prepare-CTF defaults of pellanor, typed: the band-pass, mask, coarsening and MSA values
// the page starts from and resets to, and two answers of the amplitude creation. Built once from
// the rows of "pellanor.auto" (prepareCTFAutoValues) after the start-up's loadAutoValues.
#pragma once

#include <cstdint>
#include <string>

#include "shell/auto_values.h"

struct PrepareCTFStruct {
    std::string FILTER_IMAGES = "NO";      // any other value switches the micrograph band-pass on
    double IMG_BP1 = 0.2, IMG_BP2 = 0, IMG_BP3 = 0.99;
    double SIGMA_NEW = 10;
    double RADIUS_MASK = 0.9, EDGE_MASK = 0.05;
    double AMP_BP1 = 0.03, AMP_BP2 = 0, AMP_BP3 = 0.7;
    std::string AMP_COARSEN;               // any value but "NO" (an absent key too) coarsens
    std::int32_t AMP_COARSE_PARAMETER = 2;
    std::string MSA_OPTION = "CLASS_AVERAGES";
    double RAD_RING_MASK1 = 0.45, RAD_RING_MASK2 = 0.9;
    std::int32_t N_MSA_ITER_WANTED = 50;
    std::int32_t N_EIGEN_MSA = 10;
    std::int32_t N_EIGEN_CLASSIFY = 5;
    std::int32_t EIGENVECTOR_RANGE1 = 1, EIGENVECTOR_RANGE2 = 5;
    double WEIGHT_OF_EIGENVECTOR_ONE = 0.5;
    // Read from the file, used by pellanor itself.
    std::string OUT_PRETREAT_SUFFIX, OUT_PRETREAT_APPENDIX, OUT_AMPL_SUFFIX, OUT_AMPL_SUM_SUFFIX,
        OUT_AMPL_PROFILE_SUFFIX, OUT_MSA_MASK_SUFFIX, OUT_MSA_SUFFIX, OUT_EIGEN_SUFFIX, OUT_EFILT_SUFFIX,
        OUT_EQUAL_SUFFIX, OUT_CLS_SUFFIX, OUT_CLSSUM_SUFFIX;
    std::string AMP_FILTER = "NO";
    double IMG_BP1_SINE = 0.2, IMG_BP2_SINE = 0, IMG_BP3_SINE = 0.99, SIGMA_NEW_SINE = 10;
    double AMP_BP1_SINE = 0.02, AMP_BP2_SINE = 0.02, AMP_BP3_SINE = 0.5;
    double DISP_MIN_GREY = -0.5;
    std::int32_t N_EIGEN_EFILT = 5;

    bool operator==(const PrepareCTFStruct&) const = default;
};

// The typed view of a record's rows.
PrepareCTFStruct prepareCTFStructOf(const AutoValuesRecord& record);

// The typed view of prepareCTFAutoValues, built at the first call after the file was loaded (the
// built-in values before).
const PrepareCTFStruct& prepareCTFValues();
