#include "shell/picture_file.h"

#include "shell/file_door.h"

#include <FL/Fl_Shared_Image.H>

#include <cctype>
#include <cstdint>
#include <vector>

namespace {

using Size = std::pair<long long, long long>;

std::uint32_t be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t le16(const unsigned char* p) { return static_cast<std::uint32_t>(p[1]) << 8 | p[0]; }
std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t ule32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }
std::int32_t le32(const unsigned char* p) { return static_cast<std::int32_t>(ule32(p)); }

// The bytes of an open picture file from an offset on, read in blocks: every step is bounded by
// the file's size, so that a structure the file does not hold ends the walk.
class Bytes {
public:
    explicit Bytes(InputFile& in) : in_(in) {}
    std::int64_t at() const { return at_; }
    bool seek(std::int64_t offset) {
        if (offset < 0 || offset > in_.size()) return false;
        at_ = offset;
        return true;
    }
    bool skip(std::int64_t count) { return count >= 0 && count <= in_.size() - at_ && seek(at_ + count); }
    bool read(unsigned char* into, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (!byte(into[i])) return false;
        return true;
    }
    bool byte(unsigned char& b) {
        if (at_ >= in_.size()) return false;
        if (at_ < start_ || at_ >= start_ + static_cast<std::int64_t>(filled_)) {
            const std::int64_t got = in_.readSome(block_, sizeof block_, at_);
            if (got <= 0) return false;
            start_ = at_;
            filled_ = static_cast<std::size_t>(got);
        }
        b = block_[at_ - start_];
        ++at_;
        return true;
    }

private:
    InputFile& in_;
    std::int64_t at_ = 0;
    std::int64_t start_ = 0;
    std::size_t filled_ = 0;
    unsigned char block_[16384];
};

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

std::optional<Size> jpegSize(Bytes& in) {
    // The frame header (a start-of-frame marker other than DHT, JPG and DAC) after the segments
    // before it, each skipped by its length.
    if (!in.seek(2)) return std::nullopt;
    for (int segments = 0; segments < 4096; ++segments) {
        unsigned char marker[2];
        if (!in.read(marker, 2) || marker[0] != 0xFF) return std::nullopt;
        while (marker[1] == 0xFF)  // fill bytes
            if (!in.byte(marker[1])) return std::nullopt;
        const unsigned char m = marker[1];
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;  // no length
        if (m == 0xD9 || m == 0xDA) return std::nullopt;                      // no frame before the data
        unsigned char length[2];
        if (!in.read(length, 2)) return std::nullopt;
        const std::uint32_t n = be16(length);
        if (n < 2) return std::nullopt;
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            unsigned char frame[5];
            if (n < 7 || !in.read(frame, 5)) return std::nullopt;
            return Size{be16(frame + 3), be16(frame + 1)};
        }
        if (!in.skip(n - 2)) return std::nullopt;
    }
    return std::nullopt;
}

// Sub-blocks up to their terminator, all within the file.
bool skipSubBlocks(Bytes& in) {
    for (;;) {
        unsigned char n = 0;
        if (!in.byte(n)) return false;
        if (n == 0) return true;
        if (!in.skip(n)) return false;
    }
}

// Whether a GIF holds what its screen descriptor promises: its colour table, then extensions up
// to a first image whose descriptor, colour table and data (sub-blocks up to their terminator)
// lie in the file. A cut GIF is refused before the decoder reads past its end.
bool gifHoldsAnImage(Bytes& in) {
    unsigned char screen[7];
    if (!in.seek(6) || !in.read(screen, 7)) return false;
    if ((screen[4] & 0x80) != 0 && !in.skip(3LL << ((screen[4] & 7) + 1))) return false;
    for (int blocks = 0; blocks < 65536; ++blocks) {
        unsigned char kind = 0;
        if (!in.byte(kind)) return false;
        if (kind == 0x21) {
            unsigned char label = 0;
            if (!in.byte(label) || !skipSubBlocks(in)) return false;
            continue;
        }
        if (kind != 0x2C) return false;  // the trailer or anything else before a first image
        unsigned char image[9];
        if (!in.read(image, 9)) return false;
        if (le16(image + 4) == 0 || le16(image + 6) == 0) return false;
        if ((image[8] & 0x80) != 0 && !in.skip(3LL << ((image[8] & 7) + 1))) return false;
        unsigned char codeSize = 0;
        if (!in.byte(codeSize) || codeSize < 1 || codeSize > 11) return false;
        return skipSubBlocks(in);
    }
    return false;
}

