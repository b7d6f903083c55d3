#include "display/disp_lut.h"

#include "base/unx_io_lib.h"
#include "display/displib2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kx {

namespace {

std::int16_t clamp255(double v) {
  return static_cast<std::int16_t>(std::clamp<long>(std::lround(v), 0, 255));
}

struct Rgb {
  double r, g, b;
};

// Piecewise-linear colour scale through the given (entry, colour) knots, knots in rising order
// from entry 0 to entry 255.
void ramp(const std::vector<std::pair<int, Rgb>>& knots, LutChannel& red, LutChannel& green, LutChannel& blue) {
  for (int i = 0; i < 256; ++i) {
    std::size_t k = 1;
    while (k + 1 < knots.size() && knots[k].first < i) ++k;
    const auto& [i0, c0] = knots[k - 1];
    const auto& [i1, c1] = knots[k];
    const double t = i1 == i0 ? 1.0 : std::clamp(double(i - i0) / double(i1 - i0), 0.0, 1.0);
    red[i] = clamp255(c0.r + (c1.r - c0.r) * t);
    green[i] = clamp255(c0.g + (c1.g - c0.g) * t);
    blue[i] = clamp255(c0.b + (c1.b - c0.b) * t);
  }
}

// Equal bands of single colours over the 256 grey levels.
void bands(const std::vector<Rgb>& colours, LutChannel& red, LutChannel& green, LutChannel& blue) {
  const int n = static_cast<int>(colours.size());
  for (int i = 0; i < 256; ++i) {
    const Rgb& c = colours[static_cast<std::size_t>(i * n / 256)];
    red[i] = clamp255(c.r);
    green[i] = clamp255(c.g);
    blue[i] = clamp255(c.b);
  }
}

void grey(double (*f)(int), LutChannel& red, LutChannel& green, LutChannel& blue) {
  for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = clamp255(f(i));
}

// The heat scale: black, red, yellow, white; its luminance rises with the grey level.
const std::vector<std::pair<int, Rgb>> kHeat = {
    {0, {0, 0, 0}}, {96, {255, 0, 0}}, {192, {255, 255, 0}}, {255, {255, 255, 255}}};

}  // namespace

const std::vector<std::string>& shipped_lut_names() {
  static const std::vector<std::string> names = {"bw_compr", "bw_expan", "bw_exp",  "bw_inv", "bw_lin", "bw_log",
                                                 "bw_mid",   "bw_q4",    "bw_q8",   "c_bgr_s", "c_iso7", "c_lum_h",
                                                 "c_lum",    "c_q6",     "c_q16",   "c_rgb",  "c_rgby"};
  return names;
}

