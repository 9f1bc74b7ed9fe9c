// Lists and walks of the record store, folders and audit times: paging that
// holds while records come and go, the folder tree in the database file and
// in the data directory's database, audit times stamped by every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/store.h"
#include "test_support.h"

using namespace vq34::store;

namespace {

// Uppercases each byte so the name-order checks below can compare names without regard to case;
// the cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string upper_of(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A database of n records of one definition with shuffled names.
std::string plant(int n, std::vector<std::string>* names) {
    // Every record is an instance of TagDef; the PV and PEER fields only give the definition a
    // shape, and no record sets them.
    std::string text = "definition TagDef\n    field PV double\n    field PEER recid\nend\n";
    // A fixed seed keeps the shuffled file order, and so every page boundary, the same on each
    // run.
    std::mt19937 rng(7);
    std::vector<int> order(size_t(n), 0);
    for (int k = 0; k < n; ++k) order[size_t(k)] = k;
    std::shuffle(order.begin(), order.end(), rng);
    for (int k : order) {
        // Each k gives a distinct six-digit number, so text order equals number order; every third
        // k (k % 3 == 0) gets lowercase "tk", e.g. k=0 gives "tk100000" and k=1 gives "TK100007",
        // mixing case into the name order.
        std::string name = (k % 3 ? "TK" : "tk") + std::to_string(100000 + k * 7);
        // Names are appended in the shuffled order in which they are written to the text.
        names->push_back(name);
        text += "record " + name + " TagDef\nend\n";
    }
    return text;
}

// Pages of a name-order list through the store until the cursor ends it;
// `between` runs after each page.
template <class F>
std::vector<ListEntry> walk(const Store& s, const ListQuery& q, int page, F between) {
    // `out` is refilled by each call and appended to `all`, which keeps every page in the order it
    // came.
    std::vector<ListEntry> all, out;
    int32_t cursor = 0;
    // The guard caps the walk at 100000 pages so a cursor that never reports the end cannot hang
    // the test.
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t next = 0;
        ERRBLOCK e = s.list_records(q, cursor, page, out, &next);
        EXPECT_EQ(e.code, 0);
        all.insert(all.end(), out.begin(), out.end());
        // A next cursor of zero or less ends the walk, so `between` is never run after the last
        // page.
        if (next <= 0) break;
        // The callback gets the number of the last entry on the page, the one the cursor continues
        // after.
        between(out.back().id);
        cursor = next;
    }
    return all;
}