// Whether a BMP's colour table lies in the file and holds no more colours than a picture of its
// depth uses; the table starts after the information header.
bool bmpPaletteFits(const std::vector<unsigned char>& head, std::int64_t fileSize) {
    const std::uint32_t info = ule32(&head[14]);
    if (info < 12 || info > fileSize - 14) return false;
    if (info == 12) {
        const std::uint32_t depth = le16(&head[24]);
        const std::int64_t colours = depth <= 8 ? std::int64_t{1} << depth : 0;
        return 14 + 12 + 3 * colours <= fileSize;
    }
    if (head.size() < 50) return false;
    const std::uint32_t depth = le16(&head[28]);
    std::int64_t colours = ule32(&head[46]);
    if (colours > 256) return false;
    if (colours == 0 && depth <= 8) colours = std::int64_t{1} << depth;
    return 14 + static_cast<std::int64_t>(info) + 4 * colours <= fileSize;
}

// The size the header states, and whether the file holds the structure its decoder walks.
std::optional<Size> checkedHeaderSize(const std::string& path, bool& whole) {
    whole = false;
    InputFile file(path);
    if (!file.isOpen()) return std::nullopt;
    Bytes in(file);
    std::vector<unsigned char> head(512);
    const std::int64_t got = file.readSome(head.data(), head.size(), 0);
    if (got < 0) return std::nullopt;
    head.resize(static_cast<std::size_t>(got));
    const auto starts = [&](const char* magic, std::size_t n) {
        return head.size() >= n && std::equal(magic, magic + n, head.begin(), [](char a, unsigned char b) {
                   return static_cast<unsigned char>(a) == b;
               });
    };
    if (starts("\x89PNG\r\n\x1a\n", 8)) {
        if (head.size() < 24 || !std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) return std::nullopt;
        whole = true;
        return Size{be32(&head[16]), be32(&head[20])};
    }
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) {
        if (head.size() < 10) return std::nullopt;
        whole = gifHoldsAnImage(in);
        return Size{le16(&head[6]), le16(&head[8])};
    }
    if (starts("BM", 2)) {
        if (head.size() < 26) return std::nullopt;
        whole = bmpPaletteFits(head, file.size());
        if (le32(&head[14]) == 12) return Size{le16(&head[18]), le16(&head[20])};
        const long long w = le32(&head[18]);
        const long long h = le32(&head[22]);
        return Size{w, h < 0 ? -h : h};  // a negative height: the rows top down
    }
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') {
        whole = true;
        return pnmSize(head);
    }
    if (starts("\xFF\xD8", 2)) {
        whole = true;
        return jpegSize(in);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<long long, long long>> pictureHeaderSize(const std::string& path) {
    bool whole = false;
    return checkedHeaderSize(path, whole);
}

bool pictureFileAccepted(const std::string& path) {
    bool whole = false;
    const auto size = checkedHeaderSize(path, whole);
    return size && whole && size->first >= 1 && size->second >= 1 && size->first <= kPictureLargestPixels &&
           size->second <= kPictureLargestPixels && size->first * size->second <= kPictureLargestPixels;
}

Fl_Shared_Image* readCheckedPicture(const std::string& path) {
    if (!pictureFileAccepted(path)) return nullptr;
    Fl_Shared_Image* image = Fl_Shared_Image::get(path.c_str());
    if (image && (image->w() <= 0 || image->h() <= 0)) {
        image->release();
        return nullptr;
    }
    return image;
}

std::string unreadablePictureMessage(const std::string& path) {
    return "**ERROR: The picture " + shownValue(path) +
           " cannot be shown: it is no picture, or of a size no screen shows.\nThe suite's own picture is shown "
           "in its place.";
}

std::string cubePictureDepthMessage(const std::string& path, int depth) {
    return "**ERROR: The picture " + shownValue(path) + " cannot be shown on the cube: it has " +
           std::to_string(depth) + " colour channels where the cube takes 3.\nThe suite's own picture is shown "
           "in its place.";
}
