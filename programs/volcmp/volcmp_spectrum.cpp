// volcmp: the transforms of real volumes as half spectra.
#include "volcmp/volcmp_spectrum.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/unx_io_lib.h"
#include "fft/fftw_slot.h"

namespace kx {
namespace {

// Adjacent columns gathered into one block: 16 complex values are four cache lines of every
// section the block crosses.
constexpr std::int64_t kBlockWidth = 16;

// The line distance of the block region for columns of m values: whole 64-byte lines, and no
// multiple of 512 bytes, so that the lines of one block do not all fall on one cache set.
std::int64_t block_distance(std::int64_t m) {
    std::int64_t d = (m + 3) / 4 * 4;
    if (d % 32 == 0) d += 4;
    return d;
}

fftw_plan column_plan(fftw_complex* at, std::int64_t n, std::int64_t howmany, std::int64_t dist) {
    fftw_iodim64 dim = {n, 1, 1};
    fftw_iodim64 many = {howmany, dist, dist};
    return fftw_plan_guru64_dft(1, &dim, 1, &many, at, at, FFTW_FORWARD, FFTW_ESTIMATE);
}

}  // namespace

std::int64_t volcmp_half_spectrum_values(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    return 2 * nz * nx * (ny / 2 + 1);
}

VolcmpHalfTransform::~VolcmpHalfTransform() { release(); }

void VolcmpHalfTransform::release() {
    for (fftw_plan* p : {&section_, &columns_, &columns_rest_}) {
        if (*p != nullptr) fftw_destroy_plan(*p);
        *p = nullptr;
    }
    fftw_free(section_buffer_);
    fftw_free(block_);
    section_buffer_ = nullptr;
    block_ = nullptr;
    nx_ = ny_ = nz_ = 0;
}

bool VolcmpHalfTransform::ready(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    if (section_ != nullptr && nx == nx_ && ny == ny_ && nz == nz_) return true;
    release();
    static const char* const kRoutine = "VOLCMP_HALF_SPECTRUM";
    if (nx < 1 || ny < 1 || nz < 1 || nx > INT_MAX || ny > INT_MAX - 2 || nz > INT_MAX) {
        write_empty(6);
        write_free(6, "**ERROR: Transform size out of range for the FFTW engine (" + std::string(kRoutine) + ")");
        return false;
    }
    const std::int64_t h = ny / 2 + 1;
    const std::int64_t columns = nx * h;  // complex columns along z
    width_ = nz > 1 ? std::min(kBlockWidth, columns) : 0;
    distance_ = block_distance(nz);
    section_buffer_ = fftw_alloc_real(static_cast<std::size_t>(2 * nx * h));
    if (width_ > 0) block_ = fftw_alloc_complex(static_cast<std::size_t>(width_ * distance_));
    if (section_buffer_ == nullptr || (width_ > 0 && block_ == nullptr)) {
        report_buffer_failure("TMP_R2C", 2 * nx * h + 2 * width_ * distance_, kRoutine);
        release();
        return false;
    }
    const int n[2] = {static_cast<int>(nx), static_cast<int>(ny)};
    const int inembed[2] = {static_cast<int>(nx), static_cast<int>(2 * h)};
    const int onembed[2] = {static_cast<int>(nx), static_cast<int>(h)};
    section_ = fftw_plan_many_dft_r2c(2, n, 1, section_buffer_, inembed, 1, 0,
                                      reinterpret_cast<fftw_complex*>(section_buffer_), onembed, 1, 0, FFTW_ESTIMATE);
    bool made = section_ != nullptr;
    if (made && width_ > 0) {
        columns_ = column_plan(block_, nz, width_, distance_);
        made = columns_ != nullptr;
        if (made && columns % width_ != 0) {
            columns_rest_ = column_plan(block_, nz, columns % width_, distance_);
            made = columns_rest_ != nullptr;
        }
    }
    if (!made) {
        release();
        write_empty(6);
        write_free(6, "**ERROR: Cannot make the FFTW plan PLAN_R2C (" + std::string(kRoutine) + ")");
        return false;
    }
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;
    return true;
}

void VolcmpHalfTransform::forward(std::span<double> data) const {
    const std::int64_t h = ny_ / 2 + 1;
    const std::int64_t real_section = nx_ * ny_;
    const std::int64_t half_section = 2 * nx_ * h;  // doubles
    double* d = data.data();
    const auto line_bytes = static_cast<std::size_t>(ny_) * sizeof(double);
    // From the last section to the first: half-spectrum section z covers no real section below z.
    for (std::int64_t z = nz_; z-- > 0;) {
        const double* src = d + z * real_section;
        for (std::int64_t x = 0; x < nx_; ++x) std::memcpy(section_buffer_ + x * 2 * h, src + x * ny_, line_bytes);
        fftw_execute(section_);
        std::memcpy(d + z * half_section, section_buffer_, static_cast<std::size_t>(half_section) * sizeof(double));
    }
    if (width_ == 0) return;
    // Down the z axis: the columns nx*h complex values apart, width_ adjacent ones at a time.
    const std::int64_t columns = nx_ * h;
    double* block = reinterpret_cast<double*>(block_);
    for (std::int64_t c0 = 0; c0 < columns; c0 += width_) {
        const std::int64_t w = std::min(width_, columns - c0);
        double* at = d + 2 * c0;
        for (std::int64_t i = 0; i < nz_; ++i) {
            const double* src = at + 2 * i * columns;
            for (std::int64_t k = 0; k < w; ++k)
                std::memcpy(block + 2 * (k * distance_ + i), src + 2 * k, 2 * sizeof(double));
        }
        fftw_execute(w == width_ ? columns_ : columns_rest_);
        for (std::int64_t i = 0; i < nz_; ++i) {
            double* dst = at + 2 * i * columns;
            for (std::int64_t k = 0; k < w; ++k)
                std::memcpy(dst + 2 * k, block + 2 * (k * distance_ + i), 2 * sizeof(double));
        }
    }
}

}  // namespace kx
