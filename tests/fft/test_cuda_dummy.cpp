// The transform engine chosen from the driver file, and the engines that are not built in.
#include "fft/cuda_dummy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace {

namespace fs = std::filesystem;

void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using kx::testing_common::printed;

// A root with a driver file and a settings file written by each test; the engine flags are set
// before every choice, so that a choice that forgets to clear them shows.
class EngineChoice : public testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    base_ = fs::temp_directory_path() /
            ("kx_fft_" + std::to_string(getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "work");
    fs::create_directories(base_ / "root");
    root_ = (base_ / "root").string();
    spit(base_ / "root" / "lognames_unx.drv", "kx:       $KORVEX_ROOT/\n");
    for (const char* name : {"KORVEX_ROOT", "KORVEX_PID"}) {
      const char* v = std::getenv(name);
      saved_env_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("KORVEX_ROOT", root_.c_str(), 1);
    setenv("KORVEX_PID", "fftgtest", 1);
    saved_uib4_ = kx::uib4;
    kx::uib4 = kx::Uib4{};
    fs::current_path(base_ / "work");
  }
  void TearDown() override {
    kx::uib4 = saved_uib4_;
    kx::cuda_module = kx::CudaModule{};
    kx::fftw_module = kx::FftwModule{};
    fs::current_path(old_cwd_);
    for (const auto& [name, value] : saved_env_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(base_);
  }
  void files(const std::string& driver, const std::string& settings) {
    fs::remove(base_ / "root" / "korvex_unx.drv");
    fs::remove(base_ / "root" / "korvex.dim");
    if (!driver.empty()) spit(base_ / "root" / "korvex_unx.drv", driver);
    if (!settings.empty()) spit(base_ / "root" / "korvex.dim", settings);
  }
  std::string choose() {
    kx::cuda_module.use_cuda = kx::cuda_module.dbg_cuda = true;
    kx::fftw_module.use_fftw = kx::fftw_module.dbg_fftw = true;
    return printed([] { kx::check_for_cuda_and_fftw(); });
  }

  fs::path old_cwd_, base_;
  std::string root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  kx::Uib4 saved_uib4_;
};

TEST_F(EngineChoice, DriverEntryChoosesTheEngine) {
  const std::string debug_on = "FFT::CUDA:DEBUG = 1\nFFT::FFTW:DEBUG = 1\n";
  const std::string debug_off = "FFT::CUDA:DEBUG = 0\nFFT::FFTW:DEBUG = 0\n";
  const std::string no_device = "\n There is no device supporting CUDA\n";
  const std::string fftw_line = " DEBUG::CHECK_FFTW:USE_FFTW T\n";
  struct Case {
    std::string driver, settings;
    bool use_fftw, dbg_fftw;
    std::string out;
  };
  const Case cases[] = {
      {"FFT = FFTW\n", debug_on, true, true, fftw_line},
      {"FFT = FFTW\n", debug_off, true, false, ""},
      {"  fft = fftw   # the installation's engine\n", "FFT::FFTW:DEBUG = 7\n", true, true, fftw_line},
      {"FFT = FFTW3\n", "FFT::FFTW:DEBUG = -1\n", true, true, fftw_line},
      // Debug keys that are missing, blank or not one integer leave the print-out off.
      {"FFT = FFTW\n", "ALL::ALL:TEST = 0\n", true, false, ""},
      {"FFT = FFTW\n", "FFT::FFTW:DEBUG =\n", true, false, ""},
      {"FFT = FFTW\n", "FFT::FFTW:DEBUG = 1x\n", true, false, ""},
      {"FFT = FFTW\n", "FFT::FFTW:DEBUGX = 1\n", true, false, ""},
      // Only the first four characters count; other values select the built-in transform.
      {"FFT = FFT\n", debug_on, false, false, ""},
      {"FFT = SINGLETON\n", debug_on, false, false, ""},
      {"MPI = OPENMPI\n", debug_on, false, false, ""},
      // A graphics-card request without a device: the built-in transform, not FFTW, and no
      // debug line even with both debug keys on.
      {"FFT = CUDA\n", debug_on, false, false, no_device},
      {"FFT = cuda9\n", debug_off, false, false, no_device},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver + c.settings);
    files(c.driver, c.settings);
    const std::string out = choose();
    EXPECT_EQ(out, c.out);
    EXPECT_FALSE(kx::cuda_module.use_cuda);
    EXPECT_FALSE(kx::cuda_module.dbg_cuda);
    EXPECT_EQ(kx::fftw_module.use_fftw, c.use_fftw);
    EXPECT_EQ(kx::fftw_module.dbg_fftw, c.dbg_fftw);
  }
}

