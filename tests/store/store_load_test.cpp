// The database file reader: a valid file, the built-in demonstration plant,
// and every kind of error with its line number.
#include <gtest/gtest.h>

#include <string>

#include "store/store.h"
#include "test_support.h"

using namespace vq34::store;

namespace {

// Loads database text with Store::load_text and load_file, then checks records, identifiers, field
// tags and values through the Store's lookup and read calls. kSmall has one definition and two
// records, including a trailing comment, a quoted text with escaped quotes and a '#', a repeat
// area T, and a record with no id. A table of malformed files checks that each failure gives an
// error starting with "file:line: " and leaves only the DefinitionDef record. Other cases cover a
// byte order mark with CRLF line ends, an unreadable path, the shipped demo plant matching the
// built-in text, and a second load replacing the first.
const char* kSmall = R"(# a comment
definition PointDef id=5 long="Analog point definition"
    field VALUE   double        # trailing comment
    field UNITS   char(8)
    field NOTE    text(30)
    field TREND   float occurs=4 area=T
    field TTIME   xts   area=T
end

record FIC101 PointDef id=42 long="Flow controller 101"
    VALUE = 3.5
    UNITS = "m3/h"
    NOTE  = "say \"hi\" # not a comment"
    TREND[2] = 1.25
end
record FIC102 PointDef
end
)";

TEST(StoreLoad, ValidFileGivesRecordsFieldsAndValues) {
    Store s;
    std::string err;
    // load_text reports failure by returning false and filling err; streaming err into the
    // assertion shows the parser's message when the file is rejected.
    ASSERT_TRUE(s.load_text(kSmall, "small.db", &err)) << err;
    // find_record accepts either the short name or the long= text and returns the same identifier
    // for both.
    EXPECT_EQ(s.find_record("FIC101"), 42);
    EXPECT_EQ(s.find_record("Flow controller 101"), 42);
    // Definitions are records too: PointDef is found by name under its own id=5, and its
    // definition is kDefinitionDefId.
    EXPECT_EQ(s.find_record("PointDef"), 5);
    EXPECT_EQ(s.definition_of(42), 5);
    EXPECT_EQ(s.definition_of(5), kDefinitionDefId);
    // The record without an identifier takes the lowest free one.
    EXPECT_EQ(s.find_record("FIC102"), 2);
    // max_record_id is the highest identifier in use (42), not the record count, which here is
    // four including DefinitionDef.
    EXPECT_EQ(s.max_record_id(), 42);

    Value v;
    // The caller sets Value::type before read to choose the conversion; this test reads the double
    // field VALUE with type -6.
    v.type = -6;
    ASSERT_EQ(s.read({42, s.find_field_tag("VALUE")}, v).code, 0);
    EXPECT_EQ(v.d, 3.5);
    v = Value{};
    v.type = 8;
    ASSERT_EQ(s.read({42, s.find_field_tag("UNITS")}, v).code, 0);
    // A char(8) field comes back blank-padded to its full width: "m3/h" is four characters plus
    // four blanks.
    EXPECT_EQ(v.text, "m3/h    ");
    v = Value{};
    v.type = -22;
    // The third argument, 100, goes with the type -22 read of the text(30) field NOTE. The result
    // shows the parser turned \" into " and kept the '#' inside the quotes as text.
    ASSERT_EQ(s.read({42, s.find_field_tag("NOTE")}, v, 100).code, 0);
    EXPECT_EQ(v.text, "say \"hi\" # not a comment");
    v = Value{};
    v.type = -5;
    // "TREND 2" names occurrence 2 of TREND, the one the file set with TREND[2] = 1.25.
    ASSERT_EQ(s.read({42, s.find_field_tag("TREND 2")}, v).code, 0);
    EXPECT_EQ(v.f, 1.25f);
    // Fields of one repeat area share the count.
    int n = 0;
    // TTIME has no occurs= of its own; sharing area T with TREND gives it TREND's 4. The count is
    // returned through the pointer and the ERRBLOCK code is 0 on success.
    ASSERT_EQ(s.occurrence_count(42, s.find_field_tag("TTIME"), &n).code, 0);
    EXPECT_EQ(n, 4);
    // Values not given are zero.
    v = Value{};
    v.type = -6;
    // Identifier 2 is FIC102, whose block sets no fields, so VALUE reads as its zero default.
    ASSERT_EQ(s.read({2, s.find_field_tag("VALUE")}, v).code, 0);
    EXPECT_EQ(v.d, 0.0);
}

