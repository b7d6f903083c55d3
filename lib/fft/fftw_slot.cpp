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

namespace {

// Adjacent columns gathered into one block: 16 complex elements are four cache lines of every
// row the block crosses.
constexpr std::int64_t kBlockWidth = 16;
// The most complex elements a block of columns takes (16 MiB): fewer columns of a longer axis.
constexpr std::int64_t kBlockLimit = std::int64_t{1} << 20;

// The line distance of the block region for columns of m elements: whole 64-byte lines, and
// no multiple of 512 bytes, so that the lines of one block do not all fall on one cache set.
std::int64_t block_distance(std::int64_t m) {
    std::int64_t d = (m + 3) / 4 * 4;
    if (d % 32 == 0) d += 4;
    return d;
}

// w adjacent columns of a run of m rows `stride` complex elements apart, into w lines of the
// block region `dist` elements apart, and back.
void gather(const double* run, double* block, std::int64_t m, std::int64_t stride, std::int64_t dist,
            std::int64_t w) {
    for (std::int64_t i = 0; i < m; ++i) {
        const double* src = run + 2 * i * stride;
        double* dst = block + 2 * i;
        for (std::int64_t k = 0; k < w; ++k) std::memcpy(dst + 2 * k * dist, src + 2 * k, 2 * sizeof(double));
    }
}
void scatter(const double* block, double* run, std::int64_t m, std::int64_t stride, std::int64_t dist,
             std::int64_t w) {
    for (std::int64_t i = 0; i < m; ++i) {
        const double* src = block + 2 * i;
        double* dst = run + 2 * i * stride;
        for (std::int64_t k = 0; k < w; ++k) std::memcpy(dst + 2 * k, src + 2 * k * dist, 2 * sizeof(double));
    }
}

// Lines of the fastest axis transformed in one chunk: about 128 KiB. Longer lines are
// transformed in place on the scratch array, all in one plan, so that the block region stays
// small.
constexpr std::int64_t kChunkElements = 8192;

// An in-place plan of `howmany` lines of n complex elements `dist` apart at `at`.
fftw_plan lines_plan(fftw_complex* at, std::int64_t n, std::int64_t howmany, std::int64_t dist, int sign) {
    fftw_iodim64 dim = {n, 1, 1};
    fftw_iodim64 many = {howmany, dist, dist};
    return fftw_plan_guru64_dft(1, &dim, 1, &many, at, at, sign, FFTW_ESTIMATE);
}

void destroy_plans(FftwSlot& slot) {
    if (slot.plan != nullptr) fftw_destroy_plan(slot.plan);
    if (slot.plan_rest != nullptr) fftw_destroy_plan(slot.plan_rest);
    slot.plan = nullptr;
    slot.plan_rest = nullptr;
    slot.chunk = 0;
    for (FftwColumnPlan& c : slot.columns) {
        if (c.full != nullptr) fftw_destroy_plan(c.full);
        if (c.rest != nullptr) fftw_destroy_plan(c.rest);
    }
    slot.columns.clear();
}

// The columns of an axis of length m, `stride` elements apart, gathered in one block (0 when they
// are contiguous and transformed in place).
std::int64_t column_width(std::int64_t m, std::int64_t stride) {
    if (stride == 1) return 0;
    return std::min({kBlockWidth, stride, std::max<std::int64_t>(1, kBlockLimit / block_distance(m))});
}

// The lines of the fastest axis in one chunk of the block region; 0 when they are transformed
// in place on the scratch array (a single axis, or lines too long for the block region).
std::int64_t rows_chunk(std::size_t rank, std::int64_t n, std::int64_t lines) {
    if (rank < 2 || n > kChunkElements) return 0;
    return std::min(lines, kChunkElements / n);
}

// Makes the plans of the slot's shape on its scratch array; false when FFTW gives none.
bool make_plans(FftwSlot& slot, std::span<const std::int64_t> shape, int sign) {
    const std::size_t rank = shape.size();
    const std::int64_t n = shape[rank - 1];
    const std::int64_t lines = slot.count / n;
    slot.chunk = rows_chunk(rank, n, lines);
    if (slot.chunk == 0) {
        slot.plan = lines_plan(slot.tmp, n, lines, n, sign);
    } else {
        slot.plan = lines_plan(slot.block, n, slot.chunk, n, sign);
        if (lines % slot.chunk != 0) {
            slot.plan_rest = lines_plan(slot.block, n, lines % slot.chunk, n, sign);
            if (slot.plan_rest == nullptr) return false;
        }
    }
    if (slot.plan == nullptr) return false;
    std::int64_t stride = n;
    slot.columns.assign(rank - 1, FftwColumnPlan{});
    for (std::size_t a = rank - 1; a-- > 0;) {
        FftwColumnPlan& c = slot.columns[a];
        const std::int64_t m = shape[a];
        c.stride = stride;
        stride *= m;
        if (m == 1) continue;  // nothing to transform along this axis
        if (c.stride == 1) {
            // Every faster axis has length 1: the columns are contiguous lines, done in place.
            c.full = lines_plan(slot.tmp, m, slot.count / m, m, sign);
            if (c.full == nullptr) return false;
            continue;
        }
        c.width = column_width(m, c.stride);
        c.rest_width = c.stride % c.width;
        c.full = lines_plan(slot.block, m, c.width, block_distance(m), sign);
        if (c.full == nullptr) return false;
        if (c.rest_width > 0) {
            c.rest = lines_plan(slot.block, m, c.rest_width, block_distance(m), sign);
            if (c.rest == nullptr) return false;
        }
    }
    return true;
}

// The columns of axis a of the scratch array, in place.
void transform_columns(FftwSlot& slot, std::size_t a) {
    const FftwColumnPlan& c = slot.columns[a];
    if (c.full == nullptr) return;
    if (c.width == 0) {
        fftw_execute(c.full);
        return;
    }
    double* tmp = reinterpret_cast<double*>(slot.tmp);
    double* block = reinterpret_cast<double*>(slot.block);
    const std::int64_t m = slot.shape[a];
    const std::int64_t run = m * c.stride;
    const std::int64_t dist = block_distance(m);
    for (std::int64_t r = 0; r < slot.count; r += run) {
        for (std::int64_t c0 = 0; c0 < c.stride; c0 += c.width) {
            const std::int64_t w = std::min(c.width, c.stride - c0);
            double* at = tmp + 2 * (r + c0);
            gather(at, block, m, c.stride, dist, w);
            fftw_execute(w == c.width ? c.full : c.rest);
            scatter(block, at, m, c.stride, dist, w);
        }
    }
}

// The centring rotation of a position: index t of an axis of length m is index (t + m/2) mod m of
// the caller's data, both ways.
std::int64_t rotated(std::int64_t t, std::int64_t m) {
    const std::int64_t s = m / 2;
    return t + s < m ? t + s : t + s - m;
}

// The columns of the slowest axis of the scratch array, transformed and scattered straight into
// the caller's data at their rotated places, multiplied by factor.
void transform_columns_out(FftwSlot& slot, double* data, double factor) {
    const FftwColumnPlan& c = slot.columns[0];
    const double* tmp = reinterpret_cast<const double*>(slot.tmp);
    double* block = reinterpret_cast<double*>(slot.block);
    const std::size_t rank = slot.shape.size();
    const std::int64_t m = slot.shape[0];
    const std::int64_t dist = block_distance(m);
    std::int64_t offset[kBlockWidth];  // the data positions of the block's columns
    for (std::int64_t c0 = 0; c0 < c.stride; c0 += c.width) {
        const std::int64_t w = std::min(c.width, c.stride - c0);
        for (std::int64_t k = 0; k < w; ++k) {
            std::int64_t rest = c0 + k, place = 0, scale = 1;
            for (std::size_t a = rank; a-- > 1;) {
                const std::int64_t n = slot.shape[a];
                place += rotated(rest % n, n) * scale;
                rest /= n;
                scale *= n;
            }
            offset[k] = place;
        }
        gather(tmp + 2 * c0, block, m, c.stride, dist, w);
        fftw_execute(w == c.width ? c.full : c.rest);
        for (std::int64_t i = 0; i < m; ++i) {
            const double* src = block + 2 * i;
            double* row = data + 2 * rotated(i, m) * c.stride;
            for (std::int64_t k = 0; k < w; ++k) {
                row[2 * offset[k]] = src[2 * k * dist] * factor;
                row[2 * offset[k] + 1] = src[2 * k * dist + 1] * factor;
            }
        }
    }
}

}  // namespace

