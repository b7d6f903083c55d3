// The header record an input field read, as the pages take it: only for the pair it names now.
#include "../../shell/logic_utilities_support.h"
#include "../../viewers/pair_fixture.h"
#include "pages/common/header_store.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"

#include <FL/Fl_Group.H>

using namespace gl_test;

namespace {

class InputFieldHeader : public ScratchTest {};

TEST_F(InputFieldHeader, OnlyTheRecordOfTheNamedExistingPair) {
    pair_fixture::PairSpec spec;
    spec.width = 7;
    spec.height = 5;
    spec.count = 3;
    pair_fixture::writePair("first", spec);
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    KorvexInpFile field(0, 0, 200, 25, nullptr, false, false, true, false, false);
    Fl_Group::current(current);
    EXPECT_EQ(inputFieldHeader(field), nullptr);   // nothing read yet
    field.text("first");
    const imFile* h = inputFieldHeader(field);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(headerInt(*h, 1, 2), 2);
    EXPECT_EQ(headerInt(*h, 1, 13), 5);
    EXPECT_EQ(headerInt(*h, 1, 14), 7);
    field.text("missing");                          // an earlier name's record is not this one's
    EXPECT_EQ(inputFieldHeader(field), nullptr);
    field.text("first");
    fs::remove(dir / "first.img");                  // the pair is gone
    EXPECT_EQ(inputFieldHeader(field), nullptr);
    spit(dir / "bare.hed", "");
    spit(dir / "bare.img", "x");
    field.text("bare");                             // a pair without a header record
    EXPECT_EQ(inputFieldHeader(field), nullptr);
}

}  // namespace
