// Autocorrelation, self-correlation and cross-correlation functions of images, and the
// Hermitian packing of centred transforms.
#include "inc2d/dadadulib_corr.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/unx_io_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "fft/fft_lib_spectra.h"
#include "imagefile/imagelib.h"
#include "inc2d/dadadulib_rearrange.h"
#include "inc2d/inc2d_detail.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

using inc2d_detail::count_of;
using inc2d_detail::say;

}  // namespace

void inc2d_acf_scf(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                   const std::int64_t& ny, std::int64_t& nx2, std::int64_t& ny2, bool& pad, const bool& scf,
                   std::int64_t& ierr) {
    constexpr const char* kRoutine = "INC2D_ACF_SCF";
    ierr = 1;
    // The sizes and pad are also results: the caller gets back the size actually used. Only both
    // being 0 selects the image size; a single 0 counts as a differing size and takes the padding
    // path.
    if (nx2 == 0 && ny2 == 0) {
        nx2 = nx;
        ny2 = ny;
        pad = false;
    }
    // The flag is set here but not cleared, so a caller who passes pad as true with equal sizes
    // still goes through the padding routine.
    if (nx2 != nx || ny2 != ny) pad = true;
    const std::int64_t n_in = count_of(nx, ny);
    if (n_in == 0) {
        say("**ERROR: Image sizes must be at least 1 (INC2D_ACF_SCF)");
        return;
    }
    if (!vector_count_fits(n_in, 1, in.size(), "values", kRoutine)) return;
    std::int64_t n = n_in;
    if (pad) {
        // The padding routine checks the sizes; its destination is the output itself.
        std::vector<double> copy;
        std::span<const double> source = in;
        const double* o = out.data();
        // Two half-open ranges share memory when each starts before the other ends. Padding writes
        // a larger image into the output, so a shared input would be overwritten while still being
        // read.
        if (in.data() < o + out.size() && o < in.data() + n_in) {
            ea_alloc(copy, n_in, "DENS_COPY", kRoutine);
            vr_move(in, copy, n_in);
            source = copy;
        }
        std::int64_t status = 0;
        n = count_of(nx2, ny2);
        // The output must have room for pairs, not just for the padded real image, because the
        // transform follows in the same array. A count of 0 skips this test and leaves the sizes
        // to inc2d_pad and its status.
        if (n > 0 && !vector_count_fits(n, 2, out.size(), "complex elements", kRoutine)) return;
        inc2d_pad(source, out, nx, ny, nx2, ny2, false, status);
        if (status != 0) {
            say("**ERROR: Cannot pad input image (INC2D_ACF_SCF)");
            ierr = status;
            return;
        }
        real_to_complex(out, out, n);
    } else {
        if (!vector_count_fits(n, 2, out.size(), "complex elements", kRoutine)) return;
        real_to_complex(in, out, n);
    }
    std::int64_t tx = nx2, ty = ny2, status = 0;
    inc2d_fft2d(out, tx, ty, true, true, false, status);
    if (status != 0) {
        say("**ERROR: Fourier transform input image (INC2D_ACF_SCF)");
        ierr = status;
        return;
    }
    // A coefficient 3 + 4i becomes 5 for the self-correlation and 25 for the autocorrelation.
    // Dropping the phase makes the result cyclic: shifts wrap round the edges unless the image was
    // padded with enough zeros. With the scaling used, a 2 x 2 image of ones has the central
    // coefficient 4/2 = 2, its square 4, and an autocorrelation of 4/2 = 2.
    if (scf)
        vc_amplitude(out, out, n);
    else
        vc_square(out, out, n);
    inc2d_fft2d(out, tx, ty, false, true, false, status);
    if (status != 0) {
        say("**ERROR: Cannot calculate reverse FT (INC2D_ACF_SCF)");
        ierr = status;
        return;
    }
    complex_to_real(out, out, n);
    ierr = 0;
}

void inc2d_ccf(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<double> work, std::span<const double> reference, const bool& mcf, std::int64_t& ierr) {
    inc2d_ccf_reference(image, nx, ny, work, reference, mcf, false, ierr);
}

void inc2d_comp_to_herm(std::span<const double> comp, std::span<double> herm, const std::int64_t& nx,
                        const std::int64_t& ny) {
    constexpr const char* kRoutine = "INC2D_COMP_TO_HERM";
    const std::int64_t n = count_of(nx, ny);
    if (n == 0 || !vector_count_fits(n, 2, comp.size(), "complex elements", kRoutine) ||
        !vector_count_fits(n, 1, herm.size(), "values", kRoutine))
        return;
    const std::int64_t c = (nx / 2) * ny + ny / 2 + 1;
    // Half of the transform is redundant, as mirrored elements of a real image are complex
    // conjugates. Going upward makes packing in place work: the value read lies at or beyond the
    // one being written, so no unread element is lost.
    for (std::int64_t a = 1; a <= n; ++a) herm[a - 1] = a <= c ? comp[2 * (a - 1)] : comp[2 * (a - 1) + 1];
}

void inc2d_herm_to_comp(std::span<const double> herm, std::span<double> comp, const std::int64_t& nx,
                        const std::int64_t& ny) {
    constexpr const char* kRoutine = "INC2D_HERM_TO_COMP";
    const std::int64_t n = count_of(nx, ny);
    if (n == 0 || !vector_count_fits(n, 1, herm.size(), "values", kRoutine) ||
        !vector_count_fits(n, 2, comp.size(), "complex elements", kRoutine))
        return;
    // The output is cleared first: a Hermitian image sharing its memory is read from a copy.
    std::vector<double> copy;
    if (herm.data() < comp.data() + 2 * n && comp.data() < herm.data() + n) {
        ea_alloc(copy, n, "HERM_COPY", kRoutine);
        vr_move(herm, copy, n);
        herm = copy;
    }
    const std::int64_t c = (nx / 2) * ny + ny / 2 + 1;
    vr_set(comp, 2 * n, 0.0);
    for (std::int64_t ix = 1; ix <= nx; ++ix) {
        if (nx % 2 == 0 && ix == 1) continue;
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            if (ny % 2 == 0 && iy == 1) continue;
            const std::int64_t a = (ix - 1) * ny + iy;
            const std::int64_t m = 2 * c - a;
            double re = 0.0, im = 0.0;
            // The real part is stored at the lower element of a mirror pair and the imaginary part
            // at the upper one, with the upper one's sign; hence the minus here. In the 4 x 4 case
            // element 6 takes its real part from 6 and its negated imaginary part from 22 - 6 =
            // 16.
            if (a < c) {
                re = herm[a - 1];
                im = -herm[m - 1];
            } else if (a == c) {
                re = herm[c - 1];
            } else {
                re = herm[m - 1];
                im = herm[a - 1];
            }
            comp[2 * (a - 1)] = re;
            comp[2 * (a - 1) + 1] = im;
        }
    }
}

}  // namespace kx
