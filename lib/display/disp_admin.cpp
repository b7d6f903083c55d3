/*
 * Reduces an image of doubles to grey values and writes it to a display window, clips a requested
 * area to an image, and works out where the next image of a series goes. inc_display samples and
 * scales line by line into a block buffer, sending it whenever it is full and once more at the
 * end. screen_adminstration draws nothing: it returns a position, or a status when the user leaves
 * or goes back. Its record of earlier placements sits in three file-level values, so two series
 * must not be mixed without a reset or a new start.
 */
#include "display/disp_admin.h"

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uiblib.h"
#include "display/disp_refusal.h"
#include "display/displib2.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kx {

namespace {

// Grey values held per window write; a block 800 columns wide therefore carries 640000 / 800 = 800
// lines.
constexpr std::int64_t kBlockValues = 640000;

std::int64_t terminal() {
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  return out;
}

}  // namespace

void inc_display(const std::int64_t& /*unused*/, std::span<const double> image, const Idat& header,
                 const std::int64_t& iwin, std::int64_t& ixorig, std::int64_t& iyorig, const bool& clear,
                 double& scale, std::int64_t& ierr) {
  ierr = 0;
  std::int64_t nx = 0, ny = 0;
  get_idat_img_size_2d(header, nx, ny);
  if (ixorig < 1) ixorig = 1;
  if (iyorig < 1) iyorig = 1;
  // A window number outside 1 to 10 gets size 0 by 0, and since the origin is at least 1 by now,
  // the origin test rejects it without the arrays being read.
  const std::int64_t wx = iwin >= 1 && iwin <= 10 ? disp_module_devices.nxpixel[iwin - 1] : 0;
  const std::int64_t wy = iwin >= 1 && iwin <= 10 ? disp_module_devices.nypixel[iwin - 1] : 0;
  const std::int64_t out = terminal();
  if (nx < 1 || ny < 1 || static_cast<std::int64_t>(image.size()) < nx * ny) {
    write_empty(out);
    write_free(out, "**ERROR: No image of that size to display (INC_DISPLAY)");
    ierr = 1;
    return;
  }
  if (ixorig > wx || iyorig > wy) {
    write_empty(out);
    write_free(out, "**ERROR: Image origin outside the display window (INC_DISPLAY)");
    ierr = 1;
    return;
  }

  double avdens = 0, sigma = 0, dmin = 0, dmax = 0;
  get_idat_statistics(header, avdens, sigma, dmin, dmax);
  if (dmin == 0 && dmax == 0) {
    const auto [lo, hi] = std::minmax_element(image.begin(), image.begin() + nx * ny);
    dmin = *lo;
    dmax = *hi;
  }

  // The room left from the origin, at least 1 after the tests above and never more than the image
  // itself, so f is at least 1 and small images are not enlarged. With wx = 1000, ixorig = 201 and
  // nx = 1600, ax is 800 and the lines ask for f = 2; the larger step of the two directions wins,
  // which keeps the proportions.
  const std::int64_t ax = std::min(wx, nx + ixorig - 1) - ixorig + 1;
  const std::int64_t ay = std::min(wy, ny + iyorig - 1) - iyorig + 1;
  const double f = std::max(double(nx) / double(ax), double(ny) / double(ay));
  scale = 1.0 / f;
  std::int64_t block_cols = f == 1.0 ? ny : std::lround(double(ny) / f);
  block_cols = std::clamp<std::int64_t>(block_cols, 1, ay);
  const std::int64_t block_lines = std::max<std::int64_t>(1, kBlockValues / block_cols);

  if (clear) {
    std::int64_t ignored = 0;
    id_clear(iwin, ignored);
  }
  std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockValues), 0);

  const std::int64_t numgrey = disp_module_devices.numgrey;
  const std::int64_t top = numgrey - 1;
  // Maps a density to 0 .. top. Data whose range is already 0 to top are only rounded, a flat
  // image becomes middle grey instead of dividing by zero, and the rest is stretched: with 256
  // greys and a range of -1 to 3, the value 1 gives 0.5 * 255 = 127.5, rounded to 128.
  auto grey = [&](double v) -> std::int16_t {
    std::int64_t g = 0;
    if (dmin == 0 && dmax == double(top))
      g = std::llround(v);
    else if (dmax == dmin)
      g = top / 2;
    else
      g = std::llround((v - dmin) / (dmax - dmin) * double(top));
    // Header statistics may be narrower than the data, so values outside them are held at the
    // ends; the inner maximum keeps the limits in order when numgrey is 0.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(g, 0, std::max<std::int64_t>(top, 0)));
  };

  std::int64_t bx = ixorig, collected = 0;
  auto flush = [&]() {
    if (collected == 0) return;
    id_wwindow(bx, iyorig, collected, block_cols, false,
               std::span<std::int16_t>(block).first(static_cast<std::size_t>(collected * block_cols)), iwin, ierr);
    if (ierr != 0) {
      write_free(out, "**ERROR: Cannot display image (ID_WWINDOW)");
    }
    bx += collected;
    collected = 0;
  };

  // The source lines 1, 1 + F, 1 + 2F, ... down to the window's bottom edge; in each, one sample a
  // column of the block.
  const std::int64_t sample_lines = static_cast<std::int64_t>((double(nx) - 1.0 + f) / f);
  for (std::int64_t l = 0; l < sample_lines; ++l) {
    if (ixorig + l > wx) break;
    if (collected == block_lines) flush();
    const std::int64_t src_line = std::clamp<std::int64_t>(std::llround(1.0 + double(l) * f), 1, nx);
    std::int16_t* row = block.data() + collected * block_cols;
    for (std::int64_t c = 0; c < block_cols; ++c) {
      const std::int64_t src_col = std::clamp<std::int64_t>(std::llround(1.0 + double(c) * f), 1, ny);
      row[c] = grey(image[static_cast<std::size_t>((src_line - 1) * ny + src_col - 1)]);
    }
    ++collected;
  }
  flush();
}

