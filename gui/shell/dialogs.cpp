#include "shell/dialogs.h"

#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstdlib>

namespace {

// The toolkit's message windows return with no group current. One raised while a group is being
// filled (a gallery naming a damaged pair as it is built) would leave the rest of that group's
// widgets outside it: the group current before is current again afterwards.
class KeepCurrentGroup {
public:
    KeepCurrentGroup() : group_(Fl_Group::current()), tracker_(group_) {}
    ~KeepCurrentGroup() { Fl_Group::current(tracker_.deleted() ? nullptr : group_); }
    KeepCurrentGroup(const KeepCurrentGroup&) = delete;
    KeepCurrentGroup& operator=(const KeepCurrentGroup&) = delete;

private:
    Fl_Group* group_;
    Fl_Widget_Tracker tracker_;
};

}  // namespace

void DialogLayer::alert(const std::string& message) {
    const KeepCurrentGroup keep;
    fl_alert("%s", message.c_str());
}

int DialogLayer::choice(const std::string& message, const char* b0, const char* b1, const char* b2) {
    auto label = [](const char* b) -> const char* { return (b && *b) ? b : nullptr; };
    const KeepCurrentGroup keep;
    return fl_choice("%s", label(b0), label(b1), label(b2), message.c_str());
}

void DialogLayer::message(const std::string& title, const std::string& text, bool courier) {
    const KeepCurrentGroup keep;
    const Fl_Font font = fl_message_font_;
    const Fl_Fontsize size = fl_message_size_;
    fl_message_title(title.c_str());
    if (courier) fl_message_font(FL_COURIER, size);
    fl_message("%s", text.c_str());
    fl_message_font(font, size);
}

void DialogLayer::popup(const std::string& message, double seconds) {
    auto* window = new PopupWindow(seconds);
    window->deleteWhenHidden(true);
    window->setText(message);
    window->show();
}

std::vector<std::string> DialogLayer::chooseFiles(const FileChooserRequest& request) {
    return runFileChooser(request);
}

namespace {
DialogLayer defaultLayer;
DialogLayer* currentLayer = &defaultLayer;
ExitRoutine exitRoutine = nullptr;
}  // namespace

DialogLayer& dialogs() { return *currentLayer; }

void setDialogLayer(DialogLayer* layer) { currentLayer = layer ? layer : &defaultLayer; }

GatheredAlerts::GatheredAlerts(bool atOnce) : outer_(dialogs()), atOnce_(atOnce) { setDialogLayer(this); }

GatheredAlerts::~GatheredAlerts() {
    setDialogLayer(&outer_);
    show();
}

void GatheredAlerts::alert(const std::string& message) {
    for (const std::string& a : alerts_)
        if (a == message) return;
    alerts_.push_back(message);
    if (counting_) {
        const std::size_t at = message.find_first_not_of("\n ");
        if (at == std::string::npos ||
            (message.compare(at, 9, "**WARNING") != 0 && message.compare(at, 7, "WARNING") != 0))
            failed_ = true;
    }
    if (!atOnce_) return;
    shown_ = alerts_.size();
    outer_.alert(message);
}

int GatheredAlerts::choice(const std::string& message, const char* b0, const char* b1, const char* b2) {
    return outer_.choice(message, b0, b1, b2);
}

void GatheredAlerts::message(const std::string& title, const std::string& text, bool courier) {
    outer_.message(title, text, courier);
}

void GatheredAlerts::popup(const std::string& message, double seconds) { outer_.popup(message, seconds); }

std::vector<std::string> GatheredAlerts::chooseFiles(const FileChooserRequest& request) {
    return outer_.chooseFiles(request);
}

void GatheredAlerts::show() {
    const std::size_t due = alerts_.size() - shown_;
    if (due == 0) return;
    std::string text;
    if (due == 1) {
        text = alerts_.back();
    } else {
        constexpr std::size_t kShown = 8;
        for (std::size_t i = shown_; i < alerts_.size() && i < shown_ + kShown; ++i) {
            const std::string& a = alerts_[i];
            const std::size_t from = a.find_first_not_of('\n');
            const std::size_t to = a.find_last_not_of('\n');
            if (from != std::string::npos) text += "\n" + a.substr(from, to - from + 1) + "\n";
        }
        if (due > kShown) text += "\n(and " + std::to_string(due - kShown) + " more)\n";
        text += "\n";
    }
    // Shown texts stay known: a repeat of one later is dropped too.
    shown_ = alerts_.size();
    outer_.alert(text);
}

void setExitRoutine(ExitRoutine routine) { exitRoutine = routine; }

void korvexExit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (exitRoutine) exitRoutine(status);
    std::exit(status);
}
