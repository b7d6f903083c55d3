// The dialogue state: the process-wide records that the question and message routines, the base
// services and the end of the dialogue consult. startuib fills them once per run; other routines
// read them and change single fields. All fields start zero, false or blank.
//
// Texts are blank-padded std::strings of their fixed length (the used part is found by trimming
// trailing blanks).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kx {

// Lengths of the texts of the dialogue state.
inline constexpr std::size_t kUibFileNameLength = 512;   // uib2.file_acc, uib2.file_add, uib7.file_zuno
inline constexpr std::size_t kDffFileNameLength = 80;    // default_answers_module.file_dff
inline constexpr std::size_t kDffEntryLength = 540;      // one entry of default_answers_module.deftabel
inline constexpr std::size_t kDffMaxEntries = 200;       // entries of default_answers_module.deftabel

// The add-file record.
struct Uib1 {
  std::int64_t lun_add = 0;  // unit of the open add file (preferred 86), 0 when none
  bool shadow = false;       // shadow mode: record into the job script and still process
};

// The names of the recording files.
struct Uib2 {
  std::string file_acc = std::string(kUibFileNameLength, ' ');  // terminal tag + ".b" (job script)
  std::string file_add = std::string(kUibFileNameLength, ' ');  // terminal tag + ".add" (add file)
};

// The first-pass marker of GUI wrapper mode.
struct Uib3 {
  bool first_pass = false;  // terminal tag + ".1st" existed when startuib ran in GUI wrapper mode
};

// The run-mode flags.
struct Uib4 {
  bool interactive = false;  // answers may come from the terminal
  bool accumulate = false;   // recording into a job script without processing
  bool batch = false;        // batch mode
  bool gui_wrapper = false;  // GUI wrapper mode (question records for the front end)
};

// The protocol file.
struct Uib6 {
  std::int64_t lun_protocol = 0;  // unit of the open protocol file (preferred 63), 0 when none
};

// The answer-file record.
struct Uib7 {
  std::int64_t lun_zuno_in = 0;   // unit of the answer file being read (preferred 71), 0 when none
  std::int64_t lun_zuno_out = 0;  // unit of the answer file being written (preferred 72), 0 when none
  std::string file_zuno = std::string(kUibFileNameLength, ' ');  // answer file, logical names resolved
};

// The stored defaults of the program.
struct DefaultAnswersModule {
  std::string file_dff = std::string(kDffFileNameLength, ' ');  // "_" + program name + ".dff"
  bool loaded = false;          // the file existed when loaded, or an entry has been added since
  std::int64_t numentries = 0;  // entries in use, 0 to 200
  // Each entry: a question code, ":  " and the value.
  std::array<std::string, kDffMaxEntries> deftabel = make_blank_table();

 private:
  static std::array<std::string, kDffMaxEntries> make_blank_table() {
    std::array<std::string, kDffMaxEntries> table;
    table.fill(std::string(kDffEntryLength, ' '));
    return table;
  }
};

// The parallel-run state.
struct MpiModule {
  bool use_mpi = false;        // this run is to be launched in parallel
  bool use_mpi_io = false;     // parallel file input and output is wanted
  std::int64_t num_hosts = 0;  // process count of the launch line; negative also asks for a host file
  std::int64_t lun_mpi = 0;    // unit of a file receiving the answers for a later parallel run, 0 when none
};

extern Uib1 uib1;
extern Uib2 uib2;
extern Uib3 uib3;
extern Uib4 uib4;
extern Uib6 uib6;
extern Uib7 uib7;
extern DefaultAnswersModule default_answers_module;
extern MpiModule mpi_module;

// Copies the interactive, accumulate and batch flags of uib4.
void get_inter_acc(bool& interactive, bool& accumulate, bool& batch);

}  // namespace kx
