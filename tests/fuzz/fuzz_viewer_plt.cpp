// Fuzz target: the PLT curve reader of the plots.
#include "fuzz_viewer_support.h"
#include "plot/plt_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = kx_fuzz_viewer::writeInput("in.plt", data, size);
    for (int selector : {0, 2}) {
        imPlot plot;
        std::string message;
        readPltFile(path, selector, plot, message);
        // Every x value needs its curve number and every y value its plot number, so unequal
        // lengths, even after a read that failed, stop the run.
        if (plot.xValues.size() != plot.curveNumbers.size() || plot.yValues.size() != plot.plotNumbers.size())
            std::abort();
    }
    return 0;
}
