// The defaults of quorrin, typed: what the multi-reference alignment page reads of "quorrin.auto"
// (mraAutoValues) to name its outputs, reset its parameter pane and type quorrin's answers. Every
// field is named after the key that sets it; texts are kept whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/auto_values.h"

struct QuorrinStruct {
    // Name parts of the outputs.
    std::string OUT_MRAREF_SUFFIX;
    std::string OUT_MRAREF_APPENDIX;
    std::string OUT_MRA_SUFFIX;
    std::string OUT_MRA_APPENDIX;
    // References from a 3D volume.
    std::string REFERENCE_OPTION = "3D_VOLUME";
    double THRESHOLD_VALUE = 0.01;
    std::int32_t N_REFERENCES = 50;
    std::string CREATE_MIRROR_REFERENCES = "YES";
    std::string EULER_ANGLES_OPTION = "ASYMMETRIC_TRIANGLE";
    double ANGULAR_MIN_DIST = 3.0;
    double ANGULAR_INCREMENT = 2.0;
    double TOMO_ANGULAR_START = -80.0;
    double TOMO_ANGULAR_STOP = 80.0;
    // The alignment.
    std::string MODE_ALIGNMENT = "BOTH";
    std::string MODE_ROT_TRANS = "ROTATION_FIRST";
    std::string MODE_CORRELATION = "CCF";
    double SHIFT_MAX_ALL = 0.2;
    double ROTATE_MAX_ALL = 180.0;
    double SHIFT_MAX_ALIGN = 0.05;
    double ROTATE_MAX_ALIGN = 180.0;
    std::string NSAMPLE_OPTION = "MEDIUM";
    std::int32_t NSAMPLE_VALUE = 8;
    double RADIUS_INNER = 0.0;
    double RADIUS_OUTER = 0.7;
    std::int32_t MAX_ITERATION_ALIGN = 5;
    // The filter of the references.
    std::string FILTER_REFERENCE = "LOWPASS-FILTER";
    double HF_CUTOFF_LP = 0.1;
    double LF_CUTOFF_BP = 0.1;
    double HF_CUTOFF_BP = 0.1;
    double HF_CUTOFF = 0.7;
    double HF_DROPOFF = 0.1;

    bool operator==(const QuorrinStruct&) const = default;
};

// The typed view of a record's rows: each field its key's value, its built-in value when the
// record lacks the key.
QuorrinStruct quorrinStructOf(const AutoValuesRecord& record);

// The keys of the file, in the record's order.
const std::vector<std::string>& quorrinKeys();

// The typed view of mraAutoValues, built at the first call after the file was loaded (the
// built-in values before).
const QuorrinStruct& quorrinValues();
