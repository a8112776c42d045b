// Links planted and files crafted in the data directory and the vdir: each is
// refused or passed over with a message, and nothing outside the two is ever
// created or written (a link is never followed out, a name never leads out,
// a crafted journal never grows a file past its format).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "orv/defer_job.h"
#include "orv/orv_state.h"
#include "shared/console/headless_backend.h"
#include "shared/store/change_journal.h"
#include "tests/support/screen.h"
#include "tests/sync/sync_fixture.h"

namespace orvante::test {
namespace {

namespace fs = std::filesystem;

const std::string kOutsideItem = otherDeviceItem("outside-1", {"SUMMARY:Not ours"});
const std::string kOutsideNotes = "notes of another program\r\n";

// A folder holding the data directory, the vdir and a folder beside them
// that no run may touch.
struct PlantedWorld {
  PlantedWorld() {
    fs::create_directory(root.file("data"));
    fs::create_directory(vdir());
    fs::create_directory(root.file("outside"));
    root.write("outside/victim.ics", kOutsideItem);
    root.write("outside/victim.jnl", kOutsideNotes);
    ::setenv(kVdirVariable, vdir().c_str(), 1);
    root.write("data/" + std::string(kCurrentFileName),
               currentFileBytes(storeWith({"Home"}, {{1, 1, "Water the plants"}}), kSystemDate,
                                kSystemTime));
    root.write("data/" + std::string(kFutureFileName),
               futureFileBytes({futureJob(" 8- 3-87", "Team meeting", 2, 1)}));
    EXPECT_EQ(orv({"--sync"}).status, kExitOk);
  }
  ~PlantedWorld() { ::unsetenv(kVdirVariable); }

  std::string prefix() const { return root.file("data") + "/"; }
  std::string data(const std::string& name) const { return root.file("data/" + name); }
  std::string vdir() const { return root.file("tasks"); }
  std::string item(const std::string& name) const { return vdir() + "/" + name; }
  std::string outside(const std::string& name) const { return root.file("outside/" + name); }

  CommandResult orv(const std::vector<std::string>& arguments) const {
    std::ostringstream out, err;
    CommandContext context{prefix(), kSystemDate, kSystemTime, kStamp, out, err};
    CommandResult result;
    result.status = runOrvCommandLine(arguments, context);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  // The item's file of a job's to-do.
  std::string itemOf(const std::string& summary) const {
    for (const VdirItem& item : readVdir(vdir())) {
      if (item.summary == summary) return item.fileName;
    }
    ADD_FAILURE() << "no item " << summary;
    return "";
  }

  // A change here to the current job, which the next merge sends out.
  void changeTheJobHere() const {
    CurrentJobs jobs = loadCurrentJobs(data(kCurrentFileName));
    jobs.job(1).priority = 3;
    root.write("data/" + std::string(kCurrentFileName),
               currentFileBytes(jobs, kSystemDate, kSystemTime));
  }

  void renameInState(const std::string& from, const std::string& to) const {
    std::string state = root.read("data/" + std::string(kSyncStateFileName));
    std::size_t at = state.find("\t" + from + "\t");
    ASSERT_NE(at, std::string::npos) << state;
    state.replace(at + 1, from.size(), to);
    root.write("data/" + std::string(kSyncStateFileName), state);
  }

  // Everything under the folder but what is inside the data directory and
  // the vdir: links by their targets, folders, files by their bytes.
  std::map<std::string, std::string> outsideTheTwo() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      std::string name = entry.path().string().substr(root.path().size());
      if (name.rfind("/data/", 0) == 0 || name.rfind("/tasks/", 0) == 0) continue;
      if (entry.is_symlink()) {
        found[name] = "link to " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_directory()) {
        found[name] = "folder";
      } else {
        found[name] = root.read(name.substr(1));
      }
    }
    return found;
  }

