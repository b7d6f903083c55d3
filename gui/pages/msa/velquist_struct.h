// The alignment defaults of velquist, typed: what the MSA and classification pages read of
// "velquist.auto" (velquistAutoValues) when they reset their fields and type velquist's answers.
// Every field is named after the key that sets it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/auto_values.h"

struct VelquistStruct {
    // Name parts of velquist's outputs.
    std::string OUT_REPRO_APPENDIX;
    std::string OUT_CLASSUMS_ALIGN_APPENDIX;
    std::string OUT_IMAGES_MOVE_APPENDIX;
    // Alignment of the class averages to the re-projections.
    double THRESHOLD_VALUE = -99999.0;
    double SHIFT_MAX_ALIGN = 0.01;
    double ANGULAR_LIMIT = 15.0;
    double RADIUS_INNER = 0;
    double RADIUS_OUTER = 0.7;
    std::int32_t N_ITER_ALIGN_REP = 3;

    bool operator==(const VelquistStruct&) const = default;
};

// The typed view of a record's rows: each field its key's value, its built-in value when the
// record lacks the key.
VelquistStruct velquistStructOf(const AutoValuesRecord& record);

// The keys of the file, in the record's order.
const std::vector<std::string>& velquistKeys();

// The typed view of velquistAutoValues, built at the first call after the file was loaded (the
// built-in values before).
const VelquistStruct& velquistValues();
