// The reader of the question records: print-out text in; rows, answers, messages and flags out.
#include "command/question_records.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// One print-out and what the reader must make of it.
struct RecordCase {
    const char* name;
    std::string printOut;
    // One entry for each question that yields an answer, in print-out order, followed by "*" once
    // the end record has been read.
    std::vector<std::string> answers;
    bool ended;
    // Unchanged is a result of its own: the print-out held nothing that decides the state of the
    // button.
    RunButtonState run;
};

// The last line gets its line end too, and an empty string becomes a blank line. Blank lines count
// in a record, since they hold the place of a value that is not set.
std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(CommandRecords, EveryTagGivesItsAnswersAndRunState) {
    // Number records list a count and then three values. "_no_default_" reads there as no value,
    // and only trailing gaps vanish: "4" alone stays "4", but a missing first value leaves its
    // comma, as in ",2.5". A text question instead hands "_no_default_" on as it is. For options,
    // "GUI_FSC" is compared without its prefix and as a whole word, so FSC is taken although
    // FSC_SEQ comes first; "B" finds "B/C" because "/" separates alternative names. After an error
    // the button is Off, but an end record later in the same print-out turns it On.
    const std::vector<RecordCase> cases = {
        {"answer yes", join({" ANSWER:", " Q1:f.hlp", " Use it?", " Y", " YES", " ENDUIB:", " 0"}), {"YES", "*"}, true,
         RunButtonState::On},
        {"answer no", join({"ANSWER:", "Q1:f.hlp", "Use it?", "Y", "NO", "ENDUIB:", "0"}), {"NO", "*"}, true,
         RunButtonState::On},
        {"integers", join({"INPUT_I:", "N:f.hlp", "Size", "2", "4", "_no_default_", "", "ENDUIB:", "0"}), {"4", "*"},
         true, RunButtonState::On},
        {"reals without first", join({"INPUT_R:", "R:f.hlp", "Scale", "3", "_no_default_", "2.5", "", "ENDUIB:", "0"}),
         {",2.5", "*"}, true, RunButtonState::On},
        {"text", join({"INPUTCH:", "T:f.hlp", "Title", "_no_default_", "ENDUIB:", "0"}), {"_no_default_", "*"}, true,
         RunButtonState::On},
        {"text no blank", join({"INPUTCH_NO_BLANK:", "T:f.hlp", "Title", "abc def", "ENDUIB:", "0"}),
         {"abc def", "*"}, true, RunButtonState::On},
        {"option GUI_ prefix picks the exact one",
         join({"INPUTOP:", "O:f.hlp", "Mode", "GUI_FSC", "2", "FSC_SEQ", "FSC", "ENDUIB:", "0"}), {"FSC", "*"}, true,
         RunButtonState::On},
        {"option alternative names", join({"INPUTOP:", "O:f.hlp", "Mode", "B", "2", "A", "B/C", "ENDUIB:", "0"}),
         {"B/C", "*"}, true, RunButtonState::On},
        {"option matching none gives the current one",
         join({"INPUTOP:", "O:f.hlp", "Mode", "GUI_Z", "2", "A", "B", "ENDUIB:", "0"}), {"GUI_Z", "*"}, true,
         RunButtonState::On},
        {"option matching twice gives one answer",
         join({"INPUTOP:", "O:f.hlp", "Mode", "A", "3", "A", "X/A", "A", "ENDUIB:", "0"}), {"A", "*"}, true,
         RunButtonState::On},
        {"file with range", join({"READFIL:", "F:f.hlp", "Input", "pic", "!KX!", "3", "", "KORVEX", "ENDUIB:", "0"}),
         {"pic,3", "*"}, true, RunButtonState::On},
        {"file both locations", join({"READFIL:", "F:f.hlp", "In", "pic", "!KX!", "2", "5", "KORVEX", "ENDUIB:", "0"}),
         {"pic,2,5", "*"}, true, RunButtonState::On},
        {"info and mode add nothing",
         join({"INFO:", "1", " some text", "MODE:", "2", "Q : A", "x:y:z", "ENDUIB:", "0"}), {"*"}, true,
         RunButtonState::On},
        {"messages and skipped records",
         join({"STARTUIB:", "welcome", "src.f", "GUI:", "2", "ANSWER:", "x", "IGNORE:", "1", "READFIL:", "HELP:",
               "INPUT_I:", "a", "b", "WARNING:", "1", "careful", "COMMENT:", "1", "hello", "ENDUIB:", "1",
               "launch line", "1", "mpi line"}),
         {"*"}, true, RunButtonState::On},
        {"error keeps reading", join({"ERROR:", "2", "bad", "worse", "INPUTCH:", "T:f", "Q", "v"}), {"v"}, false,
         RunButtonState::Off},
        {"error then end", join({"FATAL:", "1", "bad", "ENDUIB:", "0"}), {"*"}, true, RunButtonState::On},
        {"redo alone", join({"REDO:"}), {}, false, RunButtonState::Off},
        {"no end", join({"INPUTCH:", "T:f", "Q", "v"}), {"v"}, false, RunButtonState::Unchanged},
        {"end stops reading", join({"ENDUIB:", "0", "INPUTCH:", "T:f", "Q", "v"}), {"*"}, true, RunButtonState::On},
        {"banner lines are ignored", join({"  KORVEX welcome  ", "", "junk ANSWER: x", "ENDUIB:", "0"}), {"*"}, true,
         RunButtonState::On},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument says that a preset is pending, the third that comments may be shown.
        const PassReading r = readQuestionRecords(c.printOut, false, true);
        EXPECT_EQ(r.answers, c.answers);
        EXPECT_EQ(r.ended, c.ended);
        EXPECT_EQ(r.runButton, c.run);
    }
}

