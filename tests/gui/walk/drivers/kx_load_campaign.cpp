// The Load campaign's driver (tools/load-campaign runs it; it is no part of `make test`): the main
// window of the guided work flow built in process as korvex_gui builds it, on a working directory
// that holds every page's stored results, then for one page a run of mutations, each made to the
// project file or to one result pair it names and each followed by a press of the page's Load:
//
//     kx_load_campaign SEED WORK PAGE COUNT RANDOM_SEED [FIRST]
//     kx_load_campaign SEED WORK settings COUNT RANDOM_SEED [FIRST]
//     kx_load_campaign WORK WORK table [PAGES]
//
// SEED is the pristine working directory, WORK a copy of it (the mutated files are copied back
// from SEED after each press). With "settings" each mutation is made to the settings file and the
// main window is built again on it. With "table" every page of PAGES (all pages with a Load by
// default) is shown in turn in the one window and its Load pressed on WORK as it is, one "ROW"
// line each and after it one "ALERT <page> <text>" line for each alert or pop-up the press raised,
// its whole text on one line (the load table of the guided walk). Before each press the driver prints
// "MUT <page> <n> [<kind>] <what>", after it "RES <page> <n> ok" or "RES <page> <n> FINDING <what>"
// and an "ALERT <page> <n> <text>" line for each alert of a special kind's press; a press that takes
// longer than KX_LOAD_LIMIT seconds (30) prints "HANG <page> <n>" (with "waiting in the window
// <title>" when a modal window waits for the user) and ends the driver with status 124. The settings file goes into KX_LOAD_HOME (the folder beside WORK named "home" by default).
//
// Two presses of three take the special kinds in turn (kSpecialKinds), the third a random mutation
// of the project file ("project") or of a pair ("pair"). A special kind makes one file the page's
// show or Load opened in the baseline press a FIFO, a directory, a link to /dev/zero, /dev/urandom or
// nothing, unreadable (chmod 0: run the driver as a user who may not pass over permissions) or a
// sparse file of 6 GiB; a pair's .img a byte or an image short or long; a header word INT_MIN,
// INT_MAX, NaN, +Inf, -Inf or -0; the project file with NUL bytes, a 10 MB line, a UTF-16 or UTF-8
// byte-order mark or the page's section twice. These are made before the page is shown again (the
// driver leaves the page first); the "shown-" kinds cut, remove or make a FIFO of a file (the
// project file among them) between the page's show and its Load; "text-10MB-line" puts a line of
// 10 MB into a list or plot file the page reads (a page that reads none prints "SKIP" instead of
// "MUT" and presses nothing). Each such press must give the failure banner with one alert naming
// the file (or the project key changed) when the file cannot be read, never the success banner
// over an alert, and no alert or print-out line of more than 1000 bytes; the page's show before it
// is a press of its own, with at most one alert. With "settings"
// every other build takes a start picture in turn: a cut GIF, a BMP whose palette count is
// 2^31 - 1, or a FIFO, as "Image=" or "Cube=", and must give one alert naming it.
#include "../load_press.h"

#include "project/start_page.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "app/startup.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int currentPage = -1, currentRun = -1;

// A press past its limit. When a modal window of the front end is up the press waits for the user
// (a form that asks for values), which the line says: that is no hang of a reader.
void onAlarm(int) {
    char line[256];
    const Fl_Window* modal = Fl::modal();
    const char* label = modal && modal->label() ? modal->label() : "";
    const int n = modal ? std::snprintf(line, sizeof line, "HANG %d %d waiting in the window \"%.150s\"\n", currentPage,
                                        currentRun, label)
                        : std::snprintf(line, sizeof line, "HANG %d %d\n", currentPage, currentRun);
    if (n > 0) (void)!::write(1, line, std::min(static_cast<std::size_t>(n), sizeof line - 1));
    ::_exit(124);
}

// Alerts and pop-ups recorded, every question answered with its first button, choosers cancelled.
class CampaignDialogs : public DialogLayer {
public:
    std::vector<std::string> alerts, popups;
    void alert(const std::string& message) override { alerts.push_back(message); }
    int choice(const std::string&, const char*, const char*, const char*) override { return 0; }
    void message(const std::string&, const std::string&, bool) override {}
    void popup(const std::string& message, double) override { popups.push_back(message); }
    std::vector<std::string> chooseFiles(const FileChooserRequest&) override { return {}; }
};

// The bytes of a regular file of at most 256 MiB ("" for anything else: a FIFO, a device link or a
// sparse giant are never read by the driver itself).
std::string bytesOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (256LL << 20)) return {};
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string joined(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string s;
    for (const std::string& l : lines) s += l + end;
    return s;
}

// The items with "; " between them.
std::string listed(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += (s.empty() ? "" : "; ") + i;
    return s;
}

std::string printable(std::string s) {
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return s;
}

// An alert's whole text on one line: its line ends as " | ", other control and non-ASCII bytes as '?'.
std::string oneLine(const std::string& s) {
    std::string line;
    for (const char c : s) {
        if (c == '\n') line += " | ";
        else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) line += '?';
        else line += c;
    }
    return line;
}

// What identifies a file of any type without opening it: type and permissions, size, inode, time
// and a link's target ("absent" when there is none).
std::string fingerprint(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "absent";
    std::string s = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_ino) +
                    ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        s += "->" + fs::read_symlink(p, ec).string();
    }
    return s;
}

const std::vector<std::string> kValues = {
    "1e308", "99999999999999999999", "2147483648", "-7", "-1e9", "nan", "inf", "-inf", "abc", "",
    std::string(5000, 'x'), "\x01\x07\x1b[2J", "caf\xc3\xa9\xe2\x80\x93\xce\xa9\xff\xfe", "1,2,3", "0", "0.5",
    "  12  ", "1 2", "9e-320", "0x10", "+", "-", ".", "/", "..", "-1",
};

