// The labels under images shown in a display window, composed from the header for each keyword.
#include "display/disp_label.h"
#include "display/displib2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

kx::Idat example_header() {
  kx::Idat h;
  kx::put_idat_img_size_2d(h, 64, 48);
  kx::put_idat_euler_ar(h, 10.4, 20.6, -30.5);
  kx::put_idat_euler_pm(h, 1.5, 2.0, 3.0);
  kx::put_idat_cls(h, 42, 50);
  kx::put_idat_ali(h, 5, 0.75, 0, 0, 0);
  return h;
}

TEST(ImageLabel, TextForEveryKeyword) {
  struct Case {
    const char* keyword;
    bool withloc;
    std::string filename;
    std::int64_t loc, imn, izlp;
    std::vector<std::int64_t> indices;
    std::int64_t nind;
    const char* label;
  };
  // A 3D label is volume/section, both counted from 1. With izlp = 32, imn = 33 gives (33 - 1) /
  // 32 + 1 = 2 and 32 % 32 + 1 = 1, hence 2/1, while 64 still belongs to volume 2 as its section
  // 32. The first INDEX row passes a count of 5 with a list of four, and three pieces come out.
  const Case cases[] = {
      {"FILENAME", true, "/data/run1/particles", 12, 0, 0, {}, 0, "particles,12"},
      {"FILENAME", false, "/data/run1/particles   ", 12, 0, 0, {}, 0, "particles"},
      {"  FILENAME  ", false, "[disk.dir]name\\x/y", 1, 0, 0, {}, 0, "name\\x/y"},
      {"FILENAME", false, "c:\\images\\run/x", 1, 0, 0, {}, 0, "run/x"},
      {"FILENAME", false, "plain", 1, 0, 0, {}, 0, "plain"},
      {"AR_EULER", true, "", 3, 0, 0, {}, 0, "3-10/21/-31"},
      {"AR_EULER", false, "", 3, 0, 0, {}, 0, "10/21/-31"},
      {"PM_EULER", false, "", 3, 0, 0, {}, 0, "2/2/3"},
      {"CLS", false, "", 7, 0, 0, {}, 0, "42"},
      {"CLS", true, "", 7, 0, 0, {}, 0, "7 CLS# 42"},
      {"REF", true, "", 2, 0, 0, {}, 0, "2 REF# 5"},
      {"REF", false, "", 2, 0, 0, {}, 0, "5"},
      {"CCC", true, "", 4, 0, 0, {}, 0, "4-0.75"},
      {"3D", true, "", 1, 1, 32, {}, 0, "1/1"},
      {"3D", false, "", 1, 32, 32, {}, 0, "1/32"},
      {"3D", false, "", 1, 33, 32, {}, 0, "2/1"},
      {"3D", false, "", 1, 64, 32, {}, 0, "2/32"},
      {"3D", false, "", 1, 5, 0, {}, 0, "5/1"},  // no sections a volume: each location its own
      {"INDEX", true, "", 9, 0, 0, {13, 14, 104, 1}, 5, "9-64/48/0.75"},
      {"INDEX", false, "", 9, 0, 0, {15, 13}, 2, "/64"},  // a text slot gives an empty piece
      {"INDEX", false, "", 9, 0, 0, {14}, 1, "48"},
      {"TITLE", true, "", 12, 0, 0, {}, 0, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " " + c.label);
    kx::Idat h = example_header();
    // The header is built anew for each row, so these two slots, from which the 3D label is
    // computed, carry nothing over to the next.
    h.idat(1) = c.imn;
    h.idat(61) = c.izlp;
    std::string text;
    EXPECT_TRUE(kx::image_info_text(c.keyword, c.withloc, c.filename, c.loc, h, c.indices, c.nind, text));
    EXPECT_EQ(text, c.label);
  }
}

// The results agree with five scaled pixels a character, rounded down: 64 * 0.5 = 32 gives 6, 64
// gives 12 and 100 * 0.25 = 25 gives 5.
TEST(ImageLabel, CharactersThatFitAcrossTheImage) {
  EXPECT_EQ(kx::image_info_maxch(64, 0.5), 6);
  EXPECT_EQ(kx::image_info_maxch(64, 1.0), 12);
  EXPECT_EQ(kx::image_info_maxch(100, 0.25), 5);
}

TEST(ImageLabel, WarningsAndTheCallersVariables) {
  // The device administration is global, so a copy is kept and put back at the end; otherwise
  // later tests in the process would run with device 3.
  const kx::DispDevices saved = kx::disp_module_devices;
  kx::disp_module_devices.ndev = 3;  // a device that refuses every write, silently
  const kx::Idat h = example_header();
  const std::vector<std::int64_t> idx = {13, 14, 1, 2, 3};

  bool show = true;
  std::int64_t nind = 5;
  testing::internal::CaptureStdout();
  // The path ends in its separator, so nothing is left as a name. Besides the warning, the
  // caller's show flag is turned off, which stops the labels of the images that follow.
  kx::disp_image_info(show, "FILENAME", true, "/data/run1/", 3, h, idx, nind, 1, 1, 64, 1.0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n **WARNING: No file name to be displayed\n\n");
  EXPECT_FALSE(show);

  // The flag has to be set again, since the call above cleared it. This time the caller's count is
  // what changes: 5 indices are cut to 3.
  show = true;
  testing::internal::CaptureStdout();
  kx::disp_image_info(show, "INDEX", true, "", 3, h, idx, nind, 1, 1, 64, 1.0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(nind, 3);
  EXPECT_TRUE(show);

  testing::internal::CaptureStdout();
  kx::disp_image_info(show, "CLS", true, "", 3, h, idx, nind, 1, 1, 64, -12.0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n **WARNING: Too small image to display text\n\n");

  // With the flag off the call returns without a word, although both the missing name and the
  // small image would otherwise give a warning.
  show = false;
  testing::internal::CaptureStdout();
  kx::disp_image_info(show, "FILENAME", true, "/data/run1/", 3, h, idx, nind, 1, 1, 64, -12.0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  kx::disp_module_devices = saved;
}

}  // namespace
