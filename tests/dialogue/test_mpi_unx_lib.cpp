// The launcher settings of the installation and the parallel launch lines built from them.
#include "dialogue/mpi_unx_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace {

namespace fs = std::filesystem;

// Binary mode writes the text byte for byte, and an existing file is replaced rather than
// extended. The stream closes when the function returns, so the code under test reads complete
// contents.
void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Settings and launch lines are blank-padded strings, so only trailing blanks are cut: "-np   "
// gives "-np", while a leading blank stays and makes a comparison fail. A string of blanks alone
// becomes empty.
std::string trimmed(const std::string& s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

using kx::testing_common::printed;

// A root with the logical names "kx:" and "zuno:", a working directory whose "lognames.drv"
// maps "mpi:" to a launcher directory of the test, and the driver file written by each test.
class MpiLaunch : public testing::Test {
 protected:
  // Builds the directory tree, saves and replaces environment and dialogue state, and enters the
  // work directory last, since "lognames.drv" belongs to the current directory. A global or
  // variable newly changed here must be saved first, because TearDown restores from those copies.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // The process id and the test name keep parallel runs and different tests apart; remove_all
    // below clears what an interrupted run with the same id may have left.
    base_ = fs::temp_directory_path() /
            ("kx_mpi_" + std::to_string(getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "work");
    fs::create_directories(base_ / "root" / "zuno");
    // The blank in this directory name reaches the expected launch lines, which carry the launcher
    // path unquoted.
    fs::create_directories(base_ / "mpi bin");
    root_ = (base_ / "root").string();
    // The trailing slash is needed because the expected lines join directory and launcher by plain
    // concatenation, as in bin_ + "mpirun".
    bin_ = (base_ / "mpi bin").string() + "/";
    spit(base_ / "root" / "lognames_unx.drv", "kx:       $KORVEX_ROOT/\nzuno:     $KORVEX_ROOT/zuno/\n");
    spit(base_ / "work" / "lognames.drv", "mpi:      " + bin_ + "\n");
    for (const char* name : {"KORVEX_ROOT", "KORVEX_PID"}) {
      // getenv points into the environment, which the setenv calls below may change, so the text
      // is copied now. nullopt records a variable that was not set, which differs from one set to
      // an empty text.
      const char* v = std::getenv(name);
      saved_env_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("KORVEX_ROOT", root_.c_str(), 1);
    setenv("KORVEX_PID", "mpigtest", 1);
    saved_uib3_ = kx::uib3;
    saved_uib4_ = kx::uib4;
    saved_mpi_ = kx::mpi_module;
    saved_command_ = kx::mpi_module_command;
    kx::uib3 = kx::Uib3{};
    kx::uib4 = kx::Uib4{};
    kx::mpi_module = kx::MpiModule{};
    kx::mpi_module_command = kx::MpiModuleCommand{};
    fs::current_path(base_ / "work");
  }
  // Undoes SetUp from the saved copies. The old working directory is entered again before the tree
  // is removed; otherwise the process would stand in a deleted directory and later relative paths
  // would fail.
  void TearDown() override {
    kx::uib3 = saved_uib3_;
    kx::uib4 = saved_uib4_;
    kx::mpi_module = saved_mpi_;
    kx::mpi_module_command = saved_command_;
    fs::current_path(old_cwd_);
    for (const auto& [name, value] : saved_env_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(base_);
  }
  // The file is rewritten whole, so no entry of an earlier case survives. A text without an "MPI"
  // line is how the tests produce a missing entry.
  void driver(const std::string& text) { spit(base_ / "root" / "korvex_unx.drv", text); }
  // Exactly the given launcher files exist.
  void launchers(const std::vector<std::string>& names) {
    for (const auto& entry : fs::directory_iterator(bin_)) fs::remove(entry.path());
    // Empty files are enough here: the preparation reports a launcher as existing although the
    // file has no contents and gets no execute permission.
    for (const std::string& n : names) spit(fs::path(bin_) / n, "");
  }
  // Prepares the settings of a family with its launcher present.
  void prepare(const std::string& family, std::int64_t num_hosts, bool accumulate = false, bool pbs = false) {
    driver("MPI = " + family + "\nPBS = " + (pbs ? "Y" : "N") + "\n");
    // With all three files present one helper serves every family: MPICH2 needs mpdrun together
    // with mpd, the others need mpirun.
    launchers({"mpirun", "mpd", "mpdrun"});
    // Must be set before the preparation, which chooses between hosts.mpi and $PBS_NODEFILE from
    // this flag and the PBS entry together.
    kx::uib4.accumulate = accumulate;
    bool exists = false;
    std::int64_t nproc = 4;
    const std::string out = printed([&] { kx::mpi_figure_out_and_prepare(exists, nproc); });
    // A failing assertion leaves only this helper; the calling test goes on with the failure
    // already recorded.
    ASSERT_TRUE(exists) << out;
    ASSERT_EQ(out, "");
    // Set after the preparation, so the launch lines see exactly this count whatever the
    // preparation does to the module.
    kx::mpi_module.num_hosts = num_hosts;
  }

  fs::path old_cwd_, base_;
  std::string root_, bin_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
  kx::Uib3 saved_uib3_;
  kx::Uib4 saved_uib4_;
  kx::MpiModule saved_mpi_;
  kx::MpiModuleCommand saved_command_;
};

TEST_F(MpiLaunch, DriverEntryChoosesTheLauncherFamily) {
  struct Case {
    const char* entry;
    bool accumulate, pbs;
    // The code and value fields are the pieces of the joined ones: mphfile "-machinefile
    // hosts.mpi" splits into "-machinefile" and "hosts.mpi", mpiargs "-x KORVEX_BATCH" into "-x"
    // and "KORVEX_BATCH". The pieces serve the record form of the launch line, which separates its
    // parts by semicolons.
    const char *mpiexec, *mpdname, *mphfile, *mpiargs, *hfile_code, *hfile_value, *batch_code, *batch_value1;
  };
  // Letter case, hyphens and underscores in the entry do not matter: "open-mpi" and "OPEN_MPI"
  // both select the OPENMPI settings. The digit does matter, as MPICH and MPICH_1 take mpirun
  // while MPICH2 and MPICH-2 take mpdrun with mpd.
  const Case cases[] = {
      {"OPENMPI", false, false, "mpirun", "", "-machinefile hosts.mpi", "-x KORVEX_BATCH", "-machinefile", "hosts.mpi",
       "-x", "KORVEX_BATCH"},
      {"open-mpi", true, true, "mpirun", "", "-machinefile $PBS_NODEFILE", "-x KORVEX_BATCH", "-machinefile",
       "$PBS_NODEFILE", "-x", "KORVEX_BATCH"},
      // The batch queue's node file counts only in accumulate mode.
      {"OPEN_MPI", false, true, "mpirun", "", "-machinefile hosts.mpi", "-x KORVEX_BATCH", "-machinefile",
       "hosts.mpi", "-x", "KORVEX_BATCH"},
      {"MPICH2", false, false, "mpdrun", "mpd", "-hf hosts.mpi", "", "-hf", "hosts.mpi", "", ""},
      {"MPICH-2", true, true, "mpdrun", "mpd", "-hf $PBS_NODEFILE", "", "-hf", "$PBS_NODEFILE", "", ""},
      {"MPICH", false, false, "mpirun", "", "-machinefile hosts.mpi", "", "-machinefile", "hosts.mpi", "", ""},
      {"MPICH_1", false, false, "mpirun", "", "-machinefile hosts.mpi", "", "-machinefile", "hosts.mpi", "", ""},
      {"MPI-LAM", false, false, "mpirun", "", "", "-x KORVEX_BATCH", "", "", "-x", "KORVEX_BATCH"},
      {"MPI_LAM", true, true, "mpirun", "", "", "-x KORVEX_BATCH", "", "", "-x", "KORVEX_BATCH"},
  };
  launchers({"mpirun", "mpd", "mpdrun"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The full words "yes" and "no" are used here and the letters "Y" and "N" in prepare, so both
    // forms of the PBS entry are covered.
    driver(std::string("MPI = ") + c.entry + "\nPBS = " + (c.pbs ? "yes" : "no") + "\n");
    kx::uib4.accumulate = c.accumulate;
    bool exists = false;
    std::int64_t nproc = 4;
    const std::string out = printed([&] { kx::mpi_figure_out_and_prepare(exists, nproc); });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(exists);
    EXPECT_EQ(nproc, 4);
    const kx::MpiModuleCommand& m = kx::mpi_module_command;
    EXPECT_EQ(m.pbs, c.accumulate && c.pbs);
    // The setting holds the bare launcher name; the directory behind "mpi:" first shows up in the
    // finished launch lines.
    EXPECT_EQ(trimmed(m.mpiexec), c.mpiexec);
    EXPECT_EQ(trimmed(m.mpdname), c.mpdname);
    // The host-file option keeps its trailing blank.
    EXPECT_EQ(m.mphfile.substr(0, std::string(c.mphfile).size() + 1), std::string(c.mphfile) + " ");
    EXPECT_EQ(trimmed(m.mphfile), c.mphfile);
    EXPECT_EQ(trimmed(m.mpiargs), c.mpiargs);
    EXPECT_EQ(trimmed(m.mpiargs_hfile_code), c.hfile_code);
    EXPECT_EQ(trimmed(m.mpiargs_hfile_value), c.hfile_value);
    EXPECT_EQ(trimmed(m.mpiargs_batch_code), c.batch_code);
    EXPECT_EQ(trimmed(m.mpiargs_batch_value1), c.batch_value1);
    EXPECT_EQ(trimmed(m.mpiargs_numhosts_code), "-np");
    // Assigning a short name must not shrink the setting: it keeps its fixed length and is filled
    // up with blanks.
    EXPECT_EQ(m.mpiexec.size(), kx::kMpiSettingLength);
  }
}

TEST_F(MpiLaunch, MissingLauncherLeavesTheSettingsBlankWithoutMessage) {
  driver("MPI = OPENMPI\n");
  launchers({});
  // Starts as true, so the expected false can only come from the call itself.
  bool exists = true;
  std::int64_t nproc = 4;
  const std::string out = printed([&] { kx::mpi_figure_out_and_prepare(exists, nproc); });
  EXPECT_EQ(out, "");
  EXPECT_FALSE(exists);
  // A known family whose launcher is absent leaves the process count alone, unlike the refused
  // entries of the next test, which overwrite it.
  EXPECT_EQ(nproc, 4);
  EXPECT_EQ(trimmed(kx::mpi_module_command.mpiexec), "");
  EXPECT_EQ(trimmed(kx::mpi_module_command.mpiargs), "");
  // The count option is filled in even when the launcher is missing, so it cannot serve as a sign
  // that the preparation succeeded; a blank mpiexec can.
  EXPECT_EQ(trimmed(kx::mpi_module_command.mpiargs_numhosts_code), "-np");
}

TEST_F(MpiLaunch, FailuresGiveTheirBoxesAndTheProcessCountVerdict) {
  struct Case {
    const char* driver;
    std::vector<std::string> files;
    // The count going out is the verdict: a run asked for with 4 processes comes back as -999, one
    // asked for with 1 process as 0.
    std::int64_t nproc_in, nproc_out;
    std::string out;
  };
  const std::string findrv_box = "\n**ERROR: Cannot find entry (FINDRV)\n         Entry = MPI\n";
  // Appears when mpdrun exists but mpd does not, as in the cases below that create only "mpdrun".
  // The last line of the box holds a single blank, which the exact comparison includes.
  const std::string mpich2_box =
      "\n"
      "**ERROR: MPI = MPICH2 entry found in KORVEX driver file (MPI_FIGURE_OUT_AND_PREPARE)\n"
      "         MPICH2 implementation requires the M(ulti)P(urpose)D(aemon)\n"
      "           process manager to run a parallel KORVEX program\n"
      "           Program will continue in single processor mode\n"
      " \n";
  // The entry is shown in upper case although the driver file of the case spells it "mpix-42".
  const std::string unknown_box =
      "\n"
      "**ERROR: Unknown MPI entry in KORVEX driver file (MPI_FIGURE_OUT_AND_PREPARE)\n"
      "         Unknown MPI entry = MPIX-42\n"
      " \n";
  // NONE is refused without a message. A missing entry prints the box of the entry look-up first
  // and then a second box whose kind depends on the count: a warning for 1 process, an error for
  // 4.
  const Case cases[] = {
      {"MPI = NONE\n", {"mpirun"}, 4, -999, ""},
      {"MPI = NONE\n", {"mpirun"}, 1, 0, ""},
      {"MPI = MPICH2\n", {"mpdrun"}, 4, -999, mpich2_box},
      {"MPI = MPICH2\n", {"mpdrun"}, 1, 0, mpich2_box},
      {"MPI = mpix-42\n", {"mpirun"}, 4, -999, unknown_box},
      {"FFT = FFTW\n", {"mpirun"}, 1, 0,
       findrv_box +
           "\n"
           "**WARNING: Cannot read MPI entry in KORVEX driver file (MPI_FIGURE_OUT_AND_PREPARE)\n"
           "           Program/command will run in non-parallel mode\n"},
      {"FFT = FFTW\n", {"mpirun"}, 4, -999,
       findrv_box +
           "\n"
           "**ERROR: Cannot read MPI entry in KORVEX driver file (MPI_FIGURE_OUT_AND_PREPARE)\n"
           "         Please restart the program/command in non-parallel mode\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " nproc " + std::to_string(c.nproc_in));
    driver(c.driver);
    launchers(c.files);
    bool exists = true;
    std::int64_t nproc = c.nproc_in;
    const std::string out = printed([&] { kx::mpi_figure_out_and_prepare(exists, nproc); });
    EXPECT_EQ(out, c.out);
    EXPECT_FALSE(exists);
    EXPECT_EQ(nproc, c.nproc_out);
    EXPECT_EQ(trimmed(kx::mpi_module_command.mpiexec), "");
  }
}

// The three launch lines of every family, as the front end and the job scripts receive them.
TEST_F(MpiLaunch, LaunchLinesOfEveryFamily) {
  struct Case {
    const char* family;
    // The sign selects the host file and the magnitude is the process count: -4 gives "-np 4
    // -machinefile hosts.mpi", while 4 gives "-np 4" without a host file unless the node file of
    // the batch queue applies.
    std::int64_t num_hosts;
    bool pbs;  // accumulate mode with the batch queue's node file
    std::string call, record, script;
  };
  const std::string run = bin_ + "mpirun";
  const std::string mpd = bin_ + "mpdrun";
  const std::string prog = root_ + "/zuno/darmesk.e";
  // The parallel program is the normal executable with "_mpi" appended after its extension, not
  // put in front of it.
  const std::string progm = root_ + "/zuno/darmesk.e_mpi";
  // In the record form a host-file option stays one field with its blank inside, and the field
  // vanishes when unused: ";-np;4;-x;" against ";-np;4;-machinefile hosts.mpi;-x;". Families
  // without batch arguments keep empty fields before the program, hence the three semicolons in a
  // row.
  const Case cases[] = {
      {"OPENMPI", -4, false, run + " -np 4 -machinefile hosts.mpi -x KORVEX_BATCH",
       run + ";-np;4;-machinefile hosts.mpi;-x;KORVEX_BATCH;;" + progm,
       run + " -np 4 -machinefile hosts.mpi -x KORVEX_BATCH " + progm + " SYM C2 <<EOF"},
      {"OPENMPI", 4, false, run + " -np 4 -x KORVEX_BATCH", run + ";-np;4;-x;KORVEX_BATCH;;" + progm,
       run + " -np 4 -x KORVEX_BATCH " + progm + " SYM C2 <<EOF"},
      {"OPENMPI", 4, true, run + " -np 4 -machinefile $PBS_NODEFILE -x KORVEX_BATCH",
       run + ";-np;4;-machinefile $PBS_NODEFILE;-x;KORVEX_BATCH;;" + progm,
       run + " -np 4 -machinefile $PBS_NODEFILE -x KORVEX_BATCH " + progm + " SYM C2 <<EOF"},
      {"MPICH", -3, false, run + " -np 3 -machinefile hosts.mpi", run + ";-np;3;-machinefile hosts.mpi;;;" + progm,
       run + " -np 3 -machinefile hosts.mpi " + progm + " SYM C2 <<EOF"},
      {"MPICH", 3, false, run + " -np 3", run + ";-np;3;;;" + progm, run + " -np 3 " + progm + " SYM C2 <<EOF"},
      {"MPICH2", -2, false, mpd + " -np 2 -hf hosts.mpi", mpd + ";-np;2;-hf hosts.mpi;;;" + progm,
       mpd + " -np 2 -hf hosts.mpi " + progm + " SYM C2 <<EOF"},
      {"MPICH2", 2, true, mpd + " -np 2 -hf $PBS_NODEFILE", mpd + ";-np;2;-hf $PBS_NODEFILE;;;" + progm,
       mpd + " -np 2 -hf $PBS_NODEFILE " + progm + " SYM C2 <<EOF"},
      {"MPI-LAM", 8, false, run + " -np 8 -x KORVEX_BATCH", run + ";-np;8;-x;KORVEX_BATCH;;" + progm,
       run + " -np 8 -x KORVEX_BATCH " + progm + " SYM C2 <<EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.num_hosts) + (c.pbs ? " pbs" : ""));
    // The flag is passed twice because the node file needs accumulate mode as well as the PBS
    // entry.
    prepare(c.family, c.num_hosts, c.pbs, c.pbs);
    // The filler shows that each routine overwrites its whole buffer: an "x" left behind the line
    // would survive the trimming and fail the comparison.
    std::string call(200, 'x'), record(300, 'x'), script(300, 'x');
    std::int64_t e1 = -1, e2 = -1, e3 = -1;
    const std::string out = printed([&] {
      kx::get_mpi_call(c.num_hosts, call, e1);
      kx::get_mpi_call_record(prog, record, e2);
      // The blanks around the command and the three before "<<EOF" check that the script line
      // comes out with single blanks between its parts.
      kx::get_mpi_call_script("  " + prog + " SYM C2   <<EOF  ", script, e3);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(e1, 0);
    EXPECT_EQ(e2, 0);
    EXPECT_EQ(e3, 0);
    EXPECT_EQ(trimmed(call), c.call);
    EXPECT_EQ(trimmed(record), c.record);
    EXPECT_EQ(trimmed(script), c.script);
    EXPECT_EQ(call.size(), 200u);
  }
}

// The count comes from num_hosts, not from the count asked for; one process only warns.
TEST_F(MpiLaunch, CallTakesTheCountOfTheRunAndWarnsOnOneProcess) {
  prepare("OPENMPI", 6);
  std::string call(200, ' ');
  std::int64_t ierr = -1;
  const std::string out = printed([&] { kx::get_mpi_call(1, call, ierr); });
  // The warning follows the count asked for, 1, while the line built below carries the 6 of
  // num_hosts.
  EXPECT_EQ(out, "\n **WARNING: Only one process specified (GET_MPI_CALL)\n");
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(trimmed(call), bin_ + "mpirun -np 6 -x KORVEX_BATCH");
}

// A launch line is never handed on incomplete: no count, no launcher, no parallel program, or
// too little room are refused.
TEST_F(MpiLaunch, IncompleteLaunchLinesAreRefused) {
  const std::string prog = root_ + "/zuno/darmesk.e";
  const std::string no_count =
      "\n **ERROR: No number of processes given for the parallel run (GET_MPI_CALL)\n"
      "          Number of processes = 0\n";

  // A count of 0 is refused even though 4 is asked for in the next call; the message therefore
  // reports 0.
  prepare("OPENMPI", 0);
  std::string call(200, 'x'), record(200, 'x'), script(200, 'x');
  std::int64_t e1 = -1, e2 = -1, e3 = -1;
  std::string out = printed([&] { kx::get_mpi_call(4, call, e1); });
  EXPECT_EQ(out, no_count);
  out = printed([&] {
    kx::get_mpi_call_record(prog, record, e2);
    kx::get_mpi_call_script(prog + " <<EOF", script, e3);
  });
  EXPECT_NE(out.find("No number of processes given for the parallel run (GET_MPI_CALL_RECORD)"), std::string::npos);
  EXPECT_NE(out.find("No number of processes given for the parallel run (GET_MPI_CALL_SCRIPT)"), std::string::npos);
  EXPECT_EQ(e1, 1);
  EXPECT_EQ(e2, 1);
  EXPECT_EQ(e3, 1);
  // The buffers went in full of "x", so blanks prove that a refused line is wiped and a caller
  // cannot launch stale text.
  EXPECT_EQ(call, std::string(200, ' '));
  EXPECT_EQ(record, std::string(200, ' '));
  EXPECT_EQ(script, std::string(200, ' '));

  // No launcher prepared.
  kx::mpi_module_command = kx::MpiModuleCommand{};
  // The count is valid here, which leaves the blank launcher setting as the reason for the
  // refusal.
  kx::mpi_module.num_hosts = 4;
  out = printed([&] { kx::get_mpi_call(4, call, e1); });
  EXPECT_EQ(out,
            "\n **ERROR: No MPI launcher has been set up (GET_MPI_CALL)\n"
            "          The MPI entry of the KORVEX driver file was not prepared\n");
  EXPECT_EQ(e1, 1);

  // Restores complete settings, so the refusals that follow depend on the program text alone.
  prepare("OPENMPI", 4);
  struct Refusal {
    // An empty program or command means that the matching routine is not called for that row.
    std::string program, command, message;
  };
  const Refusal refusals[] = {
      {root_ + "/zuno/darmesk", "", "No executable extension in the program call (GET_MPI_CALL_RECORD)"},
      {"", root_ + "/zuno/darmesk <<EOF", "No executable extension in the program call (GET_MPI_CALL_SCRIPT)"},
      {"", prog + " SYM C2", "No input redirection in the program call (GET_MPI_CALL_SCRIPT)"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    std::int64_t ierr = -1;
    out = printed([&] {
      if (!r.program.empty()) kx::get_mpi_call_record(r.program, record, ierr);
      if (!r.command.empty()) kx::get_mpi_call_script(r.command, script, ierr);
    });
    EXPECT_NE(out.find(r.message), std::string::npos) << out;
    EXPECT_EQ(ierr, 1);
  }

  // Too little room: nothing half written.
  std::string small(20, 'x');
  // The test name alone, which is part of the launcher path, is longer than 20 characters, so the
  // buffer cannot hold even the launcher.
  std::int64_t ierr = -1;
  out = printed([&] { kx::get_mpi_call(4, small, ierr); });
  EXPECT_NE(out.find("Too small array to hold the MPI call (GET_MPI_CALL)"), std::string::npos) << out;
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(small, std::string(20, ' '));
}

TEST_F(MpiLaunch, ParallelVariantOfAProgram) {
  const std::string expected = root_ + "/zuno/darmesk.e_mpi";
  // A missing ".e" is added and a given one is not doubled, and outer blanks are dropped, so all
  // three names lead to the same file.
  for (const char* name : {"zuno:darmesk", "zuno:darmesk.e", "  zuno:darmesk  "}) {
    SCOPED_TRACE(name);
    std::string a(200, 'x'), b(200, 'x');
    std::int64_t e1 = -1, e2 = -1;
    const std::string out = printed([&] {
      kx::get_program_name_mpi_command(name, a, e1);
      kx::get_program_name_mpi_program(name, b, e2);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(e1, 0);
    EXPECT_EQ(e2, 0);
    EXPECT_EQ(trimmed(a), expected);
    EXPECT_EQ(trimmed(b), expected);
  }
  // Ten characters are fewer than the name "zuno:darmesk" itself has, so adding the extension must
  // fail.
  std::string small(10, 'x');
  std::int64_t ierr = -1;
  const std::string out = printed([&] { kx::get_program_name_mpi_command("zuno:darmesk", small, ierr); });
  EXPECT_EQ(out, "\n **ERROR: Cannot append executable extension\n          (GET_PROGRAM_NAME_MPI_COMMAND)\n");
  EXPECT_EQ(ierr, 1);
}

TEST_F(MpiLaunch, MemoryFileSystemOnLinux) {
  // Starts as false, so the expected true must be written by the call.
  bool flag = false;
  kx::ram_disk_available(flag);
  EXPECT_TRUE(flag);
}

}  // namespace
