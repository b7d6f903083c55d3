// The centred 3D Fourier transform of volumes held in memory.
#include "inc3d/inc3d_fft_lib.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "fft/arraylib.h"
#include "fft/cuda_dummy.h"
#include "fft/fftw_slot.h"
#include "fft/incfftlib.h"
#include "fft/singleton_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

// Transforms a complex volume in place between centred real space and centred Fourier space. Sizes
// are checked against the array first, so later offsets and products stay within range. inc3d_fft
// then takes one of two routes: a kept FFTW plan that does the centring and scaling itself, or a
// shuffle of the origin to the first voxel, three one-axis passes and a shuffle back. The
// real-volume entry points wrap it with a conversion before or after. The two plan slots are
// shared by all calls, so transforms must not run at the same time.
void error_line(const std::string& text) {
    write_empty(6);
    write_free(6, text);
}

// Sizes at least 1 and nx*ny*nz items of `per` doubles within an array of `size` values, the
// product formed only once it is known to fit; otherwise a message and false.
bool volume_fits(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::int64_t per, std::size_t size,
                 const char* routine, bool quiet_on_empty) {
    if (nx < 1 || ny < 1 || nz < 1) {
        if (!quiet_on_empty)
            error_line("**ERROR: Volume sizes " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                       std::to_string(nz) + " must be at least 1 (" + routine + ")");
        return false;
    }
    // Each check bounds the product that the next one forms. For a complex 2 x 3 x 4 volume, 3
    // elements of 2 doubles make 6, 2 lines of 6 make 12, and 4 sections of 12 need 48 doubles.
    if (!vector_count_fits(ny, per, size, "elements a line", routine)) return false;
    if (!vector_count_fits(nx, per * ny, size, "lines a section", routine)) return false;
    return vector_count_fits(nz, per * ny * nx, size, "sections", routine);
}

// dst(k) = src((k + s) mod n) for n complex elements (dst and src do not overlap).
void rotate_copy(const double* src, double* dst, std::int64_t n, std::int64_t s) {
    // With n = 5 and s = 2, the first copy moves elements 2, 3, 4 to the front and the second puts
    // 0, 1 behind them. A shift of 0 makes the second copy empty.
    const std::size_t head = static_cast<std::size_t>(2 * (n - s));
    const std::size_t tail = static_cast<std::size_t>(2 * s);
    std::memcpy(dst, src + tail, head * sizeof(double));
    std::memcpy(dst + head, src, tail * sizeof(double));
}

// The two directions add up to n, so one undoes the other: n = 5 gives 2 and 3, n = 4 gives 2 both
// ways. The final modulo turns the backward shift of n = 1 from 1 into 0.
std::int64_t rotation_shift(std::int64_t n, bool forward) {
    const std::int64_t h = n / 2;
    return forward ? h : (n - h) % n;
}

// Separate slots let forward and reverse transforms of one shape alternate without remaking a
// plan.
struct Fft3dState {
    FftwSlot forward, backward;
};
Fft3dState& fft3d_state() {
    static Fft3dState& state = *new Fft3dState;  // kept to the end: its plans stay reachable
    return state;
}

}  // namespace

