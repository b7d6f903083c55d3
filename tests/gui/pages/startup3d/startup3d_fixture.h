// What the 3D pages' window tests share: a pair of class averages, a file's text and the answers
// of the last darmesk run of the transcript.
#pragma once

#include "../../viewers/pair_fixture.h"
#include "../common/page_workdir.h"
#include "shell/watchers.h"

#include <FL/Fl.H>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace startup3d_test {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A pair of n 16 x 16 class averages with growing contrast and the given header words.
inline void makeClassAverages(const std::string& name, int n, std::map<int, std::uint32_t> words = {}) {
    pair_fixture::PairSpec s;
    s.width = 16;
    s.height = 16;
    s.count = n;
    s.words = std::move(words);
    std::vector<double> values;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 256; ++i) values.push_back(std::sin(i * 0.37 + k) * (1 + k));
    pair_fixture::spitBytes(name + ".hed", pair_fixture::headerBytes(s));
    pair_fixture::spitBytes(name + ".img", pair_fixture::dataBytes(s, values));
}

// The answers of the last darmesk run of the working directory's transcript.
inline std::vector<std::string> lastAnswers() {
    const auto runs = pagetest::standinAnswers("darmesk");
    return runs.empty() ? std::vector<std::string>{} : runs.back();
}

// Whether any of a result pane's six watchers has a timer or an idle look pending.
template <class Pane>
bool anyWatcherArmed(Pane* r) {
    for (KorvexWatchDog* d : {&r->threeDWatchDog, &r->reprojectionsWatchDog, &r->surfaceViewsWatchDog})
        if (Fl::has_timeout(KorvexWatchDog::watch_dog_init_cb, d) || Fl::has_timeout(KorvexWatchDog::watch_dog_file_cb, d) ||
            Fl::has_idle(KorvexWatchDog::watch_dog_2_init_cb, d))
            return true;
    for (KorvexWatchDog2* d : {&r->threeDWatchDog2, &r->reprojectionsWatchDog2, &r->surfaceViewsWatchDog2})
        if (Fl::has_timeout(KorvexWatchDog2::watch_dog_2_init_cb, d)) return true;
    return false;
}

}  // namespace startup3d_test
