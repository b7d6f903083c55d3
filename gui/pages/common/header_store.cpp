/*
 * Changes words in the header records of a list of files and undoes the changes when one of the
 * files fails. check opens and measures the files and keeps them open in files_, write patches
 * them while noting each changed word's earlier value, and restore plays those notes back.
 * checked_ ties the steps together: a passed check sets it and write clears it. The remaining
 * functions read microscope values and an input field's header, and press a button again from a
 * timer once the statistics have finished.
 */
#include "pages/common/header_store.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

#include <algorithm>
#include <cmath>

#include "pages/common/header_values.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"
#include "shell/header_access.h"
#include "viewers/image_stats.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"

namespace {

const char* const kNumberFormatRefused = "Cannot store values in a file of this number format: ";

// Records whose REALTYPE the check reads at once.
constexpr std::int64_t kOrdersAtOnce = 1024;

}  // namespace

// One checked file: its open header and, once written, the words it had before, in the order
// they were changed (records ascending).
struct HeaderStore::File {
    // One changed word. Only words that differ are kept, so undoing costs memory by the size of
    // the change and not of the file.
    struct Saved {
        std::int64_t record;
        std::uint32_t index;  // word number - 1
        std::uint32_t value;  // host order
    };
    explicit File(const std::string& path) : header(path, true) {}
    HeaderAccess header;
    std::int64_t records = 0;
    std::vector<Saved> saved;
};

// Constructor and destructor are defined here because destroying the unique_ptr<File> elements
// needs the complete File type, which the header only declares.
HeaderStore::HeaderStore() = default;
HeaderStore::~HeaderStore() = default;

bool HeaderStore::check(const std::vector<std::string>& headerFiles) {
    // Drops the files and saved words of an earlier round. After a refusal files_ may still hold
    // the files that passed, but checked_ stays false, so records and write ignore them.
    files_.clear();
    checked_ = false;
    error_.clear();
    for (const std::string& path : headerFiles) {
        const auto refuse = [&](const char* message) {
            error_ = message + path;
            return false;
        };
        auto f = std::make_unique<File>(path);
        HeaderAccess& h = f->header;
        if (!h.isOpen()) return refuse("Error opening file: ");
        if (h.fileSize() < kHeaderRecordBytes) return refuse("Too small file: ");
        // The number format of record 1 is settled before IFOL is read from it as a number.
        const auto first = h.order(1);
        if (!first) return refuse("Error reading from file: ");
        if (*first == WordOrder::Vax) return refuse(kNumberFormatRefused);
        const auto ifol = h.intWord(1, kWordIfol);
        if (!ifol) return refuse("Error reading from file: ");
        // Every record the header names lies wholly in the file, its additional blocks too, so a
        // corrupt IFOL never writes past its end: at least IFOL + 1 times NBLOCKS x 1024 bytes.
        const std::int64_t records = std::max<std::int64_t>(0, static_cast<std::int64_t>(*ifol) + 1);
        // Dividing the file size avoids a product of two values taken from the header. With one
        // block of 1024 bytes per record, 10 records need 10240 bytes; at 10239 the quotient is 9
        // and the file is refused.
        if (records > h.fileSize() / (static_cast<std::int64_t>(h.blocks()) * kHeaderRecordBytes))
            return refuse("Too small file: ");
        // 2500 records are read in batches starting at 1, 1025 and 2049, the last one holding 452.
        // With no records the loop is skipped and the file passes with nothing to write.
        for (std::int64_t k = 1; k <= records; k += kOrdersAtOnce) {
            for (const auto& o : h.orders(k, std::min(kOrdersAtOnce, records - k + 1))) {
                if (!o) return refuse("Error reading from file: ");
                if (*o == WordOrder::Vax) return refuse(kNumberFormatRefused);
            }
        }
        f->records = records;
        files_.push_back(std::move(f));
    }
    checked_ = true;
    return true;
}

// Gives 0 for an index past the list, and also once write has begun, since write clears checked_;
// ask for the count between the two steps.
std::int64_t HeaderStore::records(std::size_t file) const {
    return checked_ && file < files_.size() ? files_[file]->records : 0;
}

