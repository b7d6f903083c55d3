// The transform engine of the run and the engines that are not built in.
//
// check_for_cuda_and_fftw chooses the engine once, at the start of the dialogue, from the driver
// file entry "FFT": "FFTW..." selects the FFTW 3 library, "CUDA..." the graphics-card engine when
// a device is present, anything else (or no entry) the built-in mixed-radix transform. The
// graphics-card engine exists here only as stubs whose device query finds no device, so it is
// never chosen. The single-precision FFTW entry points stop the program: nothing in the suite
// transforms in single precision.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// The graphics-card engine state.
struct CudaModule {
  bool use_cuda = false;   // the graphics-card engine is chosen
  bool dbg_cuda = false;   // print its plan and scratch events
  bool init_cuda = false;  // the device has been initialised (by its first transform)
};

// The FFTW engine state.
struct FftwModule {
  bool use_fftw = false;  // the FFTW engine is chosen
  bool dbg_fftw = false;  // print its plan and scratch events
};

extern CudaModule cuda_module;
extern FftwModule fftw_module;

// Chooses the engine from the driver entry "FFT" and the debug keys "FFT::CUDA:DEBUG" and
// "FFT::FFTW:DEBUG" of the settings file; with a debug flag set it prints
// " DEBUG::CHECK_CUDA:USE_CUDA T" or " DEBUG::CHECK_FFTW:USE_FFTW T". No failure reaches the caller.
void check_for_cuda_and_fftw();

// ---- Graphics-card engine: the level the transforms call --------------------------------------
// Plan handles and sizes are 64-bit integers; data are interleaved complex doubles; mode -1
// forward, +1 backward.

// The number of devices; prints an empty line and "There is no device supporting CUDA" or
// "The number of devices supporting CUDA is " and the count.
void f_cuda_exist(std::int64_t& count);
// A plan for `nlines` lines of `nline` points.
void f_cuda_create_1d_plan(std::int64_t& plan, const std::int64_t& nline, const std::int64_t& nlines);
// A plan for an image of `nlines` lines of `nline` points.
void f_cuda_create_2d_plan(std::int64_t& plan, const std::int64_t& nlines, const std::int64_t& nline);
// Transforms `nlines` lines with a 1D plan.
void f_cuda_execute_1d_plan(const std::int64_t& plan, std::span<double> data, const std::int64_t& nlines,
                            const std::int64_t& mode);
// Transforms an image with a 2D plan.
void f_cuda_execute_2d_plan(const std::int64_t& plan, std::span<double> data, const std::int64_t& nlines,
                            const std::int64_t& nline, const std::int64_t& mode);
// Destroys a plan; the handle becomes 0.
void f_cuda_destroy_plan(std::int64_t& plan);
// Initialises the device.
void f_cuda_init_device();

// ---- Graphics-card engine: the device layer (stubs: no device) --------------------------------

// Sets the count to 0.
void c_cuda_exist(std::int64_t& count);
// Sets the plan handle to 0.
void c_cuda_create_1d_plan(std::int64_t& plan, const std::int64_t& nline, const std::int64_t& nlines);
// Sets the plan handle to 0.
void c_cuda_create_2d_plan(std::int64_t& plan, const std::int64_t& nlines, const std::int64_t& nline);
// Does nothing.
void c_cuda_execute_1d_plan(const std::int64_t& plan, std::span<double> data, const std::int64_t& nlines,
                            const std::int64_t& mode);
// Does nothing.
void c_cuda_execute_2d_plan(const std::int64_t& plan, std::span<double> data, const std::int64_t& nlines,
                            const std::int64_t& nline, const std::int64_t& mode);
// Sets the plan handle to 0.
void c_cuda_destroy_plan(std::int64_t& plan);
// Does nothing.
void c_cuda_init_device();

// ---- Single-precision FFTW entry points ---------------------------------------------------------

// Prints that no single-precision FFTW routines exist and that the driver file should say
// "FFT = SINGLETON", then ends the process with exit status 1.
[[noreturn]] void sfftw_error();

// Each entry ignores its arguments and ends the program through sfftw_error.
template <class... Args> [[noreturn]] void sfftw_plan_dft_1d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_2d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_3d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_r2c_1d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_r2c_2d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_r2c_3d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_c2r_1d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_c2r_2d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_c2r_3d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_r2r_1d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_r2r_2d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_plan_dft_r2r_3d(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_execute(Args&&...) { sfftw_error(); }
template <class... Args> [[noreturn]] void sfftw_destroy_plan(Args&&...) { sfftw_error(); }

}  // namespace kx
