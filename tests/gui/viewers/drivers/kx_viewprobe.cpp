// Test driver: the front end's direct image-file access, for tests against independent readers.
// Every alert is printed as a line "ALERT: <message>" (newlines as "\n").
//   kx_viewprobe header get|read NAME              the imFile fields, one "key=value" a line
//   kx_viewprobe word HED K N int|real|text         one header word through the accessor
//   kx_viewprobe patch HED K N int|real VALUE       writes one header word
//   kx_viewprobe record HED K                        the 256 words of record K, host order, as hex
//   kx_viewprobe image NAME LOC MIN MAX COUNT INV HDR SIGMA FACTOR OUT.pgm
//                                                   get_image's grey levels as a PGM file; NAME -
//                                                   reads "NAME LOC ... OUT.pgm" requests from stdin
//   kx_viewprobe stats NAME VOLUME [warn|hold]      ReadStats: done, visited and the six values; with
//                                                   hold the warning window, once shown, holds the
//                                                   computation until it is closed
//   kx_viewprobe mrcinfo PATH | tiffinfo PATH       the kind texts ("none" for null)
//   kx_viewprobe readtiff PATH MAXW MAXH OUT.rgba    readTiff's RGBA picture, raw rows
//   kx_viewprobe jpeg OUT W H                       write_jpeg of a test pattern (r = x + y + 40, g = x + y, b = x + y + 80)
//   kx_viewprobe plt NAME CURVES                    transformOneDimensionKorvexFileToPlt
#include <FL/Fl.H>
#include <FL/Fl_Image.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/dialogs.h"
#include "viewers/foreign_pictures.h"
#include "shell/header_access.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"
#include "viewers/image_stats.h"

namespace {

class PrintingDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override {
        std::string m;
        for (char c : message) {
            if (c == '\n') {
                m += "\\n";
            } else {
                m += c;
            }
        }
        std::cout << "ALERT: " << m << "\n";
    }
};

void printFile(const imFile& f) {
    std::cout.precision(17);
    std::cout << "valid=" << f.valid << "\nbytesPerImage=" << f.bytesPerImage << "\nimageCount=" << f.imageCount
              << "\nwidth=" << f.width << "\nheight=" << f.height << "\nsections=" << f.sections
              << "\nobjects=" << f.objects << "\ntype=" << std::string(f.type) << "\npixelSize=" << f.pixelSize
              << "\ndensMin=" << f.densMin << "\ndensMax=" << f.densMax << "\nheaderFileName=" << f.headerFileName
              << "\nimageFileName=" << f.imageFileName << "\nheaderWords=" << f.headerWordCount
              << "\nheaderBlocks=" << f.headerBlocks << "\n";
}

int usage() {
    std::cerr << "usage: see the head of kx_viewprobe.cpp\n";
    return 2;
}

}  // namespace

