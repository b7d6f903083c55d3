// Fuzz target: the front end's reading of image pairs. The input is both the header file and the
// data file of a pair: its record 1 read by both header readers, records through the accessor,
// and the first images through get_image in a local and a sigma contrast.
#include <FL/Fl_Image.H>

#include <algorithm>

#include "fuzz_viewer_support.h"
#include "shell/header_access.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string hed = kx_fuzz_viewer::writeInput("in.hed", data, size);
    kx_fuzz_viewer::writeInput("in.img", data, size);
    const std::string base = hed.substr(0, hed.size() - 4);
    {
        HeaderAccess records(hed);
        if (records.isOpen()) {
            for (std::int64_t k = 1; k <= std::min<std::int64_t>(records.recordCount(), 3); ++k) {
                (void)records.word(k, 15);
                (void)records.realWord(k, 22);
                (void)records.textWord(k, 200);
                (void)records.order(k);
            }
            (void)records.orders(1, 8);
        }
    }
    GetHeader field((base + ".img").c_str(), 1);
    ReadHeader header(base, 1);
    if (header.file != nullptr && header.file->valid) {
        for (int location = 1; location <= 2; ++location) {
            delete get_image(*header.file, location, 0, 0, 1, false, false, false, 3);
            delete get_image(*header.file, location, 0, 0, 2, true, true, true, 4);
        }
    }
    return 0;
}
