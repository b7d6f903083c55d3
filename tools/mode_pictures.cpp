// Makes the front end's mode pictures: three-channel JPEGs drawn here from scratch (a field of
// Thon-like rings with a few particle shadows over a gradient in the mode's colour), so that the
// installation carries only pictures of its own.
//
//   mode_pictures <output.jpg> <mode: 0 work flow, 1 conversion, 2 FSC, 3 command,
//                                4 the End page's frustration, 5 its smile>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Colour {
    double r, g, b;
};

// The mode's colours: background and rings.
const Colour kBase[6] = {{0.10, 0.22, 0.45}, {0.35, 0.18, 0.08}, {0.08, 0.30, 0.20},
                         {0.22, 0.22, 0.26}, {0.40, 0.06, 0.06}, {0.40, 0.34, 0.05}};
// Indexed by mode in step with kBase, so both tables need an entry for each mode that main's range
// check lets through.
const Colour kRing[6] = {{0.55, 0.80, 1.00}, {1.00, 0.75, 0.40}, {0.55, 1.00, 0.70},
                         {0.85, 0.85, 0.95}, {1.00, 0.45, 0.40}, {1.00, 0.95, 0.50}};

// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp comes first
// because converting an out-of-range double to unsigned char is undefined.
unsigned char byte(double v) { return static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// Returns packed RGB rows, top row first and without padding, the layout main hands to libjpeg.
// The mode indexes the colour tables unchecked, so it must be 0 to 5.
std::vector<unsigned char> draw(int mode) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    const Colour base = kBase[mode];
    const Colour ring = kRing[mode];
    const double cx = kWidth * 0.5, cy = kHeight * 0.5;
    // Centre-to-corner distance, hypot(320, 240) = 400, which keeps r below within 0..1.
    const double rmax = std::hypot(cx, cy);
    // Particle shadows: fixed places, a different set per mode.
    struct Blob {
        double x, y, r;
    };
    std::vector<Blob> blobs;
    unsigned seed = 1234u + static_cast<unsigned>(mode) * 7919u;
    for (int i = 0; i < 9; ++i) {
        // Unsigned overflow wraps by definition, so a mode gives the same blobs on every run. The
        // shifts below drop the low bits, which repeat quickly in such a generator.
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % kWidth;
        seed = seed * 1103515245u + 12345u;
        const double y = (seed >> 8) % kHeight;
        seed = seed * 1103515245u + 12345u;
        blobs.push_back({x, y, 14.0 + (seed >> 8) % 22});
    }
    for (int j = 0; j < kHeight; ++j) {
        for (int i = 0; i < kWidth; ++i) {
            const double r = std::hypot(i - cx, j - cy) / rmax;
            // Squaring r makes the rings narrower outwards, while the exponential fades them
            // towards the mid level 0.5.
            const double rings = 0.5 + 0.5 * std::sin(90.0 * r * r) * std::exp(-2.5 * r);
            double shade = 1.0;
            for (const Blob& b : blobs) {
                const double d = std::hypot(i - b.x, j - b.y) / b.r;
                // A blob takes 0.45 at its centre and about 0.17 at distance b.r. Overlapping
                // blobs add up and can push shade below zero, which byte() turns into black.
                shade -= 0.45 * std::exp(-d * d);
            }
            const double t = (1.0 - 0.6 * r) * shade;
            const std::size_t p = (static_cast<std::size_t>(j) * kWidth + i) * 3;
            rgb[p + 0] = byte(t * (base.r + rings * ring.r * 0.6));
            rgb[p + 1] = byte(t * (base.g + rings * ring.g * 0.6));
            rgb[p + 2] = byte(t * (base.b + rings * ring.b * 0.6));
        }
    }
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mode_pictures <output.jpg> <mode 0-5>\n");
        return 2;
    }
    const int mode = std::atoi(argv[2]);
    if (mode < 0 || mode > 5) {
        std::fprintf(stderr, "mode_pictures: mode must be 0 to 5\n");
        return 2;
    }
    const std::string target = argv[1];
    // The picture is built beside the target and renamed at the end, so a failed write leaves an
    // existing target as it was.
    const std::string temporary = target + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::perror(temporary.c_str());
        return 1;
    }
    std::vector<unsigned char> rgb = draw(mode);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality follows because this
    // call would reset it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(cinfo.next_scanline) * kWidth * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    // fclose stands first so that the file is closed even when written is false; the rename runs
    // only if both succeeded.
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::perror(target.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