TEST(StoreLoad, DemoPlantLoadsAndMatchesTheShippedFile) {
    Store s;
    std::string err;
    ASSERT_TRUE(s.load_text(demo_database(), "demo", &err)) << err;
    // The file on disk must match demo_database() byte for byte, so loading either source gives
    // the same plant.
    EXPECT_EQ(vq34test::read_file(VQ34_SOURCE_DIR "/server/plants/demo.db"), std::string(demo_database()));
    ASSERT_TRUE(s.load_file(VQ34_SOURCE_DIR "/server/plants/demo.db", &err)) << err;
    EXPECT_GT(s.record_count(), 10u);
    int32_t p101 = s.find_record("P101");
    ASSERT_GT(p101, 0);
    Value v;
    v.type = -1;
    // SUPPLY_TANK is read with type -1 and v.i holds the identifier of the record it names, TK101.
    ASSERT_EQ(s.read({p101, s.find_field_tag("SUPPLY_TANK")}, v).code, 0);
    EXPECT_EQ(v.i, s.find_record("TK101"));
    v = Value{};
    v.type = -2;
    // FLOW_POINT is read with type -2, which fills both v.i (record P101_FLOW) and v.ft (field tag
    // IP_VALUE).
    ASSERT_EQ(s.read({p101, s.find_field_tag("FLOW_POINT")}, v).code, 0);
    EXPECT_EQ(v.i, s.find_record("P101_FLOW"));
    EXPECT_EQ(v.ft, s.find_field_tag("IP_VALUE"));
}

// One malformed database text with the line the error must name and a substring its message must
// contain.
struct BadFile {
    const char* name;
    std::string text;
    int line;
    const char* message;  // part of the message
};

const BadFile kBad[] = {
    {"unknown keyword", "\n\nthing X\n", 3, "expected \"definition\" or \"record\""},
    {"unknown type", "definition D\n  field F bogus\nend\n", 2, "unknown data type \"bogus\""},
    {"char too long", "definition D\n  field F char(601)\nend\n", 2, "unknown data type"},
    {"duplicate field", "definition D\n field F long\n field f short\nend\n", 3, "already defined at line 2"},
    {"no fields", "definition D\nend\n", 2, "has no fields"},
    {"missing end", "definition D\n field F long\n", 1, "definition D has no \"end\""},
    {"nested block", "definition D\n field F long\nrecord R D\n", 3, "missing \"end\""},
    {"unknown definition", "record R NoSuchDef\nend\n", 1, "unknown definition \"NoSuchDef\""},
    {"duplicate id", "definition D id=7\n field F long\nend\nrecord R D id=7\nend\n", 4,
     "identifier 7 is already used at line 1"},
    {"duplicate name", "definition D\n field F long\nend\nrecord R D\nend\nrecord r D\nend\n", 6,
     "\"r\" is already used at line 4"},
    {"id out of range", "definition D id=2097152\n field F long\nend\n", 1, "invalid record identifier"},
    {"id 1 reserved", "definition D id=1\n field F long\nend\n", 1, "invalid record identifier"},
    {"name too long", "definition D\n field F long\nend\nrecord ABCDEFGHIJKLMNOPQRSTUVWXY D\nend\n", 4,
     "1 to 24 characters"},
    {"long name too long",
     "definition D\n field F long\nend\nrecord R D long=\"" + std::string(257, 'x') + "\"\nend\n", 4,
     "long name must have 1 to 256"},
    {"long name with outer blank", "definition D\n field F long\nend\nrecord R D long=\"xx \"\nend\n", 4,
     "may not begin or end with a blank"},
    {"unknown option", "definition D colour=red\n field F long\nend\n", 1, "unknown option \"colour\""},
    {"unknown field", "definition D\n field F long\nend\nrecord R D\n G = 1\nend\n", 5, "has no field G"},
    {"occurrence beyond count", "definition D\n field F long occurs=2\nend\nrecord R D\n F[3] = 1\nend\n", 5,
     "has no occurrence 3"},
    {"index on plain field", "definition D\n field F long\nend\nrecord R D\n F[2] = 1\nend\n", 5,
     "has no occurrence 2"},
    {"short out of range", "definition D\n field F short\nend\nrecord R D\n F = 40000\nend\n", 5,
     "value out of range"},
    {"text into number", "definition D\n field F double\nend\nrecord R D\n F = abc\nend\n", 5,
     "not a valid value"},
    {"text too long", "definition D\n field F char(3)\nend\nrecord R D\n F = \"abcd\"\nend\n", 5,
     "value out of range"},
    {"pointer to unknown name", "definition D\n field F recid\nend\nrecord R D\n F = NOPE\nend\n", 5,
     "no record of that name"},
    {"bad time", "definition D\n field F xts\nend\nrecord R D\n F = \"31-FEB-2026 00:00\"\nend\n", 5,
     "not a valid value"},
    {"unterminated quote", "definition D long=\"abc\n field F long\nend\n", 1, "unterminated quoted text"},
    {"area counts disagree", "definition D\n field F long occurs=2 area=A\n field G long occurs=3 area=A\nend\n", 3,
     "another field 2"},
    {"area without count", "definition D\n field F long area=A\nend\n", 1, "has no occurs=N"},
    {"no equals", "definition D\n field F long\nend\nrecord R D\n F 1\nend\n", 5, "expected \"FIELD = value\""},
    {"record of DefinitionDef", "record R DefinitionDef\nend\n", 1, "definition records are written as"},
};

