// The display dispatch, the placeholder devices and the plain computations of the X11 device.
#include "base/io_clib.h"
#include "display/displib1.h"
#include "display/displib2.h"
#include "display/dl_x11.h"
#include "display/dl_x11c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The device number and the reservation block are globals of the display code. Resetting them on
// both sides of a test keeps an ndev or a window count set here from reaching the next test,
// including tests that do not use this fixture.
class Devices : public testing::Test {
 protected:
  void SetUp() override {
    kx::disp_module_devices = kx::DispDevices{};
    kx::d_g_res = kx::DGRes{};
  }
  void TearDown() override { SetUp(); }
};

// Pairs the operation's name, as the error texts spell it, with a closure whose arguments are
// already bound. Just the status stays open, by reference, so each test can preset it and see what
// the operation leaves there.
struct Call {
  const char* name;
  std::function<void(std::int64_t&)> run;
};

// One harmless call for each operation, so that the dispatch tests can loop over them with
// different device numbers. The device is not an argument: the operations take it from
// disp_module_devices.ndev, which the caller has to set before run.
std::vector<Call> calls() {
  // Static because the closures are run after this function has returned. A [=] capture does not
  // copy static variables, so the closures use these very buffers. Four values hold exactly the 2
  // by 2 area of the window calls.
  static std::vector<std::int16_t> buf(4);
  static std::vector<std::int16_t> lut(256);
  // Differs from the failure status 1, so a status that carries the window number can be told from
  // a plain failure.
  const std::int64_t w = 2;
  return {
      {"CLEAR", [=](std::int64_t& e) { kx::id_clear(w, e); }},
      {"WWINDOW", [=](std::int64_t& e) { kx::id_wwindow(1, 1, 2, 2, false, buf, w, e); }},
      {"RWINDOW", [=](std::int64_t& e) { kx::id_rwindow(1, 1, 2, 2, false, buf, w, e); }},
      {"RCURSOR", [=](std::int64_t& e) { std::int64_t x = 1, y = 1, r = 0; kx::id_rcursor(x, y, "POINT", r, w, e); }},
      {"WCURSOR", [=](std::int64_t& e) { kx::id_wcursor(1, 1, w, e); }},
      {"LOADLUT", [=](std::int64_t& e) { kx::id_loadlut(lut, lut, lut, w, e); }},
      {"DRAWBOX", [=](std::int64_t& e) { kx::id_drawbox(1, 1, 2, 2, "RED", w, e); }},
      {"DRAWLINE", [=](std::int64_t& e) { kx::id_drawline(1, 1, 2, 2, "RED", w, e); }},
      {"DRAWCIRC", [=](std::int64_t& e) { kx::id_drawcirc(1, 1, 2, "RED", w, e); }},
      {"DRAWARC", [=](std::int64_t& e) { kx::id_drawarc(1, 1, 2, 0, 90, "RED", w, e); }},
      {"DRAWPOINT", [=](std::int64_t& e) { kx::id_drawpoint(1, 1, "RED", w, e); }},
      {"MARKPOS", [=](std::int64_t& e) { kx::id_markpos(1, 1, "RED", w, e); }},
      {"WINPAINT", [=](std::int64_t& e) { kx::id_winpaint(w, e); }},
      {"WINZOOM", [=](std::int64_t& e) { kx::id_winzoom(w, e); }},
      {"ONCURSOR", [=](std::int64_t& e) { kx::id_oncursor(w, e); }},
      {"OFFCURSOR", [=](std::int64_t& e) { kx::id_offcursor(w, e); }},
      {"RESDISP", [=](std::int64_t& e) { kx::id_resdisp(w, 1, 1, 10, 10, e); }},
  };
}

