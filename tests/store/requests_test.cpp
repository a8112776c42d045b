// The request folder of the changes a shell hands to the orv session: its
// files read back as written (and refused when damaged), one rename that
// decides between the session's taking and the command's withdrawal, the
// record of the requests made, and what a start makes of a request a stop
// left taken.
#include "shared/store/requests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "shared/store/data_dir.h"
#include "shared/store/suite_files.h"
#include "tests/support/program_run.h"

namespace orvante::test {
namespace {

Request sampleRequest() {
  Request request;
  request.command = "add";
  request.systemDate = "07-22-1987";
  request.systemTime = "12:00:00";
  request.utcStamp = "19870722T100000Z";
  request.options["add"] = {"Call the plumber\tat 5 % off, Zürich"};
  request.options["function"] = {"Home"};
  request.settings["vdir"] = "/home/me/tasks dir";
  return request;
}

bool sameRequest(const Request& a, const Request& b) {
  return a.command == b.command && a.systemDate == b.systemDate && a.systemTime == b.systemTime &&
         a.utcStamp == b.utcStamp && a.options == b.options && a.settings == b.settings;
}

bool sameAnswer(const RequestAnswer& a, const RequestAnswer& b) {
  return a.status == b.status && a.out == b.out && a.err == b.err;
}

std::set<std::string> folderFiles(const TempDataDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file(kRequestFolderName))) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(Requests, FilesReadBackAsWritten) {
  std::optional<Request> request = decodeRequest(requestBytes(sampleRequest()));
  ASSERT_TRUE(request);
  EXPECT_TRUE(sameRequest(*request, sampleRequest()));

  const RequestAnswer answer{2, "Added\ttwo\r\nlines\n", "orv: 100% wrong\n"};
  std::optional<RequestAnswer> back = decodeAnswer(answerBytes(answer));
  ASSERT_TRUE(back);
  EXPECT_TRUE(sameAnswer(*back, answer));

  const RequestsMade made = {{"0001-1-abcdef", answer}, {"0002-1-ghijkl", {0, "ok\n", ""}}};
  std::optional<RequestsMade> record = decodeRequestsMade(requestsMadeBytes(made));
  ASSERT_TRUE(record);
  ASSERT_EQ(record->size(), 2u);
  EXPECT_TRUE(sameAnswer(record->at("0001-1-abcdef"), answer));
}

TEST(Requests, DamagedFilesAreNone) {
  const std::string request = requestBytes(sampleRequest());
  const std::string answer = answerBytes({0, "Added\n", ""});
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"cut short", request.substr(0, request.size() - 7)},
      {"no line end", request.substr(0, request.size() - 2)},
      {"another heading", "ORVREQUEST 2" + request.substr(request.find("\r\n"))},
      {"an escape that is none", request.substr(0, request.find("Call")) + "%zz\r\nEND\r\n"},
      {"an unknown line", request.substr(0, request.rfind("END")) + "WHAT\tx\r\nEND\r\n"},
      {"no command", "ORVREQUEST 1\r\nDATE\t07-22-1987\r\nEND\r\n"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodeRequest(c.bytes));
  }
  EXPECT_FALSE(decodeAnswer(answer.substr(0, answer.size() - 5)));
  EXPECT_FALSE(decodeAnswer("ORVANSWER 1\r\nSTATUS\tzero\r\nOUT\t\r\nERR\t\r\nEND\r\n"));
  EXPECT_FALSE(decodeRequestsMade("ORVREQS 1\r\nMADE\tid\t0\tout\r\n"));
}

// The session's rename and the command's removal decide who has the
// request: whichever comes first, the other finds it gone.
TEST(Requests, TakenOrWithdrawnNeverBoth) {
  TempDataDir dir;
  std::string taken = submitRequest(dir.prefix(), sampleRequest());
  EXPECT_EQ(waitingRequests(dir.prefix()), std::vector<std::string>{taken});
  EXPECT_TRUE(claimRequest(dir.prefix(), taken));
  EXPECT_FALSE(withdrawRequest(dir.prefix(), taken));
  std::optional<Request> read = readTakenRequest(dir.prefix(), taken);
  ASSERT_TRUE(read);
  EXPECT_TRUE(sameRequest(*read, sampleRequest()));

  std::string withdrawn = submitRequest(dir.prefix(), sampleRequest());
  EXPECT_LT(taken, withdrawn) << "the ids sort as the requests were made";
  EXPECT_TRUE(withdrawRequest(dir.prefix(), withdrawn));
  EXPECT_FALSE(claimRequest(dir.prefix(), withdrawn));

  answerRequest(dir.prefix(), taken, {0, "Added\n", ""});
  EXPECT_EQ(folderFiles(dir), std::set<std::string>{taken + kAnswerSuffix});
  std::optional<RequestAnswer> answer = takeAnswer(dir.prefix(), taken);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->out, "Added\n");
  EXPECT_EQ(folderFiles(dir), std::set<std::string>{});
  EXPECT_FALSE(takeAnswer(dir.prefix(), taken));
}

