// Band-pass mask and Fourier-space filters of volumes, radial spectra and spectrum flattening.
#include "inc3d/3d_dadadulib_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "imagefile/imagelib.h"
#include "inc2d/dadadulib_arith.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/3d_dadadulib_arithm.h"
#include "inc3d/inc3d_detail.h"
#include "inc3d/inc3d_fft_lib.h"

namespace kx {

namespace {

using I = std::int64_t;

using inc3d_detail::fits;
using inc3d_detail::say;
using inc3d_detail::transform_3d;
using inc3d_detail::volume_count;

std::string int_text(I value) {
    std::string text(24, ' ');
    I length = 0, ierr = 0;
    integer_to_text(value, text, length, ierr);
    return text.substr(0, static_cast<std::size_t>(std::max<I>(length, 0)));
}

// (t/a)^2 with the limits of a vanishing radius: 0 on the centre plane, infinity off it.
double ratio2(double t, double a) {
    // The order of the two tests matters: on the centre plane a radius of 0 must give 0, not the
    // NaN of 0/0.
    if (t == 0.0) return 0.0;
    if (a == 0.0) return std::numeric_limits<double>::infinity();
    return (t / a) * (t / a);
}

// Shell of an offset: nint(r) + 1.
I shell_of(I x, I y, I z) {
    // The centre lies in shell 1. The offset (3, 4, 0) has r = 5 and falls in shell 6; (1, 1, 0)
    // has r = 1.41, rounds to 1 and falls in shell 2.
    return static_cast<I>(std::llround(std::sqrt(static_cast<double>(x * x + y * y + z * z)))) + 1;
}

// Calls f(k, shell) for every voxel in storage order.
template <class F>
void for_each_shell(I nx, I ny, I nz, F&& f) {
    // The same centre and loop order as the masks use, so k addresses the voxel whose offset is
    // being measured. With nz = 1 the z offset is 0 and the shells become rings.
    const I cx = nx / 2 + 1, cy = ny / 2 + 1, cz = nz / 2 + 1;
    I k = 0;
    for (I iz = 1; iz <= nz; ++iz)
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy, ++k) f(k, shell_of(ix - cx, iy - cy, iz - cz));
}

// The low-frequency radii of the last band-pass mask.
struct BandpassState {
    // Semi-axes in voxels, already scaled from the low argument for the volume of the call that
    // set them. They are not rescaled when a later call has other sizes.
    double rx = 0.0, ry = 0.0, rz = 0.0;
    bool set = false;  // a call has given the radii
};
// One instance serves every caller. A negative low picks up the radii of the latest call with low
// >= 0, also when that call came through one of the filters or the spectrum normalisation below.
BandpassState bandpass_state;

// Mean of value(k) over each shell up to nring.
template <class V>
void shell_means(I nx, I ny, I nz, I nring, std::span<double> profile, const char* routine, V&& value) {
    std::vector<I> counts;
    ea_alloc(counts, nring, "N_VOXELS_PER_RADIUS", routine);
    // The profile first collects the sums and is turned into means at the end. Entries beyond
    // nring are left untouched.
    std::fill_n(profile.begin(), nring, 0.0);
    for_each_shell(nx, ny, nz, [&](I k, I s) {
        // Shells run up to the corners of the box, so voxels beyond nring have no entry and must
        // be skipped. In a 64*64*64 volume the corner at (-32, -32, -32) has r = 55.4 and lies in
        // shell 56, far above an nring of 33.
        if (s > nring) return;
        profile[s - 1] += value(k);
        ++counts[s - 1];
    });
    // A shell without voxels, possible when nring reaches past the volume, gives 0 and not 0/0.
    for (I s = 0; s < nring; ++s) profile[s] = counts[s] > 0 ? profile[s] / static_cast<double>(counts[s]) : 0.0;
}

// The filters of a real volume: transform, mask the transform in place, transform back.
void fourier_filter(std::span<const double> in, std::span<double> out, I nx, I ny, I nz, const std::string& routine,
                    const std::function<bool(std::span<double>)>& mask, I& ierr) {
    ierr = 1;
    const I n = volume_count(nx, ny, nz, routine);
    if (n == 0 || !fits(n, 1, in.size(), routine) || !fits(n, 1, out.size(), routine)) return;
    std::vector<double> work;
    // The transform lives in its own buffer of pairs, so in stays intact and may be the same
    // buffer as out.
    ea_alloc(work, 2 * n, "DENS_LOCAL", routine);
    real_to_complex(in, work, n);
    // The chain stops at the first step that fails: the mask sees only a finished transform, and
    // the way back is taken only when the mask returns true. Since out is written after all three,
    // a failure leaves it unchanged.
    if (!transform_3d(work, nx, ny, nz, true, routine) || !mask(work) ||
        !transform_3d(work, nx, ny, nz, false, routine))
        return;
    complex_to_real(work, out, n);
    ierr = 0;
}

}  // namespace