// A wrong device number: each operation names itself (winpaint and winzoom only in the second
// form, drawbox in both), pauses for RETURN and fails.
TEST_F(Devices, WrongDeviceNumberIsReportedAndRefused) {
  // The two numbers lie on either side of the range in use: 0 is below the first device and 7 just
  // above the last placeholder, 6.
  for (std::int64_t ndev : {0, 7}) {
    kx::disp_module_devices.ndev = ndev;
    for (const Call& c : calls()) {
      SCOPED_TRACE(std::string(c.name) + " ndev " + std::to_string(ndev));
      // A std::string makes the == tests below compare characters; on the const char* member they
      // would compare addresses.
      const std::string name = c.name;
      char first[120], second[120];
      // The width in %4lld pads the number with blanks, so device 0 reads "NDEV =   0". The blank
      // before the asterisks belongs to this form and is absent from the second.
      std::snprintf(first, sizeof first, " **ERROR: Wrong (display) device number in ID_%s, NDEV =%4lld\n",
                    name.c_str(), static_cast<long long>(ndev));
      std::snprintf(second, sizeof second, "**ERROR: Wrong (display) device number NDEV =%4lld\n",
                    static_cast<long long>(ndev));
      const bool only_second = name == "WINPAINT" || name == "WINZOOM";
      // CLEAR expects the first form, WINPAINT the second, and DRAWBOX the first followed by the
      // second. Each ends with one more newline, which leaves an empty line after the message.
      const std::string expected =
          (only_second ? "" : first) + std::string(name == "DRAWBOX" || only_second ? second : "") + "\n";
      // Starts at 0 for each call, so the 1 expected below must have been set by this operation
      // and not by the one before.
      std::int64_t ierr = 0;
      testing::internal::CaptureStdout();
      c.run(ierr);
      const std::string out = testing::internal::GetCapturedStdout();
      // Compares just the beginning, since the pause for RETURN may print more after the message.
      // If the output is shorter than expected, substr returns what there is and the comparison
      // fails normally.
      EXPECT_EQ(out.substr(0, expected.size()), expected);
      EXPECT_EQ(ierr, 1);
    }
  }
}

// Devices 2 to 6 refuse: the reservation says so, the cursor switches answer with the window
// number (2 here), everything else fails silently.
TEST_F(Devices, PlaceholderDevicesRefuse) {
  for (std::int64_t ndev = 2; ndev <= 6; ++ndev) {
    kx::disp_module_devices.ndev = ndev;
    for (const Call& c : calls()) {
      SCOPED_TRACE(std::string(c.name) + " ndev " + std::to_string(ndev));
      const std::string name = c.name;
      std::int64_t ierr = 0;
      testing::internal::CaptureStdout();
      c.run(ierr);
      const std::string out = testing::internal::GetCapturedStdout();
      // Of these operations the reservation alone prints, and its text carries the device number,
      // so the loop also shows that the current ndev is the one reported.
      if (name == "RESDISP") {
        EXPECT_EQ(out, " \n **ERROR: Display device #" + std::to_string(ndev) + " not implemented\n \n");
      } else {
        EXPECT_EQ(out, "");
      }
      // The || binds more tightly than ?:, so both cursor switches expect 2 and the other
      // operations expect 1.
      EXPECT_EQ(ierr, name == "ONCURSOR" || name == "OFFCURSOR" ? 2 : 1);
    }
  }
  // Kept apart from the table because it prints a message of its own. The loop has left ndev at 6,
  // so this call still runs on a placeholder device.
  std::int64_t ierr = 0;
  testing::internal::CaptureStdout();
  kx::id_panima(0, ierr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " \n **ERROR: This option is not available\n \n");
  EXPECT_EQ(ierr, 1);
}

// A reservation on a placeholder device: the requested size comes back, the status is 1, and
// nothing is counted as reserved.
TEST_F(Devices, ReservationOnAPlaceholderCopiesBack) {
  // The sizes and numgrey start at distinct nonzero values, so a size that comes back and a count
  // that is cleared can both be recognised.
  std::int64_t nx = 300, ny = 400, numgrey = 7, maxblk = 8, zoom = 0, lut = 0, graph = 0, c3 = 0, win = 0,
               pak = 0, ierr = 0;
  testing::internal::CaptureStdout();
  kx::resdisp(3, nx, ny, numgrey, maxblk, zoom, lut, graph, c3, win, pak, 1, 1, 1, 0, 0, ierr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " \n **ERROR: Display device #3 not implemented\n \n");
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(nx, 300);
  EXPECT_EQ(ny, 400);
  // Unlike the size, the number of grey values is overwritten: 7 went in and 0 comes out.
  EXPECT_EQ(numgrey, 0);
  // The refused device stays selected, so later operations are dispatched to device 3 even though
  // no window was reserved.
  EXPECT_EQ(kx::disp_module_devices.ndev, 3);
  EXPECT_EQ(kx::d_g_res.windows, 0);
  EXPECT_FALSE(kx::d_g_res.display_reserved);
}

