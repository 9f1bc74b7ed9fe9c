// Record walks, lists, folders, counts and audit times against velquor34d.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data_fixture.h"

namespace vq34test {
namespace {

// Two definitions and four records: AREA1 serves as the folder holding TANK2 and PUMP1, TANK1
// stays at the top and refers to PUMP1 through PEER, and PUMP1 is linked to TANK2. The counts the
// tests expect follow from this. A walk by name gives seven entries (DefinitionDef, two
// definitions, four records). GETPOINTCOUNT gives four records and three definitions.
const char* const kPlant = R"(
definition TANKDEF
    field LEVEL double
    field PEER recid
end
definition PUMPDEF
    field SPEED long
end
record AREA1 PUMPDEF
end
record TANK1 TANKDEF long="North tank one"
    PEER = PUMP1
end
record TANK2 TANKDEF folder=AREA1
end
record PUMP1 PUMPDEF folder=AREA1 link=TANK2
end
)";

// One page of a list's entries.
struct Page {
    // A thousand entries is the largest page. GETRECLIST refuses a maximum of 1001 further down.
    int32_t ids[1000];
    uint8_t flags[1000];
    // Room for a thousand names at the widest width of 256 used by the _LNAME forms; the short
    // forms pack names 24 bytes apart.
    char names[1000 * 256];
    int16_t lens[1000];
    // Starts at -1 so that a count the call never set does not pass for zero.
    int32_t count = -1;
    // Entry k starts k*width bytes into names and is cut to lens[k], which drops the blank fill.
    // For example, with k=1 and width 24 it reads from byte 24 onward.
    std::string name(int k, size_t width) const { return std::string(names + size_t(k) * width, size_t(lens[k])); }
};

// Each test here runs against one server started in SetUp with kPlant; `a` is that server's index,
// which the returned identifiers are expected to carry.
class Lists : public DataTest {
protected:
    int16_t a = 0;
    void SetUp() override {
        DataTest::SetUp();
        a = start(12, kPlant);
    }
    // Checks whether the server recorded the procedure at any time since it started. A false
    // result shows that the library refused a call without sending it.
    bool ran(int16_t index, int proc) {
        auto p = procs(index);
        return std::find(p.begin(), p.end(), proc) != p.end();
    }
    // A whole walk of an iterator from cursor 0.
    template <class F>
    std::vector<int32_t> walk(F step) {
        // Collects the cursors in the order they are visited, leaving out the final 0 or negative
        // value.
        std::vector<int32_t> out;
        int32_t c = 0;
        // The guard of 100 steps ends a walk whose cursor never reaches 0; kPlant has only seven
        // entries.
        for (int guard = 0; guard < 100; ++guard) {
            step(&c);
            // Zero ends the walk and a negative value reports an error; either one stops the loop.
            if (c <= 0) break;
            out.push_back(c);
        }
        return out;
    }
};

TEST_F(Lists, IteratorsWalkAndCarryTheServerIndex) {
    const int32_t area = recid("AREA1"), t1 = recid("TANK1"), t2 = recid("TANK2"), p1 = recid("PUMP1");
    const int32_t tankdef = recid("TANKDEF"), pumpdef = recid("PUMPDEF");
    ASSERT_EQ(DaGetServerIndex(t1), a);
    // Name order: DefinitionDef, the definitions and records by name.
    std::vector<int32_t> by_name = walk([](int32_t* c) { NXTALPID(c); });
    // Plain byte order, so "PUMP1" sorts before "PUMPDEF" because '1' comes before 'D'.
    std::vector<int32_t> want = {area, recid("DefinitionDef"), p1, pumpdef, t1, t2, tankdef};
    EXPECT_EQ(by_name, want);
    // The walk by number is only checked for being sorted and for holding the same seven entries.
    std::vector<int32_t> by_number = walk([](int32_t* c) { NXTLOCID(c); });
    EXPECT_TRUE(std::is_sorted(by_number.begin(), by_number.end()));
    EXPECT_EQ(by_number.size(), want.size());
    EXPECT_EQ(walk([&](int32_t* c) { NXTDFREC(0, tankdef, c); }), (std::vector<int32_t>{t1, t2}));
    // The LST forms walk backward, so they return the NXT results reversed.
    EXPECT_EQ(walk([&](int32_t* c) { LSTDFREC(0, tankdef, c); }), (std::vector<int32_t>{t2, t1}));
    const int32_t level = ftag("TANK1", "LEVEL"), peer = ftag("TANK1", "PEER");
    // Field tags belong to definitions, so LEVEL leads to TANKDEF alone and to both of its
    // records.
    EXPECT_EQ(walk([&](int32_t* c) { NXTFTDEF(level, 0, c); }), (std::vector<int32_t>{tankdef}));
    EXPECT_EQ(walk([&](int32_t* c) { NXTFTREC(level, 0, c); }), (std::vector<int32_t>{t1, t2}));
    EXPECT_EQ(walk([&](int32_t* c) { LSTFTREC(level, 0, c); }), (std::vector<int32_t>{t2, t1}));
    EXPECT_EQ(walk([&](int32_t* c) { LSTFTDEF(level, 0, c); }), (std::vector<int32_t>{tankdef}));
    int32_t extra = 0, c = 0;
    // TANK1 is the only record referring to PUMP1; `extra` returns the tag of the field that holds
    // the reference (PEER).
    NXTREFER(p1, 0, &c, &extra);
    EXPECT_EQ(c, t1);
    EXPECT_EQ(extra, peer);
    NXTREFER(p1, 0, &c, &extra);
    EXPECT_EQ(c, 0);
    // Free numbers carry the index too.
    c = 0;
    // A free number counts as a cursor like any other. GETRECTYPE returning 0 confirms that no
    // record uses it.
    NXTFREE(0, &c);
    ASSERT_GT(c, 0);
    EXPECT_EQ(DaGetServerIndex(c), a);
    EXPECT_EQ(GETRECTYPE(c), 0);  // no record has it
    const int32_t free_no = DaGetRecordId(c);
    // Walking backward from that free number gives a lower free number, or 0 when there is none
    // below it.
    LSTFREE(0, &c);
    EXPECT_TRUE(c == 0 || DaGetRecordId(c) < free_no);
    int32_t ft = 0;
    // Each call steps to the next field tag of TANK1 in declared order: LEVEL, then PEER, then 0.
    NXTFLDFT(t1, &ft);
    EXPECT_EQ(ft, level);
    NXTFLDFT(t1, &ft);
    EXPECT_EQ(ft, peer);
    NXTFLDFT(t1, &ft);
    EXPECT_EQ(ft, 0);
}

// Each refusal is checked against the recorded procedures, so the test shows the library refused
// locally and sent nothing.
TEST_F(Lists, IteratorRulesBeforeTheCall) {
    int32_t c = -5;
    // For NXTALPID a negative cursor comes back untouched; NXTLOCID below turns it into -1
    // instead.
    NXTALPID(&c);
    EXPECT_EQ(c, -5);
    NXTLOCID(&c);
    EXPECT_EQ(c, -1);
    c = 7;
    // Definition 0 ends the walk at once with 0, and procedure 201 is never sent.
    NXTDFREC(0, 0, &c);
    EXPECT_EQ(c, 0);
    EXPECT_FALSE(ran(a, 201));
    // A cursor on another server than the definition.
    c = DaEmbedServerIndex(5, 9);
    NXTDFREC(0, recid("TANKDEF"), &c);
    EXPECT_EQ(c, 0);
    c = 5;  // no index: for LSTDFREC that differs from the definition's
    LSTDFREC(0, recid("TANKDEF"), &c);
    EXPECT_EQ(c, 0);
    EXPECT_FALSE(ran(a, 188));
    // The folder names server 2 and the cursor names server 3, so the call gives -1.
    c = DaEmbedServerIndex(4, 3);
    NXTFOLDER(0, DaEmbedServerIndex(2, 2), &c);
    EXPECT_EQ(c, -1);
    EXPECT_FALSE(ran(a, 202));
    int32_t extra = 9;
    // A cursor on another server than the record leaves the cursor exactly as it was, with no -1.
    c = DaEmbedServerIndex(4, 3);
    NXTREFER(recid("PUMP1"), 0, &c, &extra);
    EXPECT_EQ(c, DaEmbedServerIndex(4, 3));
    EXPECT_FALSE(ran(a, 207));
    // A server index that names no server.
    c = DaEmbedServerIndex(3, 40);
    // The same unknown index gives -1 and a last error here, while NXTFREE below gives 0.
    NXTLOCID(&c);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(DaGetLastError(), DA_INVALID_SERVER_INDEX);
    c = DaEmbedServerIndex(3, 40);
    NXTFREE(0, &c);
    EXPECT_EQ(c, 0);
}

TEST_F(Lists, FoldersBrowseLinkAndUnlink) {
    // The root folder's identifier carries the server index like a record identifier.
    const int32_t root = ROOTFOLDER();
    ASSERT_GT(root, 0);
    EXPECT_EQ(DaGetServerIndex(root), a);
    const int32_t area = recid("AREA1"), t1 = recid("TANK1"), t2 = recid("TANK2"), p1 = recid("PUMP1");
    // Selector 0 lists what is filed in the folder and 2 lists what is linked to it; the in(t2, 2)
    // call shows this, since PUMP1 has link=TANK2.
    auto in = [&](int32_t folder, int sel) { return walk([&](int32_t* c) { NXTFOLDER(sel, folder, c); }); };
    EXPECT_EQ(in(area, 0), (std::vector<int32_t>{t2, p1}));
    EXPECT_EQ(in(t2, 2), (std::vector<int32_t>{p1}));
    // TANK1 is filed nowhere, so it appears at the top; TANK2 is filed in AREA1, so it does not.
    std::vector<int32_t> top = in(root, 0);
    EXPECT_TRUE(std::count(top.begin(), top.end(), t1));
    EXPECT_FALSE(std::count(top.begin(), top.end(), t2));
    EXPECT_EQ(in(0, 0), top);  // folder 0: the root

    ERRBLOCK eb{};
    int16_t done = -1;
    int32_t ids[2] = {t1, DaGetRecordId(t2)};  // an index of 0 counts as the default server
    // TANK2 is already in AREA1, yet `done` still counts both entries.
    FOLDERIN(area, ids, 2, &done, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(ids[0], t1);
    EXPECT_EQ(ids[1], t2);  // given the index back
    EXPECT_EQ(in(area, 1), (std::vector<int32_t>{t1, t2, p1}));
    FOLDEROUT(area, ids, 1, &done, &eb);
    EXPECT_EQ(eb.code, 0);
    // TANK1 left AREA1 with the first call. The second call reports -91 with the bare record and
    // folder numbers and a `done` of 0.
    FOLDEROUT(area, ids, 1, &done, &eb);
    EXPECT_EQ(eb.code, -91);
    EXPECT_EQ(eb.arg1, DaGetRecordId(t1));
    EXPECT_EQ(eb.arg2, DaGetRecordId(area));
    EXPECT_EQ(done, 0);
    FOLDERLINK(area, ids, 1, &done, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(in(area, 2), (std::vector<int32_t>{t1}));
    FOLDERUNLINK(area, ids, 1, &done, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_TRUE(in(area, 2).empty());
    int32_t self[1] = {area};
    FOLDERIN(p1, self, 1, &done, &eb);  // AREA1 holds PUMP1
    EXPECT_EQ(eb.code, -92);
    // Entries on another server: -1003 and the list stays as it was.
    int32_t mixed[2] = {t1, DaEmbedServerIndex(DaGetRecordId(t2), 7)};
    // The whole list is refused: arg1 is the folder's index, arg2 the index of the entry that
    // differs, and no entry is rewritten.
    FOLDERIN(area, mixed, 2, &done, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_INDEX_MISMATCH);
    EXPECT_EQ(eb.arg1, a);
    EXPECT_EQ(eb.arg2, 7);
    EXPECT_EQ(mixed[1], DaEmbedServerIndex(DaGetRecordId(t2), 7));
    FOLDERIN(DaGetRecordId(area), mixed, 2, &done, &eb);
    EXPECT_EQ(eb.arg1, 0);  // the folder named no server
    // A negative entry count is refused with -3.
    FOLDERIN(area, ids, -1, &done, &eb);
    EXPECT_EQ(eb.code, -3);
}

TEST_F(Lists, ListsWithNamesKindsAndCriteria) {
    const int32_t tankdef = recid("TANKDEF"), t1 = recid("TANK1"), t2 = recid("TANK2"), p1 = recid("PUMP1");
    Page pg;
    int32_t cursor = 0;
    // TANKDEF as the related record, an empty pattern and at most ten entries per page. A returned
    // cursor of 0 means the list is complete.
    GETRECLIST(&cursor, tankdef, 0, "", 0, 10, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    ASSERT_EQ(pg.count, 2);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(pg.ids[0], t1);
    EXPECT_EQ(pg.name(0, 24), "TANK1");
    // Short names lie 24 bytes apart, each filled with blanks to that width.
    EXPECT_EQ(std::string(pg.names, 24), "TANK1" + std::string(19, ' '));
    EXPECT_EQ(pg.flags[1], 4);  // TANK2 is filed in a folder
    cursor = 0;
    // The pattern "north*" matches the long name "North tank one", which shows that case is
    // ignored in this match.
    GETRECLIST_LNAME(&cursor, tankdef, 0, "north*", 6, 10, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    ASSERT_EQ(pg.count, 1);
    EXPECT_EQ(pg.name(0, 256), "North tank one");
    // Pages of one: the cursor says where to go on.
    cursor = 0;
    // With a page of one entry, the cursor that comes back is that entry's identifier; the next
    // call continues from it.
    GETRECLIST(&cursor, 0, 1, "", 0, 1, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(pg.count, 1);
    EXPECT_EQ(cursor, pg.ids[0]);
    EXPECT_EQ(DaGetServerIndex(cursor), a);
    // The maximum count at and past its limits.
    cursor = 0;
    GETRECLIST(&cursor, 0, 0, "", 0, 1000, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(pg.count, 7);
    // 0, 1001 and -4 are all outside 1..1000. Each is refused with cursor -1 and a count of 0.
    for (int32_t max : {0, 1001, -4}) {
        cursor = 0;
        GETRECLIST(&cursor, 0, 0, "", 0, max, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
        EXPECT_EQ(cursor, -1) << max;
        EXPECT_EQ(pg.count, 0) << max;
    }
    // A negative cursor is neither changed nor used, and nothing is listed.
    cursor = -4;
    GETRECLIST(&cursor, 0, 0, "", 0, 10, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(cursor, -4);
    EXPECT_EQ(pg.count, 0);

    // Kinds: records referring to PUMP1; folder contents; with criteria.
    cursor = 0;
    // Kind 4 lists the records referring to PUMP1; kind 3 below lists a folder's contents.
    GETRECORDLIST(4, p1, 10, 0, 0, nullptr, 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    ASSERT_EQ(pg.count, 1);
    EXPECT_EQ(pg.ids[0], t1);
    cursor = 0;
    GETRECORDLIST(3, recid("AREA1"), 10, 0, 0, nullptr, 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(pg.count, 2);
    // Criteria form a chain through `next`. The name pattern "T*2" together with the LEVEL
    // condition leaves only TANK2.
    DA_SELECTION second{ftag("TANK1", "LEVEL"), 3, 0, {}, nullptr};
    DA_SELECTION first{0, 1, 0, "T*2", &second};
    cursor = 0;
    GETRECORDLIST_LNAME(0, 0, 10, 0, 0, &first, 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    ASSERT_EQ(pg.count, 1);
    EXPECT_EQ(pg.ids[0], t2);
    // The server receives the whole chain of two criteria in one request.
    EXPECT_EQ(recorded(a, 376, "criteria"), "2");
    cursor = 0;
    // Kind 9 is refused with -1.
    GETRECORDLIST(9, 0, 10, 0, 0, nullptr, 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(cursor, -1);  // no such kind
    // More criteria than a request carries: nothing is sent.
    std::vector<DA_SELECTION> chain(65, DA_SELECTION{0, 1, 0, "*", nullptr});
    for (size_t k = 0; k + 1 < chain.size(); ++k) chain[k].next = &chain[k + 1];
    const auto before = procs(a).size();
    cursor = 0;
    GETRECORDLIST(0, 0, 10, 0, 0, chain.data(), 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(procs(a).size(), before);
    chain[63].next = nullptr;  // 64 are fine
    cursor = 0;
    GETRECORDLIST(0, 0, 10, 0, 0, chain.data(), 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(pg.count, 7);

    // By index record: a definition's records, a folder's contents.
    ERRBLOCK eb{};
    int32_t extra = -1;
    // `extra` returns the total number of matches, here equal to the count, because both TANKDEF
    // records fit.
    GETRECSBYINDEX(tankdef, "*", 1, pg.ids, pg.flags, pg.names, pg.lens, &pg.count, &extra, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(pg.count, 2);
    EXPECT_EQ(extra, 2);
    GETRECSBYINDEX_LNAME(recid("AREA1"), "", 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count, &extra, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(pg.count, 2);
    // A negative index record is refused with -3, and the count is cleared to 0.
    GETRECSBYINDEX(-1, "", 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count, &extra, &eb);
    EXPECT_EQ(eb.code, -3);
    EXPECT_EQ(pg.count, 0);
    // Number 4000 is not a record on this server, so the call gives -4.
    GETRECSBYINDEX(DaEmbedServerIndex(4000, a), "", 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count, &extra, &eb);
    EXPECT_EQ(eb.code, -4);
}

TEST_F(Lists, CountsTypesSortingAndAuditTimes) {
    const int32_t tankdef = recid("TANKDEF"), t1 = recid("TANK1"), t2 = recid("TANK2"), p1 = recid("PUMP1");
    // The definition comes back as a bare number, without the server index.
    EXPECT_EQ(GETRECTYPE(t1), DaGetRecordId(tankdef));
    EXPECT_NE(RECTYPEOK(t1, tankdef), 0);
    EXPECT_EQ(RECTYPEOK(p1, tankdef), 0);
    // The same definition number, but on server 9, does not match.
    EXPECT_EQ(RECTYPEOK(t1, DaEmbedServerIndex(DaGetRecordId(tankdef), 9)), 0);
    ERRBLOCK eb{};
    int32_t n = -1;
    GETDEFINEDRECCNT(tankdef, &n, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(n, 2);
    // A record that is not a definition gives -6; arg1 names it.
    GETDEFINEDRECCNT(t1, &n, &eb);
    EXPECT_EQ(eb.code, -6);
    EXPECT_EQ(DaGetRecordId(eb.arg1), DaGetRecordId(t1));
    int32_t records = -1, defs = -1;
    GETPOINTCOUNT(&records, &defs);
    EXPECT_EQ(records, 4);
    EXPECT_EQ(defs, 3);
    // The input mixes indexed and bare identifiers; all must resolve to server `a`.
    int32_t in[4] = {t2, p1, DaGetRecordId(t1), DaEmbedServerIndex(4000, a)}, out[4] = {};
    RECSV_SORT(in, out, 0, 4);
    // Existing records come back in name order (PUMP1, TANK1, TANK2); the unknown 4000 comes last.
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{p1, t1, t2, DaEmbedServerIndex(4000, a)}));
    EXPECT_EQ(in[2], t1);  // the input is given the index too
    // The identifiers are sent stripped of their index, in input order.
    EXPECT_EQ(recorded(a, 216, "ids"), std::to_string(DaGetRecordId(t2)) + "," + std::to_string(DaGetRecordId(p1)) +
                                           "," + std::to_string(DaGetRecordId(t1)) + ",4000");
    // Entries on two servers, or none: nothing is sent.
    int32_t mixed[2] = {t1, DaEmbedServerIndex(3, 9)}, sorted[2] = {0, 0};
    // Entries on two servers and an empty input each fail before sending, so sorted[0] keeps its
    // 0.
    RECSV_SORT(mixed, sorted, 0, 2);
    RECSV_SORT(mixed, sorted, 0, 0);
    EXPECT_EQ(sorted[0], 0);
    auto p = procs(a);
    // Only the first sort of this test reached the server.
    EXPECT_EQ(std::count(p.begin(), p.end(), 216), 1);

    // Audit times: a write makes the record's the newest; lists by it.
    const int32_t before = GetRecordLastAuditTime(t2);
    // The value is a Unix-seconds time, not a small counter.
    EXPECT_GT(before, 1'700'000'000);
    EXPECT_EQ(GetRecordLastAuditTime(DaEmbedServerIndex(4000, a)), 0);
    // Waiting one second puts `now` after the load-time audit stamps, so only the record written
    // next can meet it.
    sleep(1);
    const int32_t now = int32_t(std::time(nullptr));
    // LEVEL's tag comes from TANK1, but it serves TANK2 too, because both records share TANKDEF.
    DUBL2DB(t2, ftag("TANK1", "LEVEL"), 4.5, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_GE(GetRecordLastAuditTime(t2), now);
    Page pg;
    int32_t cursor = 0;
    // This lists the records whose audit time is at or after `now`; the server records that time
    // under procedure 322.
    GETRECORDLISTAUDITTIME(0, 0, 10, 0, 0, nullptr, 0, now, &cursor, pg.ids, pg.flags, pg.names, pg.lens,
                           &pg.count);
    ASSERT_EQ(pg.count, 1);
    EXPECT_EQ(pg.ids[0], t2);
    EXPECT_EQ(recorded(a, 322, "audit"), std::to_string(now));
    cursor = 0;
    // An audit time of 0 lists all seven entries.
    GETRECORDLISTAUDITTIME_LNAME(0, 0, 10, 0, 0, nullptr, 0, 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens,
                                 &pg.count);
    EXPECT_EQ(pg.count, 7);
}

TEST_F(Lists, DownServerAndIndexesOfTwoServers) {
    const int16_t b = start(12, kPlant);
    // Both servers load kPlant, so TANK1 has the same bare number on each; only the index differs.
    const int32_t t1b = DaEmbedServerIndex(DaGetRecordId(recid("TANK1")), b);
    // Calls on the second server come back with its index.
    int32_t c = t1b;
    NXTLOCID(&c);
    ASSERT_GT(c, 0);
    EXPECT_EQ(DaGetServerIndex(c), b);
    // Procedure 206 went to the second server, not the first.
    EXPECT_TRUE(ran(b, 206));
    Page pg;
    int32_t cursor = 0;
    GETRECLIST(&cursor, DaEmbedServerIndex(DaGetRecordId(recid("TANKDEF")), b), 0, "", 0, 10, 0, 0, pg.ids, pg.flags,
               pg.names, pg.lens, &pg.count);
    ASSERT_EQ(pg.count, 2);
    EXPECT_EQ(pg.ids[0], t1b);
    EXPECT_EQ(recorded(b, 176, "recid"), std::to_string(DaGetRecordId(recid("TANKDEF"))));  // sent stripped
    // Cursor and related record on different servers.
    cursor = DaEmbedServerIndex(2, a);
    // The cursor is on `a` and the related record is on `b`: refused with -1.
    GETRECLIST(&cursor, t1b, 0, "", 0, 10, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(cursor, -1);
    // For GETRECORDLIST the related record counts only in the record kinds.
    cursor = DaEmbedServerIndex(1, a);  // after DefinitionDef
    // Kind 0 ignores the related record, so the page comes from the cursor's server `a`.
    GETRECORDLIST(0, t1b, 10, 0, 0, nullptr, 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(cursor, 0);
    ASSERT_GT(pg.count, 0);
    EXPECT_EQ(DaGetServerIndex(pg.ids[0]), a);
    cursor = DaEmbedServerIndex(2, a);
    // Kind 2 uses the related record, so the mismatch is refused with -1.
    GETRECORDLIST(2, t1b, 10, 0, 0, nullptr, 0, &cursor, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(cursor, -1);
    // ROOTFOLDER gives the default server's root; its bare number is moved to `b`.
    const int32_t root_b = DaEmbedServerIndex(DaGetRecordId(ROOTFOLDER()), b);
    c = 0;
    NXTFOLDER(0, root_b, &c);
    EXPECT_EQ(DaGetServerIndex(c), b);

    // The second server goes down: the list keeps its stripped cursor, walks fail.
    server(b).kill_now();
    c = t1b;
    // The first call after the kill finds the connection lost and gives -1.
    NXTLOCID(&c);  // finds the connection lost
    EXPECT_EQ(c, -1);
    cursor = DaEmbedServerIndex(3, b);
    // Nothing can be sent, and the cursor comes back stripped to its bare number.
    GETRECLIST(&cursor, 0, 0, "", 0, 10, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(pg.count, 0);
    ERRBLOCK eb{};
    int32_t extra = 0;
    // The error's arg1 names the server that is down.
    GETRECSBYINDEX(t1b, "", 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count, &extra, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, b);
    int16_t done = 0;
    int32_t ids[1] = {t1b};
    FOLDERIN(root_b, ids, 1, &done, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    c = t1b;
    NXTALPID(&c);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(DaGetLastError(), DA_SERVER_DOWN);
    // A record on a server that is down has audit time 0.
    EXPECT_EQ(GetRecordLastAuditTime(t1b), 0);
}

// The folder tree and the audit times live in the data directory's database.
class ListsData : public DataTest {};

TEST_F(ListsData, FoldersAndAuditTimesSurviveARestart) {
    const std::string data = dir.path + "/data";
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    // The link and the audit time are kept in the data directory, which the second server reads
    // back.
    const int16_t a = start(12, kPlant, {"--data", data});
    const int32_t area = recid("AREA1"), t1 = recid("TANK1");
    ERRBLOCK eb{};
    int16_t done = 0;
    int32_t ids[1] = {t1};
    FOLDERLINK(area, ids, 1, &done, &eb);
    ASSERT_EQ(eb.code, 0);
    const int32_t audit = GetRecordLastAuditTime(t1);
    ASSERT_GT(audit, 0);
    server(a).stop();
    // The new server gets its own index, so every identifier is moved to `b` before use.
    const int16_t b = start(12, kPlant, {"--data", data});
    const int32_t area_b = DaEmbedServerIndex(DaGetRecordId(area), b);
    int32_t c = 0;
    // Selector 2 lists links, so TANK1 is the first link still held in AREA1.
    NXTFOLDER(2, area_b, &c);
    EXPECT_EQ(c, DaEmbedServerIndex(DaGetRecordId(t1), b));
    EXPECT_EQ(GetRecordLastAuditTime(c), audit);
}

// 5,000 records walked in pages while records are created and deleted
// between the pages: every record that exists throughout comes exactly once.
class LongWalk : public DataTest {};

TEST_F(LongWalk, PagesByNameHoldWhileRecordsComeAndGo) {
    std::string text = "definition TAGDEF\n    field PV double\nend\n";
    std::vector<std::string> names;
    for (int k = 0; k < 5000; ++k) {
        // Names out of number order.
        names.push_back("TAG" + std::to_string((k * 7919) % 5000 + 10000));
        text += "record " + names.back() + " TAGDEF\nend\n";
    }
    const int16_t a = start(12, text);
    const int32_t def = recid("TAGDEF");
    // All names have the same length, so sorted order is the order of a walk by name.
    std::sort(names.begin(), names.end());
    {
        // By index record: the first 1,000 and the number in all, with -2.
        Page pg;
        ERRBLOCK eb{};
        int32_t extra = 0;
        // A page holds at most 1000 entries. Code -2 reports that more remain, and `extra` gives
        // the full total of 5000.
        GETRECSBYINDEX(def, "TAG1*", 5, pg.ids, pg.flags, pg.names, pg.lens, &pg.count, &extra, &eb);
        EXPECT_EQ(eb.code, -2);
        EXPECT_EQ(pg.count, 1000);
        EXPECT_EQ(extra, 5000);
        EXPECT_EQ(pg.name(999, 24), names[999]);
        // OKNXTLST treats -2 as a code after which listing may go on.
        EXPECT_TRUE(OKNXTLST(eb.code));
    }
    // The quiet pass must list exactly the sorted names. The churn pass changes records between
    // pages.
    for (bool churn : {false, true}) {
        SCOPED_TRACE(churn ? "with creations and deletions" : "quiet");
        std::vector<std::string> listed;
        std::set<std::string> deleted;
        std::map<std::string, std::string> created;  // name -> where the walk stood
        int32_t cursor = 0;
        Page pg;
        for (int page = 0; page < 200; ++page) {
            // Pages of 333 entries. A cursor of 0 marks the last page, and the 200-page bound
            // stops a walk that never ends.
            GETRECLIST(&cursor, def, 0, "TAG*", 4, 333, 0, 0, pg.ids, pg.flags, pg.names, pg.lens, &pg.count);
            ASSERT_GE(cursor, 0);
            for (int k = 0; k < pg.count; ++k) listed.push_back(pg.name(k, 24));
            // No changes are made after the last page.
            if (cursor == 0) break;
            if (!churn) continue;
            ERRBLOCK eb{};
            // The record the page ended on, and one far ahead, go; new ones
            // come before and after the cursor (taking the freed numbers).
            const std::string last = pg.name(pg.count - 1, 24);
            // `last` may be a created TAGZ name; lower_bound then returns names.size(), and the
            // deletions below are skipped.
            const size_t at = size_t(std::lower_bound(names.begin(), names.end(), last) - names.begin());
            // Deleting the record the cursor stands on checks that the walk continues from a
            // position that no longer exists.
            for (size_t k : {at, at + 700}) {
                if (k >= names.size() || deleted.count(names[k])) continue;
                DELETREC(recid(names[k].c_str()), &eb);
                ASSERT_EQ(eb.code, 0);
                deleted.insert(names[k]);
            }
            for (const char* prefix : {"TAG0", "TAGZ"}) {
                // TAG0 names sort before every TAG1xxxx name and TAGZ names after them, so one
                // falls behind the walk and one ahead of it.
                std::string n = prefix + std::to_string(page);
                CREATEREC(0, def, n.c_str(), int16_t(n.size()), &eb);
                ASSERT_EQ(eb.code, 0);
                // Each created name remembers the last name of the page after which it was
                // created.
                created[n] = last;
            }
        }
        ASSERT_EQ(cursor, 0);
        std::map<std::string, int> seen;
        for (const std::string& n : listed) ++seen[n];
        // No record is listed twice, including records created behind the cursor.
        for (const auto& [n, times] : seen) EXPECT_EQ(times, 1) << n;
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
        size_t throughout = 0;
        for (const std::string& n : names) {
            if (deleted.count(n)) continue;
            ++throughout;
            // Each original record that was never deleted is listed exactly once.
            EXPECT_EQ(seen.count(n), 1u) << "skipped " << n;
        }
        if (!churn) {
            EXPECT_EQ(listed, names);
        }
        // At most two deletions per page over about fifteen pages leave well over 4900 records.
        // After the walk, a created name is expected only when it sorts after the place where it
        // was created.
        EXPECT_GT(throughout, 4900u);
        // A record created after the walk's place is listed, one before it is not.
        for (const auto& [n, at] : created) EXPECT_EQ(seen.count(n), n > at ? 1u : 0u) << n;
    }
    (void)a;
}

}  // namespace
}  // namespace vq34test