void inc3d_bandpass_mask_impose(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                                const double& low, const double& transmit, const double& high,
                                const bool& inverse) {
    const std::string routine = "INC3D_BANDPASS_MASK_IMPOSE";
    const I n = volume_count(nx, ny, nz, routine);
    const I per = is_complex ? 2 : 1;
    if (n == 0 || !fits(n, per, in.size(), routine) || !fits(n, per, out.size(), routine)) return;
    const double dx = static_cast<double>(nx), dy = static_cast<double>(ny), dz = static_cast<double>(nz);
    const double hx0 = static_cast<double>(nx / 2), hy0 = static_cast<double>(ny / 2),
                 hz0 = static_cast<double>(nz / 2);
    // A reference, not a copy: what is assigned below stays for later calls.
    BandpassState& st = bandpass_state;
    // A fraction refers to the integer half of each side, so low = 0.1 with sides of 64 gives
    // radii of 3.2. For a single plane the value of rz has no effect, as z is 0 there.
    if (low >= 0.0 && low <= 1.0) {
        st.rx = hx0 * low;
        st.ry = hy0 * low;
        st.rz = nz > 1 ? hz0 * low : st.ry;
        st.set = true;
    } else if (low > 1.0) {
        // Above 1, low is a radius in voxels along y, and the other axes follow the ratio of the
        // sides. For nx = 128 and ny = 64, low = 10 gives rx = 20 and ry = 10, the same fraction
        // of each side.
        st.ry = low;
        st.rx = low * dx / dy;
        st.rz = nz > 1 ? low * dz / dy : 0.0;
        st.set = true;
    }
    // A negative low keeps the radii of an earlier call; before any, there are none to keep and
    // it acts as low 0.
    const bool no_low = low == 0.0 || (low < 0.0 && !st.set);
    double hx = 0.0, hy = 0.0, hz = 0.0;
    // high follows the same two scales as low but is not remembered between calls. A value outside
    // 0 to 1 is in voxels along y, and its sign is lost when ratio2 squares it.
    if (high >= 0.0 && high <= 1.0) {
        hx = hx0 * high;
        hy = hy0 * high;
        hz = hz0 * high;
    } else {
        hy = high;
        hx = high * dx / dy;
        hz = high * dz / dy;
    }
    const double t = transmit;
    const double rx = st.rx, ry = st.ry, rz = st.rz;
    const I cx = nx / 2 + 1, cy = ny / 2 + 1, cz = nz / 2 + 1;
    I k = 0;
    for (I iz = 1; iz <= nz; ++iz) {
        const double z = nz == 1 ? 0.0 : static_cast<double>(iz - cz);
        for (I ix = 1; ix <= nx; ++ix) {
            const double x = static_cast<double>(ix - cx);
            for (I iy = 1; iy <= ny; ++iy, ++k) {
                const double y = static_cast<double>(iy - cy);
                double w = 1.0;
                if (inverse) {
                    // The inverse undoes only the high-pass part; high plays no role in it. At the
                    // centre h equals transmit, so 0.1 there gives a weight of 10. With transmit 0
                    // the centre has h = 0 and keeps the weight 1, which avoids a division by 0.
                    const double g_low = std::exp(-(ratio2(x, rx) + ratio2(y, ry) + ratio2(z, rz)));
                    const double h = 1.0 - (1.0 - t) * g_low;
                    w = h > 0.0 ? 1.0 / h : 1.0;
                } else {
                    // high = 0 means no low-pass as long as a low radius is in force. With no_low
                    // the exponential is evaluated all the same, and radii of 0 then leave only
                    // the central voxel.
                    const double g_high = (no_low || high != 0.0)
                                              ? std::exp(-(ratio2(x, hx) + ratio2(y, hy) + ratio2(z, hz)))
                                              : 1.0;
                    // At the centre this is 1 - (1 - t) = t, so t = 0 removes the central term and
                    // t = 1 switches the high-pass off whatever the radii.
                    const double pass = no_low
                                            ? 1.0
                                            : 1.0 - (1.0 - t) * std::exp(-(ratio2(x, rx) + ratio2(y, ry) + ratio2(z, rz)));
                    w = g_high * pass;
                }
                if (is_complex) {
                    out[2 * k] = in[2 * k] * w;
                    out[2 * k + 1] = in[2 * k + 1] * w;
                } else {
                    out[k] = in[k] * w;
                }
            }
        }
    }
}