struct Mutation {
    std::string what;
    std::vector<fs::path> files;   // the files it changed (copied back from the seed afterwards)
    std::string pair;              // the pair it changed, if any
    bool damaged = false;          // that pair (a special kind: the target) can no longer be shown whole
    std::string kind = "project";  // "project" or "pair" for the random mutations, else a special kind
    bool special = false;
    bool whileShown = false;       // made between the page's show and its Load
    fs::path target;               // the file a special kind changed: the one alert names it
    std::string key;               // the project file's key it changed (an alert may name it instead)
    std::function<void()> apply;   // a special kind's change, drawn apart from it (a skipped one draws the same)
};

// The special kinds, taken in turn (see the head of this file).
const char* const kSpecialKinds[] = {
    "fifo", "directory", "link-zero", "link-urandom", "link-nothing", "unreadable", "sparse",
    "img-byte-short", "img-byte-long", "img-image-short", "img-image-long",
    "word-INT_MIN", "word-INT_MAX", "word-NaN", "word-+Inf", "word--Inf", "word--0",
    "project-NUL", "project-10MB-line", "project-UTF-16-BOM", "project-UTF-8-BOM", "project-section-twice",
    "shown-cut", "shown-removed", "shown-fifo", "text-10MB-line",
};
constexpr std::size_t kSpecialKindCount = std::size(kSpecialKinds);
const char* const kPictureKinds[] = {"picture-cut-GIF-Image", "picture-cut-GIF-Cube", "picture-BMP-palette-Image",
                                     "picture-BMP-palette-Cube", "picture-fifo-Image", "picture-fifo-Cube"};

void failIf(bool failed, const std::string& what) {
    if (failed) std::cout << "NOTE the mutation could not be made: " << what << " (" << std::strerror(errno) << ")\n";
}