bool HeaderStore::write(const HeaderStoreChange& change) {
    if (!checked_) return false;
    checked_ = false;  // one write per check
    // The list's size stands for "no file failed".
    std::size_t failed = files_.size();
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& f = *files_[i];
        const auto keep = [&](std::int64_t k, HeaderAccess::RecordWords& words) {
            // The copy is taken before the page's change runs, as it is the only source of the
            // earlier values.
            const HeaderAccess::RecordWords before = words;
            change(i, k, words);
            // REALTYPE is put back before the comparison, so a change to it is neither stored nor
            // noted. A word 5 going from 0 to 300 in record 7 is noted as {7, 4, 0}.
            words[kRealTypeWord - 1] = before[kRealTypeWord - 1];
            for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(kHeaderRecordWords); ++n)
                if (words[n] != before[n]) f.saved.push_back({k, n, before[n]});
        };
        if (!f.header.patchRecords(1, f.records, keep)) {
            error_ = f.header.error();
            failed = i;
            break;
        }
    }
    if (failed == files_.size()) return true;
    // Put back what was changed, the failed file first, then the ones before it.
    for (std::size_t i = failed + 1; i-- > 0;) {
        // With failed at 2 this runs for files 2, 1 and 0. A file that cannot be put back adds a
        // line to the message and does not stop the others.
        if (!restore(*files_[i])) error_ += "\nThe earlier values could not be put back in file: " + files_[i]->header.path();
    }
    return false;
}

// Record by record (a failed store is rare, and a record that cannot be written back must not
// keep the others from it).
bool HeaderStore::restore(File& f) {
    const std::vector<File::Saved>& saved = f.saved;
    bool whole = true;
    for (std::size_t s = 0; s < saved.size();) {
        const std::int64_t k = saved[s].record;
        // Entries of one record are adjacent, so s to end spans one record: records 3, 3, 7 give
        // the runs 0 to 2 and 2 to 3.
        std::size_t end = s;
        while (end < saved.size() && saved[end].record == k) ++end;
        HeaderAccess::RecordWords words{};
        // The record is read afresh and only the noted words are replaced; a noted word that never
        // reached the file just gets the same value again.
        if (f.header.readRecord(k, words)) {
            for (std::size_t j = s; j < end; ++j) words[saved[j].index] = saved[j].value;
            if (!f.header.patchRecord(k, words)) whole = false;
        } else {
            whole = false;
        }
        s = end;
    }
    return whole;
}

bool storeHeaderWords(const std::vector<std::string>& headerFiles, const HeaderStoreChange& change) {
    HeaderStore store;
    if (store.check(headerFiles) && store.write(change)) return true;
    dialogs().alert(store.error());
    return false;
}

std::string headerFileOf(const std::string& imageName) { return cutExtension(imageName) + ".hed"; }

const imFile* inputFieldHeader(const KorvexInpFile& field) {
    const std::string name = field.text();
    if (!korvexFileExists(name)) return nullptr;
    const GetHeader* h = field.header;
    // The text may have changed since the field read its header, so the names must agree. The
    // pointer returned leads into the field's own header object and is good only as long as that
    // object is.
    if (!h || !h->file.headerWords || h->file.headerFileName != headerFileOf(name)) return nullptr;
    return &h->file;
}

ProjectMicroscope projectMicroscope(const std::string& project) {
    ProjectMicroscope p;
    if (project.empty()) return p;
    p.pair = readProjectFile(project, "0030_MICROGRAPH_INPUT");
    if (p.pair.empty()) return p;
    HeaderAccess h(headerFileOf(p.pair));
    if (!h.isOpen()) return p;
    // Both arrays run in the same order and are paired by index; a value added to one needs its
    // place in the other and a higher loop count.
    const int words[] = {kWordVoltage, kWordSphaber, kWordFocdist, kWordPixsize, kWordAperture};
    float* out[] = {&p.voltage, &p.sphericalAberration, &p.focalDistance, &p.pixelSize, &p.aperture};
    for (int i = 0; i < 5; ++i) {
        const auto r = h.realWord(1, words[i]);
        // One unreadable word discards the values already taken, so the result is either complete
        // or just the pair's name with read false.
        if (!r) return ProjectMicroscope{p.pair};
        *out[i] = std::isfinite(*r) && *r > 0 ? *r : 0.0F;
    }
    const auto group = h.intWord(1, kWordPgroup);
    if (!group) return ProjectMicroscope{p.pair};
    p.pointGroup = *group > 0 ? *group : 0;
    p.read = true;
    return p;
}

namespace {

// Timer callback that owns the tracker passed as data. While statistics run it asks again every
// 0.1 seconds with the same tracker, and frees it on the one pass that goes on.
void pressAgainAtRest(void* data) {
    if (ReadStats::running()) return Fl::repeat_timeout(0.1, pressAgainAtRest, data);
    auto* tracker = static_cast<Fl_Widget_Tracker*>(data);
    // The tracker gives null once the button has been deleted. It is freed before the callback,
    // which may run for long or delete the button itself.
    Fl_Widget* button = tracker->widget();
    delete tracker;
    if (button != nullptr && button->active_r()) button->do_callback();
}

}  // namespace

void pressAgainOnceAtRest(Fl_Widget* button) {
    if (button != nullptr) Fl::add_timeout(0.2, pressAgainAtRest, new Fl_Widget_Tracker(button));
}
