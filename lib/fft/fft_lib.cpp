// Centred in-core transforms of images and lines, and the one-line transform.
#include "fft/fft_lib.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "fft/cuda_dummy.h"
#include "fft/fftw_slot.h"
#include "fft/arraylib.h"
#include "fft/incfftlib.h"
#include "fft/singleton_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

void error_line(const std::string& text) {
    write_empty(6);
    write_free(6, text);
}

// Sizes at least 1 and nlines*n complex elements within the span; otherwise a message and false.
bool image_fits(std::int64_t nx, std::int64_t ny, std::size_t size, const char* routine) {
    if (nx < 1 || ny < 1) {
        error_line("**ERROR: Sizes " + std::to_string(nx) + " x " + std::to_string(ny) +
                   " must be at least 1 (" + routine + ")");
        return false;
    }
    if (!vector_count_fits(ny, 2, size, "complex elements a line", routine)) return false;
    return vector_count_fits(nx, 2 * ny, size, "lines", routine);
}

void scale_values(std::span<double> data, std::int64_t count, double factor) {
    double* p = data.data();
    for (std::int64_t i = 0; i < count; ++i) p[i] *= factor;
}

// One pass of the built-in engine over interleaved complex data; true when it was done.
bool builtin_pass(std::span<double> data, std::int64_t ntot, std::int64_t n, std::int64_t nspan,
                  std::int64_t isn) {
    std::int64_t status = 0;
    singleton(data, data.subspan(1), ntot, n, nspan, isn, status);
    return status == 0;
}

// True when the built-in engine takes a dimension of length n: every prime factor at most 23 and,
// when the factors left after pairing the square ones are more than one, their product at most
// 210.
bool builtin_accepts(std::int64_t n) {
    if (n < 2) return true;
    std::int64_t rest = n;
    while (rest % 16 == 0) rest /= 16;
    for (std::int64_t j = 3; j * j <= rest; j += 2)
        while (rest % (j * j) == 0) rest /= j * j;
    if (rest <= 4) return true;
    if (rest % 4 == 0) rest /= 4;
    // What is left is square-free: its prime factors each once.
    std::int64_t factors = 0, product = 1, left = rest;
    for (std::int64_t p = 2; p <= left; ++p) {
        if (left % p != 0) continue;
        if (p > 23) return false;
        left /= p;
        ++factors;
        product *= p;
    }
    return factors <= 1 || product <= 210;
}

// The graphics-card engine's cached plan of one routine (both directions).
struct CudaSlot {
    std::int64_t plan = 0;
    std::vector<double> tmp;
    std::int64_t n1 = 0, n2 = 0;
    bool made = false;
};

void cuda_debug_line(const char* owner, const char* event) {
    if (cuda_module.dbg_cuda) write_free(6, std::string(owner) + "::" + event);
}

// Makes sure the slot holds a plan for n1 x n2 (2D) or n2 lines of n1 (1D). False (with a message)
// when the scratch array cannot be allocated or the device layer gives no plan.
bool cuda_ready(CudaSlot& slot, std::int64_t n1, std::int64_t n2, bool two_d, const char* owner,
                const char* routine) {
    if (!cuda_module.init_cuda) {
        f_cuda_init_device();
        cuda_module.init_cuda = true;
    }
    if (!slot.made || slot.n1 != n1 || slot.n2 != n2) {
        if (slot.made) {
            slot.tmp.clear();
            slot.tmp.shrink_to_fit();
            cuda_debug_line(owner, "TMP deallocated");
            f_cuda_destroy_plan(slot.plan);
            cuda_debug_line(owner, "PLAN destroyed");
        }
        slot.made = false;
        const std::int64_t count = 2 * n1 * n2;
        try {
            if (!ea_size_ok(count, static_cast<std::int64_t>(sizeof(double)))) throw std::bad_alloc();
            slot.tmp.assign(static_cast<std::size_t>(count), 0.0);
        } catch (const std::bad_alloc&) {
            report_buffer_failure("TMP", count, routine);
            return false;
        }
        cuda_debug_line(owner, "TMP allocated");
        if (two_d)
            f_cuda_create_2d_plan(slot.plan, n1, n2);
        else
            f_cuda_create_1d_plan(slot.plan, n1, n2);
        slot.n1 = n1;
        slot.n2 = n2;
        slot.made = true;
    }
    if (slot.plan == 0) {
        // The device layer made no plan: there is no device to run it on.
        error_line(std::string("**ERROR: No graphics-card transform plan available (") + routine + ")");
        return false;
    }
    return true;
}

struct Fft2dState {
    FftwSlot forward, backward;
    CudaSlot cuda;
};
Fft2dState& fft2d_state() {
    static Fft2dState& state = *new Fft2dState;  // kept to the end: its plans stay reachable
    return state;
}