void check_img_params(const std::int64_t& ixstart, const std::int64_t& iystart, const std::int64_t& ixend,
                      const std::int64_t& iyend, std::int64_t& ixs, std::int64_t& iys, std::int64_t& ixe,
                      std::int64_t& iye, std::int64_t& nxs, std::int64_t& nys, const std::int64_t& ixlp,
                      const std::int64_t& iylp) {
  // Starts are raised to 1 but not limited to the image, so an area beyond the edge shows in the
  // counts: start 120 in an image of 100 lines gives nxs = 100 - 120 + 1 = -19.
  ixs = ixstart <= 0 ? 1 : ixstart;
  iys = iystart <= 0 ? 1 : iystart;
  ixe = std::min<std::int64_t>(ixend <= 0 ? 99999 : ixend, ixlp);
  iye = std::min<std::int64_t>(iyend <= 0 ? 99999 : iyend, iylp);
  nxs = ixe - ixs + 1;
  nys = iye - iys + 1;
}


namespace {
// The row of images being filled: width of the image placed last, lowest line used so far in
// the row, last column of the image that reached it.
std::int64_t loldypr = 0, maxxold = 0, maxyold = 0;

std::string first_word(std::string s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  s = s.substr(a);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

void screen_adminstration_reset() { loldypr = maxxold = maxyold = 0; }

void screen_adminstration(bool& cont, bool& newstart, std::int64_t& ixpos, std::int64_t& iypos, const std::int64_t& nx,
                          const std::int64_t& ny, std::int64_t& icur, const std::int64_t& ifirst, std::int64_t& ipage,
                          std::int64_t& iprev, std::int64_t& igrant, const bool& back, std::int64_t& istat) {
  const std::int64_t out = 6;
  std::string source(512, ' ');
  getsfile("ds:displib1", source);
  istat = 0;
  const std::int64_t wx = disp_module_devices.nxpixel[0], wy = disp_module_devices.nypixel[0];
  auto fits = [&] { return iypos + ny - 1 <= wy && ixpos + nx - 1 <= wx; };

  bool granted = false;
  if (newstart) {
    loldypr = maxyold = iypos - 1;
    maxxold = ixpos - 1;
    newstart = false;
  } else if (cont) {
    // Moves on by the columns of the image placed last, while the line stays. Images of 400 lines
    // by 300 columns in a 1000 by 1000 window go to (1,1), (1,301), (1,601), then (401,1).
    iypos += loldypr;
  } else {
    ixpos = iypos = 1;
    maxxold = maxyold = 0;
    // Granted without the fit test, so an image larger than the window still gets (1,1).
    granted = true;
  }

  if (!granted) {
    if (fits()) {
      granted = true;
    } else if (nx > 0 && (maxxold - ixpos + 2) / (2 * nx) >= 1 && maxyold + ny <= wy) {
      // The row is at least two such images high and has columns left beside its tallest one, so
      // the image goes one place down in that row. With maxxold = 800, ixpos = 1 and nx = 400 the
      // quotient is 801 / 800 = 1 and ixpos becomes 401.
      ixpos += nx;
      iypos = maxyold + 1;
      granted = true;
    } else {
      maxyold = 0;
      if (maxxold + nx <= wx) {
        ixpos = maxxold + 1;
        iypos = 1;
        granted = true;
      }
    }
  }

  if (!granted) {
    // The window is full: how to go on.
    maxxold = maxyold = 0;
    ixpos = iypos = 1;
    write_empty(out);
    if (!(nx > wx / 2 && ny > wy / 2)) write_free(out, "No more space for this image in DISPLAY window");
    bool new_point = false;
    while (!granted && !new_point) {
      const bool previous = ipage != ifirst;
      std::vector<std::string> options = {"NEXT_AT_UPPER_LEFT"};
      if (previous) options.push_back("PREVIOUS_AT_UPPER_LEFT");
      options.push_back("SPECIFY_NEXT_STARTING_POINT");
      if (back) options.push_back("BACK_TO_DISPLAY_SETTINGS");
      options.push_back("EXIT_DISPLAY");
      options.push_back("");
      const std::string code = previous ? "OPTION_ALL1" : "OPTION_ALL2";
      df_set("OPTION_ALL1", "NEXT");
      df_set("OPTION_ALL2", "NEXT");
      std::string question = "How to continue DISPLAY", choice(80, ' ');
      inputop(question, options, "NEXT", choice, source, code);
      const std::string c = first_word(choice);
      if ((back && starts(c, "B")) || starts(c, "ST")) {
        ixpos = iypos = 1;
        loldypr = maxxold = maxyold = 0;
        istat = 3;
        return;
      }
      if (starts(c, "E")) {
        istat = 2;
        return;
      }
      if (starts(c, "N")) {
        ipage = icur;
        write_empty(out);
        ixpos = iypos = 1;
        maxxold = maxyold = 0;
        granted = true;
      } else if (starts(c, "P") && icur != iprev && ipage != ifirst) {
        // Images of this size per page: 400 by 300 in 1000 by 1000 gives 3 * 2 = 6, so a page that
        // began at 13 goes back to 7, but not before ifirst. Setting iprev to the same number bars
        // a second PREVIOUS while that image is still the current one.
        const std::int64_t k = (ny > 0 && nx > 0) ? (wy / ny) * (wx / nx) : 0;
        const std::int64_t start = std::max(ipage - k, ifirst);
        iprev = ipage = icur = start;
        istat = 4;
        return;
      } else if (starts(c, "SP")) {
        new_point = true;
      } else {
        // A false return ends the asking and goes on as if a new starting point had been chosen.
        if (disp_option_refused(choice, code, "NEXT", "SCREEN_ADMINSTRATION"))
          write_empty(out);
        else
          new_point = true;
      }
    }
    if (new_point) {
      ipage = icur;
      bool cursor = false;
      for (;;) {
        std::vector<std::string> options = {"CURSOR", "COORDINATES", ""};
        std::string question = "How to give the new start position", choice(80, ' ');
        inputop(question, options, "COORDINATES", choice, source, "MODE_COORD");
        const std::string c = first_word(choice);
        if (starts(c, "CO") || starts(c, "CU")) {
          cursor = starts(c, "CU");
          break;
        }
        if (!disp_option_refused(choice, "MODE_COORD", "COORDINATES", "SCREEN_ADMINSTRATION")) break;
      }
      for (;;) {
        if (cursor) {
          std::int64_t ierr = 0;
          id_oncursor(1, ierr);
          if (ierr != 0) {
            write_empty(out);
            write_free(out, "**ERROR: Cannot initialise cursor (ID_ONCURS)");
            istat = 1;
            return;
          }
          write_free(out, "Need top left starting point");
          std::int64_t radius = 0;
          id_rcursor(ixpos, iypos, "COORD", radius, 1, ierr);
          if (ierr != 0) {
            write_empty(out);
            write_free(out, "**ERROR: Cannot read cursor position(ID_RCURSOR)");
            istat = 1;
            return;
          }
          id_offcursor(1, ierr);
        } else {
          std::string question = "X,Y coordinates of new start position";
          std::int64_t third = 0;
          input_i(question, ixpos, iypos, third, 2, source, "START_COORD");
        }
        loldypr = maxxold = 0;
        if (fits() && ixpos >= 1 && iypos >= 1) break;
        write_empty(out);
        write_free(out, "**ERROR: No more space to display image");
        write_free(out, "         Please correct starting point");
        write_empty(out);
        // A point that never fits would be asked for ever from an answer file or in a batch run:
        // the dialogue's rule for a refused answer decides whether it is asked again.
        if (!disp_answer_refused("START_COORD", "SCREEN_ADMINSTRATION")) {
          istat = 1;
          return;
        }
      }
    }
  }

  cont = true;
  newstart = false;
  igrant = 0;
  loldypr = ny;
  // An image reaching at least as far as the row's lowest line moves the records; a shorter one
  // leaves them, and the second placement rule can then use the space it left.
  if (ixpos + nx - 1 >= maxxold) {
    maxxold = ixpos + nx - 1;
    maxyold = iypos + ny - 1;
  }
}

}  // namespace kx