void inc3d_bandpass_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                           const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                           const double& low, const double& transmit, const double& high, std::int64_t& ierr) {
    const std::string routine = "INC3D_BANDPASS_FILTER";
    // A complex volume is taken to be a transform already: it is masked and returned without any
    // transform in either direction.
    if (is_complex) {
        ierr = 1;
        const I n = volume_count(nx, ny, nz, routine);
        // The mask routine reports no status, so the sizes are checked here as well; otherwise
        // ierr could not tell a refusal from success.
        if (n == 0 || !fits(n, 2, in.size(), routine) || !fits(n, 2, out.size(), routine)) return;
        inc3d_bandpass_mask_impose(in, out, nx, ny, nz, true, low, transmit, high, false);
        ierr = 0;
        return;
    }
    fourier_filter(in, out, nx, ny, nz, routine,
                   [&](std::span<double> work) {
                       inc3d_bandpass_mask_impose(work, work, nx, ny, nz, true, low, transmit, high, false);
                       // The buffer was sized to 2*n by fourier_filter, so the mask has no size to
                       // refuse and success can be returned outright.
                       return true;
                   },
                   ierr);
}

void inc3d_bandpass_filter_real(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& nz, const double& low,
                                const double& transmit, const double& high, std::int64_t& ierr) {
    inc3d_bandpass_filter(in, out, nx, ny, nz, false, low, transmit, high, ierr);
    if (ierr != 0) {
        say("**ERROR: Cannot calculate band-pass filter (INC3D_BANDPASS_FILTER_REAL)");
        // Any failure code is brought to 1 for the callers.
        ierr = 1;
    }
}

void inc3d_shell_soft_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                             const std::int64_t& ny, const std::int64_t& nz, double& inner, double& outer,
                             double& edge, std::int64_t& ierr) {
    fourier_filter(in, out, nx, ny, nz, "INC3D_SHELL_SOFT_FILTER",
                   [&](std::span<double> work) {
                       // The radii are captured by reference, so their values scaled to voxels
                       // reach the caller. This happens only once the forward transform has
                       // succeeded; an earlier failure leaves them as passed.
                       inc3d_soft_shell_mask(true, work, work, nx, ny, nz, inner, outer, edge);
                       return true;
                   },
                   ierr);
}

void inc3d_sphere_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                         const std::int64_t& ny, const std::int64_t& nz, const double& radius, std::int64_t& ierr) {
    fourier_filter(in, out, nx, ny, nz, "INC3D_SPHERE_FILTER",
                   [&](std::span<double> work) {
                       I status = 0;
                       inc3d_sphere_mask(true, work, work, nx, ny, nz, radius, status);
                       if (status != 0) say("**ERROR: Cannot appaly spherical mask (INC3D_SPHERE_FILTER)");
                       // Returning false ends the filter before the transform back, so a failed
                       // mask leaves ierr at 1 and out unwritten.
                       return status == 0;
                   },
                   ierr);
}