int run(const std::vector<std::string>& a) {
    if (a.empty()) return usage();
    const std::string& what = a[0];
    if (what == "header" && a.size() == 3) {
        if (a[1] == "get") {
            GetHeader g(a[2].c_str(), 1);
            printFile(g.file);
        } else {
            ReadHeader r(a[2], 1);
            printFile(*r.file);
        }
        return 0;
    }
    if ((what == "word" && a.size() == 5) || (what == "patch" && a.size() == 6)) {
        HeaderAccess h(a[1], what == "patch");
        const long k = std::stol(a[2]);
        const int n = std::stoi(a[3]);
        if (what == "patch") {
            const bool ok = a[4] == "int" ? h.patchInt(k, n, std::stoi(a[5])) : h.patchReal(k, n, std::stof(a[5]));
            std::cout << (ok ? "patched" : "error: " + h.error()) << "\n";
            return ok ? 0 : 1;
        }
        std::cout.precision(9);
        if (a[4] == "int") {
            const auto v = h.intWord(k, n);
            if (v) std::cout << *v << "\n";
        } else if (a[4] == "real") {
            const auto v = h.realWord(k, n);
            if (v) std::cout << *v << "\n";
        } else {
            const auto v = h.textWord(k, n);
            if (v) std::cout << *v << "\n";
        }
        if (!h.word(k, n)) std::cout << "error: " << h.error() << "\n";
        return 0;
    }
    if (what == "record" && a.size() == 3) {
        HeaderAccess h(a[1]);
        for (int n = 1; n <= 256; ++n) {
            const auto w = h.word(std::stol(a[2]), n);
            if (!w) {
                std::cout << "error: " << h.error() << "\n";
                return 0;
            }
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08x", *w);
            std::cout << hex << "\n";
        }
        return 0;
    }
    if (what == "image" && a.size() == 2 && a[1] == "-") {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::vector<std::string> words = {"image"};
            std::string word;
            std::istringstream in(line);
            while (in >> word) words.push_back(word);
            if (words.size() != 11) return usage();
            std::cout << "request: " << line << "\n";
            run(words);
        }
        return 0;
    }
    if (what == "image" && a.size() == 11) {
        ReadHeader r(a[1], 1);
        Fl_Image* img = get_image(*r.file, std::stoi(a[2]), std::stod(a[3]), std::stod(a[4]), std::stoi(a[5]),
                                  a[6] == "1", a[7] == "1", a[8] == "1", std::stod(a[9]));
        std::cout.precision(9);
        if (img == nullptr) {
            std::cout << "image=none\n";
            return 0;
        }
        std::cout << "image=" << img->w() << "x" << img->h() << "\nlocalMinimum=" << latestLocalMinimum
                  << "\nlocalMaximum=" << latestLocalMaximum << "\n";
        std::ofstream out(a[10], std::ios::binary);
        out << "P5\n" << img->w() << " " << img->h() << "\n255\n";
        out.write(reinterpret_cast<const char*>(iIcon), static_cast<std::streamsize>(img->w()) * img->h());
        delete img;
        return 0;
    }
    if (what == "stats" && (a.size() == 3 || a.size() == 4)) {
        auto r = std::make_shared<ReadHeader>(a[1], 1);
        if (a.size() == 4 && a[3] == "hold") {
            readStatsImageHook = [](ReadStats& stats) {
                if (stats.warningWindow == nullptr) return;
                std::cout << "warning shown" << std::endl;
                while (stats.warningWindow != nullptr) Fl::wait(0.05);
            };
        }
        ReadStats s(r, std::stoi(a[2]), a.size() == 4);
        std::cout.precision(17);
        std::cout << "done=" << s.done << "\nvisited=" << s.visited << "\nminimum=" << s.stats.minimum
                  << "\nmaximum=" << s.stats.maximum << "\nlower3Sigma=" << s.stats.lower3Sigma
                  << "\nupper3Sigma=" << s.stats.upper3Sigma << "\nlower4Sigma=" << s.stats.lower4Sigma
                  << "\nupper4Sigma=" << s.stats.upper4Sigma << "\nnonFinite=" << s.stats.nonFinite << "\n";
        return 0;
    }
    if ((what == "mrcinfo" || what == "tiffinfo") && a.size() == 2) {
        const char* kind = nullptr;
        if (what == "mrcinfo") {
            kind = GetMRCInfo(a[1].c_str()).kind;
        } else {
            kind = GetTiffInfo(a[1].c_str()).kind;
        }
        std::string k = kind != nullptr ? kind : "none";
        if (!k.empty() && k.back() == '\n') k = k.substr(0, k.size() - 1) + "\\n";
        std::cout << k << "\n";
        return 0;
    }
    if (what == "readtiff" && a.size() == 5) {
        Fl_Image* img = readTiff(a[1].c_str(), std::stoi(a[2]), std::stoi(a[3]));
        if (img == nullptr) {
            std::cout << "none\n";
            return 0;
        }
        std::cout << img->w() << "x" << img->h() << " d=" << img->d() << "\n";
        std::ofstream out(a[4], std::ios::binary);
        const int ld = img->ld() != 0 ? img->ld() : img->w() * img->d();
        for (int y = 0; y < img->h(); ++y) {
            out.write(reinterpret_cast<const char*>(img->data()[0]) + static_cast<std::ptrdiff_t>(y) * ld, img->w() * 4);
        }
        delete img;
        return 0;
    }
    if (what == "jpeg" && a.size() == 4) {
        const int w = std::stoi(a[2]), h = std::stoi(a[3]);
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                unsigned char* p = rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3;
                p[0] = static_cast<unsigned char>(x + y + 40);
                p[1] = static_cast<unsigned char>(x + y);
                p[2] = static_cast<unsigned char>(x + y + 80);
            }
        }
        const int ok = write_jpeg(a[1].c_str(), rgb.data(), w, h);
        std::cout << "write_jpeg=" << ok << "\nstill running\n";
        return 0;
    }
    if (what == "plt" && a.size() == 3) {
        ReadHeader r(a[1], 1);
        std::cout << "plt=" << transformOneDimensionKorvexFileToPlt(a[1], r, std::stoi(a[2])) << "\n";
        return 0;
    }
    return usage();
}

int main(int argc, char** argv) {
    PrintingDialogs layer;
    setDialogLayer(&layer);
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
