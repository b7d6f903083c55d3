// Test driver of the projection-direction dialogue: a small dialogue program that asks for a set
// of projection directions and prints it.
//   kx_eulerdrv [ZUNO_INP file | ZUNO_INPOUT file | CODE CHOICE]
// KX_EULER_CAPACITY: the capacity (default 100); KX_EULER_QONLY set: questions only, with the
// arrays preset to 7. After enduib: "EULER: count=N", then one line "EULER: k alpha beta gamma"
// an entry (four decimals).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_run.h"
#include "inc3d/ang_directions_dialogue.h"

int main() {
    bool accumulate = false, interactive = false;
    std::int64_t itin = 5, itout = 6;
    std::string source(512, ' ');
    kx::startuib("Euler test", accumulate, itin, itout, "edrv:etest", source, interactive);
    const char* cap_text = std::getenv("KX_EULER_CAPACITY");
    const std::int64_t capacity = cap_text ? std::atoll(cap_text) : 100;
    const bool qonly = std::getenv("KX_EULER_QONLY") != nullptr;
    const std::size_t room = static_cast<std::size_t>(capacity > 0 ? capacity : 1);
    std::vector<double> a(room, 7.0), b(room, 7.0), g(room, 7.0);
    std::int64_t count = qonly ? -3 : 0;
    kx::geteuler(count, capacity, a, b, g, qonly);
    kx::enduib();
    kx::write_empty(6);
    kx::write_line(6, "EULER: count=" + std::to_string(count));
    for (std::int64_t k = 0; k < count && static_cast<std::size_t>(k) < room; ++k) {
        char line[160];
        std::snprintf(line, sizeof line, "EULER: %lld %.4f %.4f %.4f", static_cast<long long>(k + 1), a[k], b[k], g[k]);
        kx::write_line(6, line);
    }
    if (qonly) kx::write_line(6, "EULER: first=" + std::to_string(a[0]));
    kx::stop_process(0);
}