void inc3d_ft_varmod_volume(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                            const std::int64_t& ny, const std::int64_t& nz, const double& width,
                            const bool& amplitude, const bool& highpass_only, const double& low,
                            const double& high, std::int64_t& ierr) {
    // Works in three steps, all in out: band-pass the volume, replace each voxel by its magnitude
    // or square, then smooth that with a low-pass of the given width. The result is a map of local
    // variation.
    double first_low = low, first_high = high;
    if (highpass_only) {
        say("**WARNING: Band-pass specified, but will use a high-pass");
        // The width then serves twice, as the high-pass radius here and as the low-pass radius of
        // the smoothing. With a nonzero width, a high of 0 turns the low-pass part of the mask
        // off.
        first_low = width;
        first_high = 0.0;
    }
    I status = 0;
    // With a positive low, transmit 0 removes the central term and with it the mean, so the values
    // squared below are deviations and not raw densities.
    inc3d_bandpass_filter_real(in, out, nx, ny, nz, first_low, 0.0, first_high, status);
    if (status != 0) {
        say("**ERROR: Cannot bandpass filter volume (INC3D_FT_VARMOD_VOLUME)");
        ierr = 1;
        return;
    }
    const I n = nx * ny * nz;  // checked by the filter
    for (I k = 0; k < n; ++k) out[k] = amplitude ? std::abs(out[k]) : out[k] * out[k];
    // Transmit 1 makes the high-pass factor 1 everywhere, so this is a pure low-pass. The 0.01
    // still matters: it keeps no_low false, so a width of 0 means no smoothing and not the centre
    // alone. It also replaces the remembered radii, which a later negative low will find. If this
    // step fails, out holds the unsmoothed values.
    inc3d_bandpass_filter_real(out, out, nx, ny, nz, 0.01, 1.0, width, status);
    if (status != 0) {
        say("**ERROR: Cannot lowpass filter volume (INC3D_FT_VARMOD_VOLUME)");
        ierr = 1;
        return;
    }
    ierr = 0;
}

// ---- radial spectra -----------------------------------------------------------------------------

void inc3d_find_radial_spectrum(std::span<const double> ft, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, const bool& amplitude, const std::int64_t& nring,
                                std::span<double> spectrum) {
    const char* routine = "INC3D_FIND_RADIAL_SPECTRUM";
    const I n = volume_count(nx, ny, nz, routine);
    if (n == 0 || nring < 1 || !fits(n, 2, ft.size(), routine) ||
        !vector_count_fits(nring, 1, spectrum.size(), "shells", routine))
        return;
    shell_means(nx, ny, nz, nring, spectrum, routine, [&](I k) {
        // The choice is made before averaging. A shell with amplitudes 1 and 3 gives 2 with
        // amplitude set and 5 without, so one result is not the root of the other.
        const double p = ft[2 * k] * ft[2 * k] + ft[2 * k + 1] * ft[2 * k + 1];
        return amplitude ? std::sqrt(p) : p;
    });
}

void inc3d_impose_inv_radial_filter(std::span<const double> ft_in, std::span<double> ft_out,
                                    const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                    const std::int64_t& nring, std::span<const double> profile) {
    const char* routine = "INC3D_IMPOSE_INV_RADIAL_FILTER";
    const I n = volume_count(nx, ny, nz, routine);
    if (n == 0 || !fits(n, 2, ft_in.size(), routine) || !fits(n, 2, ft_out.size(), routine) ||
        !vector_count_fits(nring, 1, profile.size(), "shells", routine))
        return;
    for_each_shell(nx, ny, nz, [&](I k, I s) {
        // Voxels beyond the last shell get a divisor of 0 and are cleared below, so this also cuts
        // the transform off at radius nring - 1.
        const double d = s <= nring ? profile[s - 1] : 0.0;
        // Zero, negative and NaN entries all fail this test, so nothing is divided by them. With a
        // shell mean of 4 the pair (2, 6) becomes (0.5, 1.5). Both parts are divided alike, so the
        // phase is kept.
        if (d > 0.0) {
            ft_out[2 * k] = ft_in[2 * k] / d;
            ft_out[2 * k + 1] = ft_in[2 * k + 1] / d;
        } else {
            ft_out[2 * k] = 0.0;
            ft_out[2 * k + 1] = 0.0;
        }
    });
}

