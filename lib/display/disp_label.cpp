/*
 * Turns one item of an image header, chosen by a keyword, into a short text and writes it
 * character by character in a display window. disp_image_info runs the sequence: it takes the
 * character limit from the image size and scale, has image_info_text build the uncut text, then
 * cuts it to the limit. The limit and the writing loop share a character pitch of 6 pixels, so the
 * two must change together. Nothing is kept between calls; only show and nind go back to the
 * caller.
 */
#include "display/disp_label.h"

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "display/disp_text.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Only the used length is kept, so that pieces join without gaps. The 24 blanks hold any 64-bit
// integer, which needs at most 20 characters with its sign.
std::string int_text(std::int64_t v) {
  std::string t(24, ' ');
  std::int64_t len = 0, ierr = 0;
  integer_to_text(v, t, len, ierr);
  return t.substr(0, static_cast<std::size_t>(len));
}

std::string real_text(double v) {
  std::string t(32, ' ');
  std::int64_t len = 0, ierr = 0;
  real_to_text(v, t, len, ierr);
  std::string s = t.substr(0, static_cast<std::size_t>(len));
  // Leading blanks are cut because the number may follow a prefix such as "12-" directly.
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string angles(double a, double b, double g) {
  return int_text(std::lround(a)) + "/" + int_text(std::lround(b)) + "/" + int_text(std::lround(g));
}

void warn(const char* text) {
  std::int64_t in = 5, out = 6;
  getiolun(in, out);
  write_empty(out);
  write_free(out, text);
  write_empty(out);
}

}  // namespace

// The keyword is compared in upper case only. An unknown one gives the bare location number, even
// with withloc false. When false is returned, text is left as it was.
bool image_info_text(const std::string& keyword, bool withloc, const std::string& filename, std::int64_t loc,
                     const Idat& header, std::span<const std::int64_t> indices, std::int64_t nind,
                     std::string& text) {
  const std::string key = trimmed(keyword);
  const std::string l = int_text(loc);
  if (key == "FILENAME") {
    const std::string name = trimmed(filename);
    // The separators are tried in this order and the first kind found decides: "/a/b.img" gives
    // "b.img", but "[A]C/D.IMG" gives "C/D.IMG", because the slash is not looked for once a
    // bracket is found.
    std::string::size_type cut = name.rfind(']');
    if (cut == std::string::npos) cut = name.rfind('\\');
    if (cut == std::string::npos) cut = name.rfind('/');
    const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    if (trimmed(base).empty()) return false;
    text = withloc ? base + "," + l : base;
  } else if (key == "AR_EULER" || key == "PM_EULER") {
    double a = 0, b = 0, g = 0;
    if (key == "AR_EULER")
      get_idat_euler_ar(header, a, b, g);
    else
      get_idat_euler_pm(header, a, b, g);
    text = (withloc ? l + "-" : "") + angles(a, b, g);
  } else if (key == "CLS") {
    std::int64_t classno = 0, numcls = 0;
    get_idat_cls(header, classno, numcls);
    text = (withloc ? l + " CLS# " : "") + int_text(classno);
  } else if (key == "REF" || key == "CCC") {
    std::int64_t ref = 0;
    double ccc = 0, angle = 0, xs = 0, ys = 0;
    get_idat_ali(header, ref, ccc, angle, xs, ys);
    text = key == "REF" ? (withloc ? l + " REF# " : "") + int_text(ref) : (withloc ? l + "-" : "") + real_text(ccc);
  } else if (key == "3D") {
    // Locations (v - 1) * IZLP + 1 ... v * IZLP form volume v.
    const std::int64_t imn = header.idat(1);
    // The lower bound of 1 keeps the division below defined when the slot holds 0. With 10
    // sections a volume, image 25 gives volume 24 / 10 + 1 = 3 and section 24 % 10 + 1 = 5, so
    // "3/5".
    const std::int64_t izlp = std::max<std::int64_t>(header.idat(61), 1);
    const std::int64_t volume = (imn - 1) / izlp + 1;
    const std::int64_t section = (imn - 1) % izlp + 1;
    text = int_text(volume) + "/" + int_text(section);
  } else if (key == "INDEX") {
    text = withloc ? l + "-" : "";
    const std::int64_t n = std::min<std::int64_t>({nind, 3, static_cast<std::int64_t>(indices.size())});
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t slot = indices[static_cast<std::size_t>(i)];
      // The piece stays empty for a slot out of range or of another type, but its slash is still
      // written, so the remaining values keep their places, as in "4//7".
      std::string piece;
      if (slot >= 1 && slot <= kIdatSlots) {
        std::string type(4, ' ');
        get_type_of_idat(slot, type);
        if (type[0] == 'I')
          piece = int_text(header.idat(slot));
        else if (type[0] == 'R')
          piece = real_text(header.dat(slot));
      }
      text += (i > 0 ? "/" : "") + piece;
    }
  } else {
    text = l;
  }
  text = trimmed(text);
  return true;
}

// 64 lines at scale 1 give 10.67, rounded to 11, plus 1: 12 characters.
std::int64_t image_info_maxch(std::int64_t ixlp, double scale) {
  return std::lround(double(ixlp) * scale / 6.0) + 1;
}

void disp_image_info(bool& show, const std::string& keyword, const bool& withloc, const std::string& filename,
                     const std::int64_t& loc, const Idat& header, std::span<const std::int64_t> indices,
                     std::int64_t& nind, const std::int64_t& ixpos, const std::int64_t& iypos,
                     const std::int64_t& nxdisp, const double& scale, const std::int64_t& iwin) {
  if (!show) return;
  std::int64_t ixlp = 0, iylp = 0;
  get_idat_img_size_2d(header, ixlp, iylp);
  const std::int64_t maxch = image_info_maxch(ixlp, scale);
  if (maxch <= 0) {
    warn("**WARNING: Too small image to display text");
    return;
  }
  // This lowers the caller's own variable, not a copy.
  if (nind > 3) nind = 3;
  std::string text;
  if (!image_info_text(keyword, withloc, filename, loc, header, indices, nind, text)) {
    warn("**WARNING: No file name to be displayed");
    show = false;
    return;
  }
  // Characters beyond the limit are dropped from the end without a message.
  const std::int64_t n = std::min<std::int64_t>(maxch, static_cast<std::int64_t>(text.size()));
  for (std::int64_t j = 0; j < n; ++j) {
    std::int64_t ierr = 0;
    wrtchar(text[static_cast<std::size_t>(j)], ixpos + nxdisp - 10, iypos + 6 * j, iwin, ierr);
  }
}

}  // namespace kx
