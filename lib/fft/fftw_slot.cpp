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
            write_empty(6);
            write_free(6, "**ERROR: Transform size " + std::to_string(n) + " out of range for the FFTW engine (" +
                              std::string(routine) + ")");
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

void fftw_slot_execute_centred(FftwSlot& slot, std::span<double> data, bool zero_imag, double factor) {
    const std::size_t rank = slot.shape.size();
    const std::int64_t n = slot.shape[rank - 1];
    const std::int64_t lines = slot.count / n;
    const std::int64_t s = n / 2;  // the rotation that brings the origin to the first element
    const std::size_t head = static_cast<std::size_t>(2 * (n - s));
    const std::size_t tail = static_cast<std::size_t>(2 * s);
    double* tmp = reinterpret_cast<double*>(slot.tmp);
    double* d = data.data();

    // The line of the data that lands on line l of the scratch array: every axis but the last
    // rotated by its size / 2.
    std::vector<std::int64_t> index(rank, 0);
    auto source_line = [&]() {
        std::int64_t line = 0;
        for (std::size_t a = 0; a + 1 < rank; ++a) {
            const std::int64_t m = slot.shape[a];
            line = line * m + (index[a] + m / 2) % m;
        }
        return line;
    };
    auto next = [&]() {
        for (std::size_t a = rank - 1; a-- > 0;) {
            if (++index[a] < slot.shape[a]) return;
            index[a] = 0;
        }
    };

    for (std::int64_t l = 0; l < lines; ++l, next()) {
        const double* src = d + source_line() * 2 * n;
        double* dst = tmp + l * 2 * n;
        std::memcpy(dst, src + tail, head * sizeof(double));
        std::memcpy(dst + head, src, tail * sizeof(double));
        if (zero_imag)
            for (std::int64_t k = 1; k < 2 * n; k += 2) dst[k] = 0.0;
    }
    fftw_execute(slot.plan);
    std::fill(index.begin(), index.end(), 0);
    for (std::int64_t l = 0; l < lines; ++l, next()) {
        const double* src = tmp + l * 2 * n;
        double* dst = d + source_line() * 2 * n;
        std::memcpy(dst + tail, src, head * sizeof(double));
        std::memcpy(dst, src + head, tail * sizeof(double));
        if (factor != 1.0)
            for (std::int64_t k = 0; k < 2 * n; ++k) dst[k] *= factor;
    }
}

}  // namespace kx
