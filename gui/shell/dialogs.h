// The one dialog layer of the front end: alerts, questions, timed pop-ups and file choosers all go
// through the current DialogLayer, so that tests can put a recording layer in its place and answer
// the questions themselves. The default layer shows FLTK's dialogs.
#pragma once

#include <string>
#include <vector>

struct FileChooserRequest {
    std::string directory;
    std::string title;
    std::string filter;        // the filter text as built for the chooser
    std::string proposedName;  // for the save choosers
    int type = 0;              // 0 one file, 1 a directory, 2 several files, 3 several directories,
                               // 4 a file to save, 5 a directory to save; 6 a directory in the
                               // toolkit's chooser, creation allowed (`filter` its pattern)
    bool preview = false;
};

class DialogLayer {
public:
    virtual ~DialogLayer() = default;
    // An alert with the message as it stands (no format expansion).
    virtual void alert(const std::string& message);
    // A question with up to three buttons; returns the index of the button pressed (0, 1 or 2).
    // A null or empty button label leaves that button out, as with fl_choice.
    virtual int choice(const std::string& message, const char* b0, const char* b1, const char* b2);
    // A message window with its title, the text as it stands; `courier` shows it in the fixed font
    // for this window only.
    virtual void message(const std::string& title, const std::string& text, bool courier);
    // A short message shown near the mouse that hides itself after `seconds`.
    virtual void popup(const std::string& message, double seconds);
    // A modal file chooser; returns the chosen names (none on cancel).
    virtual std::vector<std::string> chooseFiles(const FileChooserRequest& request);
};

// The layer in use (never null); setDialogLayer(nullptr) restores the default.
DialogLayer& dialogs();
void setDialogLayer(DialogLayer* layer);

// The alerts raised while the object lives (a Load, a page's show), gathered and shown as one
// through the layer in use before, by show() or when the object ends: a damaged file that several
// readers meet is told once, not in a cascade of modal windows over a page half built. The same
// text is kept once. With `atOnce` each text is shown as it comes (a notice the page places while
// it shows) and only its repeats are dropped. Questions, messages, pop-ups and choosers go through
// as they come.
class GatheredAlerts : public DialogLayer {
public:
    explicit GatheredAlerts(bool atOnce = false);
    ~GatheredAlerts() override;
    GatheredAlerts(const GatheredAlerts&) = delete;
    GatheredAlerts& operator=(const GatheredAlerts&) = delete;

    void alert(const std::string& message) override;
    int choice(const std::string& message, const char* b0, const char* b1, const char* b2) override;
    void message(const std::string& title, const std::string& text, bool courier) override;
    void popup(const std::string& message, double seconds) override;
    std::vector<std::string> chooseFiles(const FileChooserRequest& request) override;

    // While off, the alerts gathered tell of no failure (a note shown with the rest).
    void countFailures(bool on) { counting_ = on; }
    // Whether an alert told of a failure: any but a warning ("**WARNING" or "WARNING" first).
    bool failed() const { return failed_; }
    // The alerts gathered so far as one (each after a blank line, eight at most and how many more);
    // one alone as it stands.
    void show();

private:
    DialogLayer& outer_;
    std::vector<std::string> alerts_;
    std::size_t shown_ = 0;   // the alerts shown already
    bool atOnce_ = false;
    bool counting_ = true;
    bool failed_ = false;
};

// The one way the front end ends: flushes the standard streams and exits with the status. Tests
// replace the routine (it then must not return either, e.g. it throws).
using ExitRoutine = void (*)(int status);
[[noreturn]] void korvexExit(int status);
void setExitRoutine(ExitRoutine routine);