// Removes whatever the name holds (a link itself, not what it names; a folder with its contents).
void removeName(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

class Campaign {
public:
    Campaign(fs::path seed, fs::path work, unsigned randomSeed) : seed_(std::move(seed)), work_(std::move(work)), rng_(randomSeed) {}

    fs::path projectName() const {
        for (const auto& e : fs::directory_iterator(work_))
            if (e.path().filename().string().rfind(".korvex_project_", 0) == 0) return e.path().filename();
        return {};
    }

    // The pairs the project file names (first word of a value, before a comma).
    std::vector<std::string> pairs() const {
        std::set<std::string> names;
        for (const std::string& l : linesOf(bytesOf(work_ / projectName()))) {
            const auto colon = l.find(':');
            if (colon == std::string::npos) continue;
            std::string v = l.substr(colon + 1);
            v = v.substr(0, v.find(','));
            const auto a = v.find_first_not_of(' '), b = v.find_last_not_of(" \r");
            if (a == std::string::npos) continue;
            v = v.substr(a, b - a + 1);
            if (v.find('/') != std::string::npos) continue;
            if (fs::is_regular_file(work_ / (v + ".hed")) && fs::is_regular_file(work_ / (v + ".img"))) names.insert(v);
        }
        return {names.begin(), names.end()};
    }

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    // The pairs the page's own Load opened unmutated (most mutations go to them).
    std::set<std::string> readPairs;
    std::set<std::string> readFiles;

    Mutation projectMutation(int page) {
        const fs::path file = projectName();
        std::vector<std::string> lines = linesOf(bytesOf(work_ / file));
        Mutation m;
        m.files = {file};
        const std::string own = std::string("PAGE_") + (page < 10 ? "0" : "") + std::to_string(page) + "_";
        std::vector<std::size_t> ownLines, fileLines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(own, 0) == 0) {
                ownLines.push_back(i);
                continue;
            }
            const auto colon = lines[i].find(": ");
            if (colon == std::string::npos) continue;
            std::string v = lines[i].substr(colon + 2);
            v = v.substr(0, v.find(','));
            if (readPairs.count(v) || readFiles.count(v)) fileLines.push_back(i);
        }
        const std::size_t r = pick(100);
        std::size_t at = 0;
        if (r < 60 && !ownLines.empty()) at = ownLines[pick(ownLines.size())];
        else if (r < 85 && !fileLines.empty()) at = fileLines[pick(fileLines.size())];
        else at = pick(lines.size());
        const std::string key = lines[at].substr(0, lines[at].find(':'));
        switch (pick(7)) {
            case 0: case 1: case 2: {   // a value replaced
                const std::string& v = kValues[pick(kValues.size())];
                lines[at] = key + ": " + v;
                m.what = "value of " + key + " = '" + printable(v) + "'";
                break;
            }
            case 3:   // the key doubled, the second with another value
                lines.insert(lines.begin() + static_cast<long>(at) + 1, key + ": " + kValues[pick(kValues.size())]);
                m.what = "key doubled: " + key;
                break;
            case 4:
                lines.erase(lines.begin() + static_cast<long>(at));
                m.what = "key removed: " + key;
                break;
            case 5: {
                const std::size_t cut = pick(lines[at].size() + 1);
                lines[at] = lines[at].substr(0, cut);
                m.what = "line of " + key + " cut at " + std::to_string(cut);
                break;
            }
            default:
                if (pick(2) == 0) {
                    spit(work_ / file, joined(lines, "\r\n"));
                    m.what = "CRLF line ends";
                } else {
                    const std::string all = joined(lines);
                    const std::size_t cut = pick(all.size() + 1);
                    spit(work_ / file, all.substr(0, cut));
                    m.what = "project file cut at " + std::to_string(cut) + " of " + std::to_string(all.size());
                }
                return m;
        }
        spit(work_ / file, joined(lines));
        return m;
    }

    Mutation pairMutation() {
        const auto all = pairs();
        Mutation m;
        if (all.empty()) return m;
        std::vector<std::string> own;
        for (const std::string& p : all)
            if (readPairs.count(p)) own.push_back(p);
        const std::string pair = !own.empty() && pick(100) < 85 ? own[pick(own.size())] : all[pick(all.size())];
        m.pair = pair;
        m.kind = "pair";
        const fs::path hed = pair + ".hed", img = pair + ".img";
        m.files = {hed, img};
        switch (pick(8)) {
            case 0:
                fs::remove(work_ / img);
                m.damaged = true;
                m.what = pair + ".img removed";
                break;
            case 1:
                fs::remove(work_ / hed);
                m.damaged = true;
                m.what = pair + ".hed removed";
                break;
            case 2: case 3: {
                const auto size = fs::file_size(work_ / img);
                const auto cut = size == 0 ? 0 : pick(static_cast<std::size_t>(size));
                fs::resize_file(work_ / img, cut);
                m.damaged = true;
                m.what = pair + ".img cut to " + std::to_string(cut) + " of " + std::to_string(size);
                break;
            }
            case 4: {
                const auto size = fs::file_size(work_ / hed);
                const auto cut = size == 0 ? 0 : pick(static_cast<std::size_t>(size));
                fs::resize_file(work_ / hed, cut);
                m.damaged = cut < 1024;
                m.what = pair + ".hed cut to " + std::to_string(cut) + " of " + std::to_string(size);
                break;
            }
            default: {   // an absurd header word of record 1 or of a later record
                std::string bytes = bytesOf(work_ / hed);
                const std::size_t records = bytes.size() / 1024;
                if (records == 0) break;
                const std::size_t record = pick(3) == 0 ? pick(records) : 0;
                static const int words[] = {1, 2, 4, 12, 13, 14, 15, 60, 61, 62, 75, 123};
                const int word = words[pick(std::size(words))];
                static const std::int32_t values[] = {0, -1, -2147483647 - 1, 2147483647, 65536, 1 << 20, 0x7f800000,
                                                      0x7fc00000, 3};
                const std::int32_t value = values[pick(std::size(values))];
                std::memcpy(&bytes[record * 1024 + static_cast<std::size_t>(word - 1) * 4], &value, 4);
                spit(work_ / hed, bytes);
                m.what = pair + ".hed record " + std::to_string(record + 1) + " word " + std::to_string(word) + " = " +
                         std::to_string(value);
                break;
            }
        }
        return m;
    }

    Mutation settingsMutation(const fs::path& settings, const std::string& pristine) {
        std::vector<std::string> lines = linesOf(pristine);
        Mutation m;
        if (lines.empty()) return m;
        const std::size_t at = pick(lines.size());
        const std::string key = lines[at].substr(0, lines[at].find(':'));
        switch (pick(6)) {
            case 0: case 1: case 2: {
                const std::string& v = kValues[pick(kValues.size())];
                lines[at] = key + ": " + v;
                m.what = "setting " + key + " = '" + printable(v) + "'";
                break;
            }
            case 3:
                lines.insert(lines.begin() + static_cast<long>(at), key + ": " + kValues[pick(kValues.size())]);
                m.what = "setting doubled: " + key;
                break;
            case 4:
                lines.erase(lines.begin() + static_cast<long>(at));
                m.what = "setting removed: " + key;
                break;
            default: {
                const std::string all = joined(lines, pick(2) ? "\r\n" : "\n");
                const std::size_t cut = pick(all.size() + 1);
                spit(settings, all.substr(0, cut));
                m.what = "settings file cut at " + std::to_string(cut);
                return m;
            }
        }
        spit(settings, joined(lines));
        return m;
    }

    // The files of the seed the baseline press opened (the page's show and its Load), by name.
    std::vector<std::string> readList() const {
        std::vector<std::string> names;
        for (const std::string& n : readFiles)
            if (fs::is_regular_file(fs::symlink_status(seed_ / n))) names.push_back(n);
        return names;
    }

    // Special kind `index` (of kSpecialKinds) on page `page`: the target drawn now, the change
    // itself left to `apply`.
    Mutation specialMutation(std::size_t index, int page) {
        Mutation m;
        m.kind = kSpecialKinds[index];
        m.special = true;
        const std::string& kind = m.kind;
        const fs::path work = work_;
        const fs::path project = projectName();
        std::vector<std::string> files = readList();
        if (files.empty()) files.push_back(project.string());
        std::vector<std::string> ownPairs(readPairs.begin(), readPairs.end());
        std::erase_if(ownPairs, [&](const std::string& p) {
            return !fs::is_regular_file(seed_ / (p + ".hed")) || !fs::is_regular_file(seed_ / (p + ".img"));
        });
        if (ownPairs.empty()) ownPairs = pairs();
        const auto pickPair = [&]() -> std::string { return ownPairs.empty() ? std::string() : ownPairs[pick(ownPairs.size())]; };
        const auto onPairFile = [](const fs::path& f) { return f.extension() == ".hed" || f.extension() == ".img"; };

        if (index <= 6) {   // the file itself made something else
            const fs::path f = files[pick(files.size())];
            m.target = f;
            m.files = {f};
            m.damaged = !(kind == "sparse" && f.extension() == ".img");   // an image file longer than its images is whole
            if (onPairFile(f)) m.pair = f.stem().string();
            const fs::path at = work / f;
            m.what = f.string() + " made " + kind;
            if (kind == "fifo") m.apply = [at] { removeName(at); failIf(::mkfifo(at.c_str(), 0644) != 0, "mkfifo"); };
            else if (kind == "directory") m.apply = [at] { removeName(at); failIf(::mkdir(at.c_str(), 0755) != 0, "mkdir"); };
            else if (kind == "link-zero") m.apply = [at] { removeName(at); failIf(::symlink("/dev/zero", at.c_str()) != 0, "symlink"); };
            else if (kind == "link-urandom")
                m.apply = [at] { removeName(at); failIf(::symlink("/dev/urandom", at.c_str()) != 0, "symlink"); };
            else if (kind == "link-nothing")
                m.apply = [at] { removeName(at); failIf(::symlink("kx_campaign_nothing_here", at.c_str()) != 0, "symlink"); };
            else if (kind == "unreadable") m.apply = [at] { failIf(::chmod(at.c_str(), 0) != 0, "chmod"); };
            else m.apply = [at] { failIf(::truncate(at.c_str(), 6LL << 30) != 0, "truncate"); };
            return m;
        }
        if (index <= 16) {   // a pair's image file sized wrong, or one header word
            const std::string pair = pickPair();
            if (pair.empty()) {
                m.what = "no pair";
                return m;
            }
            m.pair = pair;
            const fs::path hed = pair + ".hed", img = pair + ".img";
            if (index <= 10) {
                const auto size = static_cast<long long>(fs::file_size(seed_ / img));
                const auto records = static_cast<long long>(fs::file_size(seed_ / hed)) / 1024;
                const long long image = records > 0 && size / records > 0 ? size / records : 1;
                const long long to = kind == "img-byte-short" ? size - 1 : kind == "img-byte-long" ? size + 1
                                     : kind == "img-image-short" ? size - image : size + image;
                m.target = img;
                m.files = {img};
                m.damaged = to < size;
                m.what = img.string() + " sized " + std::to_string(std::max(to, 0LL)) + " of " + std::to_string(size) +
                         " (an image: " + std::to_string(image) + " bytes)";
                const fs::path at = work / img;
                m.apply = [at, to] { failIf(::truncate(at.c_str(), std::max(to, 0LL)) != 0, "truncate"); };
                return m;
            }
            // integer words (NBLOCKS, counts, sizes, the symmetry and its neighbours) and real ones
            // (the densities, the pixel size)
            static const int intWords[] = {1, 2, 4, 12, 13, 14, 60, 61, 62, 74, 75, 76, 77, 78};
            static const int realWords[] = {22, 23, 123};
            const bool integer = kind == "word-INT_MIN" || kind == "word-INT_MAX" || (kind != "word--0" && pick(2) == 0);
            const int word = integer ? intWords[pick(std::size(intWords))] : realWords[pick(std::size(realWords))];
            std::uint32_t value = 0;
            if (kind == "word-INT_MIN") value = 0x80000000u;
            else if (kind == "word-INT_MAX") value = 0x7fffffffu;
            else if (kind == "word-NaN") value = 0x7fc00000u;
            else if (kind == "word-+Inf") value = 0x7f800000u;
            else if (kind == "word--Inf") value = 0xff800000u;
            else value = 0x80000000u;   // -0.0f
            const auto records = static_cast<std::size_t>(fs::file_size(seed_ / hed) / 1024);
            const std::size_t record = records > 1 && pick(3) == 0 ? pick(records) : 0;
            m.target = hed;
            m.files = {hed};
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08x", value);
            m.what = hed.string() + " record " + std::to_string(record + 1) + " word " + std::to_string(word) + " = " +
                     kind.substr(5) + " (" + hex + ")";
            const fs::path at = work / hed;
            m.apply = [at, record, word, value] {
                std::string bytes = bytesOf(at);
                const std::size_t offset = record * 1024 + static_cast<std::size_t>(word - 1) * 4;
                if (offset + 4 > bytes.size()) return;
                std::memcpy(&bytes[offset], &value, 4);
                spit(at, bytes);
            };
            return m;
        }
        if (index <= 21) {   // the project file's contents
            m.target = project;
            m.files = {project};
            const fs::path at = work / project;
            std::vector<std::string> lines = linesOf(bytesOf(seed_ / project));
            const std::string own = std::string("PAGE_") + (page < 10 ? "0" : "") + std::to_string(page) + "_";
            std::vector<std::size_t> ownLines;
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].rfind(own, 0) == 0) ownLines.push_back(i);
            const std::size_t at1 = !ownLines.empty() && pick(100) < 70 ? ownLines[pick(ownLines.size())]
                                                                       : pick(std::max<std::size_t>(lines.size(), 1));
            const std::string key = at1 < lines.size() ? lines[at1].substr(0, lines[at1].find(':')) : "";
            m.key = key;
            std::string content;
            if (kind == "project-NUL") {
                std::string& l = lines.at(at1);
                const std::size_t pos = pick(l.size() + 1), n = 1 + pick(3);
                l.insert(pos, std::string(n, '\0'));
                content = joined(lines);
                m.what = std::to_string(n) + " NUL bytes at byte " + std::to_string(pos) + " of " + key;
            } else if (kind == "project-10MB-line") {
                const std::string big(10u << 20, 'x');
                if (pick(2) == 0) {
                    lines.at(at1) = key + ": " + big;
                    m.what = "value of " + key + " 10 MB long";
                } else {
                    lines.insert(lines.begin() + static_cast<long>(at1), big);
                    m.what = "a 10 MB line before " + key;
                }
                content = joined(lines);
            } else if (kind == "project-UTF-16-BOM") {
                const std::string text = joined(lines);
                content = "\xff\xfe";
                for (const char c : text) {
                    content += c;
                    content += '\0';
                }
                m.what = "the project file in UTF-16 with its byte-order mark";
                m.key.clear();
            } else if (kind == "project-UTF-8-BOM") {
                content = "\xef\xbb\xbf" + joined(lines);
                m.what = "a UTF-8 byte-order mark before the project file";
                m.key.clear();
            } else {
                std::vector<std::string> section;
                std::size_t last = 0;
                for (const std::size_t i : ownLines) {
                    section.push_back(lines[i]);
                    last = i;
                }
                lines.insert(lines.begin() + static_cast<long>(ownLines.empty() ? lines.size() : last + 1), section.begin(),
                             section.end());
                content = joined(lines);
                m.what = "the page's " + std::to_string(section.size()) + " lines (" + own + ") twice";
            }
            m.apply = [at, content] { spit(at, content); };
            return m;
        }
        if (kind == "text-10MB-line") {   // a line of 10 MB in a text file the page reads (a list, a plot)
            std::vector<std::string> texts;
            for (const std::string& f : files) {
                const fs::path p = f;
                if (p == project || onPairFile(p) || p.extension() == ".mrc") continue;
                const std::string head = bytesOf(seed_ / p).substr(0, 4096);
                if (!head.empty() && head.find('\0') == std::string::npos) texts.push_back(f);
            }
            if (texts.empty()) {
                m.what = "no text file";
                return m;
            }
            const fs::path f = texts[pick(texts.size())];
            std::vector<std::string> lines = linesOf(bytesOf(seed_ / f));
            const std::size_t at1 = pick(lines.size() + 1);
            lines.insert(lines.begin() + static_cast<long>(at1), std::string(10u << 20, 'x'));
            m.target = f;
            m.files = {f};
            m.what = "a 10 MB line at line " + std::to_string(at1 + 1) + " of " + f.string();
            const fs::path at = work / f;
            m.apply = [at, content = joined(lines)] { spit(at, content); };
            return m;
        }
        // made between the page's show and its Load: a file cut, removed or made a FIFO, the
        // project file among them
        m.whileShown = true;
        const fs::path f = pick(3) == 0 ? project : fs::path(files[pick(files.size())]);
        m.target = f;
        m.files = {f};
        if (onPairFile(f)) m.pair = f.stem().string();
        const fs::path at = work / f;
        if (kind == "shown-cut") {
            const auto size = static_cast<long long>(fs::file_size(seed_ / f));
            const long long to = f == project ? 0 : size / 2;
            m.damaged = onPairFile(f) || f == project;
            m.what = f.string() + " cut to " + std::to_string(to) + " of " + std::to_string(size) + " after the show";
            m.apply = [at, to] { failIf(::truncate(at.c_str(), to) != 0, "truncate"); };
        } else if (kind == "shown-removed") {
            m.damaged = true;
            m.what = f.string() + " removed after the show";
            m.apply = [at] { failIf(::unlink(at.c_str()) != 0, "unlink"); };
        } else {
            m.damaged = true;
            m.what = f.string() + " made a FIFO after the show";
            m.apply = [at] { removeName(at); failIf(::mkfifo(at.c_str(), 0644) != 0, "mkfifo"); };
        }
        return m;
    }

    // Picture kind `index` (of kPictureKinds): the settings name a damaged start picture in HOME.
    Mutation pictureMutation(std::size_t index, const fs::path& home, const fs::path& settings, const std::string& pristine) {
        Mutation m;
        m.kind = kPictureKinds[index];
        m.special = true;
        const std::string& kind = m.kind;
        const bool cube = kind.size() > 4 && kind.compare(kind.size() - 4, 4, "Cube") == 0;
        std::string bytes;
        fs::path picture;
        if (kind.find("GIF") != std::string::npos) {
            picture = home / "start picture.gif";
            bytes = std::string("GIF89a\x0a\x00\x0a\x00\x00\x00\x00", 13);   // the screen, nothing more
            m.what = "a cut GIF (13 bytes)";
        } else if (kind.find("BMP") != std::string::npos) {
            picture = home / "start picture.bmp";
            // file header (14 bytes) and the information header (40): 10 x 10, 8 bits, 2^31 - 1 colours
            const auto le32 = [](std::uint32_t v) {
                return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                                   static_cast<char>(v >> 24)};
            };
            bytes = "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(10) + le32(10) + std::string("\x01\x00\x08\x00", 4) +
                    le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0x7fffffff) + le32(0);
            m.what = "a 54-byte BMP whose palette count is 2^31 - 1";
        } else {
            picture = home / "start picture.jpg";
            m.what = "a FIFO";
        }
        m.target = picture;
        m.what = "STARTPAGE: " + std::string(cube ? "Cube=" : "Image=") + " " + m.what;
        std::string text = pristine;
        const auto start = text.find("STARTPAGE: ");
        const auto end = text.find('\n', start);
        text.replace(start, end - start, std::string("STARTPAGE: ") + (cube ? "Cube=" : "Image=") + picture.string());
        m.apply = [picture, bytes, settings, text, fifo = bytes.empty()] {
            removeName(picture);
            if (fifo) failIf(::mkfifo(picture.c_str(), 0644) != 0, "mkfifo");
            else spit(picture, bytes);
            spit(settings, text);
        };
        return m;
    }

    // The files of the mutation and those the press changed, copied back from the seed (whatever
    // the name holds now removed first: a FIFO, a folder, a link or a file without permissions).
    void restore(const Mutation& m, const std::vector<std::string>& changed) {
        std::set<std::string> names(changed.begin(), changed.end());
        for (const fs::path& f : m.files) names.insert(f.string());
        for (const std::string& n : names) {
            std::error_code ec;
            removeName(work_ / n);
            if (fs::is_regular_file(fs::symlink_status(seed_ / n)) && !fs::copy_file(seed_ / n, work_ / n, ec))
                std::cout << "NOTE not restored: " << n << ": " << ec.message() << "\n";
        }
    }

    const fs::path& work() const { return work_; }