TEST(CommandRecords, RowsHoldWhatTheWidgetsShow) {
    // There is no end record here, so the answers checked at the bottom must not finish with "*".
    const std::string printOut = join({
        "INPUT_I:", "SIZE:/r/f.hlp", "Box size", "2", "4", "_no_default_", "",                  //
        "INPUTOP:", "OPT:/r/f.hlp", "Mode", "GUI_FSC", "2", "FSC_SEQ", "FSC",                    //
        "READFIL:", "IN:/r/f.hlp", "Input file", "_no_default_", ".plt", "", "", "IMPORT",      //
        "MODE:", "3", "Format : MRC ", "a:b:c", " Type:2D",                                      //
        "INFO:", "2", "  first line", "second",                                                  //
        "ANSWER:", "Y:/r/f.hlp", "Go?", "Y", "maybe",                                            //
    });
    const PassReading r = readQuestionRecords(printOut, false, false);
    // INFO and MODE records make rows as well, although they give no answer: six rows, four
    // answers.
    ASSERT_EQ(r.rows.size(), 6u);

    const QuestionRecord& n = r.rows[0];
    EXPECT_EQ(n.kind, RecordKind::InputInteger);
    EXPECT_EQ(n.helpLine, "SIZE:/r/f.hlp");
    EXPECT_EQ(n.question, "Box size");
    EXPECT_EQ(n.valueCount, 2);
    // The count of 2 switches on the first two of the three fields; the third stays inactive and
    // is not required.
    EXPECT_EQ((std::array<bool, 3>{true, true, false}), n.fieldActive);
    EXPECT_EQ((std::array<bool, 3>{true, true, false}), n.fieldRequired);
    // The second value is "_no_default_", so the joined value is "4" without a comma.
    EXPECT_EQ(n.value, "4");

    const QuestionRecord& o = r.rows[1];
    EXPECT_EQ(o.menuLabel, "FSC");
    // The index counts from zero in the printed order, and the label is the option found, not the
    // printed "GUI_FSC".
    EXPECT_EQ(o.selectedOption, 1);
    EXPECT_EQ(o.options, (std::vector<std::string>{"FSC_SEQ", "FSC"}));

    const QuestionRecord& f = r.rows[2];
    EXPECT_EQ(f.kind, RecordKind::ReadFile);
    // The file field shows nothing for "_no_default_", while the answer further down keeps the
    // word, so the two must not be derived from each other.
    EXPECT_TRUE(f.fileName.empty());
    EXPECT_EQ(f.filterCode, ".plt");
    EXPECT_EQ(f.fileKind, "IMPORT");
    EXPECT_EQ(f.answer, "_no_default_");

    const QuestionRecord& m = r.rows[3];
    ASSERT_EQ(m.modePairs.size(), 2u);   // the line with two ":" gives no boxes
    EXPECT_EQ(m.modePairs[0].first, "Format ");
    EXPECT_EQ(m.modePairs[0].second, " MRC");   // trimmed line, split parts keep their blanks
    EXPECT_EQ(m.modePairs[1].first, "Type");

    const QuestionRecord& i = r.rows[4];
    // Unlike the mode lines, info lines keep their leading blanks, and each gets a line end.
    EXPECT_EQ(i.infoLines, (std::vector<std::string>{"  first line\n", "second\n"}));

    EXPECT_TRUE(r.rows[5].yes);   // anything but "NO" is Yes
    EXPECT_EQ(r.answers, (std::vector<std::string>{"4", "FSC", "_no_default_", "maybe"}));
}