void inc3d_sectorize_3d_comp(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& nz, const bool& forward) {
    static const char* const kRoutine = "INC3D_SECTORIZE_3D_COMP";
    const std::int64_t mx = nx, my = ny, mz = nz;
    if (!volume_fits(mx, my, mz, 2, dens.size(), kRoutine, true)) return;
    const std::int64_t section = 2 * mx * my;
    // For an even length the shift n/2 is its own inverse, so elements simply trade places in
    // pairs and no second volume is needed. An odd length moves elements round a longer cycle,
    // which pair exchanges cannot do. A single section passes because its half count is 0 and the
    // section loop is skipped.
    if (mx % 2 == 0 && my % 2 == 0 && (mz % 2 == 0 || mz == 1)) {
        // In place: the quadrants of every section, then the two halves of the sections.
        for (std::int64_t iz = 0; iz < mz; ++iz)
            inc2d_sectorize_2d_comp(dens.subspan(static_cast<std::size_t>(iz * section), static_cast<std::size_t>(section)),
                                    mx, my, forward);
        const std::int64_t hz = mz / 2;
        for (std::int64_t iz = 0; iz < hz; ++iz)
            vr_exchange(dens.subspan(static_cast<std::size_t>(iz * section), static_cast<std::size_t>(section)),
                        dens.subspan(static_cast<std::size_t>((iz + hz) * section), static_cast<std::size_t>(section)),
                        section);
        return;
    }
    std::vector<double> scratch;
    ea_alloc(scratch, mz * section, "DENS_SCR1", kRoutine);
    const std::int64_t sx = rotation_shift(mx, forward);
    const std::int64_t sy = rotation_shift(my, forward);
    const std::int64_t sz = rotation_shift(mz, forward);
    const std::int64_t line = 2 * my;
    for (std::int64_t kz = 0; kz < mz; ++kz) {
        // The source index wraps round: three sections going forward have sz = 1, so targets 0, 1,
        // 2 take sections 1, 2, 0. Lines wrap in the same way, and rotate_copy handles the
        // elements inside a line.
        const double* from_section = dens.data() + ((kz + sz) % mz) * section;
        double* to_section = scratch.data() + kz * section;
        for (std::int64_t kx = 0; kx < mx; ++kx)
            rotate_copy(from_section + ((kx + sx) % mx) * line, to_section + kx * line, my, sy);
    }
    std::memcpy(dens.data(), scratch.data(), static_cast<std::size_t>(mz * section) * sizeof(double));
}

void xyz_sectorize(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz) {
    static const char* const kRoutine = "XYZ_SECTORIZE";
    const std::int64_t mx = nx, my = ny, mz = nz;
    if (!volume_fits(mx, my, mz, 2, dens.size(), kRoutine, true)) return;
    if (mx % 2 != 0 || my % 2 != 0 || mz % 2 != 0) {
        error_line("**ERROR: Volume sizes must be even (" + std::string(kRoutine) + ")");
        return;
    }
    const std::int64_t line = 2 * my;
    const std::int64_t section = line * mx;
    const std::int64_t hx = mx / 2, hz = mz / 2;
    // Each line of the lower half of the sections swaps its halves crosswise with the line of
    // the opposite octant.
    for (std::int64_t iz = 0; iz < hz; ++iz)
        for (std::int64_t ix = 0; ix < mx; ++ix)
            vc_bi_exchange(dens.subspan(static_cast<std::size_t>(iz * section + ix * line), static_cast<std::size_t>(line)),
                           dens.subspan(static_cast<std::size_t>((iz + hz) * section + ((ix + hx) % mx) * line),
                                        static_cast<std::size_t>(line)),
                           my);
}

