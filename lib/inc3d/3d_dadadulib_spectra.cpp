// Spectra, correlation functions and complex conversions of volumes held in memory.
#include "inc3d/3d_dadadulib_spectra.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "fft/velorin_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/inc3d_detail.h"
#include "inc3d/inc3d_fft_lib.h"

namespace kx {

namespace {

using inc3d_detail::fits;
using inc3d_detail::say;
using inc3d_detail::transform_3d;
using inc3d_detail::volume_count;

// A negative result from len_ch is clamped to 0, because cast to size_t it would become a huge
// count and substr would return the whole text.
std::string trimmed(std::string_view text) {
    const std::int64_t len = len_ch(text);
    return std::string(text.substr(0, static_cast<std::size_t>(len < 0 ? 0 : len)));
}

// Each kind fixes two choices in spectrum: kAmplitude and kScf take |F| while kPower and kAcf take
// |F|^2, and only kAcf and kScf go on to the backward transform.
enum class Kind { kAmplitude, kPower, kAcf, kScf };

// The forward transform of the real volume `in`, its amplitudes or their squares and, for the
// correlation functions, the backward transform; the real parts go to out.
void spectrum(std::span<const double> in, std::span<double> out, std::int64_t nx, std::int64_t ny,
              std::int64_t nz, Kind kind, const std::string& routine, std::int64_t& ierr) {
    // Set before the checks so that every early return reports failure; only the last statement
    // clears it.
    ierr = 1;
    const std::int64_t n = volume_count(nx, ny, nz, routine);
    if (n == 0 || !fits(n, 1, in.size(), routine) || !fits(n, 1, out.size(), routine)) return;
    const bool correlation = kind == Kind::kAcf || kind == Kind::kScf;
    std::vector<double> work;
    // The work volume holds pairs, so a 4 x 4 x 4 volume needs 128 doubles for its 64 elements.
    ea_alloc(work, 2 * n, correlation ? "DENS_LOCAL_OUT" : "DENS_LOCAL", routine);
    // The input is read only here and out is written only by the final copy, so in and out may be
    // one array and a failed transform leaves the caller's data as it was.
    real_to_complex(in, work, n);
    if (!transform_3d(work, nx, ny, nz, true, routine)) return;
    // Both calls work in place and leave the volume complex, since the backward transform below
    // expects pairs again.
    if (kind == Kind::kAmplitude || kind == Kind::kScf)
        vc_amplitude(work, work, n);
    else
        vc_square(work, work, n);
    if (correlation && !transform_3d(work, nx, ny, nz, false, routine)) return;
    complex_to_real(work, out, n);
    ierr = 0;
}

}  // namespace

void inc3d_amplitude(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& nz, std::int64_t& ierr) {
    // Passing dens as both input and output relies on spectrum finishing its work in a separate
    // volume before it writes anything.
    spectrum(dens, dens, nx, ny, nz, Kind::kAmplitude, "INC3D_AMPLITUDE", ierr);
}

void inc3d_power(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                 const std::int64_t& nz, std::int64_t& ierr) {
    spectrum(dens, dens, nx, ny, nz, Kind::kPower, "INC3D_POWER", ierr);
}

void inc3d_acf(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
               const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr) {
    spectrum(in, out, nx, ny, nz, Kind::kAcf, "INC3D_ACF", ierr);
}

void inc3d_scf(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
               const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr) {
    spectrum(in, out, nx, ny, nz, Kind::kScf, "INC3D_SCF", ierr);
}

void inc3d_comp_to_real_imag(std::span<const double> comp, std::span<double> real, std::span<double> imaginary,
                             const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz) {
    const std::string routine = "INC3D_COMP_TO_REAL_IMAG";
    const std::int64_t n = volume_count(nx, ny, nz, routine);
    // There is no status argument here, so a caller learns of a refusal only from the printed
    // message and the unchanged outputs.
    if (n == 0 || !fits(n, 2, comp.size(), routine) || !fits(n, 1, real.size(), routine) ||
        !fits(n, 1, imaginary.size(), routine))
        return;
    for (std::int64_t k = 0; k < n; ++k) {
        // Both parts are read before either is stored, so one of the outputs may begin at the same
        // address as comp: element k is written only after pairs 0 to k have been read.
        const double re = comp[2 * k], im = comp[2 * k + 1];
        real[k] = re;
        imaginary[k] = im;
    }
}

void inc3d_real_imag_to_comp(std::span<const double> real, std::span<const double> imaginary,
                             std::span<double> comp, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& nz) {
    const std::string routine = "INC3D_REAL_IMAG_TO_COMP";
    const std::int64_t n = volume_count(nx, ny, nz, routine);
    if (n == 0 || !fits(n, 1, real.size(), routine) || !fits(n, 1, imaginary.size(), routine) ||
        !fits(n, 2, comp.size(), routine))
        return;
    for (std::int64_t k = 0; k < n; ++k) {
        // Element 3 goes to positions 6 and 7. Unlike the split above, comp must not begin at the
        // same address as an input, because storing pair 0 would overwrite element 1 before it is
        // read.
        comp[2 * k] = real[k];
        comp[2 * k + 1] = imaginary[k];
    }
}

void inc3d_ampl_phase_to_comp(std::span<const double> ampl, std::span<const double> phase,
                              std::span<double> comp, const std::int64_t& nx, const std::int64_t& ny,
                              const std::int64_t& nz, std::int64_t& ierr) {
    const std::string routine = "INC3D_AMPL_PHASE_TO_COMP";
    ierr = 1;
    const std::int64_t n = volume_count(nx, ny, nz, routine);
    if (n == 0 || !fits(n, 1, ampl.size(), routine) || !fits(n, 1, phase.size(), routine) ||
        !fits(n, 2, comp.size(), routine))
        return;
    for (std::int64_t k = 0; k < n; ++k) {
        // The test runs as each element is reached, not beforehand: amplitudes 2, -1, 3 leave pair
        // 0 converted and pairs 1 and 2 untouched. A zero amplitude is accepted.
        if (ampl[k] < 0.0) {
            say("**ERROR: Negative amplitude found (INC3D_AMPL_PHASE_TO_COMP)");
            return;
        }
        double re = 0.0, im = 0.0;
        // The phase is in degrees, so amplitude 2 with phase 90 gives the pair (0, 2) up to
        // rounding.
        amp_phase_2_real_imag(ampl[k], phase[k], re, im);
        comp[2 * k] = re;
        comp[2 * k + 1] = im;
    }
    ierr = 0;
}

void inc3d_get_phas_amps(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
                         std::span<double> section, std::span<double> ampl, std::span<double> phase,
                         std::string_view mode) {
    const std::string routine = "INC3D_GET_PHAS_AMPS";
    // Trailing blanks are dropped, so a padded "AMPS  " still matches; the comparison remains
    // case-sensitive.
    const std::string word = trimmed(mode);
    const bool want_amps = word == "BOTH" || word == "AMPS";
    const bool want_phases = word == "BOTH" || word == "PHAS";
    if (!want_amps && !want_phases) {
        say("**ERROR: Incorrect or no mode specified (INC3D_GET_PHAS_AMPS)");
        num = 0;
        return;
    }
    std::int64_t nx = 0, ny = 0, nz = 0;
    get_idat_img_size_3d(idat, nx, ny, nz);
    // Without a usable section count in the header, the count comes from IFOL, which is one less
    // than the number of sections: IFOL 63 gives 64.
    if (nz <= 0) {
        double rvalue = 0.0;
        std::int64_t ifol = 0;
        get_from_idat(idat, "IFOL", rvalue, ifol);
        nz = ifol + 1;
    }
    if (trimmed(type) != "COMP") {
        say("**ERROR: Input volumes must be complex (INC3D_GET_PHAS_AMPS)");
        num = 0;
        return;
    }
    const std::int64_t n = volume_count(nx, ny, nz, routine);
    if (n == 0) {
        num = 0;
        return;
    }
    if (loc < 1) {
        say("**ERROR: Incorrect volume number " + std::to_string(loc) + " (INC3D_GET_PHAS_AMPS)");
        num = 0;
        return;
    }
    // The outputs must reach element 2*(loc - 1)*n + n.
    std::int64_t reach = 0;
    // With n = 1000 and loc = 3 the reach is 2*1000*2 + 1000 = 5000. On overflow it becomes
    // INT64_MAX / 4, more doubles than an array can hold, so the size check below refuses it.
    if (__builtin_mul_overflow(2 * n, loc - 1, &reach) || __builtin_add_overflow(reach, n, &reach))
        reach = INT64_MAX / 4;
    std::int64_t plane = 0;
    if (__builtin_mul_overflow(nx, ny, &plane)) plane = INT64_MAX / 4;
    // Only the outputs the mode asks for are measured, while section must always hold one plane of
    // pairs.
    if (!fits(plane, 2, section.size(), routine) || (want_amps && !fits(reach, 1, ampl.size(), routine)) ||
        (want_phases && !fits(reach, 1, phase.size(), routine))) {
        num = 0;
        return;
    }
    // This product cannot overflow, as the same value passed the reach check. Volumes start 2*n
    // elements apart although each fills only n: with n = 1000, loc 2 fills elements 2000 to 2999,
    // counted from 0.
    const std::int64_t base = 2 * (loc - 1) * n;
    for (std::int64_t j = 1; j <= nz; ++j) {
        read_imag(num, j, type, idat, section);
        // A failed read stops the loop with num at 0, but sections converted earlier stay in the
        // outputs, so their contents count only when num is non-zero on return.
        if (num == 0) {
            say("**ERROR: Cannot read input section (INC3D_GET_PHAS_AMPS)");
            return;
        }
        const std::int64_t first = base + (j - 1) * plane;
        for (std::int64_t p = 0; p < plane; ++p) {
            double amp = 0.0, ph = 0.0;
            // For example, the pair (0, -3) gives amplitude 3 and phase -90.
            real_imag_2_amp_phase(section[2 * p], section[2 * p + 1], amp, ph);
            if (want_amps) ampl[first + p] = amp;
            if (want_phases) phase[first + p] = ph;
        }
    }
}

void inc2d_comp_to_real_imag(std::span<const double> comp, std::span<double> real, std::span<double> imaginary,
                             const std::int64_t& nx, const std::int64_t& ny) {
    inc3d_comp_to_real_imag(comp, real, imaginary, nx, ny, 1);
}

void inc2d_real_imag_to_comp(std::span<const double> real, std::span<const double> imaginary,
                             std::span<double> comp, const std::int64_t& nx, const std::int64_t& ny) {
    inc3d_real_imag_to_comp(real, imaginary, comp, nx, ny, 1);
}

void inc2d_ampl_phase_to_comp(std::span<const double> ampl, std::span<const double> phase,
                              std::span<double> comp, const std::int64_t& nx, const std::int64_t& ny,
                              std::int64_t& ierr) {
    inc3d_ampl_phase_to_comp(ampl, phase, comp, nx, ny, 1, ierr);
    // The volume routine has already printed its own message; this line adds the name of the 2D
    // caller and leaves ierr as it was set.
    if (ierr != 0) say("**ERROR: Cannot merge images (INC2D_AMPL_PHASE_TO_COMP)");
}

}  // namespace kx