TEST(CommandRecords, MissingLinesAtTheEndReadAsEmpty) {
    // Each print-out stops inside its record.
    struct Cut {
        std::string printOut;
        std::vector<std::string> answers;
    };
    // What decides is how far the record got. A file question cut before its name gives no answer,
    // but one cut right after the name gives that name. A number question without its count still
    // gives one empty answer. An option question that promises five options and prints one works
    // with that one, and an end tag without its count still adds "*".
    const std::vector<Cut> cuts = {
        {"ANSWER:\nQ:f\nQuestion\nY\n", {}},
        {"INPUT_I:\nQ:f\nQuestion\n", {""}},
        {"INPUTCH:\nQ:f\n", {}},
        {"INPUTOP:\nQ:f\nQ\nA\n5\nA\n", {"A"}},
        {"READFIL:\nQ:f\nQ\n", {}},
        {"READFIL:\nQ:f\nQ\nname\n", {"name"}},
        {"ERROR:\n", {}},
        {"WARNING:\n", {}},
        {"INFO:\n", {}},
        {"ENDUIB:\n", {"*"}},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.printOut);
        const PassReading r = readQuestionRecords(c.printOut, false, true);
        EXPECT_EQ(r.answers, c.answers);
    }
    const PassReading w = readQuestionRecords("WARNING:\n", false, true);
    // A warning cut off before its count is still reported, with an empty text.
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].text, "");
}

// Reading stops at the first character that is no digit, so "3abc" is 3, and a number too large
// for an int becomes the largest int instead of wrapping.
TEST(CommandRecords, CountsThatAreNotNumbersAreZero) {
    EXPECT_EQ(countValue(" 12 "), 12);
    EXPECT_EQ(countValue("3abc"), 3);
    EXPECT_EQ(countValue("abc"), 0);
    EXPECT_EQ(countValue(""), 0);
    EXPECT_EQ(countValue("-2"), -2);
    EXPECT_EQ(countValue("99999999999999999999"), 2147483647);
    // A count that is no number reads no lines: the following line starts the next record.
    const PassReading r = readQuestionRecords("WARNING:\nmany\nINPUTCH:\nQ:f\nQ\nv\n", false, true);
    // The word "many" is used up as the count line. With zero text lines to read, INPUTCH is then
    // seen as a tag and its question is answered.
    EXPECT_EQ(r.answers, (std::vector<std::string>{"v"}));
    // A huge count stops at the end of the print-out.
    const PassReading big = readQuestionRecords("INFO:\n2000000000\nx\n", false, true);
    ASSERT_EQ(big.rows.size(), 1u);
    // Two thousand million lines are announced and one is there, so the loop has to end with the
    // text and not with the count.
    EXPECT_EQ(big.rows[0].infoLines.size(), 1u);
}

TEST(CommandRecords, ATagInsideARecordIsReadAsItsLine) {
    // Tags count only where a new record may start. Here two of them stand where the question and
    // the current value are expected, so they are taken as plain text and the following ANSWER
    // record is still found.
    const PassReading r =
        readQuestionRecords("INPUTCH:\nQ:f\nINFO: is this a tag?\nREDO:\nANSWER:\nA:f\nB\nY\nNO\n", false, true);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].question, "INFO: is this a tag?");
    EXPECT_EQ(r.rows[0].current, "REDO:");
    // The "REDO:" line was consumed as the value of the text question, so it must not set the
    // flag.
    EXPECT_FALSE(r.redo);
    EXPECT_FALSE(r.rows[1].yes);
}

TEST(CommandRecords, LongLinesStayWhole) {
    // A 600-character question and file name keep every later line in step.
    const std::string question(600, 'q');
    const std::string name = "/data/" + std::string(590, 'n');
    // The two blank lines after "!KX!" are the unset locations. Were the long question or name
    // split into pieces, these lines would shift and the text question after them would be
    // misread.
    const PassReading r = readQuestionRecords(
        "READFIL:\nF:f\n" + question + "\n" + name + "\n!KX!\n\n\nKORVEX\nINPUTCH:\nT:f\nTitle\nv\nENDUIB:\n0\n", false,
        true);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].question, question);
    EXPECT_EQ(r.rows[0].fileName, name);
    EXPECT_EQ(r.rows[0].fileKind, "KORVEX");
    // Unset locations add no commas, so the answer is the bare name.
    EXPECT_EQ(r.answers, (std::vector<std::string>{name, "v", "*"}));
}

