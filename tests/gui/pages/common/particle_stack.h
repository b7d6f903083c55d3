// A particle stack for the MSA pages' window tests: `count` particles of `side` x `side`, an
// elongated blob turned by location over a faint pattern on a `background` density, with the
// particle size word.
#pragma once

#include "../../viewers/pair_fixture.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pagetest {

inline void blobParticles(const std::string& name, int count, int side, double background = 0.0) {
    pair_fixture::PairSpec spec;
    spec.width = spec.height = side;
    spec.count = count;
    spec.words[75] = static_cast<std::uint32_t>(side / 2);
    std::vector<double> values;
    for (int k = 0; k < count; ++k) {
        const double a = 0.5 * (k % 4);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double dx = x - side / 2, dy = y - side / 2;
                const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
                values.push_back(background + 5 * std::exp(-(u * u / 18.0 + v * v / 4.0)) + 0.01 * ((x * 7 + y * 3 + k) % 5));
            }
    }
    pair_fixture::writePair(name, spec, values);
}

}  // namespace pagetest
