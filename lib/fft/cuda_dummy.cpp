// The transform engine of the run and the engines that are not built in.
#include "fft/cuda_dummy.h"

#include <charconv>
#include <string>
#include <string_view>

#include "base/fortran_format.h"
#include "base/settings_lib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/driver_lib.h"

namespace kx {

CudaModule cuda_module;
FftwModule fftw_module;

namespace {

std::string_view trimmed(const std::string& text) {
  return std::string_view(text).substr(0, static_cast<std::size_t>(len_ch(text)));
}

// The driver entry "FFT" begins with `engine` (the value comes back in capitals).
bool fft_entry_is(std::string_view engine) {
  std::string value(80, ' ');
  std::int64_t ierr = 0;
  findrv("FFT", value, false, ierr);
  return ierr == 0 && std::string_view(value).starts_with(engine);
}

// A debug key of the settings file holds a non-zero integer. A missing or blank key, or a value
// that is not one integer, leaves the debug print-out off.
bool debug_key_set(std::string_view key) {
  std::string value(80, ' ');
  std::int64_t ierr = 0;
  getdim(key, value, false, ierr);
  if (ierr != 0) return false;
  std::string_view text = trimmed(value);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  return number != 0;
}

}  // namespace

void check_for_cuda_and_fftw() {
  cuda_module.use_cuda = false;
  cuda_module.dbg_cuda = false;
  fftw_module.use_fftw = false;
  fftw_module.dbg_fftw = false;

  bool cuda_chosen = false;
  if (fft_entry_is("CUDA")) {
    std::int64_t devices = 0;
    f_cuda_exist(devices);
    if (devices >= 1) {
      cuda_module.use_cuda = true;
      cuda_module.dbg_cuda = debug_key_set("FFT::CUDA:DEBUG");
      cuda_chosen = true;
    }
  }
  // Without a graphics device a "CUDA" entry does not turn into FFTW: the second look-up finds
  // the same value and the built-in transform stays.
  if (!cuda_chosen && fft_entry_is("FFTW")) {
    fftw_module.use_fftw = true;
    fftw_module.dbg_fftw = debug_key_set("FFT::FFTW:DEBUG");
  }

  if (cuda_module.dbg_cuda) write_line(6, ld_line("DEBUG::CHECK_CUDA:USE_CUDA", cuda_module.use_cuda));
  if (fftw_module.dbg_fftw) write_line(6, ld_line("DEBUG::CHECK_FFTW:USE_FFTW", fftw_module.use_fftw));
}

// ---- Graphics-card engine: the level the transforms call ----------------------------------------

void f_cuda_exist(std::int64_t& count) {
  c_cuda_exist(count);
  write_empty(6);
  if (count <= 0) {
    write_free(6, "There is no device supporting CUDA");
    return;
  }
  std::string text(24, ' ');
  std::int64_t length = 0, ierr = 0;
  integer_to_text(count, text, length, ierr);
  write_free(6, "The number of devices supporting CUDA is " + std::string(trimmed(text)));
}

void f_cuda_create_1d_plan(std::int64_t& plan, const std::int64_t& nline, const std::int64_t& nlines) {
  c_cuda_create_1d_plan(plan, nline, nlines);
}

void f_cuda_create_2d_plan(std::int64_t& plan, const std::int64_t& nlines, const std::int64_t& nline) {
  c_cuda_create_2d_plan(plan, nlines, nline);
}

void f_cuda_execute_1d_plan(const std::int64_t& plan, std::span<double> data, const std::int64_t& nlines,
                            const std::int64_t& mode) {
  c_cuda_execute_1d_plan(plan, data, nlines, mode);
}

void f_cuda_execute_2d_plan(const std::int64_t& plan, std::span<double> data, const std::int64_t& nlines,
                            const std::int64_t& nline, const std::int64_t& mode) {
  c_cuda_execute_2d_plan(plan, data, nlines, nline, mode);
}

void f_cuda_destroy_plan(std::int64_t& plan) {
  c_cuda_destroy_plan(plan);
  plan = 0;
}

void f_cuda_init_device() { c_cuda_init_device(); }

// ---- Graphics-card engine: the device layer -------------------------------------------------------

void c_cuda_exist(std::int64_t& count) { count = 0; }

void c_cuda_create_1d_plan(std::int64_t& plan, const std::int64_t& /*nline*/, const std::int64_t& /*nlines*/) {
  plan = 0;
}

void c_cuda_create_2d_plan(std::int64_t& plan, const std::int64_t& /*nlines*/, const std::int64_t& /*nline*/) {
  plan = 0;
}

void c_cuda_execute_1d_plan(const std::int64_t& /*plan*/, std::span<double> /*data*/,
                            const std::int64_t& /*nlines*/, const std::int64_t& /*mode*/) {}

void c_cuda_execute_2d_plan(const std::int64_t& /*plan*/, std::span<double> /*data*/,
                            const std::int64_t& /*nlines*/, const std::int64_t& /*nline*/,
                            const std::int64_t& /*mode*/) {}

void c_cuda_destroy_plan(std::int64_t& plan) { plan = 0; }

void c_cuda_init_device() {}

// ---- Single-precision FFTW entry points -------------------------------------------------------------

void sfftw_error() {
  std::string driver(8192, ' ');
  get_filename_drv_korvex(driver);
  write_empty(6);
  write_free(6, "**ERROR: No FFTW routines available.");
  write_free(6, "         Please specify FFT = SINGLETON in the file");
  write_free(6, "         " + std::string(trimmed(driver)));
  stop_process(1);
}

}  // namespace kx