void inc3d_normalize_radial_spectrum(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                     const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                                     const double& low, const double& transmit, const double& high,
                                     std::int64_t& ierr) {
    const std::string routine = "INC3D_NORMALIZE_RADIAL_SPECTRUM";
    ierr = 1;
    const I n = volume_count(nx, ny, nz, routine);
    const I per = is_complex ? 2 : 1;
    if (n == 0 || !fits(n, per, in.size(), routine) || !fits(n, per, out.size(), routine)) return;
    // Reported allocations: the caller learns of a volume too large and carries on.
    auto take = [&](std::vector<double>& buffer, I length, const char* name) {
        // ea_try_alloc returns its outcome, so a volume too large ends in a message and ierr 1
        // with out unwritten.
        const bool ok = ea_try_alloc(buffer, length);
        if (!ok) {
            say(std::string("**ERROR: Cannot allocate ") + name + " (" + routine + ")");
            write_free(6, "         Array size needed = " + int_text(length));
        }
        return ok;
    };
    std::vector<double> work, profile;
    if (!take(work, 2 * n, "DENS_LOCAL")) return;
    // Shells up to radius ny/2: for ny = 64 there are 33, the last at radius 32. What lies farther
    // out is cleared by the inverse filter.
    const I nring = ny / 2 + 1;
    if (!take(profile, nring, "RADIAL_SPECTRUM_1")) return;
    I status = 0;
    if (is_complex) {
        // All later steps change the data in place, so a complex input is copied too.
        vr_move(in, work, 2 * n);
    } else {
        real_to_complex(in, work, n);
        inc3d_fft(work, nx, ny, nz, true, status);
        if (status != 0) {
            say("**ERROR: Cannot create forward 3D FT (" + routine + ")");
            return;
        }
    }
    // The profile must come from the same data that are divided next. After the division the mean
    // amplitude of every shell with a nonzero mean is 1.
    inc3d_find_radial_spectrum(work, nx, ny, nz, true, nring, profile);
    inc3d_impose_inv_radial_filter(work, work, nx, ny, nz, nring, profile);
    // The band-pass has to come last; applied before the spectrum was measured, its falloff would
    // be largely divided out again.
    inc3d_bandpass_mask_impose(work, work, nx, ny, nz, true, low, transmit, high, false);
    if (is_complex) {
        vr_move(work, out, 2 * n);
    } else {
        inc3d_fft(work, nx, ny, nz, false, status);
        if (status != 0) {
            say("**ERROR: Cannot create reverse 3D FT (" + routine + ")");
            return;
        }
        complex_to_real(work, out, n);
        double largest = 0.0;
        for (I k = 0; k < n; ++k) largest = std::max(largest, std::abs(out[k]));
        // Scales the real result so that its largest magnitude is 10: a peak of 0.25 gives a
        // factor of 40. A volume of zeros is left alone, since there is nothing to divide by.
        // Complex results are not scaled.
        if (largest > 0.0) vr_cmultiply(out, out, n, 10.0 / largest);
    }
    ierr = 0;
}

void inc3d_find_radial_density(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                               const std::int64_t& nz, const std::int64_t& nring, std::span<double> profile) {
    const char* routine = "INC3D_FIND_RADIAL_DENSITY";
    const I n = volume_count(nx, ny, nz, routine);
    if (n == 0 || nring < 1 || !fits(n, 1, dens.size(), routine) ||
        !vector_count_fits(nring, 1, profile.size(), "shells", routine))
        return;
    // Densities keep their sign, so positive and negative voxels of one shell can cancel in the
    // mean.
    shell_means(nx, ny, nz, nring, profile, routine, [&](I k) { return dens[k]; });
}

void inc2d_find_radial_spectrum(std::span<const double> ft, const std::int64_t& nx, const std::int64_t& ny,
                                const bool& amplitude, const std::int64_t& nring, std::span<double> spectrum) {
    // A depth of 1 puts every offset in the plane z = 0, so the shells are rings of the image. ft
    // must hold nx*ny pairs.
    inc3d_find_radial_spectrum(ft, nx, ny, 1, amplitude, nring, spectrum);
}

void inc2d_impose_inv_radial_filter(std::span<const double> ft_in, std::span<double> ft_out,
                                    const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nring,
                                    std::span<const double> profile) {
    inc3d_impose_inv_radial_filter(ft_in, ft_out, nx, ny, 1, nring, profile);
}

void inc2d_normalize_radial_spectrum(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                     const std::int64_t& ny, const bool& is_complex, const double& low,
                                     const double& transmit, const double& high, std::int64_t& ierr) {
    inc3d_normalize_radial_spectrum(in, out, nx, ny, 1, is_complex, low, transmit, high, ierr);
    // The volume routine has already printed its own reason; this line adds the name the caller
    // used.
    if (ierr != 0) say("**ERROR: Cannot normalize radial power spectrum (INC2D_NORMALIZE_RADIAL_SPECTRUM)");
}

void inc2d_find_radial_density(std::span<const double> ft, const std::int64_t& nx, const std::int64_t& ny,
                               const bool& amplitude, const std::int64_t& nring, std::span<const double>,
                               std::span<double> spectrum) {
    // Since this is the spectrum of pairs, ft needs 2*nx*ny values here too.
    inc2d_find_radial_spectrum(ft, nx, ny, amplitude, nring, spectrum);
}

