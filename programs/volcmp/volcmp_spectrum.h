// volcmp: the transforms of real volumes as half spectra.
//
// The transform of a real volume is conjugate-symmetric, F(-k) = conj F(k), so that the half of it
// with the frequencies y >= 0 holds every value: FFTW's real-to-complex transform. A half spectrum
// of a volume of nx*ny*nz voxels (y fastest, then x, then z; an image is a volume of one section)
// holds nz*nx lines of h = ny/2 + 1 interleaved complex values: element (ix, iy, iz) has the
// frequency iy on the y axis and, on the x and z axes, ix and iz read in the range
// -n/2 .. n - 1 - n/2 (ix when it is below n - n/2, else ix - n), the zero frequency first. The
// origin of the voxels is the first voxel, not the centre that the centred transforms take: on
// every axis the move multiplies both transforms of a comparison by the same phase, which none of
// the curves sees.
//
// The transform runs section by section (the two-dimensional transform of each section, in a
// scratch section, from the last section to the first so that each half-spectrum section may
// overwrite the real data of the sections behind it), then down the z axis a block of adjacent
// columns at a time, gathered into a small region, transformed and scattered back. Plans are made
// with the estimate flag, once per size, and kept for the run.
#pragma once

#include <fftw3.h>

#include <cstdint>
#include <span>

namespace kx {

// The doubles of the half spectrum of a volume of these sizes: 2*nz*nx*(ny/2 + 1); at least
// nx*ny*nz, so that the real volume fits in front of it.
std::int64_t volcmp_half_spectrum_values(std::int64_t nx, std::int64_t ny, std::int64_t nz);

class VolcmpHalfTransform {
public:
    VolcmpHalfTransform() = default;
    VolcmpHalfTransform(const VolcmpHalfTransform&) = delete;
    VolcmpHalfTransform& operator=(const VolcmpHalfTransform&) = delete;
    ~VolcmpHalfTransform();

    // Makes the plans and scratch arrays for volumes of nx*ny*nz voxels (kept while the sizes
    // stay). False, after a message, when they cannot be made.
    bool ready(std::int64_t nx, std::int64_t ny, std::int64_t nz);
    // Transforms the real volume held in the first nx*ny*nz values of data (at least
    // volcmp_half_spectrum_values values) into its half spectrum, in place. Needs ready().
    void forward(std::span<double> data) const;

private:
    void release();
    std::int64_t nx_ = 0, ny_ = 0, nz_ = 0;
    fftw_plan section_ = nullptr;             // one section, in place on section_buffer_
    fftw_plan columns_ = nullptr;             // width_ columns of the block region
    fftw_plan columns_rest_ = nullptr;        // the last columns when width_ does not divide them
    double* section_buffer_ = nullptr;
    fftw_complex* block_ = nullptr;
    std::int64_t width_ = 0, distance_ = 0;
};

}  // namespace kx
