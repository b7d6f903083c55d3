// Synthetic particles for the alignment tests: a few Gaussian blobs, placed analytically so that
// shifted and rotated copies carry no interpolation error.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "base/io_clib.h"

#include "fft/arraylib.h"
#include "fft/fft_lib.h"

namespace kx::align_test {

using Vec = std::vector<double>;
using I = std::int64_t;

// The particle rotated by angle degrees about the centre (in the sense of inc2d_move_image: a
// feature at q lands at c + R(-angle)(q - c)) and then moved by (sx, sy) pixels.
inline Vec particle(I nx, I ny, double angle = 0, double sx = 0, double sy = 0) {
    struct Blob {
        double x, y, sigma, height;
    };
    const Blob blobs[] = {{-6, 2, 2.5, 1.0}, {3, 5, 2.0, 0.8}, {4, -4, 1.6, 1.2}, {0, -1, 3.5, 0.5}, {-2, -7, 1.4, 0.7}};
    const double a = -angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const double xc = static_cast<double>(nx / 2 + 1), yc = static_cast<double>(ny / 2 + 1);
    Vec v(static_cast<std::size_t>(nx * ny), 0.0);
    for (const Blob& b : blobs) {
        const double bx = xc + sx + c * b.x - s * b.y, by = yc + sy + s * b.x + c * b.y;
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy) {
                const double dx = ix - bx, dy = iy - by;
                v[iy - 1 + ny * (ix - 1)] += b.height * std::exp(-(dx * dx + dy * dy) / (2 * b.sigma * b.sigma));
            }
    }
    return v;
}

// The centred scaled forward transform of an image.
inline Vec transform(const Vec& image, I nx, I ny) {
    Vec ft(2 * image.size());
    real_to_complex(image, ft, nx * ny);
    I mx = nx, my = ny, err = 0;
    inc2d_fft2d(ft, mx, my, true, true, false, err);
    return ft;
}

// A scratch installation root (logical names and settings) and a work directory that is the
// current directory while the object lives.
class TempRoot {
public:
    explicit TempRoot(const std::string& tag) {
        namespace fs = std::filesystem;
        base_ = fs::temp_directory_path() / ("kx_" + tag + "_" + std::to_string(getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "root");
        std::ofstream(base_ / "root" / "lognames_unx.drv") << "kx:       $KORVEX_ROOT/\n";
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "root" / "korvex.dim", base_ / "root" / "korvex.dim");
        setenv("KORVEX_ROOT", (base_ / "root").c_str(), 1);
        old_ = fs::current_path();
        fs::current_path(base_ / "work");
    }
    ~TempRoot() {
        close_imfiles();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(base_);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    std::filesystem::path work() const { return base_ / "work"; }

private:
    std::filesystem::path base_, old_;
};

}  // namespace kx::align_test
