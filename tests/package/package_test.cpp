// The suite as it is installed: cmake --install --strip, and the Debian
// package that cpack makes, unpacked and run.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/store/data_dir.h"
#include "tests/support/program_run.h"
#include "tests/support/tmux_session.h"

namespace orvante::test {
namespace {

const char* const kPrograms[] = {"orv", "orvhist", "orvseq", "orvfix"};

bool runs(const std::vector<std::string>& command) {
  int status = -1;
  runCommand(command, &status);
  return status == 0;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A program without its debugging information, symbol table and the
// compiler's note (.comment).
bool stripped(const std::string& path) {
  std::string sections = runCommand({"readelf", "-S", "-W", path});
  return contains(sections, ".text") && !contains(sections, ".debug_info") &&
         !contains(sections, ".symtab") && !contains(sections, ".comment");
}

// A program built hardened: a position-independent executable whose
// relocations are read-only and bound at start, with stack protection and
// the fortified libc calls.
void expectHardened(const std::string& path) {
  std::string dynamic = runCommand({"readelf", "-d", "-W", path});
  EXPECT_TRUE(contains(dynamic, "BIND_NOW")) << dynamic;
  EXPECT_TRUE(contains(dynamic, "PIE")) << dynamic;
  EXPECT_TRUE(contains(runCommand({"readelf", "-l", "-W", path}), "GNU_RELRO"));
  std::string symbols = runCommand({"readelf", "--dyn-syms", "-W", path});
  EXPECT_TRUE(contains(symbols, "__stack_chk_fail"));
  EXPECT_TRUE(contains(symbols, "_chk@"));  // __snprintf_chk and the like
}

// The merge with a vdir, a module in the suite's folder of the libraries
// (lib/<architecture>/orvante), from which the installed orv loads it.
void expectInstalledMerge(const std::string& root) {
  std::string module;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/lib")) {
    if (entry.path().filename() == "orvsync.so") module = entry.path().string();
  }
  ASSERT_FALSE(module.empty()) << "no orvsync.so under " << root << "/lib";
  EXPECT_EQ(std::filesystem::path(module).parent_path().filename(), "orvante") << module;
  EXPECT_TRUE(stripped(module));
  TempDataDir data;
  std::filesystem::create_directory(data.file("tasks"));
  std::vector<std::string> environment = {"env", "CAL=" + data.path() + "/",
                                          "ORVANTE_VDIR=" + data.file("tasks"),
                                          "XDG_CONFIG_HOME=" + data.file("config")};
  auto run = [&](std::vector<std::string> command) {
    command.insert(command.begin(), environment.begin(), environment.end());
    int status = -1;
    std::string output = runCommand(command, &status);
    EXPECT_EQ(status, 0) << output;
    return output;
  };
  run({root + "/bin/orvfix", "--yes"});
  run({root + "/bin/orv", "--add", "Pay the rent"});
  std::string synced = run({root + "/bin/orv", "--sync"});
  EXPECT_TRUE(contains(synced, ": 0 brought in, 1 sent out,")) << synced;
}

// The four programs, the manual pages and the README under an installed
// /usr-like root; every program answers --version and every page opens.
void expectInstalledSuite(const std::string& root) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    std::string binary = root + "/bin/" + program;
    int status = -1;
    EXPECT_EQ(runCommand({binary, "--version"}, &status),
              std::string(program) + " (ORVANTE) 4.06\n");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(stripped(binary));
    if (ORVANTE_RELEASE_BUILD) expectHardened(binary);
    EXPECT_TRUE(std::filesystem::exists(root + "/share/man/man1/" + program + ".1.gz"));
  }
  EXPECT_TRUE(std::filesystem::exists(root + "/share/doc/orvante/README.md"));
  EXPECT_TRUE(std::filesystem::exists(root + "/share/doc/orvante/copyright"));
  EXPECT_TRUE(std::filesystem::exists(root + "/share/doc/orvante/changelog.gz"));
  // Shell completion where bash-completion (by the command's name) and zsh
  // look for it.
  for (const char* program : kPrograms) {
    EXPECT_TRUE(std::filesystem::exists(root + "/share/bash-completion/completions/" + program))
        << program;
  }
  EXPECT_TRUE(std::filesystem::exists(root + "/share/zsh/vendor-completions/_orvante"));
  expectInstalledMerge(root);
}

