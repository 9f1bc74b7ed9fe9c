// Services on the whole database against velquor34d: clock and offsets,
// check, snapshots and dumps, capacities, external tasks, the message log,
// the version, repository defaults and the failover flag.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "data_fixture.h"

namespace vq34test {
namespace {

const char* const kPlant = R"(
definition ExternalTaskDef
    field PRIO short
end
definition MsgDef
    field TEXT char(40)
end
definition TankDef
    field LEVEL double history
end
record T1 ExternalTaskDef id=10
end
record T2 ExternalTaskDef id=11
end
record MSG1 MsgDef id=20
end
record TANK1 TankDef id=30
    LEVEL = 12.5
end
)";

// XTS of Unix seconds (cycle 18 starts at 63,072,000).
XTS xts_of_unix(int64_t secs) {
    const int64_t tenths = (secs - 63072000) * 10;
    return XTS{int32_t(tenths % 1262304000), int32_t(18 + tenths / 1262304000)};
}
int64_t tenths_of(const XTS& x) { return int64_t(x.cycle) * 1262304000 + x.ts; }
int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class DbServices : public DataTest {
protected:
    std::string data() const { return dir.path + "/data"; }
    int16_t start_data(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> opts = {"--data", data()};
        opts.insert(opts.end(), extra.begin(), extra.end());
        return start(12, kPlant, opts);
    }
    double level(ERRBLOCK* eb) {
        double v = -1;
        DB2DUBL(recid("TANK1"), ftag("TANK1", "LEVEL"), &v, eb);
        return v;
    }
    // The number of records the server holds (what CHGDBRCS(0) reports as the least).
    int32_t record_count() {
        ERRBLOCK eb{};
        CHGDBRCS(0, &eb);
        EXPECT_EQ(eb.code, -3);
        return eb.arg2;
    }
    // Stores one history value of TANK1 LEVEL at a TS of the current cycle.
    void write_history(int32_t ts, double v) {
        const int32_t ft = ftag("TANK1", "LEVEL");
        const int16_t type = -6;
        void* ptrs[1] = {&v};
        int16_t stored = 0, replaced = 0;
        ERRBLOCK eb{};
        WHISDAT(recid("TANK1"), 0, 1, &ft, &type, ts, ptrs, &stored, &replaced, &eb);
        EXPECT_EQ(eb.code, 0);
        EXPECT_EQ(stored, 1);
    }
    int32_t history_count() {
        int32_t count = -1, first = 0, last = 0;
        ERRBLOCK eb{};
        HISINFO(recid("TANK1"), ftag("TANK1", "LEVEL"), &count, &first, &last, &eb);
        EXPECT_EQ(eb.code, 0);
        return count;
    }
    ERRBLOCK create(const char* name) {
        ERRBLOCK eb{};
        CREATEREC(0, recid("TankDef"), name, int16_t(strlen(name)), &eb);
        return eb;
    }
};

// Without any server nothing is sent and the preset answers stand.
TEST_F(DbServices, WithoutServerThePresetAnswersStand) {
    EXPECT_EQ(GETDBTIM(), 0);
    EXPECT_EQ(DaExtGetDbTime(1), 0);
    XTS x{5, 5};
    GETDBXTIM(&x);
    EXPECT_EQ(x.ts, -1);
    EXPECT_EQ(x.cycle, 0);
    DBSAVETIME(&x);
    EXPECT_EQ(x.ts, -1);
    EXPECT_EQ(GETSYSTIMEOFF(), 0);
    EXPECT_EQ(TASKKILL(0, 10), -1);
    EXPECT_EQ(ALLSTOP(0), 3);
    ERRBLOCK eb{5, 5, 5};
    DBCHK(&eb);
    EXPECT_EQ(eb.code, -1001);
    EXPECT_EQ(eb.arg1, 0);
    int32_t off = 7;
    GETGMTOFFSET(&off, 2, &eb);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(eb.code, -1001);
    int32_t v[3] = {9, 9, 9};
    char text[16] = "old";
    GETDBVERSION(&v[0], &v[1], &v[2], text, sizeof text);
    EXPECT_EQ(v[0] + v[1] + v[2], 0);
    EXPECT_STREQ(text, "");
    int32_t flag = 0;
    EXPECT_EQ(IsVQ34InFailoverCluster(&flag, &eb), -1001);
    EXPECT_EQ(eb.code, -1001);
    char b1[8], b2[8], b3[8];
    EXPECT_EQ(GetReposDefaults(0, 8, b1, 8, b2, 8, b3, &flag, &eb), 3);
    EXPECT_EQ(eb.code, -1001);
}

// The database clock runs --clock-offset seconds ahead of the host's; the
// TS and XTS forms agree; an index that names no server gives 0.
TEST_F(DbServices, ClockAndSystemTimeOffset) {
    const int16_t a = start(12, kPlant, {"--clock-offset", "3600"});
    EXPECT_EQ(GETSYSTIMEOFF(), 3600);
    const int64_t want = tenths_of(xts_of_unix(unix_now() + 3600));
    XTS x{};
    GETDBXTIM(&x);
    EXPECT_NEAR(double(tenths_of(x)), double(want), 600.0);
    const int32_t ts = GETDBTIM();
    EXPECT_NEAR(double(ts), double(x.ts), 600.0);
    EXPECT_NEAR(double(DaExtGetDbTime(a)), double(x.ts), 600.0);
    EXPECT_EQ(DaExtGetDbTime(int16_t(a + 1)), 0);
    EXPECT_EQ(DaExtGetDbTime(0), 0);
}

// GETGMTOFFSET: mode 2 is the configured offset without a call; modes 0 and
// 1 ask the server; a failed call falls back in mode 0 and gives -71 in mode 1.
TEST_F(DbServices, GmtOffsetModes) {
    auto p = std::make_unique<ServerProcess>();
    ASSERT_TRUE(p->start_recording({"--demo", "--gmt-offset", "7200"}));
    std::string line = "127.0.0.1 1 /PORT=" + std::to_string(p->port) + " /GMTOFFSET=1:00";
    ERRBLOCK eb{};
    const int16_t a = int16_t(DaAddServer(line.c_str(), &eb));
    ASSERT_GT(a, 0);
    struct Case {
        int16_t mode;
        int32_t offset;
        int16_t code;
    };
    for (const Case& c : {Case{2, 36000, 0}, Case{0, 72000, 0}, Case{1, 72000, 0}, Case{3, 0, -3}}) {
        int32_t off = -1;
        eb = ERRBLOCK{9, 9, 9};
        GETGMTOFFSET(&off, c.mode, &eb);
        EXPECT_EQ(off, c.offset) << "mode " << c.mode;
        EXPECT_EQ(eb.code, c.code) << "mode " << c.mode;
    }
    size_t calls = 0;
    for (const auto& w : p->record_lines())
        if (!w.empty() && w[0] == "271") ++calls;
    EXPECT_EQ(calls, 2u);  // modes 0 and 1 only

    p->kill_now();
    int32_t off = -1;
    GETGMTOFFSET(&off, 1, &eb);  // the call fails: the connection is lost
    EXPECT_EQ(off, 0);
    EXPECT_EQ(eb.code, -71);
    GETGMTOFFSET(&off, 1, &eb);  // now the server cannot be acquired
    EXPECT_EQ(eb.code, -1001);
    EXPECT_EQ(eb.arg1, a);
    GETGMTOFFSET(&off, 0, &eb);
    EXPECT_EQ(off, 36000);
    EXPECT_EQ(eb.code, 0);
    XTS x{5, 5};
    GETDBXTIM(&x);
    EXPECT_EQ(x.ts, -1);
    EXPECT_EQ(x.cycle, 0);
    EXPECT_EQ(GETDBTIM(), 0);
    EXPECT_EQ(TASKKILL(1, 0), -1);
    EXPECT_EQ(ALLSTOP(0), 2);
}

// A server that does not offer GETDBVERSION gets the fixed answer; ours
// reports its own version, cut to the caller's capacity.
TEST_F(DbServices, VersionAndFallback) {
    start(12, kPlant);
    int32_t v[3] = {};
    char text[64];
    std::memset(text, 'x', sizeof text);
    GETDBVERSION(&v[0], &v[1], &v[2], text, sizeof text);
    EXPECT_EQ(v[0], VELQUOR34_VERSION_MAJOR);
    EXPECT_EQ(v[1], VELQUOR34_VERSION_MINOR);
    EXPECT_EQ(v[2], VELQUOR34_VERSION_PATCH);
    EXPECT_EQ(std::string(text), std::string("velquor34d ") + VELQUOR34_VERSION_STRING);
    char small[6];
    std::memset(small, '#', sizeof small);
    GETDBVERSION(&v[0], &v[1], &v[2], small, 5);
    EXPECT_EQ(std::string(small, 6), "velqu#");  // five bytes, nothing past them

    DaShutdown();
    ASSERT_EQ(DaInitialize(0), 1);
    start(12, kPlant, {"--refuse", "270"});
    GETDBVERSION(&v[0], &v[1], &v[2], text, sizeof text);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 4);
    EXPECT_EQ(v[2], 5);
    EXPECT_STREQ(text, "Tarvok 4.5a or 4.6");
    GETDBVERSION(&v[0], &v[1], &v[2], small, 6);
    EXPECT_EQ(std::string(small, 6), "Tarvok");
}