TEST(CommandRecords, MessagesAndFlags) {
    const std::string printOut = "COMMENT:\n2\n welcome\n line two\nCOMMENT:\n1\nsecond\nERROR:\n2\nbad\r\n worse\n"
                                 "REDO:\nREADFIL:\nA:f\nQ\nfirst\n!KX!\n\n\nKORVEX\nREADFIL:\nB:f\nQ\nsecond\n!KX!\n\n\nKORVEX\n";
    const PassReading r = readQuestionRecords(printOut, true, true);
    // Three message records give two messages: the first comment uses up the permission to show
    // one, so the second is dropped, while the error is shown regardless.
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].kind, MessageKind::Comment);
    EXPECT_EQ(r.messages[0].text, " welcome\n line two\n");
    EXPECT_EQ(r.messages[1].kind, MessageKind::Error);
    // The carriage return and the leading blank stay in the text; message lines are not trimmed.
    EXPECT_EQ(r.messages[1].text, "bad\r\n worse\n");
    EXPECT_FALSE(r.showProgramInfo);
    EXPECT_TRUE(r.redo);
    // No end record follows the error and the redo, so nothing turns the button on again.
    EXPECT_EQ(r.runButton, RunButtonState::Off);
    // The pending preset empties only the first file row.
    EXPECT_TRUE(r.rows[0].presetEmptied);
    EXPECT_EQ(r.rows[0].fileName, "");
    EXPECT_EQ(r.rows[1].fileName, "second");
    // The first file row uses up the preset, which is why the second row keeps its name.
    EXPECT_FALSE(r.presetPending);
    // The emptied row still holds its place with an empty answer; leaving it out would move
    // "second" to the first question.
    EXPECT_EQ(r.answers, (std::vector<std::string>{"", "second"}));
    // Without showProgramInfo no comment is shown.
    EXPECT_TRUE(readQuestionRecords(printOut, false, false).messages.size() == 1u);
}

