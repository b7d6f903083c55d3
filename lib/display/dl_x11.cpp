// Display device 1, the X11 display: the device routines the display dispatch calls.
#include "display/dl_x11.h"

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "display/displib1.h"
#include "display/displib2.h"
#include "display/dl_x11c.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>

namespace kx {

namespace {

using uib_text::fixed;
using uib_text::trimmed;

// Translates the program's display requests into calls of the d1c_ layer. Lines and pixels counted
// from 1 become x and y counted from 0, with their order swapped, and colour and mode words become
// small integers. A reservation settles window size and cursor, from its arguments or by asking
// the user, then publishes what the display granted in disp_module_devices and counts the window
// in d_g_res; a release counts it off again. Images travel as one 16-bit value a pixel, so packed
// buffers are unpacked before a write and packed again after a read.
bool starts(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Statics of the reservation: kept from one reservation to the next.
std::int64_t IWH = 0, IWW = 0, IXS = 0, IYS = 0, ICURSM = 0, ICURSC = 3, ICURSS = 0;
// Answers of the last reservation, in the order d1c_resdisp_ fills them: the transfer block size,
// the number of grey values and the depth of the screen in planes.
std::int64_t MAXBLKI = 0, IC = 0, ICOL = 0;

// The reservation questions: window size and, for an image window, the cursor.
void ask_reservation() {
  std::string source = fixed("", kUibQuestionLength);
  getsfile("ds:dl_x11", source);
  std::int64_t unused = 0;
  // A graphics window gets a smaller default size and no cursor questions: it takes style 0, the
  // cross, in colour 3, which the display process shows as red.
  if (xflags != 0) {
    std::string question = fixed("Size of the graphics window [512,768]", kUibQuestionLength);
    IWH = 512;
    IWW = 768;
    input_i(question, IWH, IWW, unused, 2, source, "SIZ0");
    ICURSM = 0;
    ICURSC = 3;
    return;
  }
  std::string question = fixed("Size of the display window [768,1024]", kUibQuestionLength);
  IWH = 768;
  IWW = 1024;
  input_i(question, IWH, IWW, unused, 2, source, "SIZ1");
  constexpr std::size_t kOption = 16;
  // Asked again while the dialogue asks for it after a wrong answer; a bound keeps a dialogue
  // that can give no other answer from asking for ever.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::array<std::string, 4> options = {fixed("CROSS", kOption), fixed("SQUARE", kOption),
                                          fixed("CIRCLE", kOption), fixed("", kOption)};
    std::string type_question = fixed("Type of cursor", kUibQuestionLength);
    std::string choice(40, ' ');
    inputop(type_question, options, fixed("CROSS", kOption), choice, source, "CURS_MODE");
    const std::string answer(trimmed(choice));
    // CROSS and CIRCLE share their first letter, so two letters are needed to tell them apart,
    // while a single S is enough for SQUARE.
    if (starts(answer, "CR")) {
      ICURSM = 0;
    } else if (starts(answer, "S")) {
      ICURSM = 1;
    } else if (starts(answer, "CI")) {
      ICURSM = 2;
    } else {
      // The question is repeated when redo comes back true. Otherwise the loop ends and ICURSM
      // keeps the value it had before, for instance that of an earlier reservation.
      bool redo = false;
      uib_option_error(choice, "CURS_MODE", "CROSS", redo);
      if (redo) continue;
    }
    break;
  }
  if (ICURSM == 1 || ICURSM == 2) {
    std::string size_question = fixed("Size of cursor (16-64) [64]", kUibQuestionLength);
    ICURSS = 64;
    std::int64_t dummy = 0;
    input_i(size_question, ICURSS, dummy, unused, 1, source, ICURSM == 1 ? "CURS_SIZ1" : "CURS_SIZ2");
  }
  // Colour 4 is green in the cursor table of the display process, so windows reserved through this
  // dialogue differ from the red cursor of those reserved with a given size.
  ICURSC = 4;
}

}  // namespace

// Compares prefixes in upper case. BLACK and BLUE need three letters because they share two; the
// other words are known by their first. "BLUE" and "BLU" give 5, while "blue", "B" and an empty
// word stay at 9.
std::int64_t d1_colour_code(std::string_view colour) {
  std::int64_t code = 9;
  if (starts(colour, "BLA")) code = 1;
  if (starts(colour, "W")) {
    code = 2;
  } else if (starts(colour, "R")) {
    code = 3;
  } else if (starts(colour, "G")) {
    code = 4;
  }
  if (starts(colour, "BLU")) code = 5;
  if (starts(colour, "Y")) {
    code = 6;
  } else if (starts(colour, "M")) {
    code = 7;
  } else if (starts(colour, "C")) {
    code = 8;
  } else if (starts(colour, "I")) {
    code = 9;
  }
  return code;
}