// A snapshot holds the whole store: values, records and history; a
// restore brings it back and the change since is gone. Save and restore
// times follow.
TEST_F(DbServices, SnapshotSaveChangeRestore) {
    start_data();
    XTS t{};
    DBSAVETIME(&t);
    EXPECT_EQ(t.ts, -1);
    DBRESTORETIME(&t);
    EXPECT_EQ(t.ts, -1);
    ERRBLOCK eb{};
    ACTEXTSK(recid("T1"), 7, nullptr, &eb);
    ASSERT_EQ(eb.code, 0);
    const int32_t now = GETDBTIM();
    write_history(now - 100, 1.5);
    int32_t recs = 0, vals = -1;
    SAVESNAP("before", 6, &recs, &vals, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(recs, record_count());
    EXPECT_EQ(vals, 1);
    DBSAVETIME(&t);
    EXPECT_NEAR(double(tenths_of(t)), double(tenths_of(xts_of_unix(unix_now()))), 600.0);
    struct stat st {};
    EXPECT_EQ(::stat((data() + "/snapshots/before").c_str(), &st), 0);

    DUBL2DB(recid("TANK1"), ftag("TANK1", "LEVEL"), 99.5, &eb);
    ASSERT_EQ(eb.code, 0);
    ASSERT_EQ(create("TANK9").code, 0);
    TASKSTOP(recid("T1"), &eb);
    write_history(now - 50, 2.5);
    EXPECT_EQ(history_count(), 2);
    const int32_t after_change = record_count();

    // Trailing blanks of a fixed-length name do not count.
    RESTORSNAP("before   ", 9, &recs, &vals, &eb);
    ASSERT_EQ(eb.code, 0);
    EXPECT_EQ(recs, after_change - 1);
    EXPECT_EQ(vals, 1);
    EXPECT_EQ(history_count(), 1);
    EXPECT_DOUBLE_EQ(level(&eb), 12.5);
    int32_t id = 0;
    DECODNAM("TANK9", 5, &id, &eb);
    EXPECT_NE(eb.code, 0);  // created after the snapshot: gone
    int16_t pri = 0;
    GTACTPRI(recid("T1"), &pri, &eb);
    EXPECT_EQ(pri, 7);  // the task state came back too
    DBRESTORETIME(&t);
    EXPECT_NEAR(double(tenths_of(t)), double(tenths_of(xts_of_unix(unix_now()))), 600.0);
    DBSAVETIME(&t);
    EXPECT_GT(t.ts, -1);

    RESTORSNAP("never-saved", 11, &recs, &vals, &eb);
    EXPECT_EQ(eb.code, -121);
    SHMDUMP("plant.db", 8, &recs, &vals, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(recs, 4);
    EXPECT_NE(read_file(data() + "/dumps/plant.db").find("record TANK1"), std::string::npos);
    SAVESNAP(nullptr, 3, &recs, &vals, &eb);
    EXPECT_EQ(eb.code, -3);
}

// A snapshot that cannot be loaded (here: written by another version of the
// store) is refused and the database is left as it was.
TEST_F(DbServices, SnapshotThatCannotBeLoadedChangesNothing) {
    start_data();
    ERRBLOCK eb{};
    int32_t recs = 0, vals = 0;
    SAVESNAP("other", 5, &recs, &vals, &eb);
    ASSERT_EQ(eb.code, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data() + "/snapshots/other").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE meta SET value = 99 WHERE key = 'records'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    DUBL2DB(recid("TANK1"), ftag("TANK1", "LEVEL"), 77.25, &eb);
    ASSERT_EQ(eb.code, 0);
    RESTORSNAP("other", 5, &recs, &vals, &eb);
    EXPECT_EQ(eb.code, -124);
    EXPECT_DOUBLE_EQ(level(&eb), 77.25);
    EXPECT_EQ(eb.code, 0);
    DBCHK(&eb);
    EXPECT_EQ(eb.code, 0);
    XTS t{};
    DBRESTORETIME(&t);
    EXPECT_EQ(t.ts, -1);
    DUBL2DB(recid("TANK1"), ftag("TANK1", "LEVEL"), 3.5, &eb);  // still kept in the data file
    EXPECT_EQ(eb.code, 0);
    const std::string not_db = dir.write("data/snapshots/junk", "not a database at all, just some text\n");
    RESTORSNAP("junk", 4, &recs, &vals, &eb);
    EXPECT_EQ(eb.code, -124);
    EXPECT_DOUBLE_EQ(level(&eb), 3.5);
}

// Without a data directory there is nowhere to keep a snapshot.
TEST_F(DbServices, SnapshotNeedsDataDirectory) {
    start(12, kPlant);
    ERRBLOCK eb{};
    int32_t a = -1, b = -1;
    SAVESNAP("s", 1, &a, &b, &eb);
    EXPECT_EQ(eb.code, -65);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// Names that would lead outside the data directory's snapshots and dumps
// are refused (-64) before anything is read or written, each form.
TEST_F(DbServices, NamesOutsideTheDataDirectoryAreRefused) {
    start_data();
    ERRBLOCK eb{};
    int32_t a = 0, b = 0;
    SAVESNAP("good", 4, &a, &b, &eb);
    ASSERT_EQ(eb.code, 0);
    const std::string outside = dir.write("outside.txt", "keep me\n");
    ASSERT_EQ(::symlink(outside.c_str(), (data() + "/snapshots/link").c_str()), 0);
    ASSERT_EQ(::mkdir((data() + "/dumps").c_str(), 0750), 0);
    for (const char* f : {"/snapshots/link2", "/dumps/link", "/dumps/link2"})
        ASSERT_EQ(::symlink(outside.c_str(), (data() + f).c_str()), 0);
    const std::string long_name(65, 'n');
    for (const std::string& name : {std::string("../escape"), std::string("/tmp/escape"), std::string("a/b"),
                                   std::string(".hidden"), std::string(".."), long_name, std::string("bad name"),
                                   std::string("link"), std::string("tab\tname")}) {
        for (int call = 0; call < 3; ++call) {
            eb = ERRBLOCK{};
            const int16_t len = int16_t(name.size());
            if (call == 0) SAVESNAP(name.c_str(), len, &a, &b, &eb);
            if (call == 1) RESTORSNAP(name.c_str(), len, &a, &b, &eb);
            if (call == 2) SHMDUMP(name.c_str(), len, &a, &b, &eb);
            EXPECT_EQ(eb.code, -64) << "\"" << name << "\" call " << call;
        }
    }
    EXPECT_EQ(read_file(outside), "keep me\n");
    struct stat st {};
    EXPECT_NE(::stat((dir.path + "/escape").c_str(), &st), 0);
    EXPECT_NE(::stat("/tmp/escape", &st), 0);
    SHMDUMP("link2", 5, &a, &b, &eb);
    EXPECT_EQ(eb.code, -64);
    EXPECT_EQ(read_file(outside), "keep me\n");
}

// The snapshots folder itself as a link to elsewhere is refused too.
TEST_F(DbServices, SnapshotFolderThatIsALinkIsRefused) {
    const std::string elsewhere = dir.path + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0750), 0);
    ASSERT_EQ(::mkdir(data().c_str(), 0750), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (data() + "/snapshots").c_str()), 0);
    start_data();
    ERRBLOCK eb{};
    int32_t a = 0, b = 0;
    SAVESNAP("s1", 2, &a, &b, &eb);
    EXPECT_EQ(eb.code, -64);
    struct stat st {};
    EXPECT_NE(::stat((elsewhere + "/s1").c_str(), &st), 0);
}