// ---- deconvolution, variance normalisation and threshold masks ----------------------------------

namespace {

// A text of the caller's length holding `text`, blank-padded or cut.
void set_message(std::string& message, std::string_view text) {
    // The length is read before assign changes it, so the message keeps the size the caller gave
    // it. An empty string therefore stays empty and carries no text.
    const std::size_t length = message.size();
    message.assign(text.substr(0, std::min(length, text.size())));
    message.resize(length, ' ');
}

// The value field of a progress line: Fw.d, or the exponent form where the fixed one overflows.
std::string value_field(double v, I w, I d) {
    // Asterisks mark a number too wide for the fixed field. Width 8 with 2 decimals then becomes
    // an exponent form with 1 decimal, and the decimals never fall below 1.
    const std::string f = fmt_f(v, w, d);
    return f.find('*') == std::string::npos ? f : fmt_es(v, w, d - 1 > 0 ? d - 1 : 1);
}

}  // namespace

void inc3d_psf_deconvolute(std::span<const double> rec, std::span<double> out, std::span<const double> psf,
                           std::span<double> filter, const std::int64_t& count_a, const std::int64_t& count_b,
                           const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                           const std::int64_t& unit, std::int64_t& ierr, std::string& message, const bool& verbose) {
    const std::string routine = "INC3D_PSF_DECONVOLUTE";
    ierr = 1;
    const I n = volume_count(nx, ny, nz, routine);
    if (n == 0 || !fits(n, 1, rec.size(), routine) || !fits(n, 1, out.size(), routine) ||
        !fits(n, 1, psf.size(), routine) || !fits(n, 1, filter.size(), routine)) {
        // The message is written on failure only, so after a successful call it still has the text
        // it came with.
        set_message(message, "**ERROR: Incorrect volume sizes or arrays (INC3D_PSF_INVERT)");
        return;
    }
    auto mark = [&](const std::string& label, double v, bool wide) {
        // The four value lines take E12.4, which holds any total (10^7 and more included).
        if (verbose) marktime(unit, label + (wide ? fmt_e(v, 12, 4) : value_field(v, 8, 2)));
    };
    std::vector<double> work;
    if (!ea_try_alloc(work, 2 * n)) {
        set_message(message, "**ERROR: Cannot allocate density array (INC3D_PSF_INVERT)");
        return;
    }
    // Index from 0 of the central voxel, the one whose offsets are all 0. For a 4*4*4 volume it is
    // 3 + 4*(2 + 4*2) - 1 = 42.
    const I centre = (ny / 2 + 1) + ny * ((nx / 2) + nx * (nz / 2)) - 1;
    const double expected = static_cast<double>(count_a) * static_cast<double>(count_b);
    mark("Central voxel density in 3D-PSF:", psf[centre], false);
    // Compared after rounding: counts of 3 and 4 expect 12, so a centre of 12.3 passes without the
    // extra line.
    if (std::llround(psf[centre]) != count_a * count_b) mark("Central voxel density scaled:", expected, false);
    double lo = 0, hi = 0, mean = 0, sigma = 0;
    inc3d_survey(psf, nx, ny, nz, lo, hi, mean, sigma);
    // The survey gives the mean, and the mean times the number of voxels is the total.
    mark("Total density in 3D-PSF:", static_cast<double>(n) * mean, true);
    real_to_complex(psf, work, n);
    I status = 0;
    inc3d_fft(work, nx, ny, nz, true, status);
    if (status != 0) {
        set_message(message, "**ERROR: Cannot create FT of 3D_PS");
        return;
    }
    // From here on filter holds the working values, so it is overwritten even when a later step
    // fails; out is not written before the very end.
    complex_to_real(work, filter, n);
    const double d = filter[centre];
    mark("Actual central density in FT of 3D-PSF:", d, true);
    // d is about to become a divisor. A 0 would give an infinite scale, and a NaN or infinity
    // would spread through the whole filter.
    if (d == 0.0 || !std::isfinite(d)) {
        set_message(message, "**ERROR: Total density of 3D-PSF is zero (INC3D_PSF_INVERT)");
        return;
    }
    // Makes the centre of the filter equal to the product of the two counts: with 12 expected and
    // d = 0.5 the factor is 24.
    const double scale = expected / d;
    mark("Applying SCALE_FACTOR:", scale, true);
    vr_cmultiply(filter, filter, n, scale);
    mark("Applying THRESHOLD:", 1.0, true);
    // The order counts: the threshold of 1 is in units of the scaled transform, so scaling comes
    // before it and the inversion after it.
    vr_threshold(filter, filter, n, 1.0);
    vr_invert2_pos(filter, filter, n);
    // Both numbers are fractions of the half size. With sides of 64 the filter is kept up to 25.6
    // voxels, then falls with a sigma of 3.84 and is 0 beyond about 41.
    inc3d_soft_mask(filter, filter, nx, ny, nz, 0.8, 0.12);
    if (verbose) marktime(unit, "Now calculating FT of the 3D-RECONSTRUCTION");
    // The buffer is reused: what is needed of the transform of the PSF is already in filter.
    real_to_complex(rec, work, n);
    inc3d_fft(work, nx, ny, nz, true, status);
    if (status != 0) {
        set_message(message, "**ERROR: Cannot create FT of unfiltered 3D");
        return;
    }
    vr_c2r_multiply(work, filter, work, n);
    if (verbose) marktime(unit, "Now calculating filtered 3D-REC (Reverse 3D-FFT)");
    inc3d_fft(work, nx, ny, nz, false, status);
    if (status != 0) {
        set_message(message, "**ERROR: Cannot create rev FT to get 3D volume");
        return;
    }
    complex_to_real(work, out, n);
    ierr = 0;
}

