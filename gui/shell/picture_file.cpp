#include "shell/picture_file.h"

#include <FL/Fl_Shared_Image.H>

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

using Size = std::pair<long long, long long>;

std::uint32_t be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t le16(const unsigned char* p) { return static_cast<std::uint32_t>(p[1]) << 8 | p[0]; }
std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
std::int32_t le32(const unsigned char* p) {
    return static_cast<std::int32_t>(le16(p + 2) << 16 | le16(p));
}

std::optional<Size> pnmSize(const std::vector<unsigned char>& head) {
    // "P1" to "P6", then the width and the height as decimal numbers, between blanks and comments.
    std::size_t i = 2;
    long long numbers[2] = {0, 0};
    for (long long& n : numbers) {
        for (;;) {
            while (i < head.size() && std::isspace(head[i])) ++i;
            if (i < head.size() && head[i] == '#') {
                while (i < head.size() && head[i] != '\n' && head[i] != '\r') ++i;
                continue;
            }
            break;
        }
        if (i >= head.size() || !std::isdigit(head[i])) return std::nullopt;
        int digits = 0;
        for (; i < head.size() && std::isdigit(head[i]); ++i) {
            if (++digits > 10) return std::nullopt;
            n = n * 10 + (head[i] - '0');
        }
        if (i >= head.size()) return std::nullopt;  // a number cut at the end of what was read
    }
    return Size{numbers[0], numbers[1]};
}

std::optional<Size> jpegSize(std::ifstream& in) {
    // The frame header (a start-of-frame marker other than DHT, JPG and DAC) after the segments
    // before it, each skipped by its length.
    in.seekg(2);
    for (int segments = 0; segments < 4096; ++segments) {
        unsigned char marker[2];
        if (!in.read(reinterpret_cast<char*>(marker), 2) || marker[0] != 0xFF) return std::nullopt;
        while (marker[1] == 0xFF)  // fill bytes
            if (!in.read(reinterpret_cast<char*>(marker + 1), 1)) return std::nullopt;
        const unsigned char m = marker[1];
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;  // no length
        if (m == 0xD9 || m == 0xDA) return std::nullopt;                      // no frame before the data
        unsigned char length[2];
        if (!in.read(reinterpret_cast<char*>(length), 2)) return std::nullopt;
        const std::uint32_t n = be16(length);
        if (n < 2) return std::nullopt;
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            unsigned char frame[5];
            if (n < 7 || !in.read(reinterpret_cast<char*>(frame), 5)) return std::nullopt;
            return Size{be16(frame + 3), be16(frame + 1)};
        }
        in.seekg(n - 2, std::ios::cur);
        if (!in) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<long long, long long>> pictureHeaderSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> head(512);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    in.clear();
    const auto starts = [&](const char* magic, std::size_t n) {
        return head.size() >= n && std::equal(magic, magic + n, head.begin(), [](char a, unsigned char b) {
                   return static_cast<unsigned char>(a) == b;
               });
    };
    if (starts("\x89PNG\r\n\x1a\n", 8)) {
        if (head.size() < 24 || !std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) return std::nullopt;
        return Size{be32(&head[16]), be32(&head[20])};
    }
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) {
        if (head.size() < 10) return std::nullopt;
        return Size{le16(&head[6]), le16(&head[8])};
    }
    if (starts("BM", 2)) {
        if (head.size() < 26) return std::nullopt;
        if (le32(&head[14]) == 12) return Size{le16(&head[18]), le16(&head[20])};
        const long long w = le32(&head[18]);
        const long long h = le32(&head[22]);
        return Size{w, h < 0 ? -h : h};  // a negative height: the rows top down
    }
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return pnmSize(head);
    if (starts("\xFF\xD8", 2)) return jpegSize(in);
    return std::nullopt;
}

Fl_Shared_Image* readCheckedPicture(const std::string& path) {
    const auto size = pictureHeaderSize(path);
    if (!size || size->first < 1 || size->second < 1 || size->first > kPictureLargestPixels ||
        size->second > kPictureLargestPixels || size->first * size->second > kPictureLargestPixels)
        return nullptr;
    Fl_Shared_Image* image = Fl_Shared_Image::get(path.c_str());
    if (image && (image->w() <= 0 || image->h() <= 0)) {
        image->release();
        return nullptr;
    }
    return image;
}

std::string unreadablePictureMessage(const std::string& path) {
    return "**ERROR: The picture " + path +
           " cannot be shown: it is no picture, or of a size no screen shows.\nThe suite's own picture is shown "
           "in its place.";
}