// Releases once on the fixture's default device and once on a placeholder, because the two treat
// the caller's status differently.
TEST_F(Devices, ReleaseKeepsTheDeviceStatus) {
  // No display process: the status stays the caller's, the count drops.
  std::int64_t ierr = 5;
  kx::id_reldisp(1, ierr);
  EXPECT_EQ(ierr, 5);
  // The count is lowered without a stop at zero: from 0 it goes to -1.
  EXPECT_EQ(kx::d_g_res.windows, -1);
  kx::disp_module_devices.ndev = 4;
  // The same status variable still holds 5 here, so the 1 that follows comes from the
  // placeholder's refusal.
  kx::id_reldisp(1, ierr);
  EXPECT_EQ(ierr, 1);
}

// Code 9 is both INVERSE and the answer to a word that is not known, such as ORANGE or the empty
// string. BL gives 9 as well, so an abbreviation is not completed to BLACK or BLUE.
TEST(X11Words, ColourCodes) {
  struct Case {
    const char* word;
    std::int64_t code;
  };
  for (const Case& c : {Case{"BLACK", 1}, Case{"WHITE", 2}, Case{"RED", 3}, Case{"GREEN", 4}, Case{"BLUE", 5},
                        Case{"YELLOW", 6}, Case{"MAGENTA", 7}, Case{"CYAN", 8}, Case{"INVERSE", 9},
                        Case{"ORANGE", 9}, Case{"", 9}, Case{"BL", 9}}) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(kx::d1_colour_code(c.word), c.code);
  }
}

// POINT and LUT share mode 1, so the mode alone does not tell which word was given. The rectangle
// and line words have separate modes for their start and end steps.
TEST(X11Words, ReadModes) {
  struct Case {
    const char* word;
    std::int64_t mode;
  };
  for (const Case& c : {Case{"POINT", 1}, Case{"LUT", 1}, Case{"CIRCLE", 2}, Case{"RECT_START", 3},
                        Case{"RECT_END", 4}, Case{"LINE_START", 5}, Case{"LINE_CONTINUE", 6}, Case{"LINE_END", 7}}) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(kx::d1_read_mode(c.word), c.mode);
  }
}

// A window larger than the screen shrinks with its proportions kept: 1000 x 4000 on a height of
// 1200 becomes 1000 x 1200 / 4000 = 300 wide. A 10 x 10 window grows to 32 x 32, but that minimum
// does not bind after shrinking, as 4000 x 30 ends with a height of 10.
TEST(X11Process, WindowSizesFitTheScreen) {
  struct Case {
    std::int32_t w, h, sw, sh, want_w, want_h;
  };
  for (const Case& c : {Case{10, 10, 1600, 1200, 32, 32}, Case{1000, 4000, 1600, 1200, 300, 1200},
                        Case{4000, 1000, 1600, 1200, 1600, 400}, Case{1600, 1200, 1600, 1200, 1600, 1200},
                        Case{4000, 30, 1280, 1024, 1280, 10}}) {
    // The function changes its first two arguments in place, so it gets copies and the failure
    // message can still show the size asked for.
    std::int32_t w = c.w, h = c.h;
    kx::display_fit_window(w, h, c.sw, c.sh);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
  }
}