TEST(StoreLoad, ErrorsNameTheLineAndLeaveAnEmptyStore) {
    for (const BadFile& b : kBad) {
        SCOPED_TRACE(b.name);
        // A fresh Store for each case, so every case starts from an empty store.
        Store s;
        std::string err;
        EXPECT_FALSE(s.load_text(b.text, "bad.db", &err));
        std::string where = "bad.db:" + std::to_string(b.line) + ": ";
        // rfind(where, 0) == 0 holds only when err begins with "bad.db:<line>: ".
        EXPECT_EQ(err.rfind(where, 0), 0u) << err;
        EXPECT_NE(err.find(b.message), std::string::npos) << err;
        // A failed load keeps nothing it parsed. DefinitionDef is present in any Store, so the
        // count is 1, not 0.
        EXPECT_EQ(s.record_count(), 1u);  // DefinitionDef only
    }
}

TEST(StoreLoad, ByteOrderMarkAndCarriageReturnsAreAccepted) {
    Store s;
    std::string err;
    // "\xEF\xBB\xBF" is the UTF-8 byte order mark. The \r before each \n must not end up in names
    // or values, or "ab" would not read back as below.
    ASSERT_TRUE(s.load_text("\xEF\xBB\xBF" "definition D\r\n field F char(4)\r\nend\r\nrecord R D\r\n F = \"ab\"\r\nend\r\n",
                            "crlf.db", &err))
        << err;
    Value v;
    // Type 4 reads the char(4) field at its own width, so "ab" comes back padded to "ab  ".
    v.type = 4;
    ASSERT_EQ(s.read({s.find_record("R"), s.find_field_tag("F")}, v).code, 0);
    EXPECT_EQ(v.text, "ab  ");
}

TEST(StoreLoad, MissingFileIsReported) {
    Store s;
    std::string err;
    EXPECT_FALSE(s.load_file("/nonexistent/plant.db", &err));
    // A file that cannot be opened gives an error of the form "<path>: cannot be read", with no
    // line number.
    EXPECT_NE(err.find("/nonexistent/plant.db: cannot be read"), std::string::npos);
}

TEST(StoreLoad, ReloadReplacesTheContents) {
    Store s;
    std::string err;
    ASSERT_TRUE(s.load_text(kSmall, "a", &err));
    // A second load into the same Store discards the first file's records, definitions and field
    // names.
    ASSERT_TRUE(s.load_text("definition Other\n field X long\nend\nrecord Y Other\nend\n", "b", &err)) << err;
    EXPECT_EQ(s.find_record("FIC101"), -1);
    EXPECT_GT(s.find_record("Y"), 0);
    // find_field_tag gives 0 for a name that no loaded definition declares, here VALUE from the
    // discarded kSmall.
    EXPECT_EQ(s.find_field_tag("VALUE"), 0);
}

}  // namespace
