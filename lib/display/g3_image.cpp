// Plot device 3: the plot as images of the suite's format; devices 4 to 7: placeholders.
#include "display/g3_image.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_checks.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "display/displib1.h"
#include "display/graphlib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/dadadulib.h"

namespace kx {

// Draws into a plane of reals in memory and writes that plane to an image file, one location per
// page. Lines, polylines and the point entry end in g3_point, which changes single pixels and
// marks the plane as not yet written. Clear, flush and end call g3_dump when ldump says that the
// plane still has to go out. All entries share the one plot_module_g3_image, so there is a single
// image plot at a time, and the start must have opened the file and allocated the plane before
// drawing has an effect.
PlotG3Image plot_module_g3_image;

namespace {
PlotG3Image& g3 = plot_module_g3_image;

// Largest number of lines or pixels per line of a plot image.
constexpr std::int64_t kMaxPlotSide = 16384;

std::string trimmed_name(const std::string& s) {
  return s.substr(0, static_cast<std::size_t>(len_ch(s)));
}

// Slots of an open pair's header: header blocks per location and the header unit.
constexpr std::int64_t kSlotNblocks = 4;
constexpr std::int64_t kSlotNumhead = 97;

// True when the output file already holds a header for location loc.
bool location_stored(std::int64_t loc) {
  // Location loc exists when the file reaches to the end of its header: with 2 blocks per header,
  // location 3 needs 3 * 2 * 256 = 1536 words. A block count of 0 is taken as 1.
  std::int64_t words = 0;
  get_size_of_open_file(g3.idat1.idat(kSlotNumhead), words);
  const std::int64_t blocks = std::max<std::int64_t>(g3.idat1.idat(kSlotNblocks), 1);
  return loc >= 1 && words >= loc * blocks * 256;
}

// The zero fill matters to g3_dump, which merges with this buffer unread when the location is not
// stored yet. A failed allocation goes to ea_buf with the names of buffer and routine.
std::vector<double> allocate(std::int64_t n, const char* buffer, const char* routine) {
  try {
    return std::vector<double>(static_cast<std::size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    ea_buf(n, buffer, routine);
  }
}
}  // namespace

void g3_init(std::int64_t& /*ndev*/, std::int64_t& ilowx, std::int64_t& ilowy,
             std::int64_t& ihighx, std::int64_t& ihighy, double& standasp, std::int64_t& ixcharw,
             std::int64_t& iycharw, std::int64_t& ncolors, bool& hard_copy, bool& iwindev,
             std::int64_t& idevword, std::int64_t& /*ichan*/) {
  std::string source(512, ' ');
  getsfile("plot:g3_image", source);
  standasp = 1.0;
  idevword = 0;
  ncolors = 3;
  hard_copy = false;
  iwindev = false;

  std::string question = "Output file, image loc#s";
  std::string name(512, ' ');
  std::int64_t first = 0, last = 0;
  bool dflt = false;
  readfil(question, name, first, last, dflt, source, "OUT3");

  std::int64_t lines = 512, pixels = 768, unused = 0;
  for (;;) {
    question = "Image dimensions X,Y [512,768]";
    input_i(question, lines, pixels, unused, 2, source, "SIZ");
    std::int64_t changed = 0;
    bool again = false;
    uib_check_minmax_int(lines, 1, "SIZ", 64, kMaxPlotSide, changed, again);
    if (again) continue;
    // An answer without a usable second number gives a square plane. This has to come before the
    // check, whose lower limit is 1.
    if (pixels < 1) pixels = lines;
    // The plane is held in memory: its lines are bounded as well.
    uib_check_minmax_int(pixels, 1, "SIZ", 1, kMaxPlotSide, changed, again);
    if (!again) break;
  }

  g3.ixlp1 = lines;
  g3.iylp1 = pixels;
  // A fresh header, so that nothing of an earlier plot's file is carried into this one.
  g3.idat1 = Idat{};
  put_idat_img_size_2d(g3.idat1, lines, pixels);
  std::int64_t lbuf = 0;
  g3.type1 = "REAL";
  g3.status1 = "UNKNOWN ";
  g3.num1 = 0;
  openim(g3.num1, trimmed_name(name), g3.idat1, lbuf, g3.status1, g3.type1);
  // openim tells failure by a unit of 0. No plane is allocated on this path, and g3_dump gives up
  // at once while num1 is 0.
  if (g3.num1 == 0) {
    write_empty(6);
    write_free(6, "**ERROR: Cannot open output file (G3_INIT)");
    write_free(6, "         File = " + trimmed_name(name));
    closeim(g3.num1, g3.idat1);
    errline("G3_PSM");
    return;
  }
  bool is_complex = false;
  checkup(first, last, g3.idat1, g3.type1, is_complex);
  // The location may still be 0 here; g3_dump raises it to 1 before writing.
  g3.imn1 = first;
  g3.ldump = false;
  g3.ll_dens1_g3 = g3.ixlp1 * g3.iylp1;
  g3.dens1 = allocate(g3.ll_dens1_g3, "DENS1", "SUBROUTINE G3_INIT");

  ilowx = 1;
  ilowy = 1;
  ihighx = g3.ixlp1;
  ihighy = g3.iylp1;
  // The character size grows with the smaller side, up to a factor of 3: 512 by 768 gives min(4,
  // 6, 3) = 3 and so 18 by 15, while 128 by 128 gives 6 by 5.
  const std::int64_t f = std::min({g3.ixlp1 / 128, g3.iylp1 / 128, std::int64_t{3}});
  ixcharw = 6 * f;
  iycharw = 5 * f;
  d_g_res.display_reserved = false;
  d_g_res.graphics_reserved = true;
}

void g3_point(std::int64_t ix, std::int64_t iy, std::int64_t icolor, std::int64_t&) {
  // Kept even for a point that is dropped below. The last colour decides whether g3_dump merges
  // with the stored page and whether g3_flush writes at all.
  g3.icolor = icolor;
  // Positions outside the plane (lines are clipped only to the window, polylines not at all)
  // are dropped.
  if (ix < 1 || ix > g3.ixlp1 || iy < 1 || iy > g3.iylp1 || g3.dens1.empty()) return;
  // The plane is stored line by line: with 768 pixels per line, position (2, 3) is element 768 + 3
  // - 1 = 770.
  double& v = g3.dens1[static_cast<std::size_t>((ix - 1) * g3.iylp1 + iy - 1)];
  v = (icolor == 1) ? -1.0 : v - 1.0;
  g3.ldump = false;
  g3.drawn = true;
}

// err weighs the steps made in x against those in y: below 0 the next step goes along y, otherwise
// along x. From (1, 1) to (3, 2) it visits (1, 1), (2, 1), (2, 2), (3, 2), which is dx + dy + 1
// points. The start value -1 for dx = 0 keeps a line along y from ever stepping in x. Equal ends
// give one point.
void ig_xline(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
              std::int64_t& ichan) {
  std::int64_t x = ix1, y = iy1;
  const std::int64_t sx = (ix2 > ix1) - (ix2 < ix1), sy = (iy2 > iy1) - (iy2 < iy1);
  const std::int64_t dx = std::abs(ix2 - ix1), dy = std::abs(iy2 - iy1);
  std::int64_t err = dx == 0 ? -1 : 0;
  for (;;) {
    ig_point(x, y, ichan);
    if (x == ix2 && y == iy2) return;
    if (err < 0) {
      err += dx;
      y += sy;
    } else {
      x += sx;
      err -= dy;
    }
  }
}

// Mode and colour are not passed on, since ig_point takes the colour from ig_com.
void g3_line(std::int64_t ix1, std::int64_t iy1, std::int64_t ix2, std::int64_t iy2,
             std::int64_t, std::int64_t, std::int64_t& ichan) {
  ig_xline(ix1, iy1, ix2, iy2, ichan);
}

void g3_poly(std::span<const double> x, std::span<const double> y, std::int64_t n, std::int64_t,
             std::int64_t, std::int64_t& ichan) {
  // An inner vertex is the end of one segment and the start of the next, so it is plotted twice
  // and counts 2 in an accumulating colour.
  for (std::int64_t i = 0; i + 1 < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    ig_xline(static_cast<std::int64_t>(x[k]), static_cast<std::int64_t>(y[k]),
             static_cast<std::int64_t>(x[k + 1]), static_cast<std::int64_t>(y[k + 1]), ichan);
  }
}

void g3_char(std::int64_t ix, std::int64_t iy, char c, std::int64_t, std::int64_t& ichan) {
  drawachar(ix, iy, c, ichan);
}

// Writes the plane to location imn1 and leaves the plane in memory; erasing it is up to the
// caller. ierr becomes 1 when no file is open or when reading or writing fails, and ldump and
// drawn then keep their values.
void g3_dump(std::int64_t& ierr) {
  ierr = 0;
  if (g3.num1 == 0) { ierr = 1; return; }
  std::vector<double> dens2 = allocate(g3.ll_dens1_g3, "DENS2", "SUBROUTINE G3_DUMP");
  const std::int64_t np = g3.ixlp1 * g3.iylp1;
  // Accumulated drawing is merged with the page stored at the location; a plane that nothing
  // was drawn on since is written as it stands (an empty page has nothing to merge).
  // A location the file does not hold yet has nothing drawn on it: the plot merges with zeros.
  if (g3.icolor != 1 && g3.drawn) {
    const std::int64_t loc = std::max<std::int64_t>(g3.imn1, 1);
    Idat stored = g3.idat1;
    std::string type(4, ' '), name, history;
    // The calls report failure by setting the unit to 0. They get a copy, so that g3.num1 survives
    // and g3_exit can still close the file.
    std::int64_t num = g3.num1;
    if (location_stored(loc)) getplane(num, stored, loc, dens2, type, name, history);
    if (num == 0) {
      write_empty(6);
      write_free(6, "**ERROR: Cannot read axis already stored in output file (G3_DUMP)");
      ierr = 1;
      return;
    }
    // d is the depth of the darkest pixel but at least 1, so the division is defined on an empty
    // plane too. With a minimum of -4, pixels of -4 and -1 become -1 and -0.25. Stored pixels of
    // -1 or below win over the new drawing.
    const double m = *std::min_element(g3.dens1.begin(), g3.dens1.begin() + np);
    const double d = std::abs(std::min(-1.0, m));
    for (std::int64_t j = 0; j < np; ++j) {
      const auto k = static_cast<std::size_t>(j);
      g3.dens1[k] = dens2[k] <= -1.0 ? dens2[k] : g3.dens1[k] / d;
    }
  }
  const std::string history(228, ' ');
  std::string progdat = "PLOT";
  std::string image_name = "PLOT OUTPUT";
  g3.imn1 = std::max<std::int64_t>(g3.imn1, 1);
  std::int64_t num = g3.num1;
  dumplane(num, g3.idat1, g3.imn1, progdat, g3.status1, history, g3.dens1, g3.type1, image_name);
  if (num == 0) {
    write_empty(6);
    write_free(6, "**ERROR: Cannot write plot to output file (G3_DUMP)");
    ierr = 1;
    return;
  }
  g3.ldump = true;
  g3.drawn = false;
}

// Writes the page unless that has been done, then moves on to the next location. A page without
// any drawing is written too, so a clear takes up a location in either case.
void g3_clearw(std::int64_t&) {
  if (!g3.ldump) {
    std::int64_t ierr = 0;
    g3_dump(ierr);
  }
  std::fill(g3.dens1.begin(), g3.dens1.end(), 0.0);
  g3.ldump = false;
  g3.drawn = false;
  g3.imn1 += 1;
}

void g3_flush(std::int64_t& ichan) {
  // Only drawing in colour 1 is written at a flush. Accumulated drawing stays in the plane until a
  // clear or the end, because its scale depends on the whole page.
  if (g3.ldump || g3.icolor != 1) return;
  std::int64_t ierr = 0;
  g3_dump(ierr);
  // The plane is emptied next, so it must count as written: otherwise a clear or end right after
  // the flush would put an empty plane over the page.
  g3.ldump = true;
  std::fill(g3.dens1.begin(), g3.dens1.end(), 0.0);
  if (ierr != 0) ichan = 0;
}

void g3_exit(std::int64_t& ichan) {
  std::int64_t ierr = 0;
  // The last page has to go out before the file is closed and the plane released.
  if (!g3.ldump) g3_dump(ierr);
  if (g3.num1 != 0) closeim(g3.num1, g3.idat1);
  g3.num1 = 0;
  g3.dens1.clear();
  g3.dens1.shrink_to_fit();
  d_g_res.display_reserved = false;
  d_g_res.graphics_reserved = false;
  if (ierr != 0) ichan = 0;
}

void gx_placeholder_init(std::int64_t ndevice, std::int64_t& ichan) {
  write_empty(6);
  write_free(6, "**ERROR: Display device #" + std::to_string(ndevice) + " not implemented");
  write_empty(6);
  ichan = 0;
  // initgraf hands this number back to its caller, which is how the failed start is seen there.
  ig_com.ndev = 0;
}

void gx_placeholder(std::int64_t& ichan) { ichan = 0; }

}  // namespace kx