// A request name must match its table entry exactly, since one trailing blank already gives -1.
// Error 17 is the last code with a text of its own; 18 gets the general one. Grey is a weighted
// sum, not an average: pure red gives 76, about 0.3 x 255, where an average would give 85.
TEST(X11Process, RequestTableAndErrorTexts) {
  EXPECT_EQ(kx::display_request_index("d1c_resdisp"), 0);
  EXPECT_EQ(kx::display_request_index("d1c_rwindow"), 4);
  EXPECT_EQ(kx::display_request_index("d1c_paint"), 22);
  EXPECT_EQ(kx::display_request_index("d1c_resdisp "), -1);
  EXPECT_EQ(kx::display_request_index("d1c_zoom"), -1);
  EXPECT_EQ(kx::display_x_error_text(3), "ErrorCode=BadWindow; parameter not a Window");
  EXPECT_EQ(kx::display_x_error_text(17), "ErrorCode=BadImplementation; server is defective");
  EXPECT_EQ(kx::display_x_error_text(18), "ErrorCode=Unknown; unknown error code detected");
  EXPECT_EQ(kx::display_grey_of_rgb(200, 200, 200), 200);
  EXPECT_EQ(kx::display_grey_of_rgb(255, 0, 0), 76);
}

// The four parts joined together give the path again: the drive keeps its colon, the directory its
// last separator and the extension its dot. The extension starts at the last dot of the file name,
// so img.x.dat splits into img.x and .dat, while the dot in a.b/noext belongs to the directory.
TEST(X11Process, SplitPath) {
  struct Case {
    const char* path;
    const char *drive, *dir, *name, *ext;
  };
  for (const Case& c : {Case{"/data/run_1/img001.hed", "", "/data/run_1/", "img001", ".hed"},
                        Case{"img.x.dat", "", "", "img.x", ".dat"}, Case{"a.b/noext", "", "a.b/", "noext", ""},
                        Case{"C:\\dir\\f.txt", "C:", "\\dir\\", "f", ".txt"}}) {
    std::string drive, dir, name, ext;
    kx::split_path(c.path, &drive, &dir, &name, &ext);
    EXPECT_EQ(drive, c.drive) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

// Operations on a window that was never reserved fail with a message instead of writing into a
// block that does not exist.
TEST_F(Devices, TransfersNeedAReservedWindow) {
  // Six values fit the 2 x 3 write exactly, so that call gets past the size check and is stopped
  // by the missing reservation.
  std::vector<std::int16_t> values(6, 1);
  std::int64_t ierr = 0;
  testing::internal::CaptureStdout();
  kx::id_wwindow(1, 1, 2, 3, false, values, 1, ierr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n**ERROR: Display window 1 is not reserved\n");
  EXPECT_EQ(ierr, 1);
  testing::internal::CaptureStdout();
  // Window 1 is still not reserved, yet the message is about the buffer, which shows that the size
  // is checked before the reservation.
  kx::id_rwindow(1, 1, 3, 3, false, values, 1, ierr);  // 9 values into a buffer of 6
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n**ERROR: Image of 3 x 3 values does not fit its buffer\n");
  EXPECT_EQ(ierr, 1);
}

// The result is a bit position counted from 0, so the mask 0xff0000, bits 16 to 23, gives 23. With
// no bit set in the low word it is -1, which a caller must not use as a shift count.
TEST(X11Colours, HighBitOfTheLowWord) {
  EXPECT_EQ(kx::display_highbit(0xff0000UL), 23);
  EXPECT_EQ(kx::display_highbit(0x1UL), 0);
  EXPECT_EQ(kx::display_highbit(0x80000000UL), 31);
  EXPECT_EQ(kx::display_highbit(0UL), -1);
  EXPECT_EQ(kx::display_highbit(0x100000000UL), -1);  // above the low 32 bits
}

// A setting of 0 or less selects the default, 8 cells, or 24 under the Motif window manager. A
// positive setting takes precedence over the window manager, as 50 shows, and is capped at 120.
TEST(X11Colours, ReservedCellsOfEightPlanes) {
  // (setting, Motif window manager, reserved cells)
  const std::vector<std::tuple<std::int64_t, bool, std::int64_t>> cases = {
      {0, false, 8}, {0, true, 24}, {200, false, 120}, {-5, false, 8}, {50, true, 50}, {120, false, 120}};
  for (const auto& [setting, motif, reserved] : cases)
    EXPECT_EQ(kx::display_reserved_colours(setting, motif), reserved) << setting << " " << motif;
}

// As many levels are left out as cells are held back, spread evenly. Of 256 cells the top 8 are
// held back too, so 8 reserved cells cost 16 levels and 120 cost 128. The map of 16 cells loses
// just its 4 reserved ones: step 4, leaving out 2, 6, 10 and 14.
TEST(X11Colours, GreyRampOfPrivateColourMaps) {
  const auto eight = kx::display_ramp_levels(256, 8);  // step 16: level 8 of every 16 left out
  ASSERT_EQ(eight.size(), 240U);                       // cells 8 to 247
  EXPECT_EQ((std::vector<std::int64_t>(eight.begin(), eight.begin() + 9)),
            (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
  // 248 is the last level left out, 8 + 15 x 16, so white, 255, stays in the ramp.
  EXPECT_EQ(std::count(eight.begin(), eight.end(), 248), 0);
  EXPECT_EQ(eight.back(), 255);
  const auto most = kx::display_ramp_levels(256, 120);  // step 2: every odd level left out
  ASSERT_EQ(most.size(), 128U);
  EXPECT_TRUE(std::all_of(most.begin(), most.end(), [](std::int64_t i) { return i % 2 == 0; }));
  EXPECT_EQ(kx::display_ramp_levels(16, 4), (std::vector<std::int64_t>{0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15}));
}

// The plane keeps the values with the errors added, not black and white, and these can be
// negative, hence the signed type. In the first case the right neighbour receives 128 x 7/16 = 56.
TEST(X11Colours, ErrorDiffusionOfOnePlane) {
  // 128 passes itself on (it is at most 256 / 2); 200 passes 200 - 255 = -55.
  std::vector<std::int16_t> two = {128, 0};
  kx::display_ditherize(2, 1, two, 256);
  EXPECT_EQ(two, (std::vector<std::int16_t>{128, 56}));
  std::vector<std::int16_t> square = {200, 0, 0, 0};
  kx::display_ditherize(2, 2, square, 256);
  // right: trunc(-55 x 7/16) = -24; below: -17; below right: -3; then -24 passes 3/16 to the
  // lower left (-21) and 5/16 below (-10), and -21 passes 7/16 to the right (-19).
  EXPECT_EQ(square, (std::vector<std::int16_t>{200, -24, -21, -19}));
}

// Ten values need two bytes a line, and the second line starts on a new byte. Value 19 is
// therefore bit 1 of the fourth byte, 0x02.
TEST(X11Colours, OneBitAValueInWholeBytesALine) {
  std::vector<std::int16_t> values(20, 0);
  values[0] = 128;   // set: 128 or more
  values[1] = 127;   // clear
  values[8] = 255;   // first bit of the second byte
  values[19] = 300;  // second line, tenth value
  // Filled with ones beforehand, so the zeros expected below show that clear bits, and the six
  // unused bits of each line, are really written.
  std::vector<std::uint8_t> bytes(4, 0xff);
  kx::display_pack(10, 2, values, bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x01, 0x01, 0x00, 0x02}));
}

}  // namespace

namespace {

// Rows of (size + 7) / 8 bytes, least significant bit first.
bool cursor_bit(const std::vector<std::uint8_t>& bits, int size, int x, int y) {
  // Rounded up so that each row starts on a whole byte. For size 20 a row is 3 bytes, and pixel
  // (17, 1) is bit 1 of byte 1 x 3 + 2 = 5.
  const int row = (size + 7) / 8;
  return (bits[static_cast<std::size_t>(y * row + x / 8)] >> (x % 8)) & 1U;
}

TEST(X11Cursors, SquareAndCircleBitmaps) {
  // 20 is the size that is not a multiple of 8, so it exercises the rounding of the row length.
  for (int size : {16, 20, 64}) {
    const auto square = kx::display_cursor_bitmap(1, size);
    // An ASSERT, because cursor_bit indexes without a range check and a shorter bitmap would be
    // read past its end.
    ASSERT_EQ(square.size(), static_cast<std::size_t>(size * ((size + 7) / 8))) << size;
    const int c = size / 2;
    EXPECT_FALSE(cursor_bit(square, size, c, c)) << "the centre is transparent";
    EXPECT_TRUE(cursor_bit(square, size, c + 3, c + 3));
    EXPECT_TRUE(cursor_bit(square, size, c - 3, c + 3));
    for (int i = 0; i < size; ++i) {
      EXPECT_TRUE(cursor_bit(square, size, i, 0) && cursor_bit(square, size, i, size - 1)) << size << " " << i;
      EXPECT_TRUE(cursor_bit(square, size, 0, i) && cursor_bit(square, size, size - 1, i)) << size << " " << i;
    }
    // Next to the corner the pixel is already clear, so the frame is one pixel thick there.
    EXPECT_FALSE(cursor_bit(square, size, 1, 1));
    const auto circle = kx::display_cursor_bitmap(2, size);
    ASSERT_EQ(circle.size(), square.size());
    EXPECT_FALSE(cursor_bit(circle, size, c, c));
    EXPECT_FALSE(cursor_bit(circle, size, 0, 0)) << "the corners lie outside the circle";
    // A loose lower bound: it shows that an outline has been drawn without fixing its exact
    // pixels. For size 16, more than 4 of the 32 bytes must be nonzero.
    EXPECT_GT(std::count_if(circle.begin(), circle.end(), [](std::uint8_t b) { return b != 0; }), size / 4);
  }
  // A row of 20 pixels takes three bytes; the bits past the last pixel stay clear.
  const auto twenty = kx::display_cursor_bitmap(1, 20);
  // The third byte holds pixels 16 to 19 of the top edge, which are set, in its four low bits.
  EXPECT_EQ(twenty[2], 0x0f);
}

// Cells from the reserved count up to 247 give cell minus reserved, so with 8 reserved cell 247 is
// 239. Lower cells read as 0. From 248 on, even cells read as 0 and odd ones as the brightest
// grey, 247 minus reserved: 239 for 8, 223 for 24. The map with 4 reserved cells has no such top
// part.
TEST(X11Colours, GreyOfCellsReadBack) {
  // (cell, reserved cells, grey value)
  const std::vector<std::tuple<std::int64_t, std::int64_t, std::int32_t>> cases = {
      {8, 8, 0},     {9, 8, 1},     {247, 8, 239}, {248, 8, 0},  {249, 8, 239}, {250, 8, 0},
      {255, 8, 239}, {3, 8, 0},     {254, 24, 0},  {253, 24, 223}, {15, 4, 11}, {1, 0, 1}};
  for (const auto& [cell, reserved, grey] : cases)
    EXPECT_EQ(kx::display_grey_of_cell(cell, reserved), grey) << cell << " " << reserved;
}

// The window title names the one open pair, and nothing with a third file open.
TEST(X11Process, TitleFromTheOpenFiles) {
  const std::string dir = testing::TempDir();
  std::vector<std::int64_t> units;
  auto open = [&](const std::string& name) {
    // The number of files opened so far is added to 150, so each file gets a unit of its own.
    std::int64_t unit = 150 + static_cast<std::int64_t>(units.size()), ierr = 0;
    kx::open_imfile(unit, dir + "/" + name, 3, ierr);
    // ASSERT_EQ returns from the lambda alone, and the test itself goes on. The unit is recorded
    // after this check, so the closing loop handles just the units that were opened.
    ASSERT_EQ(ierr, 0) << name;
    units.push_back(unit);
  };
  EXPECT_EQ(kx::display_title_of_open_files(), "");
  open("micrograph_12.hed");
  EXPECT_EQ(kx::display_title_of_open_files(), "micrograph_12");
  open("micrograph_12.img");
  // The .hed and .img files share one name and count as one image, so the title does not change.
  EXPECT_EQ(kx::display_title_of_open_files(), "micrograph_12");
  open("other.hed");
  EXPECT_EQ(kx::display_title_of_open_files(), "");
  // Open files are known across the whole program, so units left open here would influence the
  // title in later tests.
  for (std::int64_t u : units) kx::close_imfile(u);
  EXPECT_EQ(kx::display_title_of_open_files(), "");
}

}  // namespace
