// The part of an image a requested area covers.
#include "display/disp_admin.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ImageArea, RequestsAreClippedToTheImage) {
  using A = std::array<std::int64_t, 6>;
  struct Case {
    std::array<std::int64_t, 4> request;  // first line, first column, last line, last column
    A area;                               // first and last line and column, lines, columns
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {1, 1, 200, 100, 200, 100}},       // the whole image
      {{-3, 5, 150, 0}, {1, 5, 150, 100, 150, 96}},     // below 1, and 0 for the edge
      {{10, 20, 999, 999}, {10, 20, 200, 100, 191, 81}},  // past the edges
      {{150, 90, 100, 80}, {150, 90, 100, 80, -49, -9}},  // first beyond last: not checked
  };
  for (const Case& c : cases) {
    A got{};
    kx::check_img_params(c.request[0], c.request[1], c.request[2], c.request[3], got[0], got[1], got[2], got[3],
                         got[4], got[5], 200, 100);
    EXPECT_EQ(got, c.area);
  }
}

}  // namespace