bool shipped_lut(std::string_view name, LutChannel& red, LutChannel& green, LutChannel& blue) {
  if (name == "bw_lin") {  // linear
    grey([](int i) { return double(i); }, red, green, blue);
  } else if (name == "bw_inv") {  // inverse
    grey([](int i) { return 255.0 - i; }, red, green, blue);
  } else if (name == "bw_log") {  // logarithmic: dark grey levels spread out
    grey([](int i) { return 255.0 * std::log1p(double(i)) / std::log(256.0); }, red, green, blue);
  } else if (name == "bw_exp") {  // exponential: the inverse of the logarithmic table
    grey([](int i) { return std::pow(256.0, i / 255.0) - 1.0; }, red, green, blue);
  } else if (name == "bw_compr") {  // compressed: the full input range onto the middle half
    grey([](int i) { return 64.0 + i * 127.0 / 255.0; }, red, green, blue);
  } else if (name == "bw_expan") {  // expanded: the middle half onto the full range
    grey([](int i) { return (i - 64) * 255.0 / 127.0; }, red, green, blue);
  } else if (name == "bw_mid") {  // middle quadrant: the middle quarter onto the full range
    grey([](int i) { return (i - 96) * 255.0 / 63.0; }, red, green, blue);
  } else if (name == "bw_q4") {  // 4 grey levels
    grey([](int i) { return (i / 64) * 255.0 / 3.0; }, red, green, blue);
  } else if (name == "bw_q8") {  // 8 grey levels
    grey([](int i) { return (i / 32) * 255.0 / 7.0; }, red, green, blue);
  } else if (name == "c_rgb") {  // red, green, blue
    ramp({{0, {255, 0, 0}}, {128, {0, 255, 0}}, {255, {0, 0, 255}}}, red, green, blue);
  } else if (name == "c_rgby") {  // black, red, green, blue, yellow, white
    ramp({{0, {0, 0, 0}},
          {51, {255, 0, 0}},
          {102, {0, 255, 0}},
          {153, {0, 0, 255}},
          {204, {255, 255, 0}},
          {255, {255, 255, 255}}},
         red, green, blue);
  } else if (name == "c_bgr_s") {  // blue, green, red with soft (cosine) transitions
    for (int i = 0; i < 256; ++i) {
      const double t = i / 255.0;
      auto bump = [t](double centre) {
        const double d = std::abs(t - centre) * 2.0;
        return d >= 1.0 ? 0.0 : 127.5 * (1.0 + std::cos(M_PI * d));
      };
      blue[i] = clamp255(bump(0.0));
      green[i] = clamp255(bump(0.5));
      red[i] = clamp255(bump(1.0));
    }
  } else if (name == "c_lum") {  // linear luminance: the heat scale
    ramp(kHeat, red, green, blue);
  } else if (name == "c_lum_h") {  // half luminance: half the heat scale, half the grey level
    ramp(kHeat, red, green, blue);
    for (int i = 0; i < 256; ++i) {
      red[i] = clamp255((red[i] + i) / 2.0);
      green[i] = clamp255((green[i] + i) / 2.0);
      blue[i] = clamp255((blue[i] + i) / 2.0);
    }
  } else if (name == "c_iso7") {  // seven iso-level bands
    bands({{0, 0, 0}, {0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}, {255, 255, 255}},
          red, green, blue);
  } else if (name == "c_q6") {  // six single colours
    bands({{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}, {255, 0, 255}}, red, green, blue);
  } else if (name == "c_q16") {  // sixteen single colours
    bands({{0, 0, 0},      {0, 0, 128},     {0, 0, 255},   {0, 128, 255}, {0, 255, 255}, {0, 128, 128},
           {0, 128, 0},    {0, 255, 0},     {128, 255, 0}, {255, 255, 0}, {255, 192, 0}, {255, 128, 0},
           {255, 0, 0},    {192, 0, 128},   {255, 0, 255}, {255, 255, 255}},
          red, green, blue);
  } else {
    return false;
  }
  return true;
}

std::string lut_file_text(const LutChannel& red, const LutChannel& green, const LutChannel& blue) {
  std::string out;
  int on_line = 0;
  for (const LutChannel* ch : {&red, &green, &blue}) {
    for (std::int16_t v : *ch) {
      char field[16];
      std::snprintf(field, sizeof field, "%4d", int(v));
      out += field;
      if (++on_line == 19) {
        out += '\n';
        on_line = 0;
      }
    }
  }
  if (on_line != 0) out += '\n';
  return out;
}

void getlut(std::span<std::int16_t> ired, std::span<std::int16_t> igreen, std::span<std::int16_t> iblue,
            const std::string& lutfile, std::int64_t& ierr) {
  std::int64_t out_unit = 6, in_unit = 5;
  getiolun(in_unit, out_unit);
  std::string name = lutfile;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::int64_t unit = 43;
  open_text(unit, name, "OLD", true, false, ierr);
  if (ierr != 0) {
    write_empty(out_unit);
    write_free(out_unit, "**ERROR: Cannot open file with look-up table: " + name);
    return;
  }
  // The fields are read as a fixed format: a short line is padded with blanks and a blank field
  // reads as 0; the file must hold all 768 numbers.
  std::vector<std::int16_t> values;
  values.reserve(768);
  bool bad = false;
  std::string line;
  while (!bad && values.size() < 768) {
    std::int64_t ios = 0;
    read_line_full(unit, line, ios);
    if (ios != 0) {
      bad = true;
      break;
    }
    line.resize(76, ' ');
    for (int f = 0; f < 19 && values.size() < 768; ++f) {
      const std::string field = line.substr(static_cast<std::size_t>(4 * f), 4);
      const auto first = field.find_first_not_of(' ');
      long v = 0;
      if (first != std::string::npos) {
        std::size_t used = 0;
        try {
          v = std::stol(field.substr(first), &used);
        } catch (...) {
          bad = true;
          break;
        }
        if (field.find_first_not_of(' ', first + used) != std::string::npos || v < 0 || v > 255) {
          bad = true;
          break;
        }
      }
      values.push_back(static_cast<std::int16_t>(v));
    }
  }
  close_unit(unit);
  if (bad || ired.size() < 256 || igreen.size() < 256 || iblue.size() < 256) {
    write_empty(out_unit);
    write_free(out_unit, "**ERROR: Cannot read look-up table in file " + name);
    ierr = 1;
    return;
  }
  std::copy_n(values.begin(), 256, ired.begin());
  std::copy_n(values.begin() + 256, 256, igreen.begin());
  std::copy_n(values.begin() + 512, 256, iblue.begin());
  ierr = 0;
}

