// The cached FFTW plans of the in-core transforms.
#include "fft/fftw_slot.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "fft/cuda_dummy.h"
#include "imagefile/imagelib.h"

namespace kx {

void fftw_debug_line(std::string_view owner, std::string_view event) {
    if (!fftw_module.dbg_fftw) return;
    std::string line(owner);
    line += "::";
    line += event;
    write_free(6, line);
}

void report_buffer_failure(std::string_view name, std::int64_t length, std::string_view routine) {
    write_empty(6);
    write_free(6, "**ERROR: Cannot allocate buffer " + std::string(name) + " (" + std::string(routine) + ")");
    write_line(6, ld_line("         Buffer needed = ", fitem::integer8(length)));
}

bool fftw_slot_ready(FftwSlot& slot, std::span<const std::int64_t> shape, int sign, std::string_view owner,
                     std::string_view tag, std::string_view routine) {
    if (slot.plan != nullptr && std::equal(slot.shape.begin(), slot.shape.end(), shape.begin(), shape.end()))
        return true;
    const std::string t(tag);
    if (slot.plan != nullptr || slot.tmp != nullptr) {
        fftw_free(slot.tmp);
        slot.tmp = nullptr;
        fftw_debug_line(owner, "TMP" + t + " deallocated");
        if (slot.plan != nullptr) fftw_destroy_plan(slot.plan);
        slot.plan = nullptr;
        fftw_debug_line(owner, "PLAN" + t + " destroyed");
    }
    slot.shape.clear();
    slot.count = 0;

    std::int64_t count = 1;
    std::vector<int> dims;
    for (std::int64_t n : shape) {
        if (n < 1 || n > INT_MAX || count > INT64_MAX / 2 / n) {
            report_buffer_failure("TMP" + t, n < 1 ? 0 : INT64_MAX, routine);
            return false;
        }
        count *= n;
        dims.push_back(static_cast<int>(n));
    }
    if (ea_size_ok(count, static_cast<std::int64_t>(sizeof(fftw_complex))))
        slot.tmp = fftw_alloc_complex(static_cast<std::size_t>(count));
    if (slot.tmp == nullptr) {
        report_buffer_failure("TMP" + t, 2 * count, routine);
        return false;
    }
    fftw_debug_line(owner, "TMP" + t + " allocated");
    slot.plan = fftw_plan_dft(static_cast<int>(dims.size()), dims.data(), slot.tmp, slot.tmp, sign, FFTW_ESTIMATE);
    if (slot.plan == nullptr) {
        fftw_free(slot.tmp);
        slot.tmp = nullptr;
        write_empty(6);
        write_free(6, "**ERROR: Cannot make the FFTW plan PLAN" + t + " (" + std::string(routine) + ")");
        return false;
    }
    fftw_debug_line(owner, "PLAN" + t + " initialized");
    slot.shape.assign(shape.begin(), shape.end());
    slot.count = count;
    return true;
}

void fftw_slot_execute(FftwSlot& slot, std::span<double> data) {
    const std::size_t bytes = static_cast<std::size_t>(slot.count) * sizeof(fftw_complex);
    std::memcpy(slot.tmp, data.data(), bytes);
    fftw_execute(slot.plan);
    std::memcpy(data.data(), slot.tmp, bytes);
}

}  // namespace kx
