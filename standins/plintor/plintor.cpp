// plintor (stand-in): copies chosen images of a stack into a new pair.
//
// Questions (no "zuno" head, no project file, so no result keys): the data kind ("2D_IMAGES"),
// the operation ("EXTRACT"), the source pair, the destination pair, the kind of list
// ("PLT_FILE") and the list file: one location of the source a line, as a decimal number.
//
// The listed locations are copied in ascending order, each once, into the destination. An
// unknown data kind, operation or list kind, a list that cannot be read, holds a line that is not
// a location or holds none, a location outside the source and a destination that would overwrite
// the source end the run with "**ERROR" and exit status 1, with nothing written.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/standin.h"

namespace {

std::vector<std::int64_t> readList(standin::Run& r, const std::string& path) {
    std::ifstream in(path);
    if (!in) r.fail("Cannot read the list file " + path);
    std::vector<std::int64_t> locations;
    std::string line;
    std::int64_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        char* end = nullptr;
        const long long v = std::strtoll(line.c_str(), &end, 10);
        while (*end == ' ' || *end == '\t') ++end;
        if (end == line.c_str() || *end != '\0')
            r.fail("Line " + std::to_string(number) + " of " + path + " is not a location: \"" + line + "\"");
        locations.push_back(v);
    }
    if (in.bad()) r.fail("Cannot read the list file " + path);
    std::sort(locations.begin(), locations.end());
    locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
    if (locations.empty()) r.fail("The list file " + path + " names no location");
    return locations;
}

void extract(standin::Run& r) {
    if (r.answer("DATA_TYPE") != "2D_IMAGES") r.fail("Unknown data kind \"" + r.answer("DATA_TYPE") + "\"");
    if (r.answer("OPERATION") != "EXTRACT") r.fail("Unknown operation \"" + r.answer("OPERATION") + "\"");
    if (r.answer("LIST_KIND") != "PLT_FILE") r.fail("Unknown list kind \"" + r.answer("LIST_KIND") + "\"");
    const std::string source = r.answer("INPUT_FILE");
    const std::string destination = r.answer("OUTPUT_FILE");
    if (destination.empty()) r.fail("No destination file given");
    if (destination == source) r.fail("The destination " + destination + " would overwrite the source");
    const std::vector<std::int64_t> locations = readList(r, r.answer("LIST_FILE"));
    standin::InputPair in(r, source);
    for (std::int64_t l : locations)
        if (l < 1 || l > in.images())
            r.fail("Location " + std::to_string(l) + " lies outside " + source + " (1 to " +
                   std::to_string(in.images()) + ")");
    standin::OutputPair out(r, destination, in.lines(), in.pixels());
    for (std::int64_t l : locations) out.write(in.image(l));
    out.close();
    r.copyHeaderWords(in, destination, standin::kMicroscopeWords,
                      [&locations](std::int64_t k) { return locations[static_cast<std::size_t>(k - 1)]; });
}

}  // namespace

int main(int argc, char** argv) {
    standin::StandinProgram p;
    p.progname = "dadadu:plintor";
    p.title = "PLINTOR (stand-in)";
    p.zuno_head = false;
    p.questions = {{"DATA_TYPE", "Kind of data [2D_IMAGES]"},
                   {"OPERATION", "Operation [EXTRACT]"},
                   {"INPUT_FILE", "Source file [?]"},
                   {"OUTPUT_FILE", "Destination file [?]"},
                   {"LIST_KIND", "Kind of location list [PLT_FILE]"},
                   {"LIST_FILE", "Location list file [?]"}};
    p.outputs = extract;
    return standin::runStandin(p, argc, argv);
}