// Words without a branch of their own, such as "POINT" or "LUT", fall through to 1, a plain
// position. The display process draws a rubber band for modes 2, 4, 6 and 7; modes 1, 3 and 5 just
// take the point that was pressed.
std::int64_t d1_read_mode(std::string_view mode) {
  if (starts(mode, "CI")) return 2;
  if (starts(mode, "RECT_STA")) return 3;
  if (starts(mode, "RECT_END")) return 4;
  if (starts(mode, "LINE_STA")) return 5;
  if (starts(mode, "LINE_C")) return 6;
  if (starts(mode, "LINE_END")) return 7;
  return 1;
}

// A height and width of 0 mean that the user is asked for the size; if either is non-zero, both
// are taken as given, with the cross cursor.
void d1_resdisp(const std::int64_t& w, const std::int64_t& screen_line, const std::int64_t& screen_pixel,
                const std::int64_t& height, const std::int64_t& width, std::int64_t& ierr) {
  if (height != 0 || width != 0) {
    IWH = height;
    IWW = width;
    ICURSM = 0;
    ICURSC = 3;
  } else {
    ask_reservation();
  }
  IXS = screen_pixel - 1;
  IYS = screen_line - 1;
  // A window reserved again while it is open stays one window in the count.
  const bool again = display_window_open(w);
  // Width comes before height here, the reverse of this routine's own arguments. IWW and IWH are
  // also results: on success they hold the granted size, which is smaller than the wish when the
  // screen cannot hold it.
  d1c_resdisp_(IWW, IWH, MAXBLKI, IC, ICOL, xflags, w, IXS, IYS, ICURSM, ICURSC, ICURSS, ierr);
  // The bookkeeping follows every reservation, whatever its status.
  if (!again) d_g_res.windows += 1;
  DispDevices& d = disp_module_devices;
  if (w >= 1 && w <= 10) {
    d.nxpixel[w - 1] = IWH;
    d.nypixel[w - 1] = IWW;
  }
  d.numgrey = IC;
  d.maxblk = MAXBLKI;
  d.zoomdev = -1;
  d.graphdev = -1;
  // A screen of one plane has no colour table that could be loaded, so both flags are 0 there and
  // -1 for any other depth.
  d.lutdev = d.color3dev = ICOL == 1 ? 0 : -1;
  d.windev = -1;
  d.pakdev = 0;
  // The graphics mark holds for one reservation; the next one is an ordinary display window unless
  // the caller sets it again.
  xflags = 0;
  d_g_res.display_reserved = true;
}

// On entry ierr is an input as well: a non-zero value asks the display process for its melting
// effect before the window closes. With no display process running, d1c_reldisp_ leaves ierr as it
// was.
void d1_reldisp(const std::int64_t& w, std::int64_t& ierr) {
  d1c_reldisp_(w, ierr);
  d_g_res.windows -= 1;
  if (d_g_res.windows <= 0) {
    d_g_res.display_reserved = false;
    d_g_res.graphics_reserved = false;
  }
}

void d1_clear(const std::int64_t& w, std::int64_t& ierr) { d1c_clear_(w, ierr); }

void d1_wwindow(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& lines,
                const std::int64_t& per_line, const bool& packed, std::span<std::int16_t> values,
                const std::int64_t& w, std::int64_t& ierr) {
  const std::int64_t total = lines * per_line;
  // The size is checked before unpacking, because iunpk writes into the same buffer that
  // d1c_wwindow_ reads afterwards.
  if (lines < 0 || per_line < 0 || static_cast<std::int64_t>(values.size()) < total) {
    std::printf("\n**ERROR: Image of %lld x %lld values does not fit its buffer\n", static_cast<long long>(lines),
                static_cast<long long>(per_line));
    ierr = 1;
    return;
  }
  if (packed) {
    // One byte a value: the words holding them are unpacked in place, the last word first.
    std::int64_t words = (total + 1) / 2;
    // A word holds two values, so 10 values come from 5 words. An odd total is rounded up to a
    // full word, and where the buffer has no room for that extra value the count is rounded down
    // to stay inside it.
    if (2 * words > static_cast<std::int64_t>(values.size())) words = total / 2;
    iunpk(words, values, values);
  }
  d1c_wwindow_(line, pixel, lines, per_line, values, w, ierr);
}

void d1_rwindow(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& lines,
                const std::int64_t& per_line, const bool& packed, std::span<std::int16_t> values,
                const std::int64_t& w, std::int64_t& ierr) {
  d1c_rwindow_(line, pixel, lines, per_line, values, w, ierr);
  // The display hands back one value per 16-bit word, so packing comes after the read; when the
  // read failed the buffer is not packed.
  if (ierr == 0 && packed) {
    std::int64_t words = (lines * per_line + 1) / 2;
    if (2 * words > static_cast<std::int64_t>(values.size())) words = lines * per_line / 2;
    ipack(words, values, values);
  }
}