  TempDataDir root;
};

struct Said {
  int status = kExitOk;
  std::string text;
};

Said sync(const PlantedWorld& world) {
  CommandResult result = world.orv({"--sync"});
  return {result.status, result.out + result.err};
}

// The current job deferred by a week in a session of orv (its start long
// past), through the date picker; what the screen said.
Said deferInSession(const PlantedWorld& world) {
  HeadlessBackend backend;
  backend.setDate(kSystemDate);
  backend.keys("<Enter>y<snap:said> ");
  Console console{backend};
  OrvState state{console};
  state.dataPrefix = world.prefix();
  state.today = todayFromSystemDate(kSystemDate);
  state.jobs = loadCurrentJobs(world.data(kCurrentFileName));
  state.future.emplace(FutureFile::open(world.data(kFutureFileName)));
  deferJob(state, 1);
  EXPECT_EQ(backend.keysLeft(), 0);
  EXPECT_EQ(state.jobs.job(1).active, kActiveJob) << "the job stays current";
  EXPECT_EQ(loadCurrentJobs(world.data(kCurrentFileName)).count, 1);
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += rowOf(backend.snapshot("said"), row) + " ";
  return {kExitOk, text};
}

std::string journalOf(const std::vector<ChangeSet>& changes) {
  std::string journal;
  for (const ChangeSet& change : changes) journal += encodeChange(change);
  return journal;
}

// A whole CURDAT.OVT, then a write far past its end or into FUTDAT.OVT at
// 2^40, each with its checksum right.
std::string craftedJournal(const PlantedWorld& world, const char* file, std::int64_t offset) {
  ChangeSet whole;
  whole.replaceWhole(kCurrentFileName, world.root.read("data/" + std::string(kCurrentFileName)));
  ChangeSet far;
  far.writeAt(file, offset, std::string(kFutureRecordSize, 'x'));
  return journalOf({whole, far});
}

std::string bigItem() {
  return otherDeviceItem(
      "big-1", {"SUMMARY:Read the manual", "DESCRIPTION:" + std::string(kMostItemBytes, 'm')});
}

struct Planted {
  const char* name;
  std::function<void(PlantedWorld&)> plant;
  std::function<Said(PlantedWorld&)> run;
  int status;
  std::string says;  // part of what the run said
};

TEST(PlantedFiles, RefusedOrPassedOverAndNothingOutsideChanges) {
  const std::string journalLink =
      " is a symbolic link, not ORVANTE's journal: ORVANTE does not "
      "follow it, and nothing was written through it";
  const Planted cases[] = {
      {"the journal a dangling link at a start",
       [](PlantedWorld& w) {
         fs::create_symlink(w.outside("planted.jnl"), w.data(kJournalFileName));
       },
       sync, kExitFailure, "ORVANTE.JNL" + journalLink},
      {"the journal a dangling link, planted during a session",
       [](PlantedWorld& w) {
         fs::create_symlink(w.outside("planted.jnl"), w.data(kJournalFileName));
       },
       deferInSession, kExitOk, "ORVANTE.JNL" + journalLink},
      {"the journal a link to a file, planted during a session",
       [](PlantedWorld& w) {
         fs::create_symlink(w.outside("victim.jnl"), w.data(kJournalFileName));
       },
       deferInSession, kExitOk, "The job stays a current job."},
      {"an item a link to a file outside the vdir",
       [](PlantedWorld& w) { fs::create_symlink(w.outside("victim.ics"), w.item("linked.ics")); },
       sync, kExitOk,
       "not brought in: linked.ics: it is a symbolic link, not a plain file: it is not followed "
       "and left alone"},
      {"a synced item replaced by a link, its job changed here",
       [](PlantedWorld& w) {
         std::string name = w.itemOf("Water the plants");
         fs::remove(w.item(name));
         fs::create_symlink(w.outside("victim.ics"), w.item(name));
         w.changeTheJobHere();
       },
       sync, kExitOk, "it is a symbolic link, not a plain file"},
      {"a state file naming an item out of the vdir",
       [](PlantedWorld& w) {
         w.renameInState(w.itemOf("Water the plants"), "../escaped.ics");
         fs::remove(w.item(w.itemOf("Water the plants")));
         w.changeTheJobHere();
       },
       sync, kExitFailure,
       "ORVSYNC.STA: line 3 is damaged: the item file name \"../escaped.ics\" is no plain name "
       "ending in .ics in the vdir. Remove the file"},
      {"a state file naming an item not ending in .ics",
       [](PlantedWorld& w) { w.renameInState(w.itemOf("Water the plants"), "notes.txt"); }, sync,
       kExitFailure, "the item file name \"notes.txt\" is no plain name ending in .ics"},
      {"a state file naming an item that is a link",
       [](PlantedWorld& w) {
         std::string name = w.itemOf("Water the plants");
         w.renameInState(name, "pointer.ics");
         fs::remove(w.item(name));
         fs::create_symlink(w.outside("victim.ics"), w.item("pointer.ics"));
         w.changeTheJobHere();
       },
       sync, kExitOk, "not brought in: pointer.ics: it is a symbolic link"},
      {"a journal writing CURDAT.OVT far past its end",
       [](PlantedWorld& w) {
         w.root.write("data/" + std::string(kJournalFileName),
                      craftedJournal(w, kCurrentFileName, std::int64_t{1} << 30));
       },
       sync, kExitFailure,
       "ORVANTE.JNL: change 2 is damaged: it writes into CURDAT.OVT at byte 1073741824, a file "
       "only ever replaced whole. The change before it was made; it and the rest of the journal "
       "were dropped"},
      {"a journal writing FUTDAT.OVT at 2^40",
       [](PlantedWorld& w) {
         w.root.write("data/" + std::string(kJournalFileName),
                      craftedJournal(w, kFutureFileName, std::int64_t{1} << 40));
       },
       sync, kExitFailure,
       "ORVANTE.JNL: change 2 is damaged: it writes 75 bytes into FUTDAT.OVT at byte "
       "1099511627776, past the 7500 bytes the file can hold"},
      {"an item bigger than any to-do",
       [](PlantedWorld& w) { w.root.write("tasks/big.ics", bigItem()); }, sync, kExitOk,
       "not brought in: big.ics: it is bigger than 1 MiB, more than any to-do holds: it is not "
       "read and left alone"},
      {"an item gone between the listing and its reading",
       [](PlantedWorld& w) {
         w.root.write("tasks/gone.ics", otherDeviceItem("gone-1", {"SUMMARY:Gone"}));
       },
       [](PlantedWorld& w) {
         std::vector<std::string> names = vdirItemNames(w.vdir());
         fs::remove(w.item("gone.ics"));
         std::vector<VdirItem> items = readVdirItems(w.vdir(), names);
         return Said{kExitOk, "read " + std::to_string(items.size()) + " of " +
                                  std::to_string(names.size())};
       },
       kExitOk, "read 2 of 3"},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.name);
    PlantedWorld world;
    c.plant(world);
    std::map<std::string, std::string> before = world.outsideTheTwo();
    Said said = c.run(world);
    EXPECT_EQ(said.status, c.status) << said.text;
    EXPECT_NE(said.text.find(c.says), std::string::npos) << said.text;
    EXPECT_EQ(world.outsideTheTwo(), before) << said.text;
    EXPECT_LE(fs::file_size(world.data(kFutureFileName)),
              static_cast<std::uintmax_t>(kMaxFutureRecords * kFutureRecordSize));
  }
}

// What a merge does with an item it left unread: the job paired with it
// stays as it is, and the item keeps its bytes.
TEST(PlantedFiles, AnItemLeftUnreadKeepsItsJobAndIsLeftAlone) {
  PlantedWorld world;
  std::string name = world.itemOf("Water the plants");
  std::string big = bigItem();
  world.root.write("tasks/" + name, big);
  world.changeTheJobHere();
  for (int merge = 1; merge <= 2; ++merge) {
    SCOPED_TRACE(merge);
    Said said = sync(world);
    EXPECT_NE(said.text.find("not brought in: " + name + ": it is bigger than 1 MiB"),
              std::string::npos)
        << said.text;
    EXPECT_NE(said.text.find("0 deleted"), std::string::npos) << said.text;
    EXPECT_EQ(world.root.read("tasks/" + name), big);
    EXPECT_EQ(loadCurrentJobs(world.data(kCurrentFileName)).count, 1);
  }
}

}  // namespace
}  // namespace orvante::test
