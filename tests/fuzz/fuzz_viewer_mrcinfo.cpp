// Fuzz target: the MRC flavour probe of the import page.
#include "fuzz_viewer_support.h"
#include "viewers/foreign_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kx_fuzz_viewer::writeInput("in.mrc", data, size);
    const GetMRCInfo info(path.c_str());
    (void)info.kind;
    return 0;
}
