/*
 * Stores a rectangle of a display window as one REAL image in a pair of header and data files. The
 * dialogue comes first and only collects the name, title, locations and corners; the save then
 * checks them, chooses between a new pair, a replacement and an extension, copies the window in
 * blocks of whole lines and writes the header after the last line. Window sizes and the transfer
 * limit come from the shared disp_module_devices, and a failed read or write is undone before ierr
 * becomes 1. The tile arithmetic at the end stands apart from the save.
 */
#include "display/disp_save.h"

#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "display/displib2.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace kx {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kOut = 6;

std::string trimmed(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// The path of one member of the pair as the pair routines name it (logical names resolved, the
// extension put in place of any other).
std::string member_path(const std::string& file, std::string_view ext) {
  // The buffers are filled with blanks and made longer than the name because the called routines
  // write into them. An empty result means that no path could be formed, and saveimag then treats
  // the pair as not existing.
  std::string resolved(std::max<std::size_t>(512, 2 * file.size()), ' ');
  lognames(file, resolved);
  lefttext(resolved);
  std::string named(resolved.size() + 8, ' ');
  std::int64_t ierr = 0;
  defext(trimmed(resolved), named, ext, ierr);
  return ierr == 0 ? trimmed(named) : std::string();
}

// file_size returns the largest possible value on an error; turning it into 0 keeps a missing file
// from looking as if it had grown when a failed save compares sizes.
std::uintmax_t size_or_zero(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

}  // namespace

// done works as a switch between two calls: with false the questions are asked and it becomes
// true, with true it is only set back to false. A caller that loops on it thus gets one set of
// questions a round.
void ask_save(bool& done, std::string& filename, std::string& title, std::int64_t& iloc1, std::int64_t& iloc2,
              std::int64_t& ixstart, std::int64_t& iystart, std::int64_t& ixend, std::int64_t& iyend,
              const std::int64_t& iwin, std::int64_t& ierr) {
  if (done) {
    done = false;
    return;
  }
  done = true;
  std::string source(512, ' ');
  getsfile("display:displib1", source);
  ierr = 0;
  // An unknown window number falls back to the sizes of window 1 here; it is saveimag that refuses
  // it.
  const std::int64_t w = iwin >= 1 && iwin <= 10 ? iwin - 1 : 0;
  const std::int64_t wx = disp_module_devices.nxpixel[w], wy = disp_module_devices.nypixel[w];

  std::string question = "Output file, image loc#s";
  bool def = false;
  readfil(question, filename, iloc1, iloc2, def, source, "MON");
  question = "Give TITLE (NAME) to the image (80 chars.)";
  input_char(question, title, source, "TITL");
  question = "Store the whole display window [YES]";
  bool whole = false;
  answer(question, whole, 1, source, "WHL");
  if (whole) {
    ixstart = iystart = 1;
    ixend = wx;
    iyend = wy;
  } else {
    question = "Use cursor to position on screen [YES]";
    bool cursor = false;
    answer(question, cursor, 1, source, "CRS");
    if (cursor) {
      std::int64_t e = 0, radius = 0;
      id_oncursor(iwin, e);
      write_empty(kOut);
      write_free(kOut, " Need upper left coordinates.");
      id_rcursor(ixstart, iystart, "RECT_START", radius, iwin, e);
      if (e != 0) write_free(kOut, " **ERROR in ID_RCURSOR");
      write_empty(kOut);
      write_free(kOut, " Need lower right coordinates.");
      // The second corner starts from the first one, so the cursor begins the end of the rectangle
      // where its start was set.
      ixend = ixstart;
      iyend = iystart;
      id_rcursor(ixend, iyend, "RECT_END", radius, iwin, e);
      if (e != 0) write_free(kOut, " **ERROR in ID_RCURSOR");
      id_offcursor(iwin, e);
    } else {
      std::int64_t third = 0;
      question = "X and Y coor. of upper left startpoint";
      input_i(question, ixstart, iystart, third, 2, source, "BEG");
      question = "X and Y coor. of lower right endpoint";
      input_i(question, ixend, iyend, third, 2, source, "STP");
    }
    ixstart = std::max<std::int64_t>(ixstart, 1);
    iystart = std::max<std::int64_t>(iystart, 1);
  }
  // Only the window edges are enforced here, not the order of the corners. A start at 600 in a
  // window of 512 lines leaves the end at 512, which saveimag sees as 512-600+1 = -87 lines and
  // refuses.
  ixend = std::min(ixend, wx);
  iyend = std::min(iyend, wy);
}

void saveimag(std::span<std::int16_t> buffer, const std::string& filename, const std::string& title,
              std::int64_t& iloc1, std::int64_t& iloc2, const std::int64_t& ixstart, const std::int64_t& iystart,
              const std::int64_t& ixend, const std::int64_t& iyend, const std::int64_t& iwin, std::int64_t& ierr) {
  const std::string name = trimmed(filename);
  const std::int64_t ixlp = ixend - ixstart + 1, iylp = iyend - iystart + 1;
  // Prints the message and sets ierr but does not leave saveimag, so each call is followed by a
  // return.
  auto cannot = [&](std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const auto& l : lines) write_free(kOut, l);
    write_free(kOut, "         Cannot save monitor image (SAVEIMAG)");
    ierr = 1;
  };
  // Both locations are corrected in the caller's variables. Only iloc1 is written; iloc2 is merely
  // kept from falling below it.
  iloc1 = std::max<std::int64_t>(iloc1, 1);
  iloc2 = std::max(iloc2, iloc1);

  const std::int64_t w = iwin >= 1 && iwin <= 10 ? iwin - 1 : -1;
  const std::int64_t maxblk = disp_module_devices.maxblk;
  // Has to come before the block size is worked out, which divides by iylp, and before w is used
  // as an index.
  if (ixlp < 1 || iylp < 1 || w < 0) {
    cannot({"**ERROR: Nothing to save: empty rectangle or unknown window", "         File = " + name});
    return;
  }
  // Whole lines that fit both the device's limit and the buffer. With 1000 columns, a maxblk of
  // 4000 and a buffer of 10000, the smaller of 4 and 10 gives blocks of 4 lines; a line longer
  // than either gives 0 and is refused.
  const std::int64_t block_lines = std::min<std::int64_t>(
      {ixlp, maxblk / iylp, static_cast<std::int64_t>(buffer.size()) / iylp});
  if (block_lines < 1) {
    cannot({"**ERROR: Transfer buffer does not hold one line of the rectangle", "         File = " + name});
    return;
  }

  // What is there before the save, so that a failed save leaves the pair as it found it.
  const std::string hed = member_path(name, kPairHeaderExtension), img = member_path(name, kPairDataExtension);
  std::error_code ec;
  // Both members have to be there; a lone header or data file counts as no pair, and the save then
  // writes under the final name directly.
  const bool existed = !hed.empty() && fs::exists(hed, ec) && fs::exists(img, ec);
  std::int64_t kind = 0, ox = 0, oy = 0, oz = 0, o4 = 0, o5 = 0, count = 0;
  std::string otype(4, ' ');
  if (existed) get_korvex_file_basics(name, kind, ox, oy, oz, o4, o5, otype, count);
  // A later location of a pair that holds images of this size is added to it (or replaces
  // the image there); anything else writes a new pair.
  const bool extend = existed && iloc1 > 1 && count > 0;
  if (extend && (ox != ixlp || oy != iylp || trimmed(otype) != "REAL" || oz > 1)) {
    cannot({"**ERROR: Dimensions of old image(s) in output file", "         and new images must be the same",
            "         File = " + name});
    return;
  }
  // Keeps the locations without gaps: asking for 7 in a pair that holds 3 images writes location
  // 4, and the caller sees the changed number.
  if (extend && iloc1 > count + 1) {
    iloc1 = count + 1;
    iloc2 = std::max(iloc2, iloc1);
  }
  const std::uintmax_t old_hed = extend ? size_or_zero(hed) : 0, old_img = extend ? size_or_zero(img) : 0;

  // A pair that is replaced is written under a name of its own first and takes the old pair's
  // place only once the save is complete, so that a failed save leaves the old pair as it was.
  const bool replace = existed && !extend;
  std::string target = name, target_hed = hed, target_img = img;
  if (replace) {
    // Built from the resolved header path, so the temporary pair lies in the same directory as the
    // old one and can be renamed over it. The process number keeps two running programs apart.
    target = hed.substr(0, hed.size() - kPairHeaderExtension.size()) + "_saving" + std::to_string(::getpid());
    target_hed = target + std::string(kPairHeaderExtension);
    target_img = target + std::string(kPairDataExtension);
  }

  Idat idat;
  put_idat_img_size_2d(idat, ixlp, iylp);
  std::int64_t lbuf = -1, num = 0;
  std::string type = "REAL";
  openim(num, target, idat, lbuf, extend ? "OLD" : "UNKNOWN", type);
  if (num == 0) {
    cannot({"**ERROR: Cannot open output file to save image", "         File = " + name});
    return;
  }
  // Every failure branch below puts this number back into num before abandon, which needs it to
  // close the pair.
  const std::int64_t handle = num;  // the pair routines clear num when they fail
  // Every failure from here on: the pair closed, and removed when this save made it, or cut
  // back to its old locations when the save extended it.
  auto abandon = [&](std::initializer_list<std::string> lines) {
    if (extend) idat.idat(1) = 1;  // the count stays what the first header says
    closeim(num, idat);
    if (!extend) {
      fs::remove(target_hed, ec);
      fs::remove(target_img, ec);
    } else {
      // Cut only when the file has grown, because resize_file would fill a shorter file up with
      // zeros.
      if (size_or_zero(hed) > old_hed) fs::resize_file(hed, old_hed, ec);
      if (size_or_zero(img) > old_img) fs::resize_file(img, old_img, ec);
    }
    cannot(lines);
  };

  std::vector<double> line;
  ea_alloc(line, iylp, "DENS2", "DISPLAY/SAVEIMAG");
  std::string rtype(4, ' '), rname(80, ' '), rhistory(228, ' ');
  // Besides preparing the header of location iloc1 this fills rhistory, which is handed on to
  // wdatim after the last line.
  rdatim(num, idat, iloc1, true, true, rtype, rname, rhistory);
  if (num == 0) {
    num = handle;
    abandon({"**ERROR: Cannot get header record with RDATIM", "         File = " + name});
    return;
  }
  marktime(kOut, "Now reading and saving the display window");

  std::int64_t e = 0;
  if (ixstart != 1 || iystart != 1 || ixend != disp_module_devices.nxpixel[w] ||
      iyend != disp_module_devices.nypixel[w]) {
    id_drawbox(ixstart, iystart, ixend, iyend, disp_module_devices.color3dev != 0 ? "RED" : "INVERSE", iwin, e);
  }

  // Starting from the infinities lets the first pixel set both limits, whatever its value.
  double dmin = std::numeric_limits<double>::infinity(), dmax = -std::numeric_limits<double>::infinity();
  std::int64_t lineno = 0;
  for (std::int64_t top = ixstart; top <= ixend; top += block_lines) {
    // The last block may be shorter: 10 lines in blocks of 4 are read as 4, 4 and 2.
    const std::int64_t n = std::min(block_lines, ixend - top + 1);
    const auto block = buffer.first(static_cast<std::size_t>(n * iylp));
    id_rwindow(top, iystart, n, iylp, false, block, iwin, e);
    if (e != 0) {
      num = handle;
      abandon({"**ERROR: Cannot read display window (line) with ID_RWINDOW"});
      return;
    }
    for (std::int64_t k = 0; k < n; ++k) {
      ++lineno;
      std::int64_t first = 0, last = 0;
      newlin(lineno, idat, first, last);
      for (std::int64_t j = 0; j < iylp; ++j) {
        const double v = block[static_cast<std::size_t>(k * iylp + j)];
        // newlin says where in the buffer this line begins, counted from 1, hence the -1. The
        // pixels become doubles here, as line holds doubles.
        line[static_cast<std::size_t>(first - 1 + j)] = v;
        dmin = std::min(dmin, v);
        dmax = std::max(dmax, v);
      }
      writim(num, line, lineno, idat, true, false);
      if (num == 0) {
        num = handle;
        abandon({"**ERROR: Cannot write image line with WRITIM", "         File = " + name});
        return;
      }
    }
  }

  // The limits are complete only after the last line, so this and the header record written by
  // wdatim have to follow the copying loop.
  put_idat_statistics(idat, 0.0, 0.0, dmin, dmax);
  std::string head_title = title;
  head_title.resize(80, ' ');
  lefttext(head_title);
  wdatim(num, idat, iloc1, "DISPLAY/SAVE", "UNKNOWN", rhistory, line, true, false, "REAL", head_title);
  if (num == 0) {
    num = handle;
    abandon({"**ERROR: Cannot write header information with WDATIM", "         File = " + name});
    return;
  }
  datpr(idat);
  histpr(idat);
  write_empty(kOut);
  std::int64_t key = 0;
  std::string source(512, ' ');
  getsfile("display:displib1", source);
  input_cr("Give \"CR\" or \"ENTER\" to continue", key, source, "");
  closeim(num, idat);
  // The pair has already been through closeim, so abandon, which would close it again, is not
  // used; files made by this save are removed here instead.
  if (num == 0) {
    if (!extend) {
      fs::remove(target_hed, ec);
      fs::remove(target_img, ec);
    }
    cannot({"**ERROR: Cannot close the output file", "         File = " + name});
    return;
  }
  // Reached only after a successful close, so the temporary files are complete when they take the
  // old names.
  if (replace) {
    fs::rename(target_hed, hed, ec);
    if (!ec) fs::rename(target_img, img, ec);
    if (ec) {
      fs::remove(target_hed, ec);
      fs::remove(target_img, ec);
      cannot({"**ERROR: Cannot put the saved image in place of the old file", "         File = " + name});
      return;
    }
  }
  ierr = 0;
}