struct Fft1dState {
    FftwSlot forward, backward;
    CudaSlot cuda;
};
Fft1dState& incfft1d_state() {
    static Fft1dState& state = *new Fft1dState;  // kept to the end: its plans stay reachable
    return state;
}
Fft1dState& fft1d_state() {
    static Fft1dState& state = *new Fft1dState;  // kept to the end: its plans stay reachable
    return state;
}

}  // namespace

void inc2d_fft2d(std::span<double> data, std::int64_t& nx, std::int64_t& ny, const bool& forward,
                 const bool& scale, const bool& transpose, std::int64_t& ierr) {
    static const char* const kRoutine = "INC2D_FFT2D";
    ierr = 1;
    const std::int64_t mx = nx;
    const std::int64_t my = ny;
    if (!image_fits(mx, my, data.size(), kRoutine)) return;
    const std::int64_t total = mx * my;
    const std::int64_t values = 2 * total;
    Fft2dState& state = fft2d_state();

    FftwSlot* slot = nullptr;
    if (cuda_module.use_cuda) {
        if (!cuda_ready(state.cuda, mx, my, true, "INCFFT2D", kRoutine)) return;
    } else if (fftw_module.use_fftw) {
        slot = forward ? &state.forward : &state.backward;
        const std::int64_t shape[2] = {mx, my};
        if (!fftw_slot_ready(*slot, shape, forward ? FFTW_FORWARD : FFTW_BACKWARD, "INCFFT2D", forward ? "_F" : "_B",
                             kRoutine))
            return;
    }
    // The scratch image of the transposed result is secured before the data change.
    std::vector<double> turned;
    if (transpose) {
        try {
            if (!ea_size_ok(values, static_cast<std::int64_t>(sizeof(double)))) throw std::bad_alloc();
            turned.resize(static_cast<std::size_t>(values));
        } catch (const std::bad_alloc&) {
            report_buffer_failure("DENS_TRANS", values, kRoutine);
            return;
        }
    }

    const double factor = scale ? std::sqrt(1.0 / (static_cast<double>(mx) * static_cast<double>(my))) : 1.0;
    if (slot != nullptr) {
        // Rotation, transform, rotation back, the imaginary parts cleared and the scale applied
        // on the way into and out of the plan's scratch array.
        fftw_slot_execute_centred(*slot, data, forward, factor);
    } else {
        if (forward)
            for (std::int64_t i = 1; i < values; i += 2) data[static_cast<std::size_t>(i)] = 0.0;
        inc2d_sectorize_2d_comp(data, mx, my, true);
        if (cuda_module.use_cuda) {
            std::memcpy(state.cuda.tmp.data(), data.data(), static_cast<std::size_t>(values) * sizeof(double));
            f_cuda_execute_2d_plan(state.cuda.plan, state.cuda.tmp, mx, my, forward ? -1 : 1);
            std::memcpy(data.data(), state.cuda.tmp.data(), static_cast<std::size_t>(values) * sizeof(double));
        } else {
            // Forward along the lines, then across them; backward the other way round.
            struct Pass {
                std::int64_t n, span;
            };
            const Pass along = {my, my};
            const Pass across = {mx, total};
            const Pass passes[2] = {forward ? along : across, forward ? across : along};
            for (int k = 0; k < 2; ++k) {
                if (!builtin_pass(data, total, passes[k].n, passes[k].span, forward ? -2 : 2)) {
                    error_line("**ERROR: SINGLETON (" + std::to_string((forward ? 1 : 3) + k) +
                               ") not terminated successfully (INC2D_FFT2D)");
                    return;
                }
            }
        }
        inc2d_sectorize_2d_comp(data, mx, my, false);
        if (scale) scale_values(data, values, factor);
    }
    if (transpose) {
        std::int64_t tx = 0, ty = 0;
        inc2d_transpose_comp(data, mx, my, turned, tx, ty);
        std::memcpy(data.data(), turned.data(), static_cast<std::size_t>(values) * sizeof(double));
        nx = tx;
        ny = ty;
    }
    ierr = 0;
}

