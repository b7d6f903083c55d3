/*
 * Covers the foot of window 1 with a grey wedge, loads a colour table and, if the user agrees,
 * alters that table from positions read with the cursor or typed in. A position goes to intlut
 * together with the table as read, and the resulting second table is loaded into the window. The
 * tables and the last position live at namespace scope, so a later call still finds the last
 * position until change_vlt_reset clears it. The image lines under the wedge wait in the caller's
 * buffer and are written back after the dialogue.
 */
#include "display/disp_vlt.h"

#include "base/fortran_format.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "base/system_clib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_state.h"
#include "dialogue/uib_questions.h"
#include "display/disp_lut.h"
#include "display/displib2.h"
#include "imagefile/imagelib.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

namespace {
constexpr std::int64_t kMaxFailedReads = 10;

// Alive from one call to the next: the table as read, the changed table, the last position
// read and how often in a row it came again.
LutChannel vlt_red{}, vlt_green{}, vlt_blue{};
LutChannel vlt_redout{}, vlt_greenout{}, vlt_blueout{};
std::int64_t ixcursold = 0, iycursold = 0, icount = 0;

// True when a batch run or an answer file supplies the answers; change_vlt uses it to tell an
// endless repetition from a person typing the same position twice.
bool unattended() {
  bool interactive = false, accumulate = false, batch = false;
  get_inter_acc(interactive, accumulate, batch);
  return batch || uib7.lun_zuno_in != 0;
}

void coordinates_line(const char* label, std::int64_t ix, std::int64_t iy) {
  write_line(6, ld_line(label, ix, ",", iy));
}
}  // namespace

// Position 0, 0 stands for none read yet; the cursor loop then starts from the centre of the
// window.
void change_vlt_reset() {
  vlt_red.fill(0);
  vlt_green.fill(0);
  vlt_blue.fill(0);
  vlt_redout.fill(0);
  vlt_greenout.fill(0);
  vlt_blueout.fill(0);
  ixcursold = iycursold = icount = 0;
}

