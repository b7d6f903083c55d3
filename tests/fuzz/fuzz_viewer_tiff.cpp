// Fuzz target: the TIFF kind probe of the import page and the file chooser's TIFF preview.
#include <FL/Fl_Image.H>

#include "fuzz_viewer_support.h"
#include "viewers/foreign_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kx_fuzz_viewer::writeInput("in.tif", data, size);
    const GetTiffInfo info(path.c_str());
    (void)info.kind;
    delete readTiff(path.c_str(), 256, 256);
    return 0;
}
