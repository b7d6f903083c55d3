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
// its whole text on one line (the load table of the guided walk). Before each press the driver prints "MUT <page> <n> <what>",
// after it "RES <page> <n> ok" or "RES <page> <n> FINDING <what>"; a press that takes longer than
// KX_LOAD_LIMIT seconds (30) prints "HANG <page> <n>" and ends the driver with status 124. The
// settings file goes into KX_LOAD_HOME (the folder beside WORK named "home" by default).
#include "../load_press.h"

#include "project/start_page.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/startup.h"

#include <FL/Fl.H>

#include <sys/inotify.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

void onAlarm(int) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "HANG %d %d\n", currentPage, currentRun);
    if (n > 0) (void)!::write(1, line, static_cast<std::size_t>(n));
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

std::string bytesOf(const fs::path& p) {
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

const std::vector<std::string> kValues = {
    "1e308", "99999999999999999999", "2147483648", "-7", "-1e9", "nan", "inf", "-inf", "abc", "",
    std::string(5000, 'x'), "\x01\x07\x1b[2J", "caf\xc3\xa9\xe2\x80\x93\xce\xa9\xff\xfe", "1,2,3", "0", "0.5",
    "  12  ", "1 2", "9e-320", "0x10", "+", "-", ".", "/", "..", "-1",
};

struct Mutation {
    std::string what;
    std::vector<fs::path> files;   // the files it changed (copied back from the seed afterwards)
    std::string pair;              // the pair it changed, if any
    bool damaged = false;          // that pair can no longer be shown whole
};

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
        Mutation m{"", {file}, ""};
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
        Mutation m{"", {}, ""};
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

    // The files of the mutation and those the press changed, copied back from the seed.
    void restore(const Mutation& m, const std::vector<std::string>& changed) {
        std::set<std::string> names(changed.begin(), changed.end());
        for (const fs::path& f : m.files) names.insert(f.string());
        for (const std::string& n : names) {
            std::error_code ec;
            if (fs::exists(seed_ / n)) fs::copy_file(seed_ / n, work_ / n, fs::copy_options::overwrite_existing, ec);
            else fs::remove(work_ / n, ec);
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
            const Mutation m = campaign.settingsMutation(settings, pristine);
            if (n < first) continue;
            const std::string written = bytesOf(settings);
            std::cout << "MUT settings " << n << " " << m.what << "\n";
            dialogsLayer.alerts.clear();
            ::alarm(limit);
            startGui();
            const bool built = iWindow != nullptr;
            tearDownMainWindow();
            wintest::settle();
            ::alarm(0);
            fs::current_path(work);
            std::string finding;
            if (!built) finding = "no main window";
            else if (bytesOf(settings) != written) finding = "the settings file was rewritten";
            std::cout << "RES settings " << n << (finding.empty() ? " ok" : " FINDING " + finding) << "\n";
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
    for (int n = 0; n < count; ++n) {
        currentRun = n;
        const bool onPair = campaign.pick(100) < 45;
        const Mutation m = onPair ? campaign.pairMutation() : campaign.projectMutation(page);
        if (n < first) {
            campaign.restore(m, {});
            continue;
        }
        std::cout << "MUT " << page << " " << n << " " << m.what << "\n";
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
