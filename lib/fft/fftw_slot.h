// The cached FFTW plans of the in-core transforms.
//
// Each transform routine keeps one slot per direction for the whole run. A slot holds in-place
// double-precision complex plans made with the estimate flag on the slot's own scratch array, and
// the shape they were made for. A call with another shape replaces the plans of its own direction
// only; a call with the same shape reuses them. Every transform copies the caller's data into the
// scratch array (rotating the origin from the centre to the first element on the way), executes
// the plans there and copies the result back (rotating it back), so one set of plans serves any
// array of its shape and the caller's array is never planned on. Nothing is freed at exit.
//
// A multidimensional transform runs axis by axis, through a small block region at the end of the
// scratch array: the lines of the fastest axis a chunk at a time, rotated straight from the
// caller's data into the block region, transformed there and stored in the scratch array; then,
// for every other axis, its columns gathered a block of adjacent columns at a time into the block
// region, transformed there as contiguous lines and scattered back, those of the slowest axis
// straight into the caller's data, rotated and scaled. The estimate plan of the whole array works
// down the columns at a stride of a power of two, which defeats the caches and is several times
// slower; the fused copies spare two whole passes over memory.
#pragma once

#include <fftw3.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kx {

// The plans of one slower axis: the columns of the axis, `stride` complex elements apart, are
// transformed `width` at a time (and the last `rest` of every run of `stride` by themselves).
struct FftwColumnPlan {
    fftw_plan full = nullptr;          // `width` contiguous lines of the block region
    fftw_plan rest = nullptr;          // `rest` lines, when stride is not a multiple of width
    std::int64_t stride = 0, width = 0, rest_width = 0;
};

struct FftwSlot {
    fftw_plan plan = nullptr;          // the lines of the fastest axis: `chunk` lines of the block
                                       // region, or all lines in place on tmp when chunk is 0
    fftw_plan plan_rest = nullptr;     // the last lines when chunk does not divide their number
    std::int64_t chunk = 0;
    fftw_complex* tmp = nullptr;       // the scratch array the plans were made on
    fftw_complex* block = nullptr;     // the column block region at the end of tmp
    std::vector<FftwColumnPlan> columns;  // one for each axis but the fastest, slowest first
    std::vector<std::int64_t> shape;   // slowest size first; empty while there is no plan
    std::int64_t count = 0;            // complex elements of the transform
};

// Makes sure the slot holds a plan for `shape` (slowest size first, the last one running
// fastest) with exponent sign `sign` (-1 forward, +1 backward). With the FFTW debug flag set
// each step prints one line: "<owner>::TMP<tag> deallocated", "<owner>::PLAN<tag> destroyed"
// (when an old plan is replaced), "<owner>::TMP<tag> allocated", "<owner>::PLAN<tag> initialized".
// False, after an empty line and a message naming `routine`, when the scratch array cannot be
// allocated or the plan cannot be made; the slot is then empty and the next call tries again.
// `destroyed_owner`, when given, names the owner in the "destroyed" line instead (one routine's
// line carries a name of its own).
bool fftw_slot_ready(FftwSlot& slot, std::span<const std::int64_t> shape, int sign, std::string_view owner,
                     std::string_view tag, std::string_view routine, std::string_view destroyed_owner = {});

// Transforms data (at least 2*count doubles) in the centred layout, the origin at n/2 + 1 of
// every axis of the slot's shape: the data are rotated into the scratch array with the origin at
// the first element (every imaginary part set to 0 when zero_imag is set), transformed, and
// rotated back, every value multiplied by `factor` on the way (1 leaves them as they are): the
// result of a centring rotation, the transform and the inverse rotation, the rotations made on
// the way into the first pass of the transform and out of its last.
void fftw_slot_execute_centred(FftwSlot& slot, std::span<double> data, bool zero_imag, double factor);

// The debug line of a plan event of the FFTW engine (printed only with its debug flag set).
void fftw_debug_line(std::string_view owner, std::string_view event);

// Prints an empty line, "**ERROR: Cannot allocate buffer <name> (<ROUTINE>)" and
// "         Buffer needed = <length>"; the caller returns its error.
void report_buffer_failure(std::string_view name, std::int64_t length, std::string_view routine);

}  // namespace kx
