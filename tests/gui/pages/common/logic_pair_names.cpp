// A pair's name without its ending, as the pages derive output names from an input: one final
// ".hed" or ".img" goes, nothing else does.
#include "pages/common/pair_names.h"

#include <gtest/gtest.h>

namespace {

TEST(PairNames, OneFinalPairEndingGoes) {
    const std::pair<const char*, const char*> cases[] = {
        {"vol.hed", "vol"},
        {"vol.img", "vol"},
        {"run/vol.img", "run/vol"},
        {"vol", "vol"},
        {"vol.img.hed", "vol.img"},   // once only
        {"vol.hed.plt", "vol.hed.plt"},
        {"vol.HED", "vol.HED"},       // the suite writes its endings in lower case
        {"volhed", "volhed"},
        {".hed", ".hed"},             // nothing before it: no name to keep
        {".img", ".img"},
        {"", ""},
    };
    for (const auto& [name, cut] : cases) EXPECT_EQ(withoutPairExtension(name), cut) << name;
}

}  // namespace