// The check passes on a sound store and reports an injected inconsistency
// (the record concerned and the number of problems); DBCHKNSAVE then saves
// nothing. Explicit server indexes reach the right one of two servers.
TEST_F(DbServices, CheckReportsDamageOnTheRightServer) {
    const int16_t a = start_data();
    const int16_t b = start(12, kPlant, {"--test-damage", "30"});
    ERRBLOCK eb{9, 9, 9};
    DaExtCheckDb(a, &eb);
    EXPECT_EQ(eb.code, 0);
    DaExtCheckDb(b, &eb);
    EXPECT_EQ(eb.code, -120);
    EXPECT_EQ(eb.arg1, 30);
    EXPECT_GE(eb.arg2, 1);
    DaSetDefaultServer(b, &eb);
    DBCHK(&eb);
    EXPECT_EQ(eb.code, -120);
    DaExtCheckDb(int16_t(b + 1), &eb);
    EXPECT_EQ(eb.code, -1001);
    EXPECT_EQ(eb.arg1, 0);
    DaExtCheckDb(0, &eb);
    EXPECT_EQ(eb.code, -1001);

    ERRBLOCK sel{};
    DaSetDefaultServer(a, &sel);
    int32_t x = 0, y = 0;
    DBCHKNSAVE("chk", 3, &x, &y, &eb);
    EXPECT_EQ(eb.code, 0);
    struct stat st {};
    EXPECT_EQ(::stat((data() + "/snapshots/chk").c_str(), &st), 0);

    server(b).kill_now();
    DaExtCheckDb(b, &eb);
    EXPECT_EQ(eb.code, -1000);  // the call finds the server gone
    DaExtCheckDb(b, &eb);
    EXPECT_EQ(eb.code, -1002);
    EXPECT_EQ(eb.arg1, b);
    DaExtChangeDbRecords(b, 100, &eb);
    EXPECT_EQ(eb.code, -1002);
    EXPECT_EQ(DaExtGetDbTime(b), 0);
    EXPECT_GT(DaExtGetDbTime(a), 0);
}