// The folder is its owner's alone: made so, and refused otherwise.
TEST(Requests, TheFolderIsItsOwnersAlone) {
  TempDataDir dir;
  submitRequest(dir.prefix(), sampleRequest());
  struct stat st {};
  ASSERT_EQ(::stat(dir.file(kRequestFolderName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::chmod(dir.file(kRequestFolderName).c_str(), 0777), 0);
  EXPECT_EQ(waitingRequests(dir.prefix()), std::vector<std::string>{}) << "none taken from it";
  EXPECT_THROW(submitRequest(dir.prefix(), sampleRequest()), FatalError);
  EXPECT_TRUE(isSuiteFileName(kRequestFolderName));
  EXPECT_TRUE(isSuiteFileName("orvreqs.don"));
}

// What a start makes of a request a stop left taken: the answer stands when
// it was written; the record of a change made gives the answer; a change
// not made goes back to wait. Working copies of answers go.
TEST(Requests, AStartSettlesWhatAStopLeftTaken) {
  const RequestAnswer recorded{0, "Added a current job (handed)\n", ""};
  const struct {
    const char* name;
    bool answered;
    bool recordedMade;
    std::set<std::string> after;  // the folder after, the id written as "ID"
    const char* answerOut;        // what the answer then says, or nullptr for none
  } cases[] = {
      {"answered", true, true, {"ID.done"}, "written before the stop\n"},
      {"made, not answered", false, true, {"ID.done"}, "Added a current job (handed)\n"},
      {"not made", false, false, {"ID.req"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataDir dir;
    std::string id = submitRequest(dir.prefix(), sampleRequest());
    ASSERT_TRUE(claimRequest(dir.prefix(), id));
    if (c.recordedMade) {
      dir.write(kRequestsMadeFileName,
                requestsMadeBytes(requestsMadeWith(dir.prefix(), id, recorded)));
    }
    if (c.answered) {
      dir.write(std::string(kRequestFolderName) + "/" + id + kAnswerSuffix,
                answerBytes({0, "written before the stop\n", ""}));
    }
    dir.write(std::string(kRequestFolderName) + "/" + id + kAnswerSuffix + kNewCopyMark + "k3Xz9Q",
              "half an answer");
    recoverRequests(dir.prefix());
    std::set<std::string> expected;
    for (std::string name : c.after) expected.insert(id + name.substr(2));
    EXPECT_EQ(folderFiles(dir), expected);
    if (c.answerOut != nullptr) {
      std::optional<RequestAnswer> answer = takeAnswer(dir.prefix(), id);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->out, c.answerOut);
    } else {
      EXPECT_EQ(waitingRequests(dir.prefix()), std::vector<std::string>{id});
    }
  }
}

// The record keeps the requests still taken, and drops the others.
TEST(Requests, TheRecordKeepsOnlyWhatATakenRequestNeeds) {
  TempDataDir dir;
  std::string stillTaken = submitRequest(dir.prefix(), sampleRequest());
  std::string answered = submitRequest(dir.prefix(), sampleRequest());
  ASSERT_TRUE(claimRequest(dir.prefix(), stillTaken));
  dir.write(kRequestsMadeFileName,
            requestsMadeBytes({{stillTaken, {0, "one\n", ""}}, {answered, {0, "two\n", ""}}}));
  RequestsMade next = requestsMadeWith(dir.prefix(), "new-id", {0, "three\n", ""});
  EXPECT_EQ(next.size(), 2u);
  EXPECT_TRUE(next.contains(stillTaken));
  EXPECT_TRUE(next.contains("new-id"));
  dir.write(kRequestsMadeFileName, "damaged");
  EXPECT_TRUE(readRequestsMade(dir.prefix()).empty()) << "a damaged record is none";
}

}  // namespace
}  // namespace orvante::test