namespace {
double intlut_step = 0.0;   // the sampling step of the last call
std::int64_t intlut_x = 0;  // the last input index of the contrast-lowered branch
}  // namespace

void intlut_reset() {
  intlut_step = 0.0;
  intlut_x = 0;
}

void intlut(std::span<const std::int16_t> ired, std::span<const std::int16_t> igreen,
            std::span<const std::int16_t> iblue, std::span<std::int16_t> redout, std::span<std::int16_t> greenout,
            std::span<std::int16_t> blueout, const std::int64_t& ixcurs, const std::int64_t& iycurs,
            std::int64_t& ierr) {
  ierr = 0;
  const std::int64_t nx = disp_module_devices.nxpixel[0];
  const std::int64_t ny = disp_module_devices.nypixel[0];
  if (nx < 2 || ny < 2 || ired.size() < 256 || igreen.size() < 256 || iblue.size() < 256 || redout.size() < 256 ||
      greenout.size() < 256 || blueout.size() < 256) {
    ierr = 1;
    return;
  }
  const std::span<const std::int16_t> in[3] = {ired, igreen, iblue};
  const std::span<std::int16_t> out[3] = {redout, greenout, blueout};
  // Entries are 1-based below, as the grey levels are counted from 1.
  auto set_entry = [&](std::int64_t i, std::int64_t idx, double f) {
    for (int c = 0; c < 3; ++c) {
      const double a = in[c][static_cast<std::size_t>(idx - 1)];
      const double b = in[c][static_cast<std::size_t>(std::min<std::int64_t>(idx, 255))];
      out[c][static_cast<std::size_t>(i - 1)] = static_cast<std::int16_t>(std::lround(a + (b - a) * f));
    }
  };
  auto copy_entry = [&](std::int64_t i, std::int64_t idx) {
    for (int c = 0; c < 3; ++c) out[c][static_cast<std::size_t>(i - 1)] = in[c][static_cast<std::size_t>(idx - 1)];
  };

  const std::int64_t half_y = ny / 2;
  const std::int64_t s = std::lround(double(iycurs - (half_y + 1)) * 256.0 / double(half_y));
  const std::int64_t cx = nx / 2 + 1;
  const std::int64_t c = std::lround(double(ixcurs - cx) * 256.0 / double(nx));

  if (ixcurs >= cx) {
    // Contrast raised (on the centre line with C = 0, so that the table changes continuously
    // across it): the input squeezed into the entries LO + 1 to HI - 1.
    const std::int64_t lo = s + c, hi = s - c + 256;
    if (lo > 0) {
      for (std::int64_t i = 1; i <= std::min<std::int64_t>(lo, 256); ++i) copy_entry(i, 1);
      if (hi <= 256)
        for (std::int64_t i = std::max<std::int64_t>(hi, 1); i <= 256; ++i) copy_entry(i, 256);
    } else {
      for (std::int64_t i = std::max<std::int64_t>(hi, 1); i <= 256; ++i) copy_entry(i, 256);
    }
    std::int64_t w = 256 - 2 * c;
    if (w == 0) w = 1;
    if (w > 0) intlut_step = 256.0 / double(w);
    for (std::int64_t k = 1; k <= 255 - 2 * c; ++k) {
      const double x = double(k) * intlut_step;
      const std::int64_t idx = static_cast<std::int64_t>(x);
      const double f = x - double(idx);
      const std::int64_t i = lo + k;
      if (i >= 1 && i <= 256 && hi > 0 && lo <= 256 && idx >= 1 && idx <= 256) set_entry(i, idx, f);
    }
  } else {
    // Contrast lowered: the input stretched over fewer entries.
    const std::int64_t p = -(c / 2);
    const std::int64_t g = 256 - 2 * p;
    if (g > 0) intlut_step = 0.00390625 * double(g);
    double f = 0.0;
    for (std::int64_t i = 1; i <= 256; ++i) {
      const std::int64_t t = std::lround(double(i) * intlut_step - 0.5001);
      const std::int64_t x = t - s + p;
      if (x == intlut_x)
        f += intlut_step;
      else
        f = 0.0;
      intlut_x = x;
      if (x <= 0)
        copy_entry(i, 1);
      else if (x >= 256)
        copy_entry(i, 256);
      else
        set_entry(i, x, f);
    }
  }
}

}  // namespace kx
