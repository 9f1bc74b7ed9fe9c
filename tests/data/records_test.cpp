// Record lifecycle, definitions, table look-up and record files against velquor34d.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "data_fixture.h"

namespace vq34test {
namespace {

// Two definitions and two TANKDEF records. XS and YS share the repeat area TBL, forming a table
// from 0, 10, 20 to 0, 100, 400. TANK1's PEER names TANK2, which keeps TANK2 in use, and LEVEL's
// format marks it as formatted.
const char* const kPlant = R"(
definition TANKDEF
    field LEVEL double format=8.2
    field COUNT long
    field PEER recid
    field XS double occurs=3 area=TBL
    field YS double area=TBL
end
definition OTHERDEF
    field LEVEL double
end
record TANK1 TANKDEF
    LEVEL = 12.5
    COUNT = 42
    PEER = TANK2
    XS[1] = 0
    XS[2] = 10
    XS[3] = 20
    YS[1] = 0
    YS[2] = 100
    YS[3] = 400
end
record TANK2 TANKDEF
    LEVEL = 3
end
)";

// Every Records test starts with kPlant loaded on server a at version 12, and a keeps that
// server's index.
class Records : public DataTest {
protected:
    int16_t a = 0;
    void SetUp() override {
        DataTest::SetUp();
        a = start(12, kPlant);
    }
    // Reads LEVEL of the named record using TANK1's field tag, which fits any TANKDEF record. The
    // result stays -1 if the read writes nothing.
    double level(const char* rec, ERRBLOCK* eb) {
        double v = -1;
        DB2DUBL(recid(rec), ftag("TANK1", "LEVEL"), &v, eb);
        return v;
    }
    // Returns 0 when DECODNAM reports any error, so a result of 0 means the name is gone.
    int32_t id_of(const char* name) {
        ERRBLOCK eb{};
        int32_t id = 0;
        DECODNAM(name, int16_t(strlen(name)), &id, &eb);
        return eb.code ? 0 : id;
    }
};

// Passes the name's own length, so names of any size, including empty and too long, reach
// CREATEREC as given.
void create(int32_t id, int32_t def, const std::string& name, ERRBLOCK* eb) {
    CREATEREC(id, def, name.c_str(), int16_t(name.size()), eb);
}

TEST_F(Records, CreateCopyDeleteWithTheirStatuses) {
    const int32_t def = recid("TANKDEF");
    // eb starts filled with 7s, so a success must overwrite the code with 0.
    ERRBLOCK eb{7, 7, 7};
    create(0, def, "TANK3", &eb);
    EXPECT_EQ(eb.code, 0);
    const int32_t t3 = id_of("TANK3");
    ASSERT_GT(t3, 0);
    EXPECT_EQ(DaGetServerIndex(t3), a);
    EXPECT_EQ(VALIDREC(t3), 1);
    EXPECT_EQ(VALFTREC(ftag("TANK1", "LEVEL"), t3), 1);
    ERRBLOCK rb{};
    EXPECT_EQ(level("TANK3", &rb), 0.0) << "a new record holds the defaults";
    EXPECT_EQ(rb.code, 0);

    // Name taken, wrong definition, unknown definition, bad names.
    create(0, def, "tank1", &eb);
    // Names are compared without regard to case, so "tank1" collides with TANK1, and arg1 gives
    // TANK1's bare number.
    EXPECT_EQ(eb.code, -61);
    EXPECT_EQ(eb.arg1, DaGetRecordId(recid("TANK1")));
    // A record given as the definition gives -6, an unknown definition -4, and an identifier
    // already in use -30.
    create(0, recid("TANK1"), "TANK9", &eb);
    EXPECT_EQ(eb.code, -6);
    create(0, DaEmbedServerIndex(99999, a), "TANK9", &eb);
    EXPECT_EQ(eb.code, -4);
    create(DaEmbedServerIndex(DaGetRecordId(t3), a), def, "TANK9", &eb);
    EXPECT_EQ(eb.code, -30) << "identifier in use";

    // Names at and past the length limit.
    const std::string name24(24, 'N'), name25(25, 'M');
    // 24 characters are accepted and 25 are refused with -63. A space inside the name and an empty
    // name are also refused with -63.
    create(0, def, name24, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_GT(id_of(name24.c_str()), 0);
    create(0, def, name25, &eb);
    EXPECT_EQ(eb.code, -63);
    create(0, def, "TWO WORDS", &eb);
    EXPECT_EQ(eb.code, -63);
    create(0, def, "", &eb);
    EXPECT_EQ(eb.code, -63);
    // A negative name length is refused in the client. The returned pointer is the caller's block,
    // and its code is DA_ARGUMENT_OUT_OF_RANGE.
    EXPECT_EQ(CREATERECORD(0, def, 1, 2, "T", -1, &eb), &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE) << "a negative name length is not sent";

    // Copy: values and repeat areas come along.
    EXPECT_EQ(COPYREC(0, recid("TANK1"), 0, "TANK4", 5, &eb), &eb);
    EXPECT_EQ(eb.code, 0);
    // The copy keeps LEVEL at 12.5 and the YS repeat-area occurrences, ending at 400.
    EXPECT_DOUBLE_EQ(level("TANK4", &rb), 12.5);
    double ys[3] = {};
    int16_t done = 0;
    RDBOCCS(recid("TANK4"), ftag("TANK1", "YS"), 1, 3, DA_DT_DOUBLE, ys, &done, &rb);
    EXPECT_EQ(rb.code, 0);
    EXPECT_EQ(ys[2], 400.0);
    // A copy to a name already taken gives -61, and a copy of an unknown source gives -4.
    COPYRECORD(0, recid("TANK1"), 0, 0, 0, "TANK4", 5, &eb);
    EXPECT_EQ(eb.code, -61);
    COPYREC(0, DaEmbedServerIndex(99999, a), 0, "TANK5", 5, &eb);
    EXPECT_EQ(eb.code, -4);

    // Delete: in use while a pointer or an instance names it.
    DELETREC(recid("TANK2"), &eb);
    // arg2 names the referring record, TANK1, as a bare number. The definition is refused too
    // while records use it, but the unreferenced copy TANK4 can be deleted.
    EXPECT_EQ(eb.code, -62) << "TANK1's PEER names TANK2";
    EXPECT_EQ(eb.arg2, DaGetRecordId(recid("TANK1")));
    DELETREC(def, &eb);
    EXPECT_EQ(eb.code, -62);
    DELETREC(recid("TANK4"), &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(id_of("TANK4"), 0);
    DELETREC(DaEmbedServerIndex(99999, a), &eb);
    EXPECT_EQ(eb.code, -4);
    EXPECT_EQ(eb.arg1, DaEmbedServerIndex(99999, a)) << "the unknown record comes back with its server index";
}

// An unusable record stays valid, but reads, writes and copies give -60 and leave the outputs
// untouched. Making it usable again shows that nothing was written.
TEST_F(Records, UnusableRecordRefusesReadsAndWrites) {
    const int32_t t1 = recid("TANK1");
    const int32_t lv = ftag("TANK1", "LEVEL");
    ERRBLOCK eb{};
    EXPECT_EQ(VALIDUSA(t1), 1);
    MAKUNUSA(t1, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(VALIDUSA(t1), 0);
    EXPECT_EQ(VALIDREC(t1), 1);
    double v = -1;
    DB2DUBL(t1, lv, &v, &eb);
    EXPECT_EQ(eb.code, -60);
    EXPECT_EQ(v, -1);
    DUBL2DB(t1, lv, 5.0, &eb);
    EXPECT_EQ(eb.code, -60);
    WDBASCII(t1, lv, "1", 1, 0, &eb);
    EXPECT_EQ(eb.code, -60);
    COPYREC(0, t1, 0, "TANKX", 5, &eb);
    EXPECT_EQ(eb.code, -60);
    MAKUSABL(t1, &eb);
    EXPECT_EQ(eb.code, 0);
    DB2DUBL(t1, lv, &v, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(v, 12.5) << "nothing was written while unusable";
    MAKUNUSA(recid("TANKDEF"), &eb);
    EXPECT_EQ(eb.code, -3) << "definitions stay usable";
}

TEST_F(Records, ChecksAndYesNoAnswers) {
    const int32_t t1 = recid("TANK1");
    const int32_t def = recid("TANKDEF");
    const int32_t other = recid("OTHERDEF");
    const int32_t lv = ftag("TANK1", "LEVEL");
    const int32_t cnt = ftag("TANK1", "COUNT");
    ERRBLOCK eb{};
    // Record 5000 is free on a, so CHKFREE gives 0 and VALIDFRE 1. TANK1 is taken, giving -30 and
    // 0.
    EXPECT_EQ(CHKFREE(DaEmbedServerIndex(5000, a), &eb)->code, 0);
    EXPECT_EQ(CHKFREE(t1, &eb)->code, -30);
    EXPECT_EQ(VALIDFRE(DaEmbedServerIndex(5000, a)), 1);
    EXPECT_EQ(VALIDFRE(t1), 0);
    EXPECT_EQ(VALIDDEF(def), 1);
    EXPECT_EQ(VALIDDEF(t1), 0);
    EXPECT_EQ(VALIDREC(DaEmbedServerIndex(5000, a)), 0);
    EXPECT_EQ(CHKFTREC(cnt, t1, &eb)->code, 0);
    EXPECT_EQ(CHKFTDEF(cnt, def, &eb)->code, 0);
    // COUNT is not a field of OTHERDEF, giving -7, and TANK1 is not a definition, giving -6. LEVEL
    // exists in both definitions, so VALFTDEF accepts it for OTHERDEF.
    EXPECT_EQ(CHKFTDEF(cnt, other, &eb)->code, -7);
    EXPECT_EQ(CHKFTDEF(cnt, t1, &eb)->code, -6);
    EXPECT_EQ(VALFTDEF(lv, other), 1);
    EXPECT_EQ(VALFTDEF(cnt, other), 0);
    EXPECT_EQ(VALDFREC(t1, def), 1);
    EXPECT_EQ(VALDFREC(t1, other), 0);
    // The record's bare number and the definition's indexed identifier do not match, so the answer
    // is 0.
    EXPECT_EQ(VALDFREC(DaGetRecordId(t1), def), 0) << "indexes compared as written";
    // A definition reports 24, the same length limit create enforces, and a record reports 0.
    EXPECT_EQ(NAMSZDEF(def), 24);
    EXPECT_EQ(NAMSZDEF(t1), 0);
    // NEWFLDNUM returns a number above the low 16 bits of every tag in the plant.
    const int32_t n = NEWFLDNUM();
    EXPECT_GT(n, 0);
    // Every tag of the plant has a lower number.
    EXPECT_GT(n, lv & 0xFFFF);
    EXPECT_GT(n, cnt & 0xFFFF);
}

// Linear between neighbouring points: x = 5 lies halfway from (0,0) to (10,100), giving 50; x = 15
// gives 100 + 0.5 × 300 = 250. Values outside the table take the end value, -1 giving 0 and 30
// giving 400, and x is never changed.
TEST_F(Records, TableLookUpInterpolatesLinearly) {
    const int32_t t1 = recid("TANK1");
    const int32_t xs = ftag("TANK1", "XS"), ys = ftag("TANK1", "YS");
    struct Case {
        float x, y;
    } cases[] = {{5, 50}, {15, 250}, {10, 100}, {-1, 0}, {30, 400}};
    for (const Case& c : cases) {
        float x = c.x, y = -7;
        ERRBLOCK eb{};
        TABLOOKUP(&x, t1, xs, ys, &y, &eb);
        EXPECT_EQ(eb.code, 0) << c.x;
        EXPECT_FLOAT_EQ(y, c.y) << c.x;
        EXPECT_EQ(x, c.x);
    }
    float x = 1, y = 9;
    ERRBLOCK eb{};
    // The output y keeps its 9 when the call fails.
    TABLOOKUP(&x, t1, xs, ftag("TANK1", "COUNT"), &y, &eb);
    EXPECT_EQ(eb.code, -25) << "COUNT is not in a repeat area";
    EXPECT_EQ(y, 9);
}

TEST_F(Records, FieldDefinitionCarriesTheServerIndex) {
    int16_t b = start(12, kPlant);
    // Both servers hold the same plant, so the bare numbers match and only the server index tells
    // the blocks apart.
    for (int16_t index : {a, b}) {
        SCOPED_TRACE(index);
        const int32_t t1 = DaEmbedServerIndex(DaGetRecordId(recid("TANK1")), index);
        const int32_t lv = ftag("TANK1", "LEVEL");
        unsigned char defn[120];
        std::memset(defn, 0xAB, sizeof defn);
        int16_t value = -1;
        ERRBLOCK eb{};
        // Words 0 and 1 of the block carry the record and its definition with the queried server's
        // index. Word 5 is the tag, word 6 the type, and value is set to 1.
        FIELDDEFNINFO(t1, lv, 0, defn, &value, &eb);
        ASSERT_EQ(eb.code, 0);
        int32_t w[10];
        std::memcpy(w, defn, sizeof w);
        EXPECT_EQ(w[0], t1);
        EXPECT_EQ(w[1], DaEmbedServerIndex(DaGetRecordId(recid("TANKDEF")), index));
        EXPECT_EQ(w[2], 0) << "a word of 0 is left as it is";
        EXPECT_EQ(w[5], lv);
        EXPECT_EQ(w[6], DA_DT_DOUBLE);
        EXPECT_EQ(value, 1);
    }
    // A failed call still gives the caller's identifiers the server index.
    unsigned char defn[120] = {};
    // Word 0 is set to the bare value 77 before a call that fails with -4. Afterwards it holds 77
    // with b's index.
    const int32_t raw = 77;
    std::memcpy(defn, &raw, 4);
    ERRBLOCK eb{};
    FIELDDEFNINFO(DaEmbedServerIndex(99999, b), ftag("TANK1", "LEVEL"), 0, defn, nullptr, &eb);
    EXPECT_EQ(eb.code, -4);
    int32_t w0;
    std::memcpy(&w0, defn, 4);
    EXPECT_EQ(w0, DaEmbedServerIndex(77, b));
}

TEST_F(Records, FieldInformationForOneAndManyFields) {
    const int32_t t1 = recid("TANK1");
    const int32_t lv = ftag("TANK1", "LEVEL"), xs = ftag("TANK1", "XS"), cnt = ftag("TANK1", "COUNT");
    int16_t type = 0, occs = 0, cap = -1;
    uint8_t repeated = 9, history = 9, formatted = 9, text = 9;
    ERRBLOCK eb{};
    // XS reports three double occurrences, repeated and unformatted, and LEVEL reports formatted.
    // Null output pointers are skipped, and the unknown tag 0x7FFF gives -7.
    FLDINFO(t1, xs, &type, &occs, &cap, &repeated, &history, &formatted, &text, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(type, DA_DT_DOUBLE);
    EXPECT_EQ(occs, 3);
    EXPECT_EQ(repeated, 1);
    EXPECT_EQ(formatted, 0);
    FIELDINFO(t1, lv, &type, &occs, nullptr, &repeated, nullptr, &formatted, &text, &eb);
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(text, 0);
    FLDINFO(t1, 0x7FFF, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &eb);
    EXPECT_EQ(eb.code, -7);

    int32_t tag = -1, ftype = -1;
    // FLDFT looks a field up by position: 2 gives COUNT as INT32, and 99 returns 0 with tag 0. A
    // server index that names no server returns 3.
    EXPECT_EQ(FLDFT(t1, 2, &tag, &ftype), 0);
    EXPECT_EQ(tag, cnt);
    EXPECT_EQ(ftype, DA_DT_INT32);
    EXPECT_EQ(FLDFT(t1, 99, &tag, &ftype), 0);
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(FLDFT(DaEmbedServerIndex(5, 77), 1, &tag, &ftype), 3) << "no such server";

    // The third pair uses TANK1's bare number and an unknown tag. It gets its own -7, and arg1
    // comes back with a's index because all pairs go to one server.
    const DA_RECID_PAIR pairs[3] = {{t1, lv}, {t1, cnt}, {DaGetRecordId(t1), 0x7FFF}};
    int16_t types[3] = {};
    ERRBLOCK ebs[3] = {};
    EXPECT_EQ(GETDATATYPES(3, pairs, types, ebs), 0);
    EXPECT_EQ(types[0], DA_DT_DOUBLE);
    EXPECT_EQ(types[1], DA_DT_INT32);
    EXPECT_EQ(ebs[2].code, -7);
    EXPECT_EQ(ebs[2].arg1, DaEmbedServerIndex(DaGetRecordId(t1), a)) << "finished as one frame";

    unsigned char defs[3][120];
    int16_t shorts[3] = {};
    // One 120-byte block per pair. Word 5 sits at byte 20, so defs[1] + 20 holds COUNT's tag.
    MFIELDDEFNINFO(3, pairs, nullptr, defs, shorts, ebs);
    EXPECT_EQ(ebs[0].code, 0);
    EXPECT_EQ(ebs[2].code, -7);
    int32_t w5;
    std::memcpy(&w5, defs[1] + 20, 4);
    EXPECT_EQ(w5, cnt);
    EXPECT_EQ(shorts[0], 1);

    uint8_t yes = 9;
    // FLDDEFLT gives 0 for TANK1's LEVEL, which the file set, and 1 for TANK2's COUNT, which the
    // file never gave.
    FLDDEFLT(t1, lv, &yes, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(yes, 0) << "set by the file";
    FLDDEFLT(recid("TANK2"), cnt, &yes, &eb);
    EXPECT_EQ(yes, 1);
    // FLDSAME matches "level " to LEVEL despite case and the trailing space, and a length of -1 is
    // refused in the client.
    FLDSAME(t1, lv, "level ", 6, &yes, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(yes, 1);
    FLDSAME(t1, lv, "COUNT", 5, &yes, &eb);
    EXPECT_EQ(yes, 0);
    FLDSAME(t1, lv, "X", -1, &yes, &eb);
    EXPECT_EQ(eb.code, DA_ARGUMENT_OUT_OF_RANGE);
    // Two TANKDEF records give 1, a record against a definition gives 0, and records on different
    // servers give -2.
    EXPECT_EQ(CHKCONDS(t1, recid("TANK2"), 0, 0), 1);
    EXPECT_EQ(CHKCONDS(t1, recid("TANKDEF"), 0, 0), 0);

    int16_t b = start(12, kPlant);
    EXPECT_EQ(CHKCONDS(t1, DaEmbedServerIndex(DaGetRecordId(recid("TANK2")), b), 0, 0), -2);
    // Pairs on two servers are refused as a whole: -1003 with arg1 a and arg2 b, every block set,
    // and no call 298 reaches b.
    const DA_RECID_PAIR mixed[2] = {{t1, lv}, {DaEmbedServerIndex(DaGetRecordId(t1), b), lv}};
    EXPECT_EQ(GETDATATYPES(2, mixed, types, ebs), -1003);
    EXPECT_EQ(ebs[0].arg1, a);
    EXPECT_EQ(ebs[0].arg2, b);
    MFIELDDEFNINFO(2, mixed, nullptr, defs, shorts, ebs);
    EXPECT_EQ(ebs[0].code, -1003);
    EXPECT_EQ(ebs[1].code, -1003);
    for (int p : procs(b)) EXPECT_NE(p, 298);
}

TEST_F(Records, RecordsOnTwoServersAreRefusedBeforeAnyCall) {
    int16_t b = start(12, kPlant);
    const int32_t def_a = DaEmbedServerIndex(DaGetRecordId(recid("TANKDEF")), a);
    ERRBLOCK eb{};
    create(DaEmbedServerIndex(0, b), def_a, "TANKZ", &eb);
    // The record identifier 0 names no server: the default (a) is chosen, so
    // take an identifier that does name server b.
    create(DaEmbedServerIndex(4000, b), def_a, "TANKZ", &eb);
    // arg1 is the new record's server, b, and arg2 the definition's server, a.
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, b);
    EXPECT_EQ(eb.arg2, a);
    // A copy whose target and source lie on different servers gets -1003, and no call 127 reaches
    // b.
    COPYREC(DaEmbedServerIndex(4000, b), DaEmbedServerIndex(DaGetRecordId(recid("TANK1")), a), 0, "TANKZ", 5, &eb);
    EXPECT_EQ(eb.code, -1003);
    for (int p : procs(b)) EXPECT_NE(p, 127) << "nothing reached server b";
    // A second identifier of index 0 takes the first's server.
    COPYREC(DaEmbedServerIndex(4000, b), DaGetRecordId(recid("TANK1")), 0, "TANKZ", 5, &eb);
    // The copy is made on b, and call 112 recorded the source as TANK1's bare number.
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(recorded(b, 112, "other"), std::to_string(DaGetRecordId(recid("TANK1"))));
    // The copy on b is not matched against a's definition, so the answer is 0.
    EXPECT_EQ(VALDFREC(DaEmbedServerIndex(DaGetRecordId(recid("TANK1")), b), def_a), 0);
    int32_t ids[2] = {DaEmbedServerIndex(DaGetRecordId(recid("TANK1")), a),
                      DaEmbedServerIndex(DaGetRecordId(recid("TANK1")), b)};
    int32_t value = 0;
    // A list whose two identifiers lie on different servers gives -1003. With a count of 0 the
    // call returns -1001.
    EXPECT_EQ(RecordSave(0, "x.db", &value, 0, 0, 2, ids, 0, 0, 0, 0), -1003);
    EXPECT_EQ(RecordSave(0, "x.db", &value, 0, 0, 0, ids, 0, 0, 0, 0), -1001);
}

TEST_F(Records, ServerDownGivesTheCannotBeMadeResults) {
    const int32_t t1 = recid("TANK1");
    const int32_t def = recid("TANKDEF");
    const int32_t lv = ftag("TANK1", "LEVEL");
    // The first call after the kill finds the lost connection, which is why either code is
    // accepted. Every call after it gives DA_SERVER_DOWN with arg1 a, and the yes/no queries give
    // 0.
    server(a).kill_now();
    ERRBLOCK eb{};
    DELETREC(t1, &eb);  // finds the connection lost
    EXPECT_TRUE(eb.code == DA_RPC_ERROR || eb.code == DA_SERVER_DOWN) << eb.code;
    create(0, def, "TANK7", &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, a);
    EXPECT_EQ(MAKUNUSA(t1, &eb)->code, DA_SERVER_DOWN);
    EXPECT_EQ(VALIDREC(t1), 0);
    EXPECT_EQ(VALIDDEF(def), 0);
    EXPECT_EQ(NAMSZDEF(def), 0);
    EXPECT_EQ(NEWFLDNUM(), 0);
    EXPECT_EQ(RecLoad(0, "x.db"), DA_SERVER_DOWN);
    int32_t value = 5;
    EXPECT_EQ(RecordLoad(0, "x.db", &value, 0, 0), DA_SERVER_DOWN);
    unsigned char defn[120] = {};
    FIELDDEFNINFO(t1, lv, 0, defn, nullptr, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
}

// Record files live under the data directory only.
class RecordFiles : public DataTest {
protected:
    std::string data;
    int16_t a = 0;
    void SetUp() override {
        DataTest::SetUp();
        // The data directory is created under the fixture's temporary directory and passed to the
        // server with --data.
        data = dir.path + "/data";
        ASSERT_EQ(mkdir(data.c_str(), 0750), 0);
        a = start(12, kPlant, {"--data", data});
    }
    // lstat looks at a link itself, so a path counts as existing even when it is a link.
    bool exists(const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0;
    }
};

TEST_F(RecordFiles, SaveAndLoadRoundTrip) {
    int32_t ids[2] = {recid("TANK1"), recid("TANK2")};
    int32_t value = 0;
    // value comes back as the number of records saved, and the file holds TANK1's definition line.
    ASSERT_EQ(RecordSave(0, "tanks.db", &value, 0, 0, 2, ids, 0, 0, 0, 0), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ids[0], recid("TANK1")) << "the list keeps its server indexes";
    const std::string text = read_file(data + "/tanks.db");
    EXPECT_NE(text.find("record TANK1 TANKDEF"), std::string::npos) << text;

    // A pointer to a record that is not saved is refused.
    int32_t only1[1] = {recid("TANK1")};
    // TANK1 alone is refused with -28, because its PEER names TANK2, which is not in the file.
    EXPECT_EQ(RecordSave(0, "one.db", &value, 0, 0, 1, only1, 0, 0, 0, 0), -28);

    ERRBLOCK eb{};
    // TANK1 is deleted first so that its PEER no longer holds TANK2. Swapping the two deletes
    // would make TANK2's give -62. The 99.0 write comes after the save, so it is lost.
    DUBL2DB(recid("TANK1"), ftag("TANK1", "LEVEL"), 99.0, &eb);
    DELETREC(recid("TANK1"), &eb);
    ASSERT_EQ(eb.code, 0);
    DELETREC(recid("TANK2"), &eb);
    ASSERT_EQ(eb.code, 0);
    value = 0;
    ASSERT_EQ(RecordLoad(0, "tanks.db", &value, 0, 0), 0);
    EXPECT_EQ(value, 2);
    double v = 0;
    DB2DUBL(recid("TANK1"), ftag("TANK1", "LEVEL"), &v, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(v, 12.5);
    int32_t peer = 0;
    DB2REID(recid("TANK1"), ftag("TANK1", "PEER"), &peer, &eb);
    // After the load, PEER resolves back to TANK2's identifier.
    EXPECT_EQ(peer, recid("TANK2"));
    // Loading again: the names are taken, nothing is added.
    EXPECT_EQ(RecLoad(0, "tanks.db"), -61);
}

TEST_F(RecordFiles, NamesThatEscapeTheDataDirectoryAreRefused) {
    // The names refused cover a relative climb, absolute paths, a link to a file outside, a climb
    // through a folder, a link to a directory outside, and the empty name.
    const std::string outside = dir.write("outside.db", "record EVIL TANKDEF\nend\n");
    ASSERT_EQ(symlink(outside.c_str(), (data + "/link.db").c_str()), 0);
    ASSERT_EQ(mkdir((data + "/sub").c_str(), 0750), 0);
    ASSERT_EQ(symlink(dir.path.c_str(), (data + "/up").c_str()), 0);
    const char* names[] = {"../outside.db", "/etc/passwd", outside.c_str(), "link.db", "sub/../../outside.db",
                           "up/outside.db", ""};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        int32_t value = 0;
        EXPECT_EQ(RecordLoad(0, n, &value, 0, 0), -64);
        EXPECT_EQ(RecLoad(0, n), -64);
    }
    ERRBLOCK eb{};
    int32_t id = 0;
    DECODNAM("EVIL", 4, &id, &eb);
    // EVIL would exist if any of the loads had read outside.db.
    EXPECT_NE(eb.code, 0) << "nothing was loaded";
    int32_t ids[1] = {recid("TANK2")};
    int32_t value = 0;
    const std::string target = dir.path + "/written.db";
    for (const char* n : {"../written.db", target.c_str(), "up/written.db"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(RecordSave(0, n, &value, 0, 0, 1, ids, 0, 0, 0, 0), -64);
    }
    // out.db is a link to a path outside that does not exist yet, so saving through it must also
    // give -64 and create nothing.
    ASSERT_EQ(symlink(target.c_str(), (data + "/out.db").c_str()), 0);
    EXPECT_EQ(RecordSave(0, "out.db", &value, 0, 0, 1, ids, 0, 0, 0, 0), -64);
    EXPECT_FALSE(exists(target)) << "nothing was written outside";
    EXPECT_EQ(RecordSave(0, "sub/ok.db", &value, 0, 0, 1, ids, 0, 0, 0, 0), 0) << "a folder inside is fine";
}

TEST_F(RecordFiles, MalformedFileIsRefusedWithItsLineAndChangesNothing) {
    const std::string bad =
        "definition NEWDEF\n    field A double\nend\nrecord GOOD NEWDEF\n    A = 1\nend\nrecord BAD NEWDEF\n"
        "    A = abc\nend\n";
    {
        FILE* f = fopen((data + "/bad.db").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(bad.c_str(), f);
        fclose(f);
    }
    int32_t value = 0;
    EXPECT_EQ(RecordLoad(0, "bad.db", &value, 0, 0), -66);
    EXPECT_EQ(value, 8) << "the line of the bad value";
    ERRBLOCK eb{};
    int32_t id = 0;
    DECODNAM("GOOD", 4, &id, &eb);
    // The load is all or nothing: neither the good record nor the new definition that come before
    // the bad line are added.
    EXPECT_NE(eb.code, 0) << "the good record of the file was not added either";
    DECODNAM("NEWDEF", 6, &id, &eb);
    EXPECT_NE(eb.code, 0);
    // A missing file gives -67.
    EXPECT_EQ(RecordLoad(0, "missing.db", &value, 0, 0), -67);
}

TEST_F(RecordFiles, CreatedWrittenSavedRecordsSurviveARestart) {
    const int32_t def = recid("TANKDEF");
    const int32_t lv = ftag("TANK1", "LEVEL");
    ERRBLOCK eb{};
    create(0, def, "TANK3", &eb);
    ASSERT_EQ(eb.code, 0);
    const int32_t t3 = recid("TANK3");
    DUBL2DB(t3, lv, 7.25, &eb);
    ASSERT_EQ(eb.code, 0);
    WDBASCII(t3, ftag("TANK1", "COUNT"), "17", 2, 0, &eb);
    ASSERT_EQ(eb.code, 0);
    COPYREC(0, t3, 0, "TANK4", 5, &eb);
    ASSERT_EQ(eb.code, 0);
    DELETREC(recid("TANK4"), &eb);
    ASSERT_EQ(eb.code, 0);
    int32_t ids[1] = {t3};
    int32_t value = 0;
    ASSERT_EQ(RecordSave(0, "t3.db", &value, 0, 0, 1, ids, 0, 0, 0, 0), 0);
    // Each change is of a kind meant to survive the restart: a create, two writes, a copy deleted
    // again, a saved file, repeat area 1 grown to 4, and TANK2 made unusable.
    CHFLINDX(t3, 1, 4, &eb);
    ASSERT_EQ(eb.code, 0);
    MAKUNUSA(recid("TANK2"), &eb);
    ASSERT_EQ(eb.code, 0);

    ASSERT_EQ(server(a).stop(), 0);
    const int16_t b = start(12, "", {"--data", data});  // the data directory's store, not the demonstration
    ASSERT_GT(b, 0);
    ERRBLOCK sel{};
    // After a has stopped, b is made the default server.
    DaSetDefaultServer(b, &sel);
    const int32_t back = DaEmbedServerIndex(DaGetRecordId(t3), b);
    double v = 0;
    DB2DUBL(back, lv, &v, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(v, 7.25);
    int32_t n = 0;
    DB2LONG(back, ftag("TANK1", "COUNT"), &n, &eb);
    EXPECT_EQ(n, 17);
    int16_t type = 0, occs = 0;
    FLDINFO(back, ftag("TANK1", "XS"), &type, &occs, nullptr, nullptr, nullptr, nullptr, nullptr, &eb);
    // XS shows the 4 occurrences set by CHFLINDX.
    EXPECT_EQ(occs, 4);
    int32_t id = 0;
    DECODNAM("TANK4", 5, &id, &eb);
    EXPECT_NE(eb.code, 0) << "the deleted copy stays deleted";
    const int32_t t2 = DaEmbedServerIndex(DaGetRecordId(recid("TANK2")), b);
    EXPECT_EQ(VALIDREC(t2), 1);
    EXPECT_EQ(VALIDUSA(t2), 0) << "the unusable flag is kept";
    DB2DUBL(t2, lv, &v, &eb);
    EXPECT_EQ(eb.code, -60);

    // The saved file loads back on the restarted server.
    DELETREC(back, &eb);
    ASSERT_EQ(eb.code, 0);
    value = 0;
    EXPECT_EQ(RecordLoad(0, "t3.db", &value, 0, 0), 0);
    EXPECT_EQ(value, 1);
    v = 0;
    DB2DUBL(back, lv, &v, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(v, 7.25);
}

TEST_F(Records, FilesNeedADataDirectory) {
    int32_t value = 0;
    // This fixture was started without --data, so record files give -65.
    EXPECT_EQ(RecordLoad(0, "tanks.db", &value, 0, 0), -65);
}

TEST_F(Records, FieldPairsReferrersAndRepeatAreaCounts) {
    const int32_t t1 = recid("TANK1"), t2 = recid("TANK2");
    const int32_t lv = ftag("TANK1", "LEVEL"), cnt = ftag("TANK1", "COUNT"), xs = ftag("TANK1", "XS");
    ERRBLOCK eb{7, 7, 7};
    // CHK2FREC returns its code and also writes it to the block. An unknown second tag gives -7
    // with arg2 the tag, and the block pointer may be null.
    EXPECT_EQ(CHK2FREC(lv, cnt, t1, &eb), 0);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(CHK2FREC(lv, 0x7FFF, t1, &eb), -7);
    EXPECT_EQ(eb.arg2, 0x7FFF);
    EXPECT_EQ(CHK2FREC(lv, cnt, DaEmbedServerIndex(99999, a), nullptr), -4) << "no error block needed";

    // The records whose pointers name TANK2, one per call: only TANK1.
    int32_t found = -1;
    // Starts from 0, then passes back the record found to go on. When no referrers are left, found
    // becomes 0.
    CHFLNAME(0, t2, &found, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(found, t1) << "with the server index";
    CHFLNAME(found, t2, &found, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(found, 0);
    CHFLNAME(0, DaEmbedServerIndex(99999, a), &found, &eb);
    EXPECT_EQ(eb.code, -4);

    // Repeat area 1 (XS, YS) grows with blank occurrences and shrinks from the end.
    auto occurrences = [&] {
        int16_t type = 0, occs = 0;
        ERRBLOCK e{};
        FLDINFO(t1, xs, &type, &occs, nullptr, nullptr, nullptr, nullptr, nullptr, &e);
        return occs;
    };
    // CHFLINDX returns the block it was given. Growing area 1 to 5 keeps YS's three values and
    // adds blank 0.0 occurrences.
    EXPECT_EQ(CHFLINDX(t1, 1, 5, &eb), &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(occurrences(), 5);
    double ys[5] = {-1, -1, -1, -1, -1};
    int16_t done = 0;
    RDBOCCS(t1, ftag("TANK1", "YS"), 1, 5, DA_DT_DOUBLE, ys, &done, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(ys[2], 400.0);
    EXPECT_EQ(ys[4], 0.0);
    // After shrinking to 2, x = 15 lies past the last x of 10, so the look-up takes the end value,
    // 100.
    CHFLINDX(t1, 1, 2, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(occurrences(), 2);
    float x = 15, y = 0;
    TABLOOKUP(&x, t1, xs, ftag("TANK1", "YS"), &y, &eb);
    EXPECT_FLOAT_EQ(y, 100) << "the table ends at its second entry";
    struct Bad {
        int32_t rec;
        int16_t area, count, code;
    } bad[] = {{t1, 2, 1, -25}, {t1, 0, 1, -25}, {t1, 1, -1, -3}, {recid("TANKDEF"), 1, 1, -25},
               {DaEmbedServerIndex(99999, a), 1, 1, -4}};
    for (const Bad& b : bad) {
        CHFLINDX(b.rec, b.area, b.count, &eb);
        EXPECT_EQ(eb.code, b.code) << b.area << " " << b.count;
    }
    MAKUNUSA(t1, &eb);
    // An unusable record cannot be resized, giving -60.
    CHFLINDX(t1, 1, 3, &eb);
    EXPECT_EQ(eb.code, -60);
}

TEST_F(Records, ServerParametersAndSizes) {
    int32_t fmt = -1, off = -1;
    // Both settings start at 0. Format 3 and offset -60 are accepted, format 6 and offset 5000 are
    // refused with -3, and the refused calls leave the accepted values in place.
    DB2TPARM(&fmt, &off);
    EXPECT_EQ(fmt, 0);
    EXPECT_EQ(off, 0);
    ERRBLOCK eb{7, 7, 7};
    DFORM2DB(3, &eb);
    EXPECT_EQ(eb.code, 0);
    TSOFF2DB(-60, &eb);
    EXPECT_EQ(eb.code, 0);
    DFORM2DB(6, &eb);
    EXPECT_EQ(eb.code, -3);
    TSOFF2DB(5000, &eb);
    EXPECT_EQ(eb.code, -3);
    DB2TPARM(&fmt, &off);
    EXPECT_EQ(fmt, 3);
    EXPECT_EQ(off, -60);

    int32_t sizes[11];
    std::fill(std::begin(sizes), std::end(sizes), -1);
    // DB2SIZEP fills 11 integers. One create raises sizes[1] by 1, and making TANK1 unusable
    // lowers sizes[10] by 1 and sets sizes[9] to 1.
    DB2SIZEP(sizes);
    EXPECT_EQ(sizes[0], 2097151);
    EXPECT_EQ(sizes[1], 5) << "DefinitionDef, two definitions, two tanks";
    EXPECT_EQ(sizes[3], 3);
    EXPECT_EQ(sizes[5], 24);
    EXPECT_EQ(sizes[9], 0);
    create(0, recid("TANKDEF"), "TANK3", &eb);
    MAKUNUSA(recid("TANK1"), &eb);
    int32_t after[11] = {};
    DB2SIZEP(after);
    EXPECT_EQ(after[1], sizes[1] + 1);
    EXPECT_EQ(after[10], sizes[10] - 1);
    EXPECT_EQ(after[9], 1);

    // Server down: the outputs are left alone.
    const int32_t t1 = recid("TANK1"), t2 = recid("TANK2"), t3 = recid("TANK3");
    server(a).kill_now();
    // Once the lost connection is found, DB2TPARM and DB2SIZEP leave their outputs at 77 and
    // record DA_SERVER_DOWN as the last error.
    DELETREC(t3, &eb);  // finds the connection lost
    fmt = off = 77;
    DB2TPARM(&fmt, &off);
    EXPECT_EQ(fmt, 77);
    EXPECT_EQ(off, 77);
    EXPECT_EQ(DaGetLastError(), DA_SERVER_DOWN);
    after[1] = 77;
    DB2SIZEP(after);
    EXPECT_EQ(after[1], 77);
    DFORM2DB(1, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(eb.arg1, a);
    EXPECT_EQ(CHK2FREC(1, 2, t1, &eb), DA_SERVER_DOWN);
    CHFLINDX(t1, 1, 1, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    // CHFLNAME: the value behind the pointer gets the server index on this path too.
    int32_t found = 123;
    // The value behind the pointer is 123 and comes back as 123 with a's index.
    CHFLNAME(t1, t2, &found, &eb);
    EXPECT_EQ(eb.code, DA_SERVER_DOWN);
    EXPECT_EQ(found, DaEmbedServerIndex(123, a));
}

TEST_F(Records, ReferrerOfARecordOnAnotherServerIsRefusedBeforeAnyCall) {
    const int16_t b = start(12, kPlant);
    const int32_t t1b = DaEmbedServerIndex(DaGetRecordId(recid("TANK1")), b);
    const int32_t t2a = DaEmbedServerIndex(DaGetRecordId(recid("TANK2")), a);
    int32_t found = 55;
    ERRBLOCK eb{};
    // The referrer's server, b, and the named record's server, a, differ, so the call gives -1003
    // with arg1 b and arg2 a, and found is left alone.
    CHFLNAME(t1b, t2a, &found, &eb);
    EXPECT_EQ(eb.code, -1003);
    EXPECT_EQ(eb.arg1, b);
    EXPECT_EQ(eb.arg2, a);
    EXPECT_EQ(found, 55) << "nothing stored on this path";
    // A second record of index 0 is taken on the first's server.
    CHFLNAME(DaEmbedServerIndex(0, b), DaGetRecordId(t2a), &found, &eb);
    EXPECT_EQ(eb.code, 0);
    EXPECT_EQ(found, t1b);
    for (int p : procs(a)) EXPECT_NE(p, 109);
}

}  // namespace
}  // namespace vq34test
