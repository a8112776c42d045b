// orv --sync driven in-process over a data directory and a vdir made up for
// the test: the jobs, the future jobs and the history as short texts, and
// the vdir's items as short texts of what they hold.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "orv/cli/future_jobs_reading.h"
#include "orv/sync/vdir_item.h"
#include "orv/sync/vdir_sync.h"
#include "shared/text/text_export.h"
#include "tests/command_line/command_fixture.h"

namespace orvante::test {

// A data directory with a vdir beside its files, named by ORVANTE_VDIR for
// the runs of the test.
struct SyncWorld {
  SyncWorld() {
    std::filesystem::create_directory(vdir());
    ::setenv(kVdirVariable, vdir().c_str(), 1);
  }
  ~SyncWorld() { ::unsetenv(kVdirVariable); }

  std::string vdir() const { return dir.file("tasks"); }
  std::string itemPath(const std::string& name) const { return vdir() + "/" + name; }

  CommandResult sync(const std::string& date = kSystemDate) { return orv(dir, {"--sync"}, date); }

  CurrentJobs jobs() const { return loadCurrentJobs(dir.file(kCurrentFileName)); }
  void saveJobs(const CurrentJobs& jobs) const { writeStore(dir, jobs); }

  // "A Home Water the plants", in slot order.
  std::vector<std::string> current() const {
    CurrentJobs store = jobs();
    std::vector<std::string> out;
    for (int slot = 1; slot <= store.count; ++slot) {
      const JobRecord& job = store.job(slot);
      std::string function(trimRight(store.functionName(job.functionSlot)));
      out.push_back(std::string(1, "ABCDE"[job.priority - 1]) + " " +
                    (function.empty() ? "-" : function) + " " +
                    textFromCodePage437(trimRight(job.description)));
    }
    return out;
  }

  // "1987-08-03 Weekly Work Team meeting", live records in record order.
  std::vector<std::string> future() const {
    FutureJobsRead read = readFutureJobs(dir.file(kFutureFileName));
    CurrentJobs store = jobs();
    std::vector<std::string> out;
    for (std::size_t n = kFirstFutureJobRecord; n < read.records.size(); ++n) {
      const FutureJobRecord& record = read.records[n];
      if (record.isDeleted()) continue;
      std::string function(trimRight(store.functionName(record.functionSlot)));
      out.push_back(isoDate(*dayDue(record.effectiveDate)) + " " +
                    recurrenceName(record.recurrence) + " " + (function.empty() ? "-" : function) +
                    " " + textFromCodePage437(trimRight(record.description)));
    }
    return out;
  }

  // "07-20-87 Home Water the plants".
  std::vector<std::string> history() const {
    std::vector<std::string> out;
    if (!dir.exists(kHistoryFileName)) return out;
    HistoryFile file = HistoryFile::openForViewing(dir.file(kHistoryFileName));
    for (int n = 2; n <= file.lastRecord(); ++n) {
      HistoryRecord record = file.readRecord(n);
      std::string function(trimRight(record.function));
      out.push_back(record.date + " " + (function.empty() ? "-" : function) + " " +
                    std::string(trimRight(record.description)));
    }
    return out;
  }

  // "Water the plants|Home|P1|-|open": summary, category, PRIORITY, due and
  // rule, status; sorted.
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    for (const VdirItem& item : readVdir(vdir())) out.push_back(itemText(item));
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string itemText(const VdirItem& item) {
    if (item.type != ItemType::Todo) return "(not a to-do) " + item.fileName;
    std::string due = item.due ? isoDate(*item.due) : "-";
    if (!item.rule.empty()) due += " " + item.rule.substr(0, item.rule.find(';'));
    const char* status = item.status == ItemStatus::Open        ? "open"
                         : item.status == ItemStatus::Completed ? "completed"
                                                                : "cancelled";
    std::string done = item.completedDay ? " " + isoDate(*item.completedDay) : "";
    return item.summary + "|" + (item.category.empty() ? "-" : item.category) + "|P" +
           std::to_string(item.priority) + "|" + due + "|" + status + done;
  }

  // The file of the item whose summary is this.
  std::string fileOf(const std::string& summary) const {
    for (const VdirItem& item : readVdir(vdir())) {
      if (item.summary == summary) return item.fileName;
    }
    ADD_FAILURE() << "no item " << summary;
    return "";
  }

