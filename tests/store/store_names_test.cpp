// Names, field tags, definitions, field lists and moving a record.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "store/store.h"

using namespace vq34::store;

namespace {

// Checks the Store's lookup side on a plant of two definitions and three records. It tests record
// names both ways with case, blank and trailing-NUL tolerance, field tags with occurrence
// suffixes, "record field" texts, definitions and field lists. It also moves a record and its
// definition to new identifiers and checks the pointers that refer to them. Finally it bounds
// every status message's length and runs reads and writes of one field from four threads at once.
const char* kDb = R"(
definition PumpDef id=20
    field SPEED    long
    field TANK     recid
    field FLOW     recft
    field NOTES    char(10) occurs=3
end
definition TankDef id=21 long="Tank definition"
    field LEVEL    double
end
record TK1 TankDef id=100 long="Tank one north"
end
record P1 PumpDef id=200 long="Pump one"
    TANK = TK1
    FLOW = "TK1 LEVEL"
end
record P2 PumpDef id=201
    TANK = TK1
end
)";

// Each test gets its own Store loaded from kDb in SetUp; a failed ASSERT there stops the test
// before its body runs.
struct NamesFixture : ::testing::Test {
    Store s;
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(s.load_text(kDb, "names.db", &err)) << err;
    }
};

TEST_F(NamesFixture, RecordNamesLookUpBothWays) {
    // find_record ignores case, leading and trailing blanks and trailing NULs. A prefix such as
    // "TK" does not match, and empty or all-blank text gives -1. DefinitionDef has identifier 1.
    const struct {
        std::string name;
        int32_t id;
    } cases[] = {
        {"TK1", 100},           {"tk1", 100},          {"Tank one north", 100}, {"TANK ONE NORTH  ", 100},
        {std::string("P1\0\0", 4), 200}, {"  P2", 201}, {"PumpDef", 20},        {"Tank definition", 21},
        {"DefinitionDef", 1},   {"TK", -1},            {"", -1},                {"   ", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(s.find_record(c.name), c.id) << "'" << c.name << "'";
    std::string sn, ln;
    ASSERT_TRUE(s.record_names(100, &sn, &ln));
    EXPECT_EQ(sn, "TK1");
    EXPECT_EQ(ln, "Tank one north");
    ASSERT_TRUE(s.record_names(201, &sn, &ln));
    // Record 201 has no long= text, so the long name returned is the short name.
    EXPECT_EQ(ln, "P2");  // no long name: the short one
    // An identifier that is not in use gives false.
    EXPECT_FALSE(s.record_names(555, &sn, &ln));
}

TEST_F(NamesFixture, FieldTagsAreOpaquePositiveAndNamedBack) {
    int32_t speed = s.find_field_tag("SPEED");
    // Field names are looked up without case; tags are positive and distinct for different fields.
    int32_t level = s.find_field_tag("level");
    EXPECT_GT(speed, 0);
    EXPECT_GT(level, 0);
    EXPECT_NE(speed, level);
    EXPECT_EQ(s.field_tag_name(speed), "SPEED");
    // An occurrence number after the name selects an occurrence.
    int32_t n2 = s.find_field_tag("NOTES 2");
    // ft_field and ft_occ split a tag into its field and occurrence parts; naming the tag back
    // drops the occurrence.
    EXPECT_EQ(ft_field(n2), ft_field(s.find_field_tag("NOTES")));
    EXPECT_EQ(ft_occ(n2), 2);
    EXPECT_EQ(s.field_tag_name(n2), "NOTES");
    // Each of these gives tag 0: an unknown field, occurrence 0, a non-numeric or out-of-range
    // occurrence, empty text, and an extra word.
    for (const char* bad : {"NOPE", "NOTES 0", "NOTES x", "NOTES 40000", "", "SPEED 1 2"})
        EXPECT_EQ(s.find_field_tag(bad), 0) << bad;
    EXPECT_EQ(s.field_tag_name(0), "");
    // An unused tag such as 0x7FFF names back as empty text, like tag 0.
    EXPECT_EQ(s.field_tag_name(0x7FFF), "");
}

TEST_F(NamesFixture, RecordAndFieldTexts) {
    const int32_t level = s.find_field_tag("LEVEL"), notes = s.find_field_tag("NOTES"),
                  speed = s.find_field_tag("SPEED");
    // Each case gives the expected status and outputs. "P1 FLOW SPEED" shows that a name after the
    // recft field FLOW comes back as ft2. "TK1 SPEED" gives kNoField because TankDef lacks SPEED,
    // while an unknown record or field name, or no field at all, gives kNameNotFound.
    struct Case {
        const char* text;
        int16_t code;
        int32_t id, ft, ft2;
    } cases[] = {
        {"TK1 LEVEL", 0, 100, level, 0},
        {"Tank one north LEVEL", 0, 100, level, 0},
        {"P1 NOTES 3", 0, 200, ft_make(ft_field(notes), 3), 0},
        {"P1 FLOW SPEED", 0, 200, s.find_field_tag("FLOW"), speed},
        {"TK1 SPEED", kNoField, 0, 0, 0},
        {"NOBODY LEVEL", kNameNotFound, 0, 0, 0},
        {"TK1", kNameNotFound, 0, 0, 0},
        {"TK1 NOSUCH", kNameNotFound, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ft2 starts at -1, so the expected 0 shows decode_record_field writes it even when there
        // is no second tag.
        int32_t id = 0, ft = 0, ft2 = -1;
        ERRBLOCK e = s.decode_record_field(c.text, &id, &ft, &ft2);
        EXPECT_EQ(e.code, c.code);
        // On failure only the code is checked.
        if (c.code) continue;
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(ft, c.ft);
        EXPECT_EQ(ft2, c.ft2);
    }
    EXPECT_EQ(s.check_field(100, level).code, 0);
    // check_field refuses a field the record's definition lacks, and occurrence 4 of NOTES, which
    // has occurs=3.
    EXPECT_EQ(s.check_field(100, speed).code, kNoField);
    EXPECT_EQ(s.check_field(200, ft_make(ft_field(notes), 4)).code, kOccRange);
}

TEST_F(NamesFixture, DefinitionsAndFieldLists) {
    EXPECT_EQ(s.definition_of(200), 20);
    EXPECT_EQ(s.definition_of(20), kDefinitionDefId);
    EXPECT_EQ(s.definition_of(kDefinitionDefId), kDefinitionDefId);
    // An unknown identifier has definition 0; DefinitionDef is its own definition.
    EXPECT_EQ(s.definition_of(999), 0);
    EXPECT_EQ(s.max_record_id(), 201);
    std::vector<FieldInfo> f;
    ASSERT_EQ(s.fields_of(200, f).code, 0);
    // fields_of lists fields in declaration order. The types match the declarations: SPEED long is
    // -4, FLOW recft is -2, and NOTES char(10) is 10 with three occurrences.
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].name, "SPEED");
    EXPECT_EQ(f[0].type, -4);
    EXPECT_EQ(f[2].type, -2);
    EXPECT_EQ(f[3].name, "NOTES");
    EXPECT_EQ(f[3].type, 10);
    EXPECT_TRUE(f[3].repeated);
    EXPECT_EQ(f[3].occurrences, 3);
    // The definition record lists the same fields.
    std::vector<FieldInfo> g;
    ASSERT_EQ(s.fields_of(20, g).code, 0);
    EXPECT_EQ(g.size(), 4u);
    EXPECT_EQ(s.fields_of(999, g).code, kNoRecord);
}

TEST_F(NamesFixture, MovingARecordMovesThePointersToIt) {
    // Moving TK1 from 100 to 150 rewrites the recid field TANK and the record part of the recft
    // field FLOW in P1 that named it.
    ERRBLOCK e = s.change_record_id(100, 150);
    ASSERT_EQ(e.code, 0);
    EXPECT_EQ(s.find_record("TK1"), 150);
    EXPECT_FALSE(s.record_exists(100));
    Value v;
    v.type = -1;
    ASSERT_EQ(s.read({200, s.find_field_tag("TANK")}, v).code, 0);
    EXPECT_EQ(v.i, 150);
    v = Value{};
    v.type = -2;
    ASSERT_EQ(s.read({200, s.find_field_tag("FLOW")}, v).code, 0);
    EXPECT_EQ(v.i, 150);
    // Moving a definition keeps its records' definition.
    ASSERT_EQ(s.change_record_id(20, 30).code, 0);
    EXPECT_EQ(s.definition_of(200), 30);
    v = Value{};
    v.type = -4;
    EXPECT_EQ(s.read({200, s.find_field_tag("SPEED")}, v).code, 0);
    // Refusals.
    e = s.change_record_id(200, 201);
    // A taken target is refused with kIdInUse and the taken identifier in arg1.
    EXPECT_EQ(e.code, kIdInUse);
    EXPECT_EQ(e.arg1, 201);
    EXPECT_EQ(s.change_record_id(555, 556).code, kNoRecord);
    // 0, 1 << 21 and a move of DefinitionDef are refused as out of range.
    EXPECT_EQ(s.change_record_id(200, 0).code, kArgRange);
    EXPECT_EQ(s.change_record_id(200, 1 << 21).code, kArgRange);
    EXPECT_EQ(s.change_record_id(kDefinitionDefId, 5).code, kArgRange);
}

TEST_F(NamesFixture, StatusTextsFitAMessage) {
    for (int16_t code : {kArgRange, kNoRecord, kNotDefinition, kNoField, kTextSize, kBadType, kTypeMismatch, kBadText,
                         kNameNotFound, kValueRange, kNotSupported, kOccRange, kNotRepeated, kNoTarget, kIdInUse,
                         kAreaFull}) {
        ASSERT_NE(status_text(code), nullptr) << code;
        ERRBLOCK e{};
        e.code = code;
        e.arg1 = -2000000000;
        // -2000000000 has as many digits as any int32 can have, so these arguments give each
        // code's longest message.
        e.arg2 = -2000000000;
        std::string m = status_message(e, 1000);
        EXPECT_LE(m.size(), 77u) << m;
    }
    ERRBLOCK e{};
    e.code = kNoField;
    e.arg1 = 12;
    e.arg2 = 34;
    // The message puts arg1 and arg2 into the kNoField text.
    EXPECT_EQ(status_message(e), "Record 12 has no field with tag 34.");
    e.code = -999;
    // A code with no text gives an empty message.
    EXPECT_EQ(status_message(e), "");
}

TEST_F(NamesFixture, ConcurrentReadersAndWriters) {
    const int32_t speed = s.find_field_tag("SPEED");
    std::vector<std::thread> th;
    for (int t = 0; t < 4; ++t) {
        th.emplace_back([&, t] {
            for (int k = 0; k < 500; ++k) {
                Value v;
                v.type = -4;
                v.i = k;
                // Threads 1 and 3 write k, threads 0 and 2 read, all on P1's SPEED.
                if (t % 2) {
                    EXPECT_EQ(s.write({200, speed}, v).code, 0);
                } else {
                    EXPECT_EQ(s.read({200, speed}, v).code, 0);
                    // Only 0..499 are ever written and the unset field starts at 0, so any read
                    // must be non-negative.
                    EXPECT_GE(v.i, 0);
                    EXPECT_EQ(s.find_record("P1"), 200);
                }
            }
        });
    }
    for (auto& x : th) x.join();
    Value v;
    v.type = -4;
    ASSERT_EQ(s.read({200, speed}, v).code, 0);
    // Each writer's last write is 499, so once all threads are joined SPEED must hold 499.
    EXPECT_EQ(v.i, 499);
}

}  // namespace