void inc3d_fft(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
               const bool& forward, std::int64_t& ierr) {
    static const char* const kRoutine = "INC3D_FFT";
    // Failure is assumed from the start, so an early return needs no assignment; only the two
    // completed routes set 0.
    ierr = 1;
    const std::int64_t mx = nx, my = ny, mz = nz;
    if (!volume_fits(mx, my, mz, 2, dens.size(), kRoutine, false)) return;
    const std::int64_t total = mx * my * mz;
    const double factor = 1.0 / static_cast<double>(total);

    // A null slot selects the built-in passes further down.
    FftwSlot* slot = nullptr;
    if (fftw_module.use_fftw) {
        Fft3dState& state = fft3d_state();
        slot = forward ? &state.forward : &state.backward;
        const std::int64_t shape[3] = {mz, mx, my};  // slowest first: sections, lines, elements
        if (!fftw_slot_ready(*slot, shape, forward ? FFTW_FORWARD : FFTW_BACKWARD, "INC3D_FFT", forward ? "_F" : "_B",
                             kRoutine))
            return;
    }

    if (slot != nullptr) {
        // The shuffles and the reverse scale on the way into and out of the plan's scratch array.
        fftw_slot_execute_centred(*slot, dens, false, forward ? 1.0 : factor);
        ierr = 0;
        return;
    }
    // The passes take element 0 as the origin, so the centre goes there first, whichever direction
    // is transformed.
    inc3d_sectorize_3d_comp(dens, mx, my, mz, true);
    struct Pass {
        std::int64_t n, span;
    };
    // The span of an axis is its length times those of the faster axes, and span / n is the step
    // between neighbours. For ny = 4, nx = 3, nz = 2 the pairs are (4, 4), (3, 12), (2, 24), with
    // steps of 1, 4 and 12 complex elements.
    const Pass y = {my, my}, x = {mx, mx * my}, z = {mz, total};
    const Pass forward_passes[3] = {y, x, z};
    const Pass reverse_passes[3] = {z, x, y};
    const Pass* passes = forward ? forward_passes : reverse_passes;
    for (int k = 0; k < 3; ++k) {
        std::int64_t status = 0;
        // Real and imaginary parts alternate in one array, so the imaginary part starts one double
        // later and the size of the last argument, 2, is the stride. Its sign sets the sign of the
        // exponent.
        singleton(dens, dens.subspan(1), total, passes[k].n, passes[k].span, forward ? -2 : 2, status);
        if (status != 0) {
            error_line(std::string(forward ? "**ERROR: Forward" : "**ERROR: Reverse") + " SINGLETON (" +
                       std::to_string(k + 1) + ") not finished successfully (INC3D_FFT)");
            return;
        }
    }
    inc3d_sectorize_3d_comp(dens, mx, my, mz, false);
    // The passes are unscaled, so the reverse direction alone divides by the voxel count, over
    // both parts of each element; a 2 x 2 x 2 volume gets 0.125.
    if (!forward) {
        double* p = dens.data();
        for (std::int64_t i = 0; i < 2 * total; ++i) p[i] *= factor;
    }
    ierr = 0;
}

void inc3d_fft3d_forward(std::span<const double> real_in, std::span<double> comp_out, const std::int64_t& nx,
                         const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr) {
    static const char* const kRoutine = "INC3D_FFT3D_FORWARD";
    ierr = 1;
    // The sizes are proved against both arrays before nx * ny * nz is formed below. A failed first
    // check skips the second, so one cause gives one detailed message.
    bool fits = volume_fits(nx, ny, nz, 1, real_in.size(), kRoutine, false) &&
                volume_fits(nx, ny, nz, 2, comp_out.size(), kRoutine, false);
    if (fits) {
        real_to_complex(real_in, comp_out, nx * ny * nz);
        inc3d_fft(comp_out, nx, ny, nz, true, ierr);
    }
    if (ierr != 0) {
        error_line("**ERROR: Cannot create forward 3D FT of volume (INC3D_FFT3D_FORWARD)");
        ierr = 1;
    }
}

void inc3d_fft3d_reverse(std::span<double> comp_in, std::span<double> real_out, const std::int64_t& nx,
                         const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr) {
    static const char* const kRoutine = "INC3D_FFT3D_REVERSE";
    ierr = 1;
    bool fits = volume_fits(nx, ny, nz, 2, comp_in.size(), kRoutine, false) &&
                volume_fits(nx, ny, nz, 1, real_out.size(), kRoutine, false);
    // When the checks fail, ierr keeps its 1 and the common failure branch below reports it.
    if (fits) inc3d_fft(comp_in, nx, ny, nz, false, ierr);
    if (ierr != 0) {
        error_line("**ERROR: Cannot create reverse 3D FT of volume (INC3D_FFT3D_REVERSE)");
        ierr = 1;
        return;
    }
    complex_to_real(comp_in, real_out, nx * ny * nz);
}

}  // namespace kx
