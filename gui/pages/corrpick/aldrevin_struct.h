// aldrevin's defaults (root/zuno/aldrevin.auto), typed from the frame's untyped record
// `aldrevinAutoValues` for the reference-preparation page. A key the file lacks keeps the built-in
// value below; the words are compared exactly, letter case included.
#pragma once

#include <cstdint>
#include <string>

#include "shell/auto_values.h"

struct AldrevinStruct {
    // Names of aldrevin's own outputs: read, not used by the front end.
    std::string OUT_REF_PICKED_SUFFIX, OUT_REF_MASK_SUFFIX, OUT_REF_MASK_APPENDIX, OUT_REF_CENT_SUFFIX,
        OUT_REF_CENT_APPENDIX, OUT_REF_NORM_SUFFIX, OUT_REF_NORM_APPENDIX, OUT_REF_MIRROR_SUFFIX,
        OUT_REF_MIRROR_APPENDIX, OUT_REF_ALI_SUFFIX, OUT_REF_ALI_APPENDIX, OUT_REF_SYMM_SUFFIX,
        OUT_REF_SYMM_APPENDIX, OUT_REF_FINAL_SUFFIX;
    double RAD_CIRC = 0.8;
    double EDGE_CIRC = 0.05;
    std::string CENTER_REFERENCES_PICK = "NO";
    std::string CENTER_REFERENCES_ALIGN = "NO";
    std::string MODE_CENTRING_PICK = "ROTATE_SELF";
    std::string MODE_CENTRING_ALIGN = "TOTSUM";
    double THRESHOLD_CENTRING_PICK = 0;
    double MAXSHIFT_CENTRING = 0.2;
    double LOWPASS_CENTRING = 0.2;
    double RADIUS_CENTRING = 0.8;
    double EDGE_CENTRING = 0.05;
    std::int32_t N_ITER_CENTRING = 5;
    std::string NORMVAR_REFERENCES_PICK = "YES";
    std::string NORMVAR_REFERENCES_ALIGN = "NO";
    double SIGMA_NEW = 10;
    std::string CREATE_MIRRORS_PICK = "NO";
    std::string CREATE_MIRRORS_ALIGN = "YES";
    std::string ALIGN_REFERENCES_PICK = "NO";
    std::string ALIGN_REFERENCES_ALIGN = "YES";
    std::string ALIGN_MIRRORS = "YES";
    std::string MODE_ROT_TRANS = "ROTATION_FIRST";
    double THRESHOLD_ALIGN = 0;
    double SHIFT_MAX_ALIGN = 0.1;
    double ROTATE_MAX_ALIGN = 180;
    double RADIUS_INNER = 0;
    double RADIUS_OUTER = 0.8;
    std::int32_t MAX_ITERATION_ALIGN = 5;
    std::string AVERAGE_ROTATIONAL_PICK = "YES";
    std::string AVERAGE_ROTATIONAL_ALIGN = "NO";

    bool operator==(const AldrevinStruct&) const = default;
};
AldrevinStruct aldrevinStructOf(const AutoValuesRecord& record);
// The typed view of aldrevinAutoValues (built-in values before the file is loaded).
const AldrevinStruct& aldrevinValues();
