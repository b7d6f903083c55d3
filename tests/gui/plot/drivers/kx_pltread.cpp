// Test driver: reads a PLT file with the front end's reader and prints the record, one field a line:
// "result N", "point y x page curve" per point (%.9g), then "title|vertical|horizontal TEXT" per
// entry and "slot N"; a reader message as "message TEXT".
#include <cstdio>
#include <cstdlib>

#include "plot/plt_reader.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kx_pltread file [selector]\n");
        return 2;
    }
    imPlot data;
    std::string message;
    const int n = readPltFile(argv[1], argc > 2 ? std::atoi(argv[2]) : 0, data, message);
    std::printf("result %d\n", n);
    if (!message.empty()) std::printf("message %s\n", message.c_str());
    for (std::size_t i = 0; i < data.xValues.size(); ++i)
        std::printf("point %.9g %.9g %d %d\n", data.yValues[i], data.xValues[i], data.plotNumbers[i], data.curveNumbers[i]);
    for (const auto& t : data.titles) std::printf("title %s\n", t.c_str());
    for (const auto& t : data.verticalTexts) std::printf("vertical %s\n", t.c_str());
    for (const auto& t : data.horizontalTexts) std::printf("horizontal %s\n", t.c_str());
    std::printf("slot %d\n", data.nextTextSlot);
    return 0;
}
