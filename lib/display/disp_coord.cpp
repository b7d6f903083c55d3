/*
 * Runs a picking loop on display window 1: each cursor read is turned from window pixels into
 * image coordinates, marked on the screen, printed, and written to a PLT file when storing is on.
 * The file is opened before the cursor is switched on, and every exit after that goes through
 * finish, which puts both away. The last position is kept between calls and serves both as the
 * cursor's start and as the sign that the user may want to stop.
 */
#include "display/disp_coord.h"

#include "base/pltlib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uiblib.h"
#include "display/displib2.h"

#include <cmath>
#include <cstdio>

namespace kx {

namespace {
// The last picked window position; the cursor starts there next time.
std::int64_t last_x = 0, last_y = 0;

std::string trimmed(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

void number_line(const char* label, std::int64_t v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%5lld", label, static_cast<long long>(v));
  write_line(6, buf);
}
}  // namespace

void read_coord(const std::string& pltfile, const double& scale, const std::int64_t& iximg, const std::int64_t& iyimg,
                const std::int64_t& location, const std::int64_t& ixorig, const std::int64_t& iyorig,
                const bool& store, std::int64_t& ierr) {
  const std::int64_t out = 6;
  std::string source(512, ' ');
  getsfile("ds:displib1", source);
  const std::int64_t iwin = 1;
  const std::string name = trimmed(pltfile);
  bool storing = false;
  std::int64_t unit = 10;
  if (store) {
    plt_open(unit, name, "APPEND");
    if (unit == 0) {
      write_empty(out);
      write_free(out, "**ERROR: Cannot open PLT coordinates file (READ_COORD)");
      write_free(out, "         File = " + name);
      ierr = 1;
      return;
    }
    write_empty(out);
    write_free(out, "Coordinates are stored in " + name);
  }
  // Whatever ends the picking, the file is closed and the cursor put away.
  auto finish = [&](std::int64_t status, bool cursor_on) {
    if (store) plt_close(unit);
    if (cursor_on) {
      std::int64_t ignored = 0;
      id_offcursor(iwin, ignored);
    }
    ierr = status;
  };

  std::int64_t e = 0;
  id_oncursor(iwin, e);
  if (e != 0) {
    write_empty(out);
    write_free(out, "**ERROR: Cannot initialze cursor (READ_COORD)");
    finish(1, false);
    return;
  }
  write_empty(out);
  write_free(out, "NOTE: You can select as many coordinates as you want.");
  write_free(out, "      If you want to stop selecting coordinates,");
  write_free(out, "      please read the (last) selected point once again.");
  write_free(out, "");

  const std::string colour = disp_module_devices.color3dev != 0 ? "RED" : "INVERSE";
  for (;;) {
    // The first comparison of a call is with the last point of the call before, or (0,0) at
    // program start; if the stop is not confirmed, the repeated point is handled like a new one.
    const std::int64_t before_x = last_x, before_y = last_y;
    std::int64_t iradius = 0;
    id_rcursor(last_x, last_y, "CIRCLE", iradius, iwin, e);
    if (e != 0) {
      write_empty(out);
      write_free(out, "**ERROR: Cannot read coordinates (READ_COORD)");
      finish(1, true);
      return;
    }
    if (last_x == before_x && last_y == before_y) {
      std::string question = "Do you want to stop reading coos [YES]";
      bool yes = false;
      answer(question, yes, 1, source, "SRC");
      if (yes) break;
      write_empty(out);
    }
    // With scale = 0.5, ixorig = 1 and last_x = 101 the offset is 100 / 0.5 = 200, printed as
    // iximg + 200. The casts cut towards zero, so at scale 2 two neighbouring pixels share one
    // image line.
    const std::int64_t dx = static_cast<std::int64_t>(double(last_x - ixorig) / scale);
    const std::int64_t dy = static_cast<std::int64_t>(double(last_y - iyorig) / scale);
    double r = double(iradius) / scale;
    // A radius under one image pixel counts as none: the point is marked instead of circled and
    // goes out with 3 values instead of 5.
    if (r < 1) r = 0;
    if (r != 0) {
      id_drawline(last_x - 2, last_y, last_x + 2, last_y, colour, iwin, e);
      id_drawline(last_x, last_y - 2, last_x, last_y + 2, colour, iwin, e);
      id_drawcirc(last_x, last_y, iradius, colour, iwin, e);
    } else {
      id_markpos(last_x, last_y, colour, iwin, e);
    }
    number_line("   X-coordinate =", iximg + dx);
    number_line("   Y-coordinate =", iyimg + dy);
    if (r != 0) number_line("   Radius =", std::lround(r));
    if (store) {
      write_empty(out);
      df_set("STR", "YES");
      std::string question = "Store these values (YES or NO) or STOP", reply(80, ' ');
      input_char_capital(question, reply, source, "STR");
      const auto a = reply.find_first_not_of(' ');
      const char first = a == std::string::npos ? ' ' : reply[a];
      // storing outlives the round: a reply starting with anything but Y, N or S keeps the last
      // choice, which is no until a first Y.
      if (first == 'Y') storing = true;
      if (first == 'N') storing = false;
      if (first == 'S') break;
      if (storing)
        plt_xwcoos(unit, double(iximg + dx) + 0.5, double(iyimg + dy) + 0.5, double(location), 0.0, r,
                   r != 0 ? 5 : 3);
    }
  }
  finish(0, true);
}

}  // namespace kx
