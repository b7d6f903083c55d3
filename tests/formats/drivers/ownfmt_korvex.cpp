// Test driver of the suite's own pair as an import format: opens a pair read-only as the
// conversion does and reads the header of each location given, in order, with get_header_korvex.
//   ownfmt_korvex PAIR LOC [LOC ...]
// For each location it prints one line
//   loc=L ierr=E unit=U type=T unsigned=0|1 cpu=C ixlp=X iylp=Y izlp=Z i4lp=N ifol=F text=[...]
// and ends with status 0, or 2 when the pair cannot be opened.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_korvex_lib.h"
#include "imagefile/imagelib.h"

namespace {

std::int64_t slot(const char* label) {
    std::int64_t index = 0;
    kx::find_idat_index(label, index);
    return index;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: ownfmt_korvex PAIR LOC [LOC ...]\n", stderr);
        kx::stop_process(2);
    }
    std::string file(512, ' ');
    const std::string name = argv[1];
    file.replace(0, name.size(), name);

    kx::FormatHeaderBuffer buffer;
    buffer.head.idat(slot("READONLY")) = 1;
    std::int64_t num = 0;
    std::int64_t lbuf = 0;
    std::string type(4, ' ');
    kx::openim(num, name, buffer.head, lbuf, "OLD", type);
    if (num == 0) kx::stop_process(2);
    const std::int64_t opened = num;

    for (int a = 2; a < argc; ++a) {
        const std::int64_t location = std::atoll(argv[a]);
        std::int64_t unit = opened;
        std::string etype(4, ' ');
        bool is_unsigned = false;
        std::int64_t cpu = -1;
        std::string text(kx::kFormatTextLength, ' ');
        std::int64_t ierr = -1;
        kx::get_header_korvex(unit, file, location, etype, is_unsigned, cpu, buffer, text, ierr);
        kx::flush_all_units();
        const kx::Idat& h = buffer.head;
        std::printf("loc=%lld ierr=%lld unit=%lld type=%s unsigned=%d cpu=%lld ixlp=%lld iylp=%lld izlp=%lld "
                    "i4lp=%lld ifol=%lld textlen=%zu text=[%s]\n",
                    static_cast<long long>(location), static_cast<long long>(ierr), static_cast<long long>(unit),
                    etype.c_str(), is_unsigned ? 1 : 0, static_cast<long long>(cpu),
                    static_cast<long long>(h.idat(slot("IXLP"))), static_cast<long long>(h.idat(slot("IYLP"))),
                    static_cast<long long>(h.idat(slot("IZLP"))), static_cast<long long>(h.idat(slot("I4LP"))),
                    static_cast<long long>(h.idat(slot("IFOL"))), text.size(),
                    text.substr(0, static_cast<std::size_t>(kx::len_ch(text))).c_str());
        std::fflush(stdout);
    }
    num = opened;
    kx::closeim(num, buffer.head);
    kx::flush_all_units();
    kx::stop_process(0);
}