// Missing files never stop the run: findrv reports the driver file once per look-up, a missing
// settings file only costs the debug line.
TEST_F(EngineChoice, MissingFilesLeaveTheBuiltInTransformOrNoDebugLine) {
  const std::string file = root_ + "/korvex_unx.drv";
  const std::string box = "\n"
                          " **ERROR: Cannot open " + file + " in OPEN_FILE\n"
                          "\n"
                          "**ERROR: Cannot open KORVEX driver file (FINDRV)\n"
                          "         File  = " + file + "\n"
                          "         Entry = FFT\n";
  files("", "FFT::FFTW:DEBUG = 1\n");
  EXPECT_EQ(choose(), box + box);
  EXPECT_FALSE(kx::fftw_module.use_fftw);
  EXPECT_FALSE(kx::fftw_module.dbg_fftw);
  EXPECT_FALSE(kx::cuda_module.use_cuda);

  files("FFT = FFTW\n", "");
  const std::string out = choose();
  EXPECT_NE(out.find("korvex.dim"), std::string::npos) << out;
  EXPECT_EQ(out.find("DEBUG::CHECK_FFTW"), std::string::npos) << out;
  EXPECT_TRUE(kx::fftw_module.use_fftw);
  EXPECT_FALSE(kx::fftw_module.dbg_fftw);
}

TEST(CudaStubs, ReportNoDeviceAndEmptyPlans) {
  std::int64_t count = 5;
  const std::string out = printed([&] { kx::f_cuda_exist(count); });
  EXPECT_EQ(count, 0);
  EXPECT_EQ(out, "\n There is no device supporting CUDA\n");

  std::int64_t plan1 = 17, plan2 = 18;
  kx::f_cuda_create_1d_plan(plan1, 64, 8);
  kx::f_cuda_create_2d_plan(plan2, 8, 64);
  EXPECT_EQ(plan1, 0);
  EXPECT_EQ(plan2, 0);

  std::vector<double> data = {1.0, 2.0, 3.0, 4.0};
  kx::f_cuda_init_device();
  kx::f_cuda_execute_1d_plan(plan1, data, 1, -1);
  kx::f_cuda_execute_2d_plan(plan2, data, 1, 2, 1);
  EXPECT_EQ(data, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));

  std::int64_t plan = 99;
  kx::f_cuda_destroy_plan(plan);
  EXPECT_EQ(plan, 0);
}

// A single-precision entry ends the program with exit status 1 and names the driver file.
TEST_F(EngineChoice, SinglePrecisionEntriesStopTheProgram) {
  const fs::path out = base_ / "sfftw.out";
  const auto single_precision_plan = [&out] {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    std::int64_t plan = 0, n = 8;
    kx::sfftw_plan_dft_1d(plan, n, -1, 64);
  };
  EXPECT_EXIT(single_precision_plan(), testing::ExitedWithCode(1), "");
  EXPECT_EQ(slurp(out),
            "\n"
            " **ERROR: No FFTW routines available.\n"
            "          Please specify FFT = SINGLETON in the file\n"
            "          " + root_ + "/korvex_unx.drv\n");
}

}  // namespace
