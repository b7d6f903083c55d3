// The store of the project page's values into a header of 100,000 records, against a plain copy
// of that header file (read and written in 1 MiB pieces): the store should stay within twice the
// copy. KX_BENCH_DIR chooses the file system (default /tmp).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pages/common/header_values.h"
#include "shell/dialogs.h"
#include "shell/header_access.h"

#include "gui_bench_support.h"

namespace {

constexpr int kRecords = 100000;

class QuietDialogs : public DialogLayer {
public:
    void alert(const std::string&) override {}
};

// The scratch folder with a header of kRecords records.
struct Scratch : benchsupport::ScratchDir {
    Scratch() : ScratchDir("header") {
        std::vector<std::uint32_t> record(kHeaderRecordWords, 0);
        record[3] = 1;
        record[12] = 64;
        record[13] = 64;
        record[kRealTypeWord - 1] = kRealTypeLittle;
        benchsupport::writeHeaderRecords(dir / "mic.hed", record, kRecords);
    }
};

void BM_StoreInto100000Records(benchmark::State& state) {
    Scratch s;
    QuietDialogs quiet;
    setDialogLayer(&quiet);
    ProjectValues v;
    v.voltage = 300;
    v.sphericalAberration = 2.7;
    v.focalDistance = 3.4;
    v.objectiveAperture = 100;
    v.pixelSize = 1.1;
    v.pointGroup = 0;
    v.lowerSize = 80;
    v.upperSize = 120;
    const std::string name = (s.dir / "mic.hed").string();
    for (auto _ : state)
        if (!storeProjectValues(name, v)) state.SkipWithError("store failed");
    setDialogLayer(nullptr);
}
BENCHMARK(BM_StoreInto100000Records)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOf100000Records(benchmark::State& state) {
    Scratch s;
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::ifstream in(s.dir / "mic.hed", std::ios::binary);
        std::ofstream out(s.dir / "copy.hed", std::ios::binary | std::ios::trunc);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            out.write(buffer.data(), in.gcount());
    }
}
BENCHMARK(BM_PlainCopyOf100000Records)->Unit(benchmark::kMillisecond);

}  // namespace