bool fftw_slot_ready(FftwSlot& slot, std::span<const std::int64_t> shape, int sign, std::string_view owner,
                     std::string_view tag, std::string_view routine, std::string_view destroyed_owner) {
    if (slot.plan != nullptr && std::equal(slot.shape.begin(), slot.shape.end(), shape.begin(), shape.end()))
        return true;
    const std::string t(tag);
    if (slot.plan != nullptr || slot.tmp != nullptr) {
        fftw_free(slot.tmp);
        slot.tmp = nullptr;
        slot.block = nullptr;
        fftw_debug_line(owner, "TMP" + t + " deallocated");
        destroy_plans(slot);
        fftw_debug_line(destroyed_owner.empty() ? owner : destroyed_owner, "PLAN" + t + " destroyed");
    }
    slot.shape.clear();
    slot.count = 0;

    std::int64_t count = 1;
    std::int64_t block = 0;  // complex elements of the block region
    for (std::size_t a = 0; a < shape.size(); ++a) {
        const std::int64_t n = shape[a];
        if (n < 1 || n > INT_MAX || count > INT64_MAX / 2 / n) {
            write_empty(6);
            write_free(6, "**ERROR: Transform size " + std::to_string(n) + " out of range for the FFTW engine (" +
                              std::string(routine) + ")");
            return false;
        }
        count *= n;
    }
    // The column block region follows the transform's elements, on a 64-byte boundary.
    const std::int64_t offset = (count + 3) / 4 * 4;
    const std::int64_t last = shape.back();
    const std::int64_t chunk = rows_chunk(shape.size(), last, count / last);
    std::int64_t stride = 1;
    for (std::size_t a = shape.size(); a-- > 0;) {
        if (a + 1 < shape.size()) block = std::max(block, column_width(shape[a], stride) * block_distance(shape[a]));
        stride *= shape[a];
    }
    const std::int64_t total = offset + std::max(block, chunk * last);
    if (ea_size_ok(total, static_cast<std::int64_t>(sizeof(fftw_complex))))
        slot.tmp = fftw_alloc_complex(static_cast<std::size_t>(total));
    if (slot.tmp == nullptr) {
        report_buffer_failure("TMP" + t, 2 * count, routine);
        return false;
    }
    fftw_debug_line(owner, "TMP" + t + " allocated");
    slot.block = slot.tmp + offset;
    slot.count = count;
    if (!make_plans(slot, shape, sign)) {
        destroy_plans(slot);
        fftw_free(slot.tmp);
        slot.tmp = nullptr;
        slot.block = nullptr;
        slot.count = 0;
        write_empty(6);
        write_free(6, "**ERROR: Cannot make the FFTW plan PLAN" + t + " (" + std::string(routine) + ")");
        return false;
    }
    fftw_debug_line(owner, "PLAN" + t + " initialized");
    slot.shape.assign(shape.begin(), shape.end());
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
    double* block = reinterpret_cast<double*>(slot.block);
    double* d = data.data();

    if (rank == 1) {
        // One line, as the one-dimensional routines call it line after line.
        std::memcpy(tmp, d + tail, head * sizeof(double));
        std::memcpy(tmp + head, d, tail * sizeof(double));
        if (zero_imag)
            for (std::int64_t k = 1; k < 2 * n; k += 2) tmp[k] = 0.0;
        fftw_execute(slot.plan);
        std::memcpy(d + tail, tmp, head * sizeof(double));
        std::memcpy(d, tmp + head, tail * sizeof(double));
        if (factor != 1.0)
            for (std::int64_t k = 0; k < 2 * n; ++k) d[k] *= factor;
        return;
    }

    // The line of the data that lands on line l of the scratch array: every axis but the last
    // rotated by its size / 2.
    std::vector<std::int64_t> index(rank, 0);
    auto source_line = [&]() {
        std::int64_t line = 0;
        for (std::size_t a = 0; a + 1 < rank; ++a) {
            const std::int64_t m = slot.shape[a];
            line = line * m + rotated(index[a], m);
        }
        return line;
    };
    auto next = [&]() {
        for (std::size_t a = rank - 1; a-- > 0;) {
            if (++index[a] < slot.shape[a]) return;
            index[a] = 0;
        }
    };
    auto rotate_in = [&](double* dst) {
        const double* src = d + source_line() * 2 * n;
        std::memcpy(dst, src + tail, head * sizeof(double));
        std::memcpy(dst + head, src, tail * sizeof(double));
        if (zero_imag)
            for (std::int64_t k = 1; k < 2 * n; k += 2) dst[k] = 0.0;
        next();
    };

    if (slot.chunk == 0) {
        for (std::int64_t l = 0; l < lines; ++l) rotate_in(tmp + l * 2 * n);
        fftw_execute(slot.plan);
    } else {
        // A chunk of lines at a time, rotated into the block region, transformed there and stored.
        for (std::int64_t l0 = 0; l0 < lines; l0 += slot.chunk) {
            const std::int64_t k = std::min(slot.chunk, lines - l0);
            for (std::int64_t l = 0; l < k; ++l) rotate_in(block + l * 2 * n);
            fftw_execute(k == slot.chunk ? slot.plan : slot.plan_rest);
            std::memcpy(tmp + l0 * 2 * n, block, static_cast<std::size_t>(k * 2 * n) * sizeof(double));
        }
    }
    for (std::size_t a = rank - 1; a-- > 1;) transform_columns(slot, a);
    if (rank > 1 && slot.columns[0].full != nullptr && slot.columns[0].width > 0) {
        transform_columns_out(slot, d, factor);
        return;
    }
    if (rank > 1) transform_columns(slot, 0);  // contiguous columns, or an axis of length 1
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