void inc2d_fft1d(std::span<double> data, const std::int64_t& nlines, const std::int64_t& n,
                 const bool& forward, const bool& scale, std::int64_t& ierr) {
    static const char* const kRoutine = "INC2D_FFT1D";
    ierr = 1;
    const std::int64_t ml = nlines;
    const std::int64_t mn = n;
    if (!image_fits(ml, mn, data.size(), kRoutine)) return;
    const std::int64_t values = 2 * ml * mn;
    const std::size_t line = 2 * static_cast<std::size_t>(mn);
    Fft1dState& state = incfft1d_state();

    FftwSlot* slot = nullptr;
    if (cuda_module.use_cuda) {
        if (!cuda_ready(state.cuda, mn, ml, false, "INCFFT1D", kRoutine)) return;
    } else if (fftw_module.use_fftw) {
        slot = forward ? &state.forward : &state.backward;
        const std::int64_t shape[1] = {mn};
        if (!fftw_slot_ready(*slot, shape, forward ? FFTW_FORWARD : FFTW_BACKWARD, "INCFFT1D", forward ? "_F" : "_B",
                             kRoutine))
            return;
    }

    const double factor = scale ? 1.0 / static_cast<double>(mn) : 1.0;
    if (slot != nullptr) {
        for (std::int64_t l = 0; l < ml; ++l)
            fftw_slot_execute_centred(*slot, data.subspan(static_cast<std::size_t>(l) * line, line), false, factor);
        ierr = 0;
        return;
    }
    inc2d_sectorize_1d_comp(data, ml, mn, true);
    if (cuda_module.use_cuda) {
        std::memcpy(state.cuda.tmp.data(), data.data(), static_cast<std::size_t>(values) * sizeof(double));
        f_cuda_execute_1d_plan(state.cuda.plan, state.cuda.tmp, ml, forward ? -1 : 1);
        std::memcpy(data.data(), state.cuda.tmp.data(), static_cast<std::size_t>(values) * sizeof(double));
    } else {
        for (std::int64_t l = 0; l < ml; ++l) {
            if (!builtin_pass(data.subspan(static_cast<std::size_t>(l) * line, line), mn, mn, mn, forward ? -2 : 2)) {
                error_line("**ERROR: SINGLETON not terminated successfully (INC2D_FFT1D)");
                return;
            }
        }
    }
    if (scale) scale_values(data, values, factor);
    inc2d_sectorize_1d_comp(data, ml, mn, false);
    ierr = 0;
}

void fft1d(std::span<double> data, const std::int64_t& n, const bool& forward, const bool& scale,
           std::int64_t& ierr) {
    static const char* const kRoutine = "FFT1D";
    ierr = 0;
    const std::int64_t mn = n;
    if (mn < 1) return;
    ierr = 1;
    if (!vector_count_fits(mn, 2, data.size(), "complex elements", kRoutine)) return;
    const std::int64_t one_line = 1;
    const double factor = scale ? 1.0 / static_cast<double>(mn) : 1.0;
    if (fftw_module.use_fftw) {
        Fft1dState& state = fft1d_state();
        FftwSlot& slot = forward ? state.forward : state.backward;
        const std::int64_t shape[1] = {mn};
        // Nothing is transformed when the plan cannot be made (the message says why).
        if (!fftw_slot_ready(slot, shape, forward ? FFTW_FORWARD : FFTW_BACKWARD, "FFT1D", forward ? "_F" : "_B",
                             kRoutine))
            return;
        fftw_slot_execute_centred(slot, data, false, factor);
        ierr = 0;
        return;
    }
    inc2d_sectorize_1d_comp(data, one_line, mn, true);
    if (!builtin_pass(data, mn, mn, mn, forward ? -2 : 2)) {
        error_line("**ERROR: SINGLETON not terminated successfully (FFT1D)");
        return;
    }
    if (scale) scale_values(data, 2 * mn, factor);
    inc2d_sectorize_1d_comp(data, one_line, mn, false);
    ierr = 0;
}

void asq_filt_1d(std::span<const double> signal, std::span<double> work, const std::int64_t& n,
                 std::int64_t& ierr) {
    static const char* const kRoutine = "ASQ_FILT_1D";
    ierr = 0;
    const std::int64_t mn = n;
    if (mn < 1) return;
    ierr = 1;
    if (!vector_count_fits(mn, 1, signal.size(), "values", kRoutine) ||
        !vector_count_fits(mn, 2, work.size(), "values (doubled)", kRoutine))
        return;
    vr_set(work, 2 * mn, 0.0);
    vr_move(signal, work, mn);
    real_to_complex(work, work, mn);
    fft1d(work, mn, true, false, ierr);
    if (ierr != 0) return;
    vc_amp_sqrt(work, work, mn);
    fft1d(work, mn, false, true, ierr);
    if (ierr != 0) return;
    complex_to_real(work, work, mn);
}

void fftmcf(std::span<double> a, std::span<double> b, const std::int64_t& ntot, const std::int64_t& n,
            const std::int64_t& nspan, std::int64_t& isn) {
    if (n < 2) return;
    std::int64_t status = 0;
    if (builtin_accepts(n)) singleton(a, b, ntot, n, nspan, isn, status);
    if (builtin_accepts(n) && status == 0) return;
    isn = 0;
    if (!builtin_accepts(n)) {
        write_free(6, "**ERROR: Array dimensions incompatible  with Singleton FFT algorithm!**");
        write_free(6, "**Array dimensions MUST be factorisable with prime factors smaller than 23 !**");
    }
    flush_all_units();
    std::fputs("**Program aborted in Singleton FFTMCF subroutine**\n", stderr);
    stop_process(1);
}

}  // namespace kx