void inc3d_normvar(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                   const std::int64_t& ny, const std::int64_t& nz, double& sigma) {
    const std::string routine = "INC3D_NORMVAR";
    // The default goes back to the caller through the reference, also when the sizes are refused
    // afterwards.
    if (sigma == 0.0) sigma = 10.0;
    const I n = volume_count(nx, ny, nz, routine);
    if (n == 0 || !fits(n, 1, in.size(), routine) || !fits(n, 1, out.size(), routine)) return;
    // Deviations about the mean in a second pass; a constant volume has a deviation of exactly 0
    // whatever its level (the rounding of its mean would otherwise pass for one).
    double sum = 0.0, lo = in[0], hi = in[0];
    for (I k = 0; k < n; ++k) {
        sum += in[k];
        lo = std::min(lo, in[k]);
        hi = std::max(hi, in[k]);
    }
    const double mean = lo == hi ? lo : sum / static_cast<double>(n);
    double dev = 0.0;
    for (I k = 0; k < n; ++k) dev += (in[k] - mean) * (in[k] - mean);
    // Divides by n, not n - 1. The values 2, 4, 4, 6 have the mean 4 and a deviation of 1.414, so
    // for sigma = 10 the factor is 7.07 and 6 becomes 14.14.
    const double s = dev > 0.0 ? std::sqrt(dev / static_cast<double>(n)) : 0.0;
    double f = 1.0;
    if (s != 0.0) {
        f = sigma / s;
    } else {
        std::string text(32, ' ');
        I length = 0, ierr = 0;
        real_to_text(s, text, length, ierr);
        say("**WARNING: Something funny with your volume");
        write_free(6, "           Sigma = sigma_noise = " + text.substr(0, static_cast<std::size_t>(std::max<I>(length, 0))));
        write_empty(6);
        write_empty(6);
    }
    // The mean is subtracted in either case. For a constant volume f is still 1 and the result is
    // 0 everywhere. The statistics are complete by now, so out may be the same buffer as in.
    for (I k = 0; k < n; ++k) out[k] = (in[k] - mean) * f;
}

void inc3d_dust_off(std::span<const double> in, std::span<double> mask, std::span<double> out,
                    const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                    const double& threshold, double& fraction) {
    const std::string routine = "INC3D_DUST_OFF";
    // Set before the checks, so a refused call reports 0.
    fraction = 0.0;
    const I n = volume_count(nx, ny, nz, routine);
    if (n == 0 || !fits(n, 1, in.size(), routine) || !fits(n, 1, mask.size(), routine) ||
        !fits(n, 1, out.size(), routine))
        return;
    // The mask is made first and then multiplied into the original densities, and the caller keeps
    // it. in is read again by the second call, so mask must not share its buffer.
    inc3d_binarize(in, mask, nx, ny, nz, threshold, fraction);
    inc3d_mult_dens(in, mask, out, nx, ny, nz);
}

}  // namespace kx