TEST(StoreLists, NameAndNumberWalksStayWholeWhileRecordsComeAndGo) {
    Store s;
    std::vector<std::string> names;
    std::string err;
    ASSERT_TRUE(s.load_text(plant(3000, &names), "walk.db", &err)) << err;
    const int32_t def = s.find_record("TagDef");
    // Both passes share one store, so the number-order pass starts from the records the name-order
    // pass deleted and created.
    for (bool by_name : {true, false}) {
        SCOPED_TRACE(by_name ? "name order" : "number order");
        ListQuery q;
        q.by_name = by_name;
        q.definition = def;
        std::set<int32_t> removed;
        std::set<std::pair<int32_t, std::string>> created;
        // The round number keeps each created name unique within a pass.
        int round = 0;
        auto all = walk(s, q, 97, [&](int32_t last) {
            // Delete the record the page ended on (its number is reused by
            // the next creation), one before it and one far ahead; create
            // records before and after the cursor.
            ++round;
            // Deleting the last record and its lower neighbour removes what the cursor rests on;
            // last + 1500 removes a record the walk has not reached yet.
            for (int32_t id : {last, last - 1, last + 1500}) {
                // Only existing TagDef instances are deleted, so the definition record itself is
                // never touched, and only a delete that returns code 0 is recorded.
                if (s.record_exists(id) && s.definition_of(id) == def && s.delete_record(id).code == 0)
                    removed.insert(id);
            }
            // In name order "AA" names sort before every TK name and "ZZ" names after them, so one
            // creation lands behind the cursor and one ahead of it.
            for (const char* prefix : {"AA", "ZZ"}) {
                int32_t made = 0;
                // The N or R letter keeps names made in the second pass distinct from those of the
                // first.
                std::string name = std::string(prefix) + (by_name ? "N" : "R") + std::to_string(round);
                ASSERT_EQ(s.create_record(0, def, name, &made).code, 0);
                created.insert({made, name});
            }
        });
        // A record is its number and name (deleted numbers are reused).
        std::map<std::pair<int32_t, std::string>, int> seen;
        for (const ListEntry& e : all) ++seen[{e.id, e.short_name}];
        for (const auto& [rec, n] : seen) EXPECT_EQ(n, 1) << "listed twice: " << rec.second;
        // Every record that existed throughout is there, in order.
        std::vector<std::string> expect;
        ListQuery everything = q;
        std::vector<ListEntry> now;
        int32_t next = 0;
        // A fresh listing of the store as it stands after the walk, in pages of the largest
        // allowed size, gives the set to compare against.
        for (int32_t c = 0;; c = next) {
            std::vector<ListEntry> page;
            ASSERT_EQ(s.list_records(everything, c, kMaxListPage, page, &next).code, 0);
            now.insert(now.end(), page.begin(), page.end());
            if (next <= 0) break;
        }
        size_t throughout = 0;
        for (const ListEntry& e : now) {
            // Created records are skipped because whether the walk saw one depends on where it
            // landed relative to the cursor.
            if (created.count({e.id, e.short_name})) continue;
            ++throughout;
            EXPECT_EQ(seen.count({e.id, e.short_name}), 1u) << "skipped: " << e.short_name;
        }
        // Each page deletes at most three records, so well over 2500 of the 3000 must survive;
        // this keeps the check from passing on a nearly empty list.
        EXPECT_GT(throughout, 2500u);
        // Strictly increasing order also rules out an entry repeating right after itself.
        for (size_t k = 1; k < all.size(); ++k) {
            if (by_name) EXPECT_LT(upper_of(all[k - 1].short_name), upper_of(all[k].short_name));
            else EXPECT_LT(all[k - 1].id, all[k].id);
        }
        // Without at least one deletion the walk would not have been tested against records going
        // away.
        EXPECT_FALSE(removed.empty());
    }
}