TEST(CommandRecords, StoredValuesOfRows) {
    EXPECT_EQ(joinedValues({"7", "", ""}, 1), "7");
    // Two values are required and only one is given, so the result is empty rather than a partial
    // "7".
    EXPECT_EQ(joinedValues({"7", "", ""}, 2), "");
    EXPECT_EQ(joinedValues({"12", "20", ""}, 2), "12,20");
    EXPECT_EQ(joinedValues({"1", "", "3"}, 1), "1");
    EXPECT_EQ(joinedValues({}, 1), "");
    EXPECT_EQ(fileAnswer("pic", 3, 3), "pic,3,3");
    // A first location of 0 means that none is given, so the last location is left out with it.
    EXPECT_EQ(fileAnswer("pic", 0, 4), "pic");
    EXPECT_EQ(fileAnswer("", 1, 2), ",1,2");
    // The location rules: (value, first, last) -> (first, last).
    EXPECT_EQ(afterLastChanged(3, 5, 7), (std::pair<int, int>{3, 3}));
    // A last location without a first one makes the range start at 1.
    EXPECT_EQ(afterLastChanged(4, 0, 0), (std::pair<int, int>{1, 4}));
    // Setting either end to 0 clears both, so a range with only one end cannot result.
    EXPECT_EQ(afterLastChanged(0, 2, 9), (std::pair<int, int>{0, 0}));
    // The range never runs backwards: a first location of 5 lifts the last from 3 to 5, just as a
    // last of 3 above pulls the first down from 5.
    EXPECT_EQ(afterFirstChanged(5, 0, 3), (std::pair<int, int>{5, 5}));
    EXPECT_EQ(afterFirstChanged(2, 0, 9), (std::pair<int, int>{2, 9}));
    EXPECT_EQ(afterFirstChanged(0, 2, 9), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(locationValue(" 12 "), 12);
    // Text that is no number counts as 0, the same as no location.
    EXPECT_EQ(locationValue("x"), 0);
    EXPECT_EQ(locationValue(""), 0);
}

TEST(CommandRecords, ProgramArgumentsAndModeWords) {
    // The first three words of an entry name and locate the program; whatever follows is passed on
    // as its arguments.
    EXPECT_EQ(entryArguments({"A", "d", "p", "F", "O"}), (std::vector<std::string>{"F", "O"}));
    EXPECT_EQ(entryArguments({"A", "d", "p", "F"}), (std::vector<std::string>{"F"}));
    EXPECT_TRUE(entryArguments({"A", "d", "p"}).empty());
    EXPECT_EQ(defaultsFileOf({"FX2FX", "fx2fx", "fx2fx"}), "_fx2fx.dff");

    // Flags: f FSC conversions, x conversion front end, c camera correction, e embedded page.
    struct ModeCase {
        const char* name;
        const char* dir;
        const char* prog;
        const char* flags;
        const char* request;
        bool append;
        const char* word;
        bool clearPreset;
    };
    // The request's word is passed on only to fx2fx: volcmp and other programs get none, even with
    // the FSC flag set. In camera mode the page must also be embedded, and its word then goes
    // before GUI_FX2FX when both flags are set. The camera main page shows that the two results
    // are separate: no word is appended, yet the preset is kept.
    const ModeCase cases[] = {
        {"plain", "fx2fx", "fx2fx", "", "", false, "", true},
        {"conversion front end", "fx2fx", "fx2fx", "x", "", true, "GUI_FX2FX", true},
        {"fsc volcmp", "threed", "volcmp", "f", "GUI_FSC", false, "", true},
        {"fsc fx2fx", "fx2fx", "fx2fx", "fe", "GUI_FSC", true, "GUI_FSC", false},
        {"fsc other", "misc", "x", "f", "GUI_FSC", false, "", true},
        {"camera embedded", "fx2fx", "fx2fx", "ce", "GUI_CAMERA_IMPORT", true, "GUI_CAMERA_IMPORT", false},
        {"camera embedded export", "fx2fx", "fx2fx", "xce", "GUI_CAMERA_EXPORT", true, "GUI_CAMERA_EXPORT", false},
        {"camera main page", "fx2fx", "fx2fx", "c", "GUI_CAMERA_IMPORT", false, "", false},
        {"camera other program", "threed", "volcmp", "ce", "GUI_CAMERA_IMPORT", false, "", true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string flags = c.flags;
        PassModes modes;
        modes.fscFX2FXMode = flags.find('f') != std::string::npos;
        modes.fx2fxMode = flags.find('x') != std::string::npos;
        modes.cameraCorrectionMode = flags.find('c') != std::string::npos;
        modes.embedded = flags.find('e') != std::string::npos;
        modes.requestModeWord = c.request;
        const ModeWordDecision d = passModeWord(c.dir, c.prog, modes);
        EXPECT_EQ(d.append, c.append);
        // The word has a meaning only when it is to be appended, so other rows leave it unchecked.
        if (c.append) {
            EXPECT_EQ(d.word, c.word);
        }
        EXPECT_EQ(d.clearPreset, c.clearPreset);
    }
}

}  // namespace

namespace {

// The names the camera page's conversions give their file questions, one stored answer a pass.
TEST(CameraConversionNames, InputAndOutputOfEachWord) {
    const struct {
        const char* word;
        const char* file;
        const char* input;
        const char* output;
    } cases[] = {
        {"GUI_CAMERA_EXPORT", "p_camera_corrected.hed", "p_camera_corrected", "p_camera_corrected_exported"},
        {"GUI_CAMERA_IMPORT", "data/gain.mrc", "data/gain.mrc", "gain"},
        {"GUI_CAMERA_IMPORT", "stats.hed", "stats.hed", "stats_imported"},   // never the input's own pair
        {"GUI_FX2FX", "x.hed", "", ""},
        {"GUI_CAMERA_EXPORT", "", "", ""},
    };
    // An export drops the extension from its input name, an import keeps the name whole. An
    // imported output takes the bare name without directory or extension, "gain" from
    // "data/gain.mrc", but gets "_imported" where that would hit the input's own files. An unknown
    // word or an empty file name gives no names at all.
    for (const auto& c : cases) {
        const ConversionNames n = cameraConversionNames(c.word, c.file);
        EXPECT_EQ(n.input, c.input) << c.word << " " << c.file;
        EXPECT_EQ(n.output, c.output) << c.word << " " << c.file;
    }
    const ConversionNames names{"corr", "corr_exported"};
    // The input first, then (in the next pass) the output; nothing once both hold the names.
    std::vector<FileQuestion> files = {{"IMP2D_MULT_NO_EXTENSION", ""}, {"OUT2D_MULT_NO_EXTENSION", "raw"}};
    // Each call hands out at most one step: the index of the question, the name to store and the
    // stage for the next call.
    ConversionPresetStep s = conversionPresetStep(files, names, 0);
    EXPECT_EQ(std::make_tuple(s.question, s.value, s.nextStage), std::make_tuple(0, std::string("corr"), 1));
    // The test plays the next pass itself: the stored name comes back as the question's current
    // one.
    files[0].name = "corr";
    s = conversionPresetStep(files, names, 1);
    EXPECT_EQ(std::make_tuple(s.question, s.value, s.nextStage), std::make_tuple(1, std::string("corr_exported"), 2));
    files[1].name = "corr_exported";
    // Even at stage 0 nothing is left to do when both questions already hold their names, so the
    // passes come to an end.
    EXPECT_EQ(conversionPresetStep(files, names, 0).question, -1);
    EXPECT_EQ(conversionPresetStep({{"OUT", "outA"}}, names, 0).question, -1);   // no input question
    // Stage 2 is the end of the sequence, whatever the questions hold.
    EXPECT_EQ(conversionPresetStep(files, names, 2).question, -1);
}

// A camera export's stored format and its output name: the suite's own format (left by an import)
// becomes MRC; a question that wants the extension gets the format's usual one.
TEST(CameraConversionNames, TheExportFormatAndTheOutputExtension) {
    const struct {
        // An empty formatPreset means that the stored format stays as it is.
        const char *format, *code, *output, *formatPreset, *outputPreset;
    } cases[] = {
        {"KORVEX", "OUT2D_MULT_WITH_EXTENSION", "c_exported", "MRC", "c_exported.mrc"},
        {"korvex ", "OUT2D_MULT_NO_EXTENSION", "c_exported", "MRC", "c_exported"},
        {"MRC", "OUT2D_MULT_WITH_EXTENSION", "c_exported", "", "c_exported.mrc"},
        {"TIFF", "OUT2D_WITH_EXTENSION", "c_exported", "", "c_exported.tif"},
        {"SPIDER", "OUT2D_MULT_WITH_EXTENSION", "c_exported.dat", "", "c_exported.dat"},   // has one
        {"PROTOMO", "OUT2D_MULT_WITH_EXTENSION", "c_exported", "", "c_exported"},          // no usual one
        {"MRC", "OUT2D_MULT_WITH_EXTENSION", "", "", ""},
    };
    // The format is compared without regard to case or outer blanks, so "korvex " also becomes
    // MRC, and the extension then follows the new format: ".mrc". An output that already has an
    // extension keeps it, and an empty output stays empty instead of turning into a bare ".mrc".
    for (const auto& c : cases) {
        const ExportPreset p = cameraExportPreset(c.format, c.code, c.output);
        EXPECT_EQ(p.format, c.formatPreset) << c.format << " " << c.code;
        EXPECT_EQ(p.output, c.outputPreset) << c.format << " " << c.code;
    }
}

TEST(CameraConversionNames, TheFilesAnOutputNameStandsFor) {
    // Without an extension in the name both spellings are listed, since either file may be the one
    // written.
    EXPECT_EQ(outputFilesOf("x_exported", "mrc"), (std::vector<std::string>{"x_exported", "x_exported.mrc"}));
    EXPECT_EQ(outputFilesOf("x_exported.mrc", ".mrc"), (std::vector<std::string>{"x_exported.mrc"}));
    // An image is a pair of files, so both are listed, whether the name is bare or already ends in
    // one of the two extensions.
    EXPECT_EQ(outputFilesOf("gain", "!KX!"), (std::vector<std::string>{"gain.hed", "gain.img"}));
    EXPECT_EQ(outputFilesOf("gain.hed", "hed"), (std::vector<std::string>{"gain.hed", "gain.img"}));
    // A wildcard code names no real extension, so nothing is added to the name.
    EXPECT_EQ(outputFilesOf("out", ".???"), (std::vector<std::string>{"out"}));
    EXPECT_TRUE(outputFilesOf("_no_default_", "mrc").empty());
    // The beginning of the code tells the direction, OUT against IMP; the rest is the same in
    // both.
    EXPECT_TRUE(outputQuestion("OUT2D_NO_EXTENSION"));
    EXPECT_FALSE(outputQuestion("IMP2D_NO_EXTENSION"));
}

}  // namespace
