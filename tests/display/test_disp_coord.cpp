// Picking coordinates when the cursor cannot be had: the PLT file opened for the points is closed
// again and the failure reported.
#include "display/disp_coord.h"
#include "display/displib2.h"

#include "base/unx_io_lib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(PickedCoordinates, ACursorFailureClosesThePltFile) {
  // The help file of the questions is found through the installation's logical names.
  const char* before = std::getenv("KORVEX_ROOT");
  const std::string saved_root = before ? before : "";
  setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
  const kx::DispDevices saved = kx::disp_module_devices;
  kx::disp_module_devices.ndev = 5;  // a device that refuses the cursor
  const fs::path dir = fs::path(testing::TempDir()) / "kx_coord";
  fs::create_directories(dir);
  const std::string plt = (dir / "picks").string();
  std::int64_t ierr = 0;
  testing::internal::CaptureStdout();
  kx::read_coord(plt + "   ", 1.0, 1, 1, 3, 1, 1, true, ierr);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(printed.find("\n Coordinates are stored in " + plt + "\n"), std::string::npos) << printed;
  EXPECT_TRUE(printed.ends_with("\n **ERROR: Cannot initialze cursor (READ_COORD)\n")) << printed;
  EXPECT_FALSE(kx::unit_is_open(10));
  EXPECT_TRUE(fs::exists(plt + ".plt"));

  // A PLT file that cannot be opened: nothing is picked.
  testing::internal::CaptureStdout();
  kx::read_coord((dir / "no" / "such" / "picks").string(), 1.0, 1, 1, 3, 1, 1, true, ierr);
  const std::string refused = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ierr, 1);
  EXPECT_NE(refused.find("\n **ERROR: Cannot open PLT coordinates file (READ_COORD)\n          File = "),
            std::string::npos)
      << refused;
  EXPECT_EQ(refused.find("initialze"), std::string::npos);
  kx::disp_module_devices = saved;
  if (before)
    setenv("KORVEX_ROOT", saved_root.c_str(), 1);
  else
    unsetenv("KORVEX_ROOT");
}

}  // namespace