// Finds the part of an nx by ny image that belongs to tile n, with tiles numbered from 1 row by
// row, ncol to a row. On a refusal the four limits keep the values they came with.
void scan_imag(bool& first, const double& scale, const std::int64_t& nx, const std::int64_t& ny,
               const std::int64_t& ixw, const std::int64_t& iyw, const std::int64_t& iorig, const std::int64_t& n,
               const std::int64_t& /*unused*/, const std::int64_t& ncol, std::int64_t& ixs, std::int64_t& ixe,
               std::int64_t& iys, std::int64_t& iye, std::int64_t& ierr) {
  ierr = 0;
  first = true;
  // Guards the division by ncol and by scale below; written as !(scale > 0), the test also refuses
  // NaN.
  if (ncol < 1 || n < 1 || !(scale > 0)) {
    write_empty(kOut);
    write_free(kOut, "**ERROR: No tile of that number or scale (SCAN_IMAG)");
    ierr = 1;
    return;
  }
  // Tile 5 with 3 columns gives r = 4 / 3 = 1 and c = 4 % 3 = 1, the middle of the second row.
  const std::int64_t r = (n - 1) / ncol, c = (n - 1) % ncol;
  const std::int64_t tx = std::lround(double(ixw - iorig) / scale);
  const std::int64_t ty = std::lround(double(iyw - iorig) / scale);
  ixs = r * tx + 1;
  if (ixs <= 0) ixs = r * std::lround(double(ixw) / scale) + 1;
  iys = c * ty + 1;
  if (iys <= 0) iys = c * std::lround(double(iyw) / scale) + 1;
  const std::int64_t o = static_cast<std::int64_t>(double(iorig) / scale);
  // Only the ends are cut to the image. With a step of 100, row 2 of an image of 150 lines starts
  // at 201 and ends at 150, so an end before the start marks a tile beyond the image.
  ixe = std::min(nx, (r + 1) * tx + o);
  iye = std::min(ny, (c + 1) * ty + o);
}

}  // namespace kx