void d1_oncursor(const std::int64_t& w, std::int64_t& ierr) { d1c_oncursor_(w, ierr); }
void d1_offcursor(const std::int64_t& w, std::int64_t& ierr) { d1c_offcursor_(w, ierr); }

// The position goes in as the anchor of a rubber band and comes out as the answer. If the request
// fails, x and y come back unchanged, so the caller's position is preserved while radius is 0.
void d1_rcursor(std::int64_t& line, std::int64_t& pixel, const std::string& mode, std::int64_t& radius,
                const std::int64_t& w, std::int64_t& ierr) {
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  write_empty(out);
  if (starts(mode, "LUT")) {
    write_line(out, " Press the MIDDLE mouse button to change the video lookup table.");
    write_line(out, " Changes in the horizontal direction will modify the brightness.");
    write_line(out, " Changes in the vertical direction will modify the contrast.");
    write_line(out, " Double-click to exit.");
  } else {
    write_line(out, " Move the cursor to the point of interest.");
    write_line(out, " Press the RIGHT mouse button for zoom and release to select the point");
    write_line(out, " or, use the MIDDLE mouse button to select the point without zooming.");
  }
  write_empty(out);
  std::fflush(stdout);
  radius = 0;
  std::int64_t x = pixel - 1, y = line - 1;
  d1c_rcursor_(x, y, d1_read_mode(mode), radius, w, ierr);
  line = y + 1;
  pixel = x + 1;
}

// Moving the pointer is not done by the display: the request changes nothing there.
void d1_wcursor(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& w, std::int64_t& ierr) {
  d1c_wcursor_(pixel - 1, line - 1, w, ierr);
}

void d1_loadlut(std::span<const std::int16_t> red, std::span<const std::int16_t> green,
                std::span<const std::int16_t> blue, const std::int64_t& w, std::int64_t& ierr) {
  d1c_loadlut_(red, green, blue, w, ierr);
}

// The rectangle between the two corners, whichever way round they are given.
void d1_drawbox(const std::int64_t& line1, const std::int64_t& pixel1, const std::int64_t& line2,
                const std::int64_t& pixel2, const std::string& colour, const std::int64_t& w, std::int64_t& ierr) {
  d1c_drawbox_(std::min(pixel1, pixel2) - 1, std::min(line1, line2) - 1, std::abs(pixel2 - pixel1),
               std::abs(line2 - line1), d1_colour_code(colour), w, ierr);
}

void d1_drawline(const std::int64_t& line1, const std::int64_t& pixel1, const std::int64_t& line2,
                 const std::int64_t& pixel2, const std::string& colour, const std::int64_t& w, std::int64_t& ierr) {
  d1c_drawline_(pixel1 - 1, line1 - 1, pixel2 - 1, line2 - 1, d1_colour_code(colour), w, ierr);
}

void d1_drawcirc(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& radius,
                 const std::string& colour, const std::int64_t& w, std::int64_t& ierr) {
  d1c_drawcirc_(pixel - radius - 1, line - radius - 1, 2 * radius, d1_colour_code(colour), w, ierr);
}

void d1_drawarc(const std::int64_t& line, const std::int64_t& pixel, const std::int64_t& radius,
                const std::int64_t& start, const std::int64_t& end, const std::string& colour,
                const std::int64_t& w, std::int64_t& ierr) {
  // The angles pass through in degrees; d_drawarc_ in the display process converts them to the
  // units and the sense of rotation of X.
  d1c_drawarc_(pixel - radius - 1, line - radius - 1, 2 * radius, start, end, d1_colour_code(colour), w, ierr);
}

void d1_drawpoint(const std::int64_t& line, const std::int64_t& pixel, const std::string& colour,
                  const std::int64_t& w, std::int64_t& ierr) {
  d1c_drawpoint_(pixel - 1, line - 1, d1_colour_code(colour), w, ierr);
}

void d1_markpos(const std::int64_t& line, const std::int64_t& pixel, const std::string& colour,
                const std::int64_t& w, std::int64_t& ierr) {
  d1c_markpos_(pixel - 1, line - 1, d1_colour_code(colour), w, ierr);
}

void d1_winpaint(const std::int64_t& w, std::int64_t& ierr) { d1c_paint_(w, ierr); }

void d1_winzoom(const std::int64_t& w, std::int64_t& ierr) {
  // The position of the last zoom, where the next one starts.
  static std::int64_t x = 0, y = 0, radius = 0;
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  write_empty(out);
  write_line(out, " Select point of interest with mouse and press the right mouse button");
  write_empty(out);
  write_line(out, " Press the middle mouse button to leave the zoom option");
  std::fflush(stdout);
  // The zoom itself happens in the display process while the right button is held during this
  // ordinary read of mode 1. The position stays in the statics and is not returned to the caller.
  d1c_rcursor_(x, y, 1, radius, w, ierr);
}

}  // namespace kx
