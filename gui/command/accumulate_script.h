// The command page's accumulate scripts: several commands recorded one after the other into one
// job script "acc_" + id + ".b" (with its answers file "acc_" + id + ".add") in the working
// directory, then run at once or saved under a chosen name for a terminal. The text, the states of
// the "Mode Accumulate" toggle and the script's files, without any widget.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// ---- the script text ----
// The 18 header lines; the working directory (ending in "/", or empty for the current one) is
// quoted for the shell and a failing cd ends the script.
std::string accumulateScriptHeader(const std::string& workingDirectory);
// The 4 trailer lines.
std::string accumulateScriptTrailer();
// The line appended after each successful recording run: a recorded program that fails stops the
// script there, so the next one never runs on missing input and the script is not taken as run.
extern const char* const kAccumulateRecordCheck;

// ---- the states of the toggle ----
enum class AccumulateState {
    Off,       // no script
    Open,      // a script started, nothing recorded
    Recorded,  // at least one command recorded
};

enum class AccumulateEvent {
    Press,              // the toggle pressed down; the script was started
    StartFailed,        // the toggle pressed down; the script could not be started
    Recorded,           // a recording run succeeded
    RecordingFailed,    // a recording run failed
    Release,            // the toggle released (in Recorded the question below is asked first)
    ReleaseContinue,    // released in Recorded, answered "Continue in mode accumulate"
    ReleaseRemove,      // released in Recorded, answered "Remove script"
    ReleaseStore,       // released in Recorded, answered "Store script"
    ReleaseOther,       // released in Recorded, the question closed otherwise
    RunScript,          // "Run acc. commands"
    CreateScript,       // "Create script"
};

AccumulateState nextAccumulateState(AccumulateState state, AccumulateEvent event);

// How the page shows a state.
struct AccumulateLook {
    bool toggleDown;
    unsigned labelColour;  // FLTK colour index: 88 red, 56 black
    const char* runLabel;
    bool scriptButtonsActive;  // "Create script" and "Run acc. commands"
};
AccumulateLook accumulateLook(AccumulateState state);

// Releasing the toggle asks only after something was recorded.
bool accumulateReleaseAsks(AccumulateState state);
extern const char* const kAccumulateReleaseQuestion;
extern const char* const kAccumulateReleaseButtons[3];
// The event an answer of the release question (the button index, anything else for a closed
// question) stands for.
AccumulateEvent accumulateReleaseEvent(int answer);

// ---- the script's files ----
// Starts a script in the working directory: a fresh id from the job-id allocator, the answers file
// and the script created exclusively (another run's files are never touched), the header written,
// the script's mode 0770. Returns the id; 0 after a failure, which has been alerted and leaves no
// file behind.
int cmdJobHeader(const std::string& workingDirectory);

// The script's path: directory + "acc_" + id + ".b".
std::string accumulateScriptPath(const std::string& workingDirectory, int id);

// Appends the record check after a successful recording run; false with the reason.
bool appendAccumulateRecordCheck(const std::string& workingDirectory, int id, std::string& reason);
// Appends the trailer; false with the reason.
bool appendAccumulateTrailer(const std::string& workingDirectory, int id, std::string& reason);

// The proposed name of a saved script: "script_" + the local date as YYYYMMDD + ".b".
std::string accumulateScriptDefaultName(std::time_t when);

// Saves the finished script under the chosen name (nothing chosen: it stays where it is). An
// existing file is replaced only when the user answers "Overwrite"; a move to another file
// system copies and removes; a failed move is alerted and the script keeps its name. Returns the
// script's path afterwards.
std::string saveAccumulateScript(const std::string& script, const std::string& chosen);

// Offers the file chooser for the saved script and saves it there (saveAccumulateScript); returns
// the script's path afterwards.
std::string chooseAndSaveAccumulateScript(const std::string& script, std::time_t when);

// The pieces the page's panel gets after the script was saved as `script`.
std::vector<std::string> accumulateScriptInstructions(const std::string& script);
