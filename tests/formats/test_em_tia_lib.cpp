// TIA series: the state the series header leaves for the per-image headers, which a later series
// replaces, and which a series whose first image cannot be read does not leave behind.
#include "formats/em_tia_lib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTiaUnit = 17;

// Appends the bytes of one value in the host's byte order. The type is named at each call because
// it sets the width in the file; a plain literal would take four bytes where the format wants two.
// The copy goes through memcpy, as the position need not be aligned for T.
template <typename T>
void put(std::vector<unsigned char>& out, T v) {
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &v, sizeof(T));
}

// A series (4-byte offsets) of one element of 2 x 2 signed 2-byte values with the given type code.
std::vector<unsigned char> one_image_series(std::int16_t type_code) {
    std::vector<unsigned char> f;
    put<std::uint16_t>(f, 0x4949);
    put<std::uint16_t>(f, 0x0197);
    put<std::int16_t>(f, 528);
    put<std::int32_t>(f, 0x4122);
    put<std::int32_t>(f, 0x4152);
    put<std::int32_t>(f, 1);  // total
    put<std::int32_t>(f, 1);  // valid
    // The place of the offset arrays is not known until the element has been written. A zero holds
    // the field, at byte 22, and the real offset is copied over it at the end.
    const std::size_t offset_field = f.size();
    put<std::int32_t>(f, 0);
    put<std::int32_t>(f, 1);  // dimensions
    put<std::int32_t>(f, 1);
    put<double>(f, 0.0);
    put<double>(f, 1.0);
    put<std::int32_t>(f, 0);
    put<std::int32_t>(f, 0);  // no description
    put<std::int32_t>(f, 0);  // no units
    // The fields before this point add up to 62 bytes, so the element starts at offset 62. Adding
    // or widening a field above moves it and with it the position that
    // FailedSeriesLeavesNoPositions expects.
    const auto element = static_cast<std::int32_t>(f.size());
    put<double>(f, 0.0);
    put<double>(f, 1.0);
    put<std::int32_t>(f, 0);
    put<double>(f, 0.0);
    put<double>(f, 1.0);
    put<std::int32_t>(f, 0);
    // The type code is the one thing that differs between the test series: 5 is accepted for the
    // signed 2-byte values below, and 0 is refused.
    put<std::int16_t>(f, type_code);
    put<std::int32_t>(f, 2);
    put<std::int32_t>(f, 2);
    for (std::int16_t v : {1, 2, 3, 4}) put<std::int16_t>(f, v);
    // The element takes 50 bytes of fields and 8 of data, so the arrays start at 62 + 50 + 8 =
    // 120. The first entry leads the reader back to the element.
    const auto arrays = static_cast<std::int32_t>(f.size());
    put<std::int32_t>(f, element);
    put<std::int32_t>(f, 0);
    std::memcpy(f.data() + offset_field, &arrays, 4);
    return f;
}

// Both helpers work on the same unit and on the global state of the module. header() fills that
// state and local() uses it, so the order in which a test calls them is what is being tested.
class TiaSeries : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kx_tiafam_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        kx::fx2fx_module_formats = kx::Fx2fxModuleFormats{};
    }
    void TearDown() override {
        std::int64_t unit = kTiaUnit;
        if (kx::lun_descriptor(kTiaUnit) != kx::kUnitNotOpen) kx::close_imfile(unit);
        fs::remove_all(dir);
        // The state is cleared after the test as well as before it, so that the image positions of
        // a removed file do not reach later tests in the same program.
        kx::fx2fx_module_formats = kx::Fx2fxModuleFormats{};
    }
    // Writes the series, opens it and reads its header; returns ierr.
    std::int64_t header(const std::vector<unsigned char>& data, const std::string& name) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                   static_cast<std::streamsize>(data.size()));
        std::int64_t unit = kTiaUnit;
        // The unit may still hold the series of an earlier call, so it is closed before the next
        // file is opened on it. This lets one test read two series in a row.
        if (kx::lun_descriptor(kTiaUnit) != kx::kUnitNotOpen) kx::close_imfile(unit);
        std::int64_t ierr = 0;
        kx::open_imfile(kTiaUnit, p.string(), 0, ierr);
        EXPECT_EQ(ierr, 0);
        unit = kTiaUnit;
        std::string type(4, ' ');
        std::string text(800, ' ');
        bool is_unsigned = false;
        kx::FormatHeaderBuffer head;
        kx::get_header_tia(unit, p.string(), type, is_unsigned, kx::kRealTypeLittleEndian, head, text, false, ierr);
        return ierr;
    }
    // The caller passes no series data, only an image number counted from 1. The position comes
    // from what the last series header left in the global state, and is meaningful only when 0 is
    // returned.
    std::int64_t local(std::int64_t image, std::int64_t& position) {
        std::int64_t unit = kTiaUnit;
        std::string type(4, ' ');
        bool is_unsigned = false;
        kx::FormatHeaderBuffer head;
        std::int64_t ierr = 0;
        kx::get_local_header_tia(unit, kx::kRealTypeLittleEndian, type, is_unsigned, head, image, position, ierr);
        return ierr;
    }
};

TEST_F(TiaSeries, NoImageWithoutASeriesHeader) {
    const fs::path p = dir / "unread.ser";
    const std::vector<unsigned char> data = one_image_series(5);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                               static_cast<std::streamsize>(data.size()));
    std::int64_t ierr = 0;
    // The file is valid and open, but its series header is not read. The state is fresh from SetUp
    // with 0 valid images, so even image 1 is out of range.
    kx::open_imfile(kTiaUnit, p.string(), 0, ierr);
    ASSERT_EQ(ierr, 0);
    std::int64_t pos = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(local(1, pos), 1);
    kx::flush_all_units();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n**ERROR: Image number out of range = 1 (GET_LOCAL_HEADER_TIA)\n"
              "         Number of valid images = 0\n");
}

TEST_F(TiaSeries, FailedSeriesLeavesNoPositions) {
    // A good series is read first so that there is something to leave behind: one valid image with
    // its data at position 113.
    ASSERT_EQ(header(one_image_series(5), "good.ser"), 0);
    std::int64_t pos = 0;
    EXPECT_EQ(local(1, pos), 0);
    EXPECT_EQ(pos, 113);  // element at byte offset 62, its data 50 bytes further, counted from 1
    EXPECT_EQ(kx::tia_series_module.first_image, 1);

    ::testing::internal::CaptureStdout();
    // This header is well formed up to the type code in the element, so the failure comes after
    // the series values have been read.
    EXPECT_EQ(header(one_image_series(0), "bad.ser"), 1);  // data type code 0
    kx::flush_all_units();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("TIA data format not recognized = 0"), std::string::npos);
    // The count and the list of positions both have to be cleared. If they stayed, image 1 would
    // be accepted and the position 113 of the first series used on the second file.
    EXPECT_EQ(kx::fx2fx_module_formats.itia_valid_number_elements, 0);
    EXPECT_TRUE(kx::fx2fx_module_formats.itia_start_imn_import_dens.empty());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(local(1, pos), 1);
    kx::flush_all_units();
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