TEST(StoreLists, NamePatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"TK*", "tk101", true},   {"TK*", "XTK1", false},  {"*", "", true},        {"", "", true},
        {"", "A", false},         {"T?1", "TK1", true},    {"T?1", "TK11", false}, {"*1*2", "A1B2", true},
        {"*1*2", "A1B3", false},  {"a*b*c", "abbbc", true}, {"**", "x", true},      {"?", "", false},
    };
    // The cases show '*' matching any run including an empty one, '?' exactly one character, the
    // whole name having to match, letters matching in either case, and an empty pattern matching
    // only an empty name.
    for (const Case& c : cases) EXPECT_EQ(name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(StoreLists, FiltersLimitsAndIterators) {
    Store s;
    std::string err;
    ASSERT_TRUE(s.load_text(R"(
definition TankDef
    field LEVEL double
    field PEER recid
end
definition PumpDef
    field SPEED long
end
record TK1 TankDef long="North tank"
    PEER = P1
    LEVEL = 12.5
end
record TK2 TankDef
end
record P1 PumpDef
end
)", "f.db", &err)) << err;
    const int32_t tank = s.find_record("TankDef"), tk1 = s.find_record("TK1"), p1 = s.find_record("P1");
    std::vector<ListEntry> out;
    int32_t next = 0;
    ListQuery q;
    // "t?1" matches TK1 but not TK2 or P1, which shows matching ignores case.
    q.pattern = "t?1";
    ASSERT_EQ(s.list_records(q, 0, 10, out, &next).code, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, tk1);
    q.pattern = "north*";  // long names match too
    ASSERT_EQ(s.list_records(q, 0, 10, out, &next).code, 0);
    ASSERT_EQ(out.size(), 1u);
    // Criteria: all must hold (a field's value as text, having a field).
    ListQuery crit;
    // The first criterion compares LEVEL's value as text against "12.*" (12.5 passes); the second
    // only asks that the record has a PEER field.
    crit.criteria = {Criterion{s.find_field_tag("LEVEL"), 2, "12.*"}, Criterion{s.find_field_tag("PEER"), 3, ""}};
    ASSERT_EQ(s.list_records(crit, 0, 10, out, &next).code, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, tk1);
    // Adding a criterion TK1 fails leaves nothing, so every criterion must hold at once.
    crit.criteria.push_back(Criterion{0, 1, "P*"});
    ASSERT_EQ(s.list_records(crit, 0, 10, out, &next).code, 0);
    EXPECT_TRUE(out.empty());
    crit.criteria = {Criterion{0, 7, "*"}};  // no such op: nothing passes
    ASSERT_EQ(s.list_records(crit, 0, 10, out, &next).code, 0);
    EXPECT_TRUE(out.empty());
    // Page sizes at and past the limits; a name-order cursor that names nothing.
    ListQuery all;
    // Valid page sizes run from 1 to kMaxListPage, a negative cursor is a range error, and a
    // cursor naming no record gives kNoRecord.
    EXPECT_EQ(s.list_records(all, 0, kMaxListPage, out, &next).code, 0);
    EXPECT_EQ(s.list_records(all, 0, kMaxListPage + 1, out, &next).code, kArgRange);
    EXPECT_EQ(s.list_records(all, 0, 0, out, &next).code, kArgRange);
    EXPECT_EQ(s.list_records(all, -1, 5, out, &next).code, kArgRange);
    EXPECT_EQ(s.list_records(all, 4000, 5, out, &next).code, kNoRecord);
    // References, fields and the field walk.
    ListQuery refs;
    refs.refers_to = p1;
    refs.by_name = false;
    // TK1 is the only record with a field pointing at P1, so the walk after it returns 0.
    EXPECT_EQ(s.next_record(refs, 0), tk1);
    EXPECT_EQ(s.next_record(refs, tk1), 0);
    const int32_t level = s.find_field_tag("LEVEL"), peer = s.find_field_tag("PEER");
    // referring_field returns the tag of the first field of TK1, after tag 0, that refers to P1.
    EXPECT_EQ(s.referring_field(tk1, p1, 0), peer);
    // Field tags come back in definition order, LEVEL then PEER, and 0 after the last.
    EXPECT_EQ(s.next_field_tag(tk1, 0), level);
    EXPECT_EQ(s.next_field_tag(tk1, level), peer);
    EXPECT_EQ(s.next_field_tag(tk1, peer), 0);
    ListQuery defs;
    defs.by_name = false;
    // With `definitions` set the walk lists definition records; only TankDef has a LEVEL field.
    defs.definitions = true;
    defs.with_field = level;
    EXPECT_EQ(s.next_record(defs, 0), tank);
    // Free numbers, both ways.
    const int32_t first_free = s.next_free(0, false, 0);
    EXPECT_FALSE(s.record_exists(first_free));
    EXPECT_TRUE(s.record_exists(first_free - 1));
    // Searching downward from 0 yields kMaxRecordId.
    EXPECT_EQ(s.next_free(0, true, 0), kMaxRecordId);
    // When the third argument equals the used start number, no free number is found and 0 comes
    // back.
    EXPECT_EQ(s.next_free(first_free - 1, false, first_free - 1), 0);
    // Counts and sorting.
    int32_t n = 0;
    EXPECT_EQ(s.instance_count(tank, &n).code, 0);
    EXPECT_EQ(n, 2);
    // Counting instances of a record that is not a definition is refused with kNotDefinition.
    EXPECT_EQ(s.instance_count(tk1, &n).code, kNotDefinition);
    std::vector<int32_t> ids = {p1, 999, tk1, s.find_record("TK2")};
    // The existing records come back in name order, P1, TK1, TK2, and 999, which names no record,
    // goes last.
    ASSERT_EQ(s.sort_records(ids, 0).code, 0);
    EXPECT_EQ(ids, (std::vector<int32_t>{p1, tk1, s.find_record("TK2"), 999}));
}

TEST(StoreLists, FoldersChangeSurviveTheFileAndTheDatabase) {
    vq34test::TempDir dir;
    const std::string db = dir.path + "/velquor34d.sqlite";
    const std::string text = R"(
definition AreaDef
    field NOTE char(8)
end
record PLANT AreaDef
end
record UNIT1 AreaDef folder=PLANT
end
record UNIT2 AreaDef folder=PLANT link=UNIT1
end
record LOOSE AreaDef
end
)";
    std::string err;
    int32_t plant_id = 0, unit1 = 0, unit2 = 0, loose = 0;
    {
        Store s;
        ASSERT_TRUE(s.load_text(text, "folders.db", &err)) << err;
        plant_id = s.find_record("PLANT");
        unit1 = s.find_record("UNIT1");
        unit2 = s.find_record("UNIT2");
        loose = s.find_record("LOOSE");
        // Folder mode 0 lists the folder's own records; mode 2 on UNIT1 yields UNIT2, which is
        // only linked to UNIT1.
        auto contents = [&](int32_t folder, int mode) {
            ListQuery q;
            q.by_name = false;
            q.folder = folder;
            q.folder_mode = mode;
            std::vector<int32_t> ids;
            for (int32_t c = s.next_record(q, 0); c > 0; c = s.next_record(q, c)) ids.push_back(c);
            return ids;
        };
        EXPECT_EQ(contents(plant_id, 0), (std::vector<int32_t>{unit1, unit2}));
        EXPECT_EQ(contents(unit1, 2), (std::vector<int32_t>{unit2}));
        // The root holds LOOSE, but not UNIT1, which sits inside PLANT.
        std::vector<int32_t> root = contents(kRootFolderId, 0);
        EXPECT_TRUE(std::count(root.begin(), root.end(), loose));
        EXPECT_FALSE(std::count(root.begin(), root.end(), unit1));

        // Starting `done` at -1 shows that folder_change sets it even when the first item fails.
        int16_t done = -1;
        // A folder cannot go inside itself or a folder inside it.
        EXPECT_EQ(s.folder_change(Store::FolderOp::In, unit1, {plant_id}, &done).code, kFolderLoop);
        EXPECT_EQ(done, 0);
        // Stops at the first failure; what was done stays.
        ERRBLOCK e = s.folder_change(Store::FolderOp::In, unit1, {loose, 4000, unit2}, &done);
        EXPECT_EQ(e.code, kNoRecord);
        EXPECT_EQ(e.arg1, 4000);
        EXPECT_EQ(done, 1);
        // UNIT1 leaves PLANT, then LOOSE is refused because it was never in PLANT, so `done` is 1.
        EXPECT_EQ(s.folder_change(Store::FolderOp::Out, plant_id, {unit1, loose}, &done).code, kNotInFolder);
        EXPECT_EQ(done, 1);
        // A link can be removed once; the second unlink finds nothing to remove.
        EXPECT_EQ(s.folder_change(Store::FolderOp::Unlink, unit1, {unit2}, &done).code, kOk);
        EXPECT_EQ(s.folder_change(Store::FolderOp::Unlink, unit1, {unit2}, &done).code, kNotInFolder);
        EXPECT_EQ(s.folder_change(Store::FolderOp::Link, loose, {unit2}, &done).code, kOk);
        // The root cannot take links.
        EXPECT_EQ(s.folder_change(Store::FolderOp::Link, kRootFolderId, {unit2}, &done).code, kArgRange);

        // The file keeps the tree.
        std::string saved;
        // Saving the four records and loading them into a fresh store must keep LOOSE inside
        // UNIT1.
        ASSERT_EQ(s.save_text({plant_id, unit1, unit2, loose}, &saved).code, 0);
        Store copy;
        ASSERT_TRUE(copy.load_text(saved, "saved.db", &err)) << err << "\n" << saved;
        ListQuery in_unit1;
        in_unit1.by_name = false;
        in_unit1.folder = copy.find_record("UNIT1");
        EXPECT_EQ(copy.next_record(in_unit1, 0), copy.find_record("LOOSE"));

        // Deleting a folder gives its records back to the root.
        bool loaded = false;
        // Attaching the database before deleting UNIT1 makes the deletion and the earlier folder
        // changes reach the file reopened below.
        ASSERT_TRUE(s.attach_database(db, &loaded, &err)) << err;
        ASSERT_EQ(s.delete_record(unit1).code, 0);
        // LOOSE, which was in UNIT1, now shows up last in the root's listing.
        EXPECT_EQ(contents(kRootFolderId, 1).back(), loose);
    }
    Store again;
    bool loaded = false;
    // A second store reading the same database file must report that contents were loaded.
    ASSERT_TRUE(again.attach_database(db, &loaded, &err)) << err;
    ASSERT_TRUE(loaded);
    ListQuery in_loose;
    in_loose.by_name = false;
    in_loose.folder = loose;
    in_loose.folder_mode = 2;
    EXPECT_EQ(again.next_record(in_loose, 0), unit2);
    ListQuery in_plant;
    in_plant.by_name = false;
    in_plant.folder = plant_id;
    // PLANT keeps only UNIT2, since UNIT1 was moved out and then deleted.
    EXPECT_EQ(again.next_record(in_plant, 0), unit2);
    EXPECT_EQ(again.next_record(in_plant, unit2), 0);
}

TEST(StoreLists, FileErrorsOfFolders) {
    Store s;
    std::string err;
    EXPECT_FALSE(s.load_text("definition D\n field X long\nend\nrecord A D folder=NOPE\nend\n", "bad.db", &err));
    EXPECT_NE(err.find("bad.db:4: unknown folder"), std::string::npos) << err;
    // A and B each name the other as their folder, which the loader rejects as a loop.
    EXPECT_FALSE(s.load_text("definition D\n field X long\nend\nrecord A D folder=B\nend\nrecord B D folder=A\nend\n",
                             "loop.db", &err));
    EXPECT_NE(err.find("lies inside itself"), std::string::npos) << err;
}

TEST(StoreLists, AuditTimesFollowEveryChangeAndPersist) {
    vq34test::TempDir dir;
    const std::string db = dir.path + "/velquor34d.sqlite";
    // The clock counts microseconds while audit_time reports whole seconds, so this start reads
    // back as 1'700'000'000.
    int64_t now_us = 1'700'000'000'000'000;
    std::string err;
    int32_t a = 0, b = 0;
    {
        Store s;
        // Setting the clock before loading makes the load itself stamp every record.
        s.set_clock([&] { return now_us; });
        ASSERT_TRUE(s.load_text("definition D\n field X long\nend\nrecord A D\nend\nrecord B D\nend\n", "a.db", &err));
        a = s.find_record("A");
        b = s.find_record("B");
        EXPECT_EQ(s.audit_time(a), 1'700'000'000);
        bool loaded = false;
        ASSERT_TRUE(s.attach_database(db, &loaded, &err)) << err;
        now_us += 60'000'000;
        Value v;
        v.type = -4;
        v.i = 5;
        // A successful write stamps only the record written; B keeps its load time.
        ASSERT_EQ(s.write(Ref{a, s.find_field_tag("X")}, v).code, 0);
        EXPECT_EQ(s.audit_time(a), 1'700'000'060);
        EXPECT_EQ(s.audit_time(b), 1'700'000'000);
        // A failed write changes nothing.
        v.type = -22;
        v.text = "not a number";
        now_us += 60'000'000;
        // The clock has moved on, yet B's time stays unchanged because the write is rejected.
        EXPECT_NE(s.write(Ref{b, s.find_field_tag("X")}, v).code, 0);
        EXPECT_EQ(s.audit_time(b), 1'700'000'000);
        int16_t done = 0;
        // Moving B into A stamps B at 120 seconds past the start, since the failed write's minute
        // was still counted.
        ASSERT_EQ(s.folder_change(Store::FolderOp::In, a, {b}, &done).code, 0);
        EXPECT_EQ(s.audit_time(b), 1'700'000'120);
        // Lists by audit time.
        ListQuery q;
        // A was last stamped at 60 seconds, so only B, at 120, is newer than 100.
        q.changed_since = 1'700'000'100;
        std::vector<ListEntry> out;
        int32_t next = 0;
        ASSERT_EQ(s.list_records(q, 0, 10, out, &next).code, 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].id, b);
        // A number with no record has audit time 0.
        EXPECT_EQ(s.audit_time(4000), 0);
        // A folder moved to another number takes its records along.
        now_us += 60'000'000;
        // Renumbering stamps the record under its new number, and B stays in the folder under that
        // number.
        ASSERT_EQ(s.change_record_id(a, 500).code, 0);
        EXPECT_EQ(s.audit_time(500), 1'700'000'180);
        ListQuery in_moved;
        in_moved.folder = 500;
        EXPECT_EQ(s.next_record(in_moved, 0), b);
        // Moving A back to its own number puts it where the reopened store looks for it; the clock
        // has not moved, so its time stays at 180.
        ASSERT_EQ(s.change_record_id(500, a).code, 0);
    }
    Store again;
    bool loaded = false;
    ASSERT_TRUE(again.attach_database(db, &loaded, &err)) << err;
    // Both times were kept in the database and read back by a fresh store.
    EXPECT_EQ(again.audit_time(a), 1'700'000'180);
    EXPECT_EQ(again.audit_time(b), 1'700'000'120);
}

}  // namespace