const char* const kReminderUnits[] = {"orvante-remind.service", "orvante-remind.timer"};

std::string unitDirectory(const std::string& root) {
  return root + "/lib/systemd/user";
}

// The reminder's systemd user units where systemd looks for them, the
// service running the orv installed in binDirectory; and the timer's
// schedule.
void expectReminderUnits(const std::string& root, const std::string& binDirectory) {
  std::string service = readWholeFile(unitDirectory(root) + "/orvante-remind.service");
  EXPECT_TRUE(contains(service, "\nType=oneshot\n")) << service;
  EXPECT_TRUE(contains(service, "\nExecStart=" + binDirectory + "/orv --remind\n")) << service;
  std::string timer = readWholeFile(unitDirectory(root) + "/orvante-remind.timer");
  for (const char* line : {"\nOnCalendar=*-*-* 08:00\n", "\nOnStartupSec=", "\nPersistent=true\n",
                           "\nWantedBy=timers.target\n"}) {
    EXPECT_TRUE(contains(timer, line)) << line << " in\n" << timer;
  }
}

TEST(Install, PutsTheReminderUnitsWhereSystemdLooksAndTheyVerify) {
  TempDataDir prefix;
  int status = -1;
  std::string output =
      runCommand({"cmake", "--install", ORVANTE_BIN_DIR, "--prefix", prefix.path()}, &status);
  ASSERT_EQ(status, 0) << output;
  expectReminderUnits(prefix.path(), prefix.path() + "/bin");

  if (!runs({"systemd-analyze", "--version"})) {
    GTEST_SKIP() << "systemd-analyze (systemd) is not installed: the units are not verified";
  }
  // A user manager of its own for the check, its runtime directory the
  // test's; the manual page the units name found under the prefix.
  TempDataDir runtime;
  std::vector<std::string> verify = {"env",
                                     "XDG_RUNTIME_DIR=" + runtime.path(),
                                     "MANPATH=" + prefix.path() + "/share/man",
                                     "systemd-analyze",
                                     "verify",
                                     "--user"};
  for (const char* unit : kReminderUnits)
    verify.push_back(unitDirectory(prefix.path()) + "/" + unit);
  std::string report = runCommand(verify, &status);
  if (contains(report, "Failed to initialize manager")) {
    GTEST_SKIP() << "systemd-analyze cannot run a user manager here: " << report;
  }
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report, "") << "no warning either";
}

TEST(Install, PutsTheStrippedProgramsManualPagesAndReadmeUnderThePrefix) {
  if (!runs({"readelf", "--version"})) GTEST_SKIP() << "readelf (binutils) is not installed";
  TempDataDir prefix;
  int status = -1;
  std::string output = runCommand(
      {"cmake", "--install", ORVANTE_BIN_DIR, "--prefix", prefix.path(), "--strip"}, &status);
  ASSERT_EQ(status, 0) << output;
  expectInstalledSuite(prefix.path());
}

// The Debian package cpack makes in work; empty, with the failure recorded,
// when it cannot be made.
std::string buildPackage(const TempDataDir& work) {
  int status = -1;
  std::string output = runCommand({ORVANTE_CPACK_COMMAND, "-G", "DEB", "-B", work.path(),
                                   "--config", std::string(ORVANTE_BIN_DIR) + "/CPackConfig.cmake"},
                                  &status);
  EXPECT_EQ(status, 0) << output;
  std::string package;
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    if (entry.path().extension() == ".deb") package = entry.path().string();
  }
  EXPECT_FALSE(package.empty()) << output;
  return package;
}

// The one tag lintian may give, down to its pedantic notes: the spelling
// note on "anothe" in orv, the first 16 bytes of its message ".  Select
// another name." that the compiler keeps as a piece of its own (the screen
// shows the message as it stands).
constexpr const char* kAllowedTag = "I: orvante: spelling-error-in-binary anothe another ";