void change_vlt(std::span<std::int16_t> buffer, const std::int64_t& buffer_length, const std::string& lutfile,
                std::int64_t& ierr) {
  const std::int64_t out = 6, iwin = 1;
  ierr = 0;
  const std::int64_t nx = disp_module_devices.nxpixel[0], ny = disp_module_devices.nypixel[0];
  // The smaller of the stated length and the real one, so that neither can lead to an access past
  // the end of the buffer.
  const std::int64_t room = std::min<std::int64_t>(buffer_length, static_cast<std::int64_t>(buffer.size()));
  if (nx < 1 || ny < 1 || room < ny) {
    write_empty(out);
    write_free(out, "**ERROR: Buffer does not hold one line of the display window (CHANGE_VLT)");
    ierr = 1;
    return;
  }
  std::vector<std::int16_t> wedge;
  ea_alloc(wedge, ny, "DENS", "CHANGE_VLT");
  std::string source(512, ' ');
  getsfile("ds:displib1", source);

  // The strip at the foot of the window that the wedge covers.
  const std::int64_t lengx = std::min({std::lround(double(nx) * 0.0625), std::int64_t{32}, room / ny});
  const std::int64_t first_line = nx - lengx + 1;
  // A view into the caller's buffer, not a copy: nothing else may use this part of it until the
  // strip is written back.
  const auto strip = buffer.first(static_cast<std::size_t>(lengx * ny));
  if (lengx > 0) id_rwindow(first_line, 1, lengx, ny, false, strip, iwin, ierr);

  const std::int64_t numgrey = disp_module_devices.numgrey;
  // Grey values rise from left to right and end at numgrey - 1. With 128 greys the last column
  // gives 128 - 0.50001 = 127.49999, rounded to 127; subtracting exactly 0.5 would round up to
  // 128, one too many.
  for (std::int64_t j = 1; j <= ny; ++j)
    wedge[static_cast<std::size_t>(j - 1)] =
        static_cast<std::int16_t>(std::lround(double(j) * double(numgrey) / double(ny) - 0.50001));
  for (std::int64_t line = first_line; line <= nx; ++line) id_wwindow(line, 1, 1, ny, false, wedge, iwin, ierr);

  std::int64_t status = 0;
  getlut(vlt_red, vlt_green, vlt_blue, lutfile, status);
  if (status != 0) {
    write_empty(out);
    write_free(out, "**ERROR: GETLUT did not terminate correctly (CHANGE_VLT)");
    ierr = status;
    return;
  }
  // Loaded before the question, so the window shows the file's table even when the user declines
  // to change it.
  id_loadlut(vlt_red, vlt_green, vlt_blue, iwin, ierr);
  if (ierr != 0) {
    write_empty(out);
    write_free(out, "**ERROR: ID_LOADLUT did not terminate correctly (CHANGE_VLT)");
    return;
  }

  std::string question = "Interactive changing of look-up table [NO]";
  bool interactive = false;
  answer(question, interactive, 1, source, "CHG");
  if (interactive) {
    question = "Use cursor to change lookup tables [YES]";
    bool cursor = false;
    answer(question, cursor, 1, source, "CRL");
    // Hands over the table as read and not the previous result; the output goes to separate
    // tables, which are the ones loaded.
    auto change = [&](std::int64_t ix, std::int64_t iy) {
      std::int64_t e = 0;
      intlut(vlt_red, vlt_green, vlt_blue, vlt_redout, vlt_greenout, vlt_blueout, ix, iy, e);
      id_loadlut(vlt_redout, vlt_greenout, vlt_blueout, iwin, ierr);
    };
    if (cursor) {
      std::int64_t ix = nx / 2 + 1, iy = ny / 2 + 1;
      id_wcursor(ix, iy, iwin, ierr);
      id_oncursor(iwin, ierr);
      // Forgets the position of an earlier call, which could otherwise pass for a repetition at
      // the first read.
      ixcursold = iycursold = 0;
    }
    bool more = true, typed_before = false;
    while (more) {
      if (cursor) {
        // Positions until the same one comes three times in a row.
        std::int64_t ix = ixcursold > 0 ? ixcursold : nx / 2 + 1;
        std::int64_t iy = iycursold > 0 ? iycursold : ny / 2 + 1;
        std::int64_t failed = 0;
        for (;;) {
          std::int64_t radius = 0;
          id_rcursor(ix, iy, "LUT", radius, iwin, ierr);
          // A display that cannot be read any more would bring the same position for ever.
          failed = ierr != 0 ? failed + 1 : 0;
          if (failed >= kMaxFailedReads) {
            write_empty(out);
            write_free(out, "**ERROR: Cannot read the cursor position (CHANGE_VLT)");
            errline("CHANGE_VLT");
            return;
          }
          coordinates_line("The selected look-up table coordinates are: ", ix, iy);
          // A new position sets icount to 0, its first repetition makes it 1 and goes on reading,
          // the second makes it 2 and ends the loop.
          if (ix == ixcursold && iy == iycursold) {
            ++icount;
            if (icount > 1) break;
            continue;
          }
          ixcursold = ix;
          iycursold = iy;
          icount = 0;
          change(ix, iy);
        }
      } else {
        question = "Give look-up table (screen) coordinates";
        std::int64_t ix = ixcursold, iy = iycursold, third = 0;
        input_i(question, ix, iy, third, 2, source, "LUI");
        // Answers that are not typed by a person (a batch run, an answer file) find the same
        // position and the same YES again each time: the change would repeat for ever.
        if (typed_before && ix == ixcursold && iy == iycursold && unattended()) {
          write_empty(out);
          write_free(out, "**ERROR: The same look-up table coordinates again; the change would repeat for ever");
          write_free(out, "         (CHANGE_VLT)");
          stop_process(1);
        }
        typed_before = true;
        ixcursold = ix;
        iycursold = iy;
        change(ix, iy);
      }
      write_empty(out);
      question = "Do you want to continue [NO]";
      bool again = false;
      answer(question, again, -1, source, "CON");
      if (again) {
        // The old position is kept, so two more reads of it are enough to bring the question back.
        icount = 0;
      } else {
        more = false;
        if (cursor) id_offcursor(iwin, ierr);
      }
    }
  }

  // Puts the image lines back over the wedge, also when the user declined the change.
  if (lengx > 0) id_wwindow(first_line, 1, lengx, ny, false, strip, iwin, ierr);
  if (interactive) {
    write_empty(out);
    coordinates_line("The last look-up table coordinates are: ", ixcursold, iycursold);
    write_empty(out);
    std::int64_t key = 0;
    input_cr("Give \"CR\" or \"ENTER\" to continue", key, source, "");
  }
}

}  // namespace kx