private:
    fs::path seed_, work_;
    std::mt19937 rng_;
};

CampaignDialogs dialogsLayer;
[[noreturn]] void exitRoutine(int status) {
    std::cout << "EXIT " << status << std::endl;
    ::_exit(status == 0 ? 0 : 100 + status);
}

void startGui() {
    std::vector<std::string> words{"korvex_gui"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    startKorvexGUI(1, argv.data());
    wintest::waitFor([] { return iWindow && iWindow->shown(); });
    wintest::settle();
}

// A finding of the press, or "" when it behaved.
// A file written by the press: "changed" when its bytes differ from the seed's (or from the
// mutation's), "rewritten" when it holds the same bytes again.
std::string judge(const loadpress::Outcome& o, const Mutation& m, const std::vector<std::string>& alerts,
                  const fs::path& seed, const std::map<std::string, std::string>& mutated,
                  const std::set<std::string>& opened) {
    if (!o.shown) return "the page was not shown";
    if (!o.loaded && !o.notLoaded) return "no banner after the press";
    if (o.loaded && o.notLoaded) return "both banners";
    std::vector<std::string> changed, rewritten;
    for (const std::string& c : o.changed) {
        const auto it = mutated.find(c);
        const std::string expected = it != mutated.end() ? it->second : bytesOf(seed / c);
        const bool gone = it != mutated.end() ? false : !fs::exists(seed / c);
        (bytesOf(c) == expected && !gone ? rewritten : changed).push_back(c);
    }
    if (!changed.empty()) return "files changed: " + joined(changed, " ");
    if (!rewritten.empty()) return "files rewritten with the same bytes: " + joined(rewritten, " ");
    if (o.loaded && m.damaged && opened.count(m.pair)) return "success banner over a damaged pair the Load opens";
    if (o.loaded) {
        for (const std::string& a : alerts) {
            if (a.find("**ERROR") != std::string::npos || a.find("Error opening") != std::string::npos ||
                a.find("not found") != std::string::npos || (!m.pair.empty() && a.find(m.pair) != std::string::npos))
                return "success banner over the alert: " + printable(a);
        }
    }
    return {};
}

// A special kind's press: the files as they were, one banner; where the target cannot be read the
// failure banner and one alert naming it; never the success banner over an alert; nothing shown
// of a value at a length no screen takes. "" when it behaved, else each finding, "; " between.
std::string judgeSpecial(const loadpress::Outcome& o, const Mutation& m, const std::vector<std::string>& alerts,
                         std::size_t onShowing, const fs::path& seed, const std::vector<std::string>& changedFiles,
                         const std::map<std::string, std::string>& marks) {
    if (!o.shown)
        return std::string(WizardChild == currentPage ? "the page shown again without its Load button"
                                                      : "the page could not be shown again") +
               " (" + std::to_string(alerts.size()) + " alerts" + (alerts.empty() ? ")" : ": " + printable(alerts[0]) + ")");
    std::vector<std::string> findings;
    if (!o.loaded && !o.notLoaded) findings.push_back("no banner after the press");
    if (o.loaded && o.notLoaded) findings.push_back("both banners");
    std::vector<std::string> changed;
    for (const auto& [name, mark] : marks)
        if (fingerprint(name) != mark) changed.push_back(name);
    for (const std::string& c : changedFiles)
        if (!marks.count(c) && (bytesOf(c) != bytesOf(seed / c) || !fs::exists(seed / c))) changed.push_back(c);
    if (!changed.empty()) findings.push_back("files changed: " + joined(changed, " "));
    const std::string name = m.target.filename().string();
    std::size_t naming = 0, longest = 0;
    for (const std::string& a : alerts) {
        if (a.find(name) != std::string::npos || (!m.pair.empty() && a.find(m.pair) != std::string::npos) ||
            (!m.key.empty() && a.find(m.key) != std::string::npos))
            ++naming;
        longest = std::max(longest, a.size());
    }
    std::size_t longestLine = 0;
    for (const std::string& l : linesOf(o.printOut)) longestLine = std::max(longestLine, l.size());
    if (m.damaged && o.loaded) findings.push_back("success banner over " + name + " (" + m.kind + ")");
    if (o.loaded && !alerts.empty()) findings.push_back("success banner over an alert: " + printable(alerts[0]));
    if (o.notLoaded && alerts.empty()) findings.push_back("failure banner with no alert");
    if (!alerts.empty() && naming == 0 && (m.damaged || o.notLoaded))
        findings.push_back("no alert names " + name + (m.key.empty() ? "" : " or " + m.key));
    // One alert a press: the page's show (Next, the page menu) is one, its Load another.
    if (onShowing > 1 || alerts.size() - onShowing > 1)
        findings.push_back(std::to_string(alerts.size()) + " alerts (" + std::to_string(onShowing) + " on showing)");
    if (longest > 1000) findings.push_back("an alert of " + std::to_string(longest) + " bytes");
    if (longestLine > 1000) findings.push_back("a print-out line of " + std::to_string(longestLine) + " bytes");
    return listed(findings);
}

// The page left to before the page is shown again: the start page (a page next to it may hold the
// window when its own show fails).
int otherPage(int page) { return page == 0 ? 1 : 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc < 6 && std::string(argv[3]) != "table")) {
        std::cerr << "usage: kx_load_campaign SEED WORK PAGE|settings COUNT RANDOM_SEED [FIRST]\n";
        return 2;
    }
    const fs::path seed = fs::absolute(argv[1]), work = fs::absolute(argv[2]);
    const std::string which = argv[3];
    const int count = argc > 4 ? std::atoi(argv[4]) : 0;
    const unsigned randomSeed = argc > 5 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : 1;
    const int first = argc > 6 ? std::atoi(argv[6]) : 0;
    const char* limitText = std::getenv("KX_LOAD_LIMIT");
    const unsigned limit = limitText ? static_cast<unsigned>(std::atoi(limitText)) : 30;
    std::signal(SIGALRM, onAlarm);
    setDialogLayer(&dialogsLayer);
    setExitRoutine(exitRoutine);
    const char* homeText = std::getenv("KX_LOAD_HOME");
    const fs::path home = homeText ? fs::path(homeText) : work.parent_path() / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    const fs::path settings = home / ".korvex_gui_settings";
    const std::string pristine = "FONTSIZE: 14\nWINDOWSIZE: 1540x900\nSTARTPAGE: 0\nFILE_BROWSER: FLTK\nCWD: " +
                                 work.string() + "/\nPAPERS_DIR: " + (home / "papers").string() + "\nPDF_ICON_SIZE: 64\n";
    spit(settings, pristine);
    fs::current_path(work);
    Campaign campaign(seed, work, randomSeed);
    // the random stream is the same for the same seed: skip the mutations done before FIRST
    std::cout << std::unitbuf;

    if (which == "settings") {
        for (int n = 0; n < count; ++n) {
            currentPage = -1;
            currentRun = n;
            // every other build takes the next start picture
            const bool picture = n % 2 == 1;
            Mutation m = picture ? campaign.pictureMutation(static_cast<std::size_t>(n / 2) % std::size(kPictureKinds), home,
                                                            settings, pristine)
                                 : campaign.settingsMutation(settings, pristine);
            if (!picture) m.kind = "settings";
            if (n < first) continue;
            if (m.apply) m.apply();
            const std::string written = bytesOf(settings);
            const std::string mark = m.target.empty() ? std::string() : fingerprint(m.target);
            std::cout << "MUT settings " << n << " [" << m.kind << "] " << m.what << "\n";
            dialogsLayer.alerts.clear();
            ::alarm(limit);
            startGui();
            const bool built = iWindow != nullptr;
            tearDownMainWindow();
            wintest::settle();
            ::alarm(0);
            fs::current_path(work);
            std::vector<std::string> findings;
            if (!built) findings.push_back("no main window");
            if (bytesOf(settings) != written) findings.push_back("the settings file was rewritten");
            if (picture) {
                std::size_t naming = 0;
                for (const std::string& a : dialogsLayer.alerts)
                    if (a.find(m.target.string()) != std::string::npos) ++naming;
                if (dialogsLayer.alerts.empty()) findings.push_back("no alert for the picture");
                else if (naming == 0) findings.push_back("no alert names the picture");
                if (dialogsLayer.alerts.size() > 1) findings.push_back(std::to_string(dialogsLayer.alerts.size()) + " alerts");
                if (fingerprint(m.target) != mark) findings.push_back("the picture was changed");
                for (const std::string& a : dialogsLayer.alerts)
                    std::cout << "ALERT settings " << n << " " << oneLine(a.substr(0, 300)) << "\n";
            }
            std::cout << "RES settings " << n << (findings.empty() ? " ok" : " FINDING " + listed(findings)) << "\n";
            if (!m.target.empty()) removeName(m.target);
            spit(settings, pristine);
        }
        return 0;
    }

    if (which == "table") {
        // one row per page, in one window: the press must leave every file's bytes as they were
        std::map<std::string, std::size_t> digests;
        const auto digest = [](const fs::path& f) { return std::hash<std::string>{}(bytesOf(f)); };
        for (const auto& [name, stamp] : loadpress::stamps()) digests[name] = digest(name);
        startGui();
        if (!projectReadyForWork() || projectFile.empty()) {
            std::cout << "NOPROJECT\n";
            return 3;
        }
        std::istringstream pages(argc > 4 ? argv[4] : "1,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,22");
        for (std::string p; std::getline(pages, p, ',');) {
            currentPage = std::atoi(p.c_str());
            dialogsLayer.alerts.clear();
            dialogsLayer.popups.clear();
            ::alarm(limit);
            const loadpress::Outcome o = loadpress::pressLoad(currentPage);
            ::alarm(0);
            // a pop-up tells of a failure as an alert does
            std::vector<std::string> told = dialogsLayer.alerts;
            for (const std::string& up : dialogsLayer.popups) told.push_back("(pop-up) " + up);
            std::vector<std::string> changed, rewritten;
            for (const std::string& c : o.changed) {
                const auto it = digests.find(c);
                (it != digests.end() && fs::exists(c) && digest(c) == it->second ? rewritten : changed).push_back(c);
            }
            std::cout << "ROW " << currentPage << " shown=" << o.shown << " loaded=" << o.loaded
                      << " failed=" << o.notLoaded << " choosers=" << o.choosers << " alerts=" << told.size()
                      << " changed=" << joined(changed, ";") << " rewritten=" << joined(rewritten, ";") << "\n";
            for (const std::string& a : told) std::cout << "ALERT " << currentPage << " " << oneLine(a) << "\n";
        }
        tearDownMainWindow();
        return 0;
    }

    const int page = std::atoi(which.c_str());
    currentPage = page;
    startGui();
    // the start page chose the working directory's project; Next would take its prefix
    if (!projectReadyForWork() || projectFile.empty()) {
        std::cout << "NOPROJECT " << page << "\n";
        return 3;
    }
    // the baseline: the page loads its results unmutated; the files it opens are watched
    currentRun = -1;
    const int watch = ::inotify_init1(IN_NONBLOCK);
    if (watch >= 0) ::inotify_add_watch(watch, work.c_str(), IN_OPEN);
    ::alarm(limit);
    dialogsLayer.alerts.clear();
    const loadpress::Outcome base = loadpress::pressLoad(page);
    ::alarm(0);
    if (watch >= 0) {
        alignas(inotify_event) char buffer[65536];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if (e->len > 0) {
                    const std::string name = e->name;
                    campaign.readFiles.insert(name);
                    const auto dot = name.rfind('.');
                    if (dot != std::string::npos && (name.substr(dot) == ".hed" || name.substr(dot) == ".img"))
                        campaign.readPairs.insert(name.substr(0, dot));
                }
                at += sizeof(inotify_event) + e->len;
            }
        }
        ::close(watch);
    }
    std::cout << "READ " << page << " " << joined({campaign.readPairs.begin(), campaign.readPairs.end()}, " ") << "\n";
    std::cout << "BASE " << page << " shown=" << base.shown << " loaded=" << base.loaded << " choosers=" << base.choosers
              << " alerts=" << dialogsLayer.alerts.size() << " changed=" << base.changed.size() << "\n";
    for (const std::string& a : dialogsLayer.alerts) std::cout << "BASE-ALERT " << a << "\n";
    campaign.restore(Mutation{}, base.changed);
    if (::geteuid() == 0) std::cout << "NOTE run as root: a file without permissions is read all the same\n";
    for (int n = 0; n < count; ++n) {
        currentRun = n;
        if (n % 3 != 0) {
            // a special kind, in turn
            const std::size_t index = static_cast<std::size_t>(n - n / 3 - 1) % kSpecialKindCount;
            const Mutation m = campaign.specialMutation(index, page);
            if (n < first) continue;
            if (!m.apply) {   // nothing of that kind on this page: no press
                std::cout << "SKIP " << page << " " << n << " [" << m.kind << "] " << m.what << "\n";
                continue;
            }
            std::cout << "MUT " << page << " " << n << " [" << m.kind << "] " << m.what << "\n";
            dialogsLayer.alerts.clear();
            dialogsLayer.popups.clear();
            ::alarm(limit);
            const auto before = loadpress::stamps();
            if (!m.whileShown) m.apply();
            std::map<std::string, std::string> marks;
            for (const fs::path& f : m.files) marks[f.string()] = fingerprint(f);
            // the page left and shown again: its show reads what the mutation made
            WizardCtrl(otherPage(page));
            wintest::settle();
            if (WizardChild == page) std::cout << "NOTE the page could not be left\n";
            std::vector<std::string> leaving = dialogsLayer.alerts;
            dialogsLayer.alerts.clear();
            WizardCtrl(page);
            wintest::settle();
            const std::size_t onShowing = dialogsLayer.alerts.size();
            if (m.whileShown) {
                m.apply();
                for (const fs::path& f : m.files) marks[f.string()] = fingerprint(f);
            }
            const loadpress::Outcome o = loadpress::pressLoad(page);
            ::alarm(0);
            std::vector<std::string> changed = loadpress::changed(before);
            for (const std::string& c : o.changed) changed.push_back(c);
            std::vector<std::string> told = dialogsLayer.alerts;
            for (const std::string& up : dialogsLayer.popups) told.push_back("(pop-up) " + up);
            const std::string finding = judgeSpecial(o, m, told, onShowing, seed, changed, marks);
            std::cout << "RES " << page << " " << n << (finding.empty() ? " ok" : " FINDING " + finding)
                      << " loaded=" << o.loaded << " alerts=" << told.size() << "\n";
            for (const std::string& a : leaving) std::cout << "ALERT " << page << " " << n << " (leaving) " << oneLine(a.substr(0, 300)) << "\n";
            for (const std::string& a : told) std::cout << "ALERT " << page << " " << n << " " << oneLine(a.substr(0, 300)) << "\n";
            campaign.restore(m, changed);
            const auto pageShown = [page] {
                return WizardChild == page && loadButton != nullptr && loadButton->active_r() && loadButton->visible_r();
            };
            if (!pageShown()) {   // the next press starts on the page, shown on the restored files
                WizardCtrl(otherPage(page));
                wintest::settle();
                WizardCtrl(page);
                wintest::settle();
            }
            if (!pageShown()) {   // the start page let the project go: the window built again
                std::cout << "NOTE the main window built again\n";
                tearDownMainWindow();
                wintest::settle();
                fs::current_path(work);
                startGui();
                WizardCtrl(page);
                wintest::settle();
            }
            continue;
        }
        const bool onPair = campaign.pick(100) < 45;
        const Mutation m = onPair ? campaign.pairMutation() : campaign.projectMutation(page);
        if (n < first) {
            campaign.restore(m, {});
            continue;
        }
        std::cout << "MUT " << page << " " << n << " [" << m.kind << "] " << m.what << "\n";
        std::map<std::string, std::string> mutatedBytes;
        for (const fs::path& f : m.files)
            if (fs::exists(f)) mutatedBytes[f.string()] = bytesOf(f);
        dialogsLayer.alerts.clear();
        ::alarm(limit);
        const loadpress::Outcome o = loadpress::pressLoad(page);
        ::alarm(0);
        const std::string finding = judge(o, m, dialogsLayer.alerts, seed, mutatedBytes, campaign.readPairs);
        std::cout << "RES " << page << " " << n << (finding.empty() ? " ok" : " FINDING " + finding)
                  << " loaded=" << o.loaded << " alerts=" << dialogsLayer.alerts.size() << "\n";
        campaign.restore(m, o.changed);
    }
    tearDownMainWindow();
    return 0;
}