// The tags of a lintian report ("E: ", "W: ", "I: ", "P: ", "X: ", ...)
// other than the allowed one; with notes allowed, its errors and warnings.
std::string unexpectedTags(const std::string& report, bool notesAllowed) {
  std::string found;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(start, end - start);
    start = end + 1;
    bool tag = line.size() > 3 && std::isupper(static_cast<unsigned char>(line[0])) &&
               line.compare(1, 2, ": ") == 0;
    bool allowed =
        line.rfind(kAllowedTag, 0) == 0 || (notesAllowed && line[0] != 'E' && line[0] != 'W');
    if (tag && !allowed) found += line + "\n";
  }
  return found;
}

TEST(DebianPackage, PassesLintianDownToItsPedanticNotesButOneSpelling) {
  if (!runs({"dpkg-deb", "--version"})) {
    GTEST_SKIP() << "dpkg-deb is not installed: no Debian package can be built here";
  }
  if (!runs({"lintian", "--version"})) {
    GTEST_SKIP() << "lintian is not installed: the package is not checked against Debian's policy";
  }
  TempDataDir work;
  std::string package = buildPackage(work);
  ASSERT_FALSE(package.empty());
  int status = -1;
  // Its temporary files go into the test's directory, removed with it.
  std::string report = runCommand({"env", "TMPDIR=" + work.path(), "lintian", "-I", "--pedantic",
                                   "--no-tag-display-limit", package},
                                  &status);
  EXPECT_EQ(status, 0) << report;
  // A build not hardened (Debug, or with the sanitizers) makes no package to
  // ship: its notes (the hardening missing) may stand.
  EXPECT_EQ(unexpectedTags(report, !ORVANTE_RELEASE_BUILD), "") << report;
}

TEST(DebianPackage, UnpacksToASuiteThatRunsWithItsManualPages) {
  if (!runs({"dpkg-deb", "--version"})) {
    GTEST_SKIP() << "dpkg-deb is not installed: no Debian package can be built or unpacked here";
  }
  if (!runs({"readelf", "--version"})) GTEST_SKIP() << "readelf (binutils) is not installed";
  TempDataDir work;
  int status = -1;
  std::string package = buildPackage(work);
  ASSERT_FALSE(package.empty());

  std::string control = runCommand({"dpkg-deb", "-f", package});
  EXPECT_TRUE(contains(control, "Package: orvante\n")) << control;
  EXPECT_TRUE(contains(control, "Version: 4.06\n")) << control;
  EXPECT_TRUE(contains(control, "Maintainer: ")) << control;
  EXPECT_TRUE(contains(control, "libtinfo6")) << control;  // the terminal description library
  EXPECT_TRUE(contains(control, "libc6")) << control;
  EXPECT_TRUE(contains(control, "Description: personal to-do list for the terminal")) << control;
  EXPECT_TRUE(contains(control, "\n orvhist, the history viewer")) << "the long description";

  std::string contents = runCommand({"dpkg-deb", "-c", package});
  for (const char* unit : kReminderUnits) {
    EXPECT_TRUE(contains(contents, std::string(" ./usr/lib/systemd/user/") + unit + "\n"))
        << contents;
  }

  std::string root = work.file("root");
  ASSERT_TRUE(runs({"dpkg-deb", "-x", package, root}));
  expectInstalledSuite(root + "/usr");
  expectReminderUnits(root + "/usr", "/usr/bin");

  if (!runs({"man", "--version"})) GTEST_SKIP() << "man (man-db) is not installed";
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    std::string page = runCommand({"env", "MANPAGER=cat", "MANWIDTH=80", "man", "-l",
                                   root + "/usr/share/man/man1/" + program + ".1.gz"},
                                  &status);
    EXPECT_EQ(status, 0) << page;
    EXPECT_TRUE(contains(page, std::string(program) + " - ORVANTE")) << page;
    EXPECT_TRUE(contains(page, "EXIT STATUS")) << page;
  }
}

}  // namespace
}  // namespace orvante::test