// The check compares the records with the data file: a row removed behind
// the server's back is reported.
TEST_F(DbServices, CheckFindsDataFileOutOfStep) {
    start_data();
    ERRBLOCK eb{};
    DBCHK(&eb);
    ASSERT_EQ(eb.code, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data() + "/velquor34d.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM records WHERE id = 30", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    DBCHK(&eb);
    EXPECT_EQ(eb.code, -120);
    EXPECT_EQ(eb.arg1, 30);
    EXPECT_EQ(eb.arg2, 1);
}

// Capacities and task states are kept in the data directory: a restarted
// server still holds them.
TEST_F(DbServices, CapacityAndTasksSurviveRestart) {
    const int16_t a = start_data();
    ERRBLOCK eb{};
    const int32_t n = record_count();
    CHGDBRCS(n, &eb);
    ASSERT_EQ(eb.code, 0);
    ACTEXTSK(recid("T2"), 3, nullptr, &eb);
    ASSERT_EQ(eb.code, 0);
    server(a).stop();
    DaShutdown();
    ASSERT_EQ(DaInitialize(0), 1);
    start_data();
    EXPECT_EQ(create("TANKX").code, -122);
    int16_t pri = 0;
    GTACTPRI(recid("T2"), &pri, &eb);
    EXPECT_EQ(pri, 3);
}

// A damaged server's DBCHKNSAVE checks first and saves nothing.
TEST_F(DbServices, CheckAndSaveRefusesADamagedStore) {
    start_data({"--test-damage", "20"});
    ERRBLOCK eb{};
    int32_t x = -1, y = -1;
    DBCHKNSAVE("", 0, &x, &y, &eb);
    EXPECT_EQ(eb.code, -120);
    EXPECT_EQ(eb.arg1, 20);
    struct stat st {};
    EXPECT_NE(::stat((data() + "/snapshots/dbchknsave").c_str(), &st), 0);
    XTS t{};
    DBSAVETIME(&t);
    EXPECT_EQ(t.ts, -1);
}

// Record and word capacities: at and past their limits, and creations
// respect them afterwards; the explicit-index forms reach the given server.
TEST_F(DbServices, CapacitiesLimitLaterCreations) {
    const int16_t a = start(12, kPlant);
    const int16_t b = start(12, kPlant);
    ERRBLOCK eb{};
    DaSetDefaultServer(b, &eb);
    const int32_t n = record_count();
    DaExtChangeDbRecords(a, n - 1, &eb);
    EXPECT_EQ(eb.code, -3);
    EXPECT_EQ(eb.arg2, n);
    DaExtChangeDbRecords(a, 2097152, &eb);
    EXPECT_EQ(eb.code, -3);
    EXPECT_EQ(eb.arg2, 2097151);
    DaExtChangeDbRecords(a, n + 1, &eb);
    EXPECT_EQ(eb.code, 0);
    CHGDBRCS(2097151, &eb);  // b: the largest capacity is allowed
    EXPECT_EQ(eb.code, 0);

    DaSetDefaultServer(a, &eb);
    EXPECT_EQ(create("TANKA").code, 0);  // at the capacity
    ERRBLOCK full = create("TANKB");
    EXPECT_EQ(full.code, -122);
    EXPECT_EQ(full.arg1, 1);
    EXPECT_EQ(full.arg2, n + 1);
    CHGDBRCS(n + 2, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(create("TANKB").code, 0);

    // Words: a TankDef record holds one double (4 words).
    CHGDBWDS(0, &eb);
    EXPECT_EQ(eb.code, -3);
    const int32_t used = eb.arg2;
    EXPECT_GT(used, 0);
    CHGDBRCS(100, &eb);
    CHGDBWDS(used + 4, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(create("TANKC").code, 0);
    full = create("TANKD");
    EXPECT_EQ(full.code, -122);
    EXPECT_EQ(full.arg1, 2);
    EXPECT_EQ(full.arg2, used + 4);
    DaExtChangeDbWords(a, used + 3, &eb);
    EXPECT_EQ(eb.code, -3);
    EXPECT_EQ(eb.arg2, used + 4);
}

// A record file is a creation too: it loads only within the capacity.
TEST_F(DbServices, RecordFilesRespectTheCapacity) {
    start_data();
    ERRBLOCK eb{};
    const int32_t n = record_count();
    ASSERT_EQ(::mkdir(data().c_str(), 0750) == 0 || errno == EEXIST, true);
    dir.write("data/more.db", "definition TankDef\n    field LEVEL double history\nend\nrecord TANK7 TankDef\n    LEVEL = 1\nend\nrecord TANK8 TankDef\nend\n");
    CHGDBRCS(n + 1, &eb);
    ASSERT_EQ(eb.code, 0);
    int32_t added = 0;
    EXPECT_EQ(RecordLoad(0, "more.db", &added, 0, 0), -122);
    EXPECT_EQ(record_count(), n);  // all or nothing
    CHGDBRCS(n + 2, &eb);
    EXPECT_EQ(RecordLoad(0, "more.db", &added, 0, 0), 0);
    EXPECT_EQ(added, 2);
}

// External tasks: activation, identity, the record a task works on,
// priority, stop and kill; no task for other records.
TEST_F(DbServices, ExternalTaskStates) {
    const int16_t a = start(12, kPlant);
    const int32_t t1 = recid("T1"), t2 = recid("T2"), tank = recid("TANK1");
    ERRBLOCK eb{};
    int16_t before = -1;
    ACTEXTSK(t1, 5, &before, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(before, 0);
    ACTEXTSK(t2, 9, &before, &eb);
    int32_t num = 0, acts = 0;
    int16_t state = -1;
    EXTASKID(t1, &num, &acts, &state, &eb);
    EXPECT_EQ(num, 1);
    EXPECT_EQ(acts, 1);
    EXPECT_EQ(state, 1);
    ACTEXTSK(t1, 6, &before, &eb);
    EXPECT_EQ(before, 1);
    EXTASKID(t1, &num, &acts, &state, &eb);
    EXPECT_EQ(num, 1);
    EXPECT_EQ(acts, 2);
    int16_t pri = 0;
    GTACTPRI(t1, &pri, &eb);
    EXPECT_EQ(pri, 6);

    int32_t cur = tank, next = 0;
    EXTSKNOW(t1, &cur, &next, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(cur, 0);
    EXPECT_EQ(next, t2);  // the highest priority, with its server index
    EXPECT_EQ(DaGetServerIndex(next), a);
    cur = 0;
    EXTSKNOW(t1, &cur, &next, &eb);
    EXPECT_EQ(cur, tank);
    EXPECT_EQ(DaGetServerIndex(cur), a);

    TASKSTOP(t1, &eb);
    GTACTPRI(t1, &pri, &eb);
    EXPECT_EQ(pri, 0);
    EXTASKID(t1, &num, &acts, &state, &eb);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(ALLSTOP(0), 1);  // t2 was the one active
    EXPECT_EQ(TASKKILL(0, t1), 1);
    EXPECT_EQ(TASKKILL(0, t1), 0);  // killed already
    EXTASKID(t1, &num, &acts, &state, &eb);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(TASKKILL(1, 0), 1);  // t2
    EXPECT_EQ(ALLSTOP(1), 0);
    EXPECT_EQ(TASKKILL(0, tank), -123);
    EXPECT_EQ(TASKKILL(7, 0), -3);

    struct Bad {
        int32_t rec;
        int16_t value;
        int16_t code;
    };
    for (const Bad& c : {Bad{tank, 5, -123}, Bad{DaEmbedServerIndex(999, a), 5, -4}, Bad{t1, 0, -3},
                         Bad{t1, 256, -3}, Bad{DaEmbedServerIndex(10, int16_t(a + 5)), 5, -1001}}) {
        ACTEXTSK(c.rec, c.value, &before, &eb);
        EXPECT_EQ(eb.code, c.code) << c.rec << " " << c.value;
    }
    EXPECT_EQ(eb.arg1, a + 5);  // the record's own server index
}

// EXTSKNOW puts the server index back also when nothing could be sent.
TEST_F(DbServices, TaskNowKeepsServerIndexWhenServerIsDown) {
    const int16_t a = start(12, kPlant);
    const int32_t t1 = recid("T1");
    server(a).kill_now();
    ERRBLOCK eb{};
    int32_t cur = DaEmbedServerIndex(30, a), next = 5;
    EXTSKNOW(t1, &cur, &next, &eb);
    EXTSKNOW(t1, &cur, &next, &eb);
    EXPECT_EQ(eb.code, -1002);
    EXPECT_EQ(cur, DaEmbedServerIndex(30, a));
    EXPECT_EQ(next, 0);
}

// LOGMESS appends one line per message to the message log, the message
// text escaped onto its line; the two records must name the same server.
TEST_F(DbServices, MessageLogLines) {
    const int16_t a = start_data();
    const int32_t msg = recid("MSG1"), t1 = recid("T1"), text = ftag("MSG1", "TEXT");
    ERRBLOCK eb{};
    const char body[] = "pump 1\nFAKE error sender=X";
    CHBF2DB(msg, text, body, int16_t(sizeof body - 1), &eb);
    ASSERT_EQ(eb.code, 0);
    LOGMESS(msg, t1, text, 1, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(a, 186, "recid"), "20");  // sent without its server index
    LOGMESS(0, t1, 0, 42, &eb);
    EXPECT_EQ(eb.code, 0);
    const std::string log = read_file(data() + "/messages.log");
    std::vector<std::string> lines;
    for (size_t p = 0, q; (q = log.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(log.substr(p, q - p));
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_NE(lines[0].find(" warning sender=T1 record=MSG1 pump 1\\nFAKE error sender=X"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" message=42 sender=T1 record=-"), std::string::npos) << lines[1];

    // Server indexes: exactly equal, 0 does not stand for the default here.
    const std::string recorded_before = recorded(a, 186, "recid");
    LOGMESS(DaGetRecordId(msg), t1, text, 0, &eb);
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, 0);
    EXPECT_EQ(eb.arg2, a);
    LOGMESS(DaEmbedServerIndex(20, int16_t(a + 1)), t1, 0, 0, &eb);
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, a + 1);
    EXPECT_EQ(recorded(a, 186, "recid"), recorded_before);  // nothing sent
    LOGMESS(msg, DaEmbedServerIndex(77, a), 0, 0, &eb);
    EXPECT_EQ(eb.code, -4);
}

// A message log that is a link to a file outside is not written through;
// a log name outside the data directory stops the server at start.
TEST_F(DbServices, MessageLogStaysInTheDataDirectory) {
    const std::string outside = dir.write("outside.log", "keep\n");
    ASSERT_EQ(::mkdir(data().c_str(), 0750), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (data() + "/messages.log").c_str()), 0);
    start_data();
    ERRBLOCK eb{};
    LOGMESS(0, recid("T1"), 0, 0, &eb);
    EXPECT_EQ(eb.code, -64);
    EXPECT_EQ(read_file(outside), "keep\n");

    for (const char* bad : {"../x.log", "/tmp/x.log", "sub/x.log", ".x"}) {
        ServerProcess p;
        EXPECT_FALSE(p.start({"--data", data(), "--message-log", bad}, 5000)) << bad;
    }
    ServerProcess named;
    ASSERT_TRUE(named.start({"--loopback", "--db", dir.write("p.db", kPlant), "--data", dir.path + "/d2",
                             "--message-log", "ops.log"}));
    std::string line = "127.0.0.1 2 /PORT=" + std::to_string(named.port);
    const int16_t c = int16_t(DaAddServer(line.c_str(), &eb));
    ASSERT_GT(c, 1) << eb.code;
    LOGMESS(0, DaEmbedServerIndex(11, c), 0, 2, &eb);  // T2
    EXPECT_EQ(eb.code, 0);
    EXPECT_NE(read_file(dir.path + "/d2/ops.log").find(" error sender=T2 record=-"), std::string::npos);
}

// Repository defaults kept by the server, decoded into the caller's
// buffers cut to their capacity; the failover flag.
TEST_F(DbServices, RepositoryDefaultsAndFailoverFlag) {
    start(12, kPlant, {"--failover-cluster"});
    ERRBLOCK eb{};
    char b1[32], b2[32], b3[4];
    std::memset(b3, '#', sizeof b3);
    int32_t set = -1;
    EXPECT_EQ(GetReposDefaults(0, 32, b1, 32, b2, 3, b3, &set, &eb), 0);
    EXPECT_EQ(eb.code, 0);
    EXPECT_STREQ(b1, "DEFAULT");
    EXPECT_STREQ(b2, "repositories");
    EXPECT_EQ(std::string(b3, 4), "104#");  // cut to three bytes, nothing past them
    EXPECT_EQ(set, 0);
    EXPECT_EQ(SetReposDefaults(5, "PLANT", 4, "hist", 2, "64", &eb), 0);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(GetReposDefaults(0, 32, b1, 32, b2, 4, b3, &set, &eb), 0);
    EXPECT_STREQ(b1, "PLANT");
    EXPECT_STREQ(b2, "hist");
    EXPECT_STREQ(b3, "64");
    EXPECT_EQ(set, 1);
    EXPECT_EQ(GetReposDefaults(1, 32, b1, 0, nullptr, 0, nullptr, &set, &eb), 0);
    EXPECT_STREQ(b1, "DEFAULT");
    EXPECT_EQ(set, 0);
    EXPECT_EQ(SetReposDefaults(-1, "x", 0, "", 0, "", &eb), 1);
    EXPECT_EQ(eb.code, -3);
    EXPECT_EQ(GetReposDefaults(7, 32, b1, 32, b2, 4, b3, &set, &eb), 0);
    EXPECT_EQ(eb.code, -3);

    int32_t flag = 0;
    EXPECT_EQ(IsVQ34InFailoverCluster(&flag, &eb), 0);
    EXPECT_EQ(flag, 1);
}

}  // namespace
}  // namespace vq34test
