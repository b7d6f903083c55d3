// Pictures a user names: the size each format's header states, read before anything is decoded,
// and the refusal of a small file that promises a picture no screen shows.
#include "logic_utilities_support.h"
#include "shell/picture_file.h"

#include <FL/Fl_Shared_Image.H>

#include <cstdint>
#include <string>

using namespace gl_test;

namespace {

std::string le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }
std::string be16(unsigned v) { return {static_cast<char>(v >> 8 & 0xff), static_cast<char>(v & 0xff)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xffff); }

// A 24-bit BMP of w × h pixels (h negative: top down); `pixels` false leaves the data out.
std::string bmp(std::int32_t w, std::int32_t h, bool pixels = true) {
    const std::uint32_t row = (static_cast<std::uint32_t>(w) * 3 + 3) / 4 * 4;
    const std::uint32_t data = pixels ? row * static_cast<std::uint32_t>(h < 0 ? -h : h) : 0;
    std::string s = "BM" + le32(54 + data) + le32(0) + le32(54) + le32(40) + le32(static_cast<std::uint32_t>(w)) +
                    le32(static_cast<std::uint32_t>(h)) + le16(1) + le16(24) + le32(0) + le32(data) + le32(2835) +
                    le32(2835) + le32(0) + le32(0);
    return s + std::string(data, '\x7f');
}

std::string png(std::uint32_t w, std::uint32_t h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + std::string(5, '\0');
}

std::string jpeg(unsigned w, unsigned h) {
    // SOI, an APP0 segment, then the baseline frame header.
    const std::string app0 = std::string("\xFF\xE0", 2) + be16(16) + "JFIF" + std::string(10, '\0');
    return std::string("\xFF\xD8", 2) + app0 + std::string("\xFF\xC0", 2) + be16(11) + "\x08" + be16(h) + be16(w) +
           "\x01\x01\x11" + std::string(1, '\0');
}

}  // namespace

TEST_F(ScratchTest, PictureSizesFromTheirHeaders) {
    using Size = std::pair<long long, long long>;
    const struct {
        const char* name;
        std::string bytes;
        std::optional<Size> size;
    } cases[] = {
        {"a.bmp", bmp(3, 2), Size{3, 2}},
        {"topdown.bmp", bmp(3, -2), Size{3, 2}},
        {"huge.bmp", bmp(100000, 100000, false), Size{100000, 100000}},
        {"cut.bmp", bmp(3, 2).substr(0, 20), std::nullopt},
        {"a.png", png(640, 480), Size{640, 480}},
        {"a.gif", std::string("GIF89a") + le16(320) + le16(200) + std::string(4, '\0'), Size{320, 200}},
        {"a.pgm", "P5\n# made by hand\n 17 9\n255\n" + std::string(153, '\0'), Size{17, 9}},
        {"cut.pgm", "P5\n17", std::nullopt},
        {"a.jpg", jpeg(1024, 768), Size{1024, 768}},
        {"cut.jpg", jpeg(1024, 768).substr(0, 22), std::nullopt},
        {"notes.txt", "just text", std::nullopt},
    };
    for (const auto& c : cases) {
        spit(c.name, c.bytes);
        EXPECT_EQ(pictureHeaderSize(c.name), c.size) << c.name;
    }
    EXPECT_EQ(pictureHeaderSize("absent.bmp"), std::nullopt);
    fs::create_directory("folder.bmp");
    EXPECT_EQ(pictureHeaderSize("folder.bmp"), std::nullopt);
}

TEST_F(ScratchTest, APictureThatPromisesMoreThanAScreenShowsIsNotDecoded) {
    // 70 bytes that promise 100000 × 100000 pixels: refused before the decoder allocates for them.
    spit("huge.bmp", bmp(100000, 100000, false) + std::string(16, '\0'));
    EXPECT_EQ(readCheckedPicture("huge.bmp"), nullptr);
    spit("wide.bmp", bmp(70000, 1000, false));
    EXPECT_EQ(readCheckedPicture("wide.bmp"), nullptr);
    spit("empty.bmp", bmp(0, 5, false));
    EXPECT_EQ(readCheckedPicture("empty.bmp"), nullptr);
    // A picture whose header promises what the file does not hold: a GIF cut after its screen
    // descriptor, a BMP whose colour table would outgrow the file.
    spit("cut.gif", std::string("GIF89a") + le16(10) + le16(10) + std::string("\x80\0\0", 3));
    spit("screen.gif", std::string("GIF89a") + le16(10) + le16(10) + std::string(3, '\0'));
    std::string palette = bmp(1, 1, false);
    palette.replace(28, 2, le16(8));
    palette.replace(46, 4, le32(0x7fffffff));
    spit("palette.bmp", palette);
    fl_register_images();
    for (const char* damaged : {"cut.gif", "screen.gif", "palette.bmp"})
        EXPECT_EQ(readCheckedPicture(fs::absolute(damaged).string()), nullptr) << damaged;
    // A whole GIF of one pixel is read.
    spit("one.gif", std::string("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0,"
                                "\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;",
                                43));
    Fl_Shared_Image* gif = readCheckedPicture(fs::absolute("one.gif").string());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->w(), 1);
    gif->release();
    // A small real picture is read.
    spit("small.bmp", bmp(3, 2));
    Fl_Shared_Image* image = readCheckedPicture(fs::absolute("small.bmp").string());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w(), 3);
    EXPECT_EQ(image->h(), 2);
    image->release();
}