  std::string readItem(const std::string& name) const { return dir.read("tasks/" + name); }
  void writeItem(const std::string& name, const std::string& text) const {
    dir.write("tasks/" + name, text);
  }
  // Replaces a line of the item (a property, without its CR LF).
  void editItem(const std::string& summary, const std::string& from, const std::string& to) const {
    std::string name = fileOf(summary);
    std::string text = readItem(name);
    std::size_t at = text.find(from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from << " not in " << text;
    text.replace(at, from.size() + 2, to.empty() ? "" : to + "\r\n");
    writeItem(name, text);
  }
  void addProperty(const std::string& summary, const std::string& line) const {
    editItem(summary, "STATUS:NEEDS-ACTION", "STATUS:NEEDS-ACTION\r\n" + line);
  }

  TempDataDir dir;
};

// The time zone of the test (TZ) for a while.
class ZoneOfTheTest {
 public:
  explicit ZoneOfTheTest(const char* zone) {
    const char* was = std::getenv("TZ");
    hadOne_ = was != nullptr;
    if (was) was_ = was;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneOfTheTest() {
    if (hadOne_) {
      ::setenv("TZ", was_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneOfTheTest(const ZoneOfTheTest&) = delete;
  ZoneOfTheTest& operator=(const ZoneOfTheTest&) = delete;

 private:
  std::string was_;
  bool hadOne_ = false;
};

// An item's content lines as the file has them (folded, with their line
// ends), each with its property name and whether it is the to-do's own
// (not a line of a component within it, nor of another component).
struct ItemLine {
  std::string raw;
  std::string name;
  bool own = false;
};

inline std::vector<ItemLine> itemLines(const std::string& text) {
  std::vector<ItemLine> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string physical = text.substr(at, end - at);
    if (!lines.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
      lines.back().raw += physical;
    } else {
      lines.push_back({physical, physical.substr(0, physical.find_first_of(";:\r\n"))});
    }
    at = end;
  }
  int depth = 0;
  for (ItemLine& line : lines) {
    if (line.name == "BEGIN") ++depth;
    if (line.name == "END") --depth;
    line.own = depth == 2 && line.name != "BEGIN";
  }
  for (std::size_t i = 0, todoDepth = 0; i < lines.size(); ++i) {
    // Only the VTODO's own: a VTIMEZONE's lines sit at the same depth.
    if (lines[i].raw.rfind("BEGIN:VTODO", 0) == 0) todoDepth = 1;
    if (lines[i].raw.rfind("END:VTODO", 0) == 0) todoDepth = 0;
    if (todoDepth == 0) lines[i].own = false;
  }
  return lines;
}

// The to-do's lines of a property, unfolded, without their line ends.
inline std::vector<std::string> propertyLines(const std::string& text, const std::string& name) {
  std::vector<std::string> found;
  for (const ItemLine& line : itemLines(text)) {
    if (!line.own || line.name != name) continue;
    std::string unfolded;
    for (std::size_t i = 0; i < line.raw.size(); ++i) {
      if (line.raw[i] == '\r') continue;
      if (line.raw[i] == '\n') {
        ++i;  // the blank after a fold
        continue;
      }
      unfolded += line.raw[i];
    }
    found.push_back(unfolded);
  }
  return found;
}

// The lines a change in place stamps on every item it changes.
inline std::map<std::string, std::vector<std::string>> stampLines(int sequence) {
  return {{"DTSTAMP", {std::string("DTSTAMP:") + kStamp}},
          {"LAST-MODIFIED", {std::string("LAST-MODIFIED:") + kStamp}},
          {"SEQUENCE", {"SEQUENCE:" + std::to_string(sequence)}}};
}

// An item changed in place: the to-do's lines of each property named are
// the ones given (none for a property removed), and every other line is
// byte for byte as it was, in its place.
inline void expectChangedInPlace(const std::string& before, const std::string& after,
                                 std::map<std::string, std::vector<std::string>> changed,
                                 int sequence) {
  for (auto& [name, lines] : stampLines(sequence)) changed.emplace(name, lines);
  auto rest = [&](const std::string& text) {
    std::vector<std::string> kept;
    for (const ItemLine& line : itemLines(text)) {
      if (!line.own || changed.count(line.name) == 0) kept.push_back(line.raw);
    }
    return kept;
  };
  EXPECT_EQ(rest(after), rest(before)) << after;
  for (const auto& [name, lines] : changed) {
    EXPECT_EQ(propertyLines(after, name), lines) << name << " in\n" << after;
  }
}

// An item as another device writes it: a VCALENDAR with one component of
// the given lines.
inline std::string otherDeviceItem(const std::string& uid, const std::vector<std::string>& lines,
                                   const std::string& component = "VTODO") {
  std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Tasks//EN\r\nBEGIN:" + component +
      "\r\nUID:" + uid + "\r\nDTSTAMP:19870721T080000Z\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "END:" + component + "\r\nEND:VCALENDAR\r\n";
}

// ---- items whose stamps the state trusts ------------------------------------

inline constexpr time_t kAnHourAgo = 3600;
inline constexpr long kSomeNanoseconds = 123456789;

inline struct timespec modificationTime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

inline void setModificationTime(const std::string& path, struct timespec when) {
  struct timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Every item of the vdir last changed an hour ago, and a merge that reads
// them again with those stamps: the next merge can trust them.
inline void ageTheVdir(SyncWorld& world) {
  struct timespec past {
    ::time(nullptr) - kAnHourAgo, kSomeNanoseconds
  };
  for (const auto& entry : std::filesystem::directory_iterator(world.vdir())) {
    setModificationTime(entry.path().string(), past);
  }
  ASSERT_EQ(world.sync().status, kExitOk);
}

// Two jobs and a to-do completed on the phone, synced.
inline void twoJobsAndADoneToDoSynced(SyncWorld& world) {
  world.saveJobs(storeWith({"Home"}, {{1, 1, "Water the plants"}, {1, 2, "Pay the rent"}}));
  writeFuture(world.dir, {});
  world.writeItem("phone-1.ics",
                  otherDeviceItem("phone-1", {"SUMMARY:Done on the phone", "STATUS:COMPLETED",
                                              "COMPLETED:19870720T100000Z"}));
  ASSERT_EQ(world.sync().status, kExitOk);
}

}  // namespace orvante::test
