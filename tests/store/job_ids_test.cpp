/*
 * Checks how job identities are kept apart from the job records: turned into bytes and back, noted
 * when records are saved, and given back to records loaded without them. The note functions fill a
 * JobIds with a place, a 64-bit value and an identity for each record kept. The take and lookup
 * functions then answer from it only where both the place and the content of a record agree with
 * what was noted. A record that fails either test has an empty identity, so nearly every check
 * here comes down to a filled or an empty string.
 */
#include "shared/store/job_ids.h"

#include <gtest/gtest.h>

#include <set>

namespace orvante {
namespace {

JobRecord liveJob(const char* entered, const char* description, std::string id = "") {
  JobRecord job{kActiveJob, 1, 2, entered, description};
  job.id = std::move(id);
  return job;
}

// Slots count from 1: the count is raised before it is used, so the first record lands in job(1)
// and the count ends as the number of records.
CurrentJobs jobsOf(std::initializer_list<JobRecord> records) {
  CurrentJobs jobs;
  for (const JobRecord& record : records) jobs.job(++jobs.count) = record;
  return jobs;
}

TEST(JobIds, EveryByteOfAnIdentityRoundTrips) {
  JobIds ids;
  // Tab separates the fields and CR LF ends a line, so an identity holding either would break the
  // format unless escaped. The second entry mixes these with a space, the percent sign itself, a
  // control byte and a byte above 127.
  ids.current = {{1, 0x0123456789abcdefull, "orvante-00ff"}, {2, 7, "phone\tuid %\r\n\x01\xff"}};
  ids.future = {{2, 1, "F-one"}};
  ids.history = {{32767, ~0ull, "done@example.org"}};
  std::string bytes = jobIdsBytes(ids);
  EXPECT_EQ(bytes.substr(0, 11), "ORVJOBS 1\r\n");
  EXPECT_NE(bytes.find("C\t2\t0000000000000007\tphone%09uid%20%25%0D%0A%01%FF\r\n"),
            std::string::npos)
      << bytes;
  std::optional<JobIds> back = decodeJobIds(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, ids);
}

TEST(JobIds, DamageIsNoIdentityAtAll) {
  const std::string good = "ORVJOBS 1\r\nC\t1\t0000000000000001\tx\r\n";
  // The undamaged text must be accepted first; otherwise a decoder that refused everything would
  // pass the loop below.
  ASSERT_TRUE(decodeJobIds(good));
  const std::vector<std::string> damaged = {
      "",                                              // no first line
      "ORVJOBS 2\r\n",                                 // another version
      good.substr(0, good.size() - 1),                 // cut within the last line end
      "ORVJOBS 1\r\nX\t1\t0000000000000001\tx\r\n",    // no such file
      "ORVJOBS 1\r\nC\t0\t0000000000000001\tx\r\n",    // no place 0
      "ORVJOBS 1\r\nC\t1\t000000000000001\tx\r\n",     // 15 digits
      "ORVJOBS 1\r\nC\t1\t0000000000000001\t\r\n",     // no identity
      "ORVJOBS 1\r\nC\t1\t0000000000000001\tx%4\r\n",  // a bad escape
      "ORVJOBS 1\r\nC\t1\t0000000000000001\r\n",       // three fields
  };
  for (const std::string& bytes : damaged) {
    EXPECT_FALSE(decodeJobIds(bytes)) << bytes;
  }
}

TEST(JobIds, CurrentJobsKeepTheirIdentityThroughASaveAndTheNextLoad) {
  CurrentJobs jobs = jobsOf({liveJob("12-01-26", "Pay the rent", "orvante-rent"),
                             liveJob("12-02-26", "Gone into the history", "orvante-gone"),
                             liveJob("12-03-26", "New here")});
  jobs.job(2).active = 0;  // removed during the run: the next load drops it
  JobIds ids;
  noteCurrentIds(ids, jobs);
  ASSERT_EQ(ids.current.size(), 2u);
  EXPECT_EQ(ids.current[0].id, "orvante-rent");
  // Places are counted without the removed record: the job in slot 3 is noted as place 2, which is
  // the slot it gets at the next load.
  EXPECT_EQ(ids.current[1].place, 2);
  EXPECT_FALSE(jobs.job(3).id.empty()) << "a new job is given its identity at its save";
  EXPECT_EQ(ids.current[1].id, jobs.job(3).id);

  // The next load: the removed record is gone, the others moved up.
  CurrentJobs loaded =
      jobsOf({liveJob("12-01-26", "Pay the rent"), liveJob("12-03-26", "New here")});
  // The loaded records carry no identity of their own, so what they hold afterwards can only have
  // come from ids.
  takeCurrentIds(ids, loaded);
  EXPECT_EQ(loaded.job(1).id, "orvante-rent");
  EXPECT_EQ(loaded.job(2).id, jobs.job(3).id);
}

TEST(JobIds, ARecordAnotherToolChangedOrMovedIsKnownByItsContentOnly) {
  CurrentJobs jobs = jobsOf(
      {liveJob("12-01-26", "Pay the rent", "a"), liveJob("12-02-26", "Call the plumber", "b")});
  JobIds ids;
  noteCurrentIds(ids, jobs);
  // Another tool put a job in front and edited the plumber's text.
  CurrentJobs changed =
      jobsOf({liveJob("12-05-26", "Inserted elsewhere"), liveJob("12-01-26", "Pay the rent"),
              liveJob("12-02-26", "Call the plumber today")});
  // Noted were rent at place 1 and plumber at place 2. Now slot 1 holds another text, slot 2 holds
  // the rent where the plumber was noted, and slot 3 has no line. The unchanged rent record
  // therefore gets nothing either, because it moved.
  takeCurrentIds(ids, changed);
  for (int slot = 1; slot <= changed.count; ++slot) {
    EXPECT_EQ(changed.job(slot).id, "") << slot;
  }
}

TEST(JobIds, FutureRecordsByNumberAndDeletedOnesLoseTheirLine) {
  JobIds ids;
  FutureJobRecord weekly{"01-04-27", 1, "12-01-26", "Team meeting notes", 2};
  noteFutureId(ids, 2, weekly);
  ASSERT_FALSE(weekly.id.empty());
  EXPECT_EQ(futureIdOf(ids, 2, weekly), weekly.id);
  FutureJobRecord edited = weekly;
  edited.description = "Another text, written by another tool";
  EXPECT_EQ(futureIdOf(ids, 2, edited), "");
  EXPECT_EQ(futureIdOf(ids, 3, weekly), "");

  FutureJobRecord deleted = deletedVersionOf(weekly);
  noteFutureId(ids, 2, deleted);
  EXPECT_TRUE(ids.future.empty());

  // The index is the record number, so 0 and 1 stay default records and only 2 and 3 carry an
  // identity.
  std::vector<FutureJobRecord> compacted(4);
  compacted[2] = FutureJobRecord{"02-01-27", 1, "12-01-26", "Kept", 1};
  compacted[2].id = "kept-id";
  compacted[3] = FutureJobRecord{"03-01-27", 1, "12-01-26", "Moved up", 1};
  compacted[3].id = "moved-id";
  noteAllFutureIds(ids, compacted);
  EXPECT_EQ(futureIdOf(ids, 3, compacted[3]), "moved-id");
  EXPECT_EQ(futureIdOf(ids, 2, compacted[2]), "kept-id");
}

TEST(JobIds, OnlyTheNewestHistoryRecordsKeepALine) {
  JobIds ids;
  HistoryRecord record{"12-26-26", "Done", "Home  "};
  // Notes five records more than the limit, numbered from 2. The five lowest, 2 to 6, lose their
  // line, which leaves 7 at the front.
  for (int n = 2; n < 2 + kMaxHistoryIds + 5; ++n)
    noteHistoryId(ids, n, record, "id" + std::to_string(n));
  ASSERT_EQ(static_cast<int>(ids.history.size()), kMaxHistoryIds);
  EXPECT_EQ(ids.history.front().place, 7);
  EXPECT_EQ(historyIdOf(ids, 6, record), "");
  EXPECT_EQ(historyIdOf(ids, 7, record), "id7");
  HistoryRecord corrected{"12-27-26", "Done, corrected", "Home  "};
  // Noting a number that already has a line replaces that line, so the count stays at the limit
  // and no other record is pushed out.
  noteHistoryId(ids, 7, corrected, "id7");
  EXPECT_EQ(historyIdOf(ids, 7, corrected), "id7");
  EXPECT_EQ(static_cast<int>(ids.history.size()), kMaxHistoryIds);
}

TEST(JobIds, NewIdentitiesDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(newJobId());
  EXPECT_EQ(seen.size(), 1000u);
  // rfind with position 0 matches only at the start, so this is a prefix test, made on the
  // identity that sorts first.
  EXPECT_EQ(seen.begin()->rfind("orvante-", 0), 0u);
}

}  // namespace
}  // namespace orvante
