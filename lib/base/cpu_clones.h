// Functions built twice, for processors with AVX2 and for the base instruction set, the one to run
// chosen when the program starts. AVX2 without FMA: no multiply-add is fused, so both builds
// round every operation alike and give the same values.
#pragma once

#define KX_CLONES __attribute__((target_clones("avx2", "default")))
