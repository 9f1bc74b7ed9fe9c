// Inside of the record store (store.cpp, store_convert.cpp, store_load.cpp).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "store/store.h"

namespace vq34::store {

struct Persist;  // the attached database (store_persist.cpp)

// How a field keeps its values.
enum class Kind { Int16, Int32, Float, Double, Ts, Time, RecId, RecFt, Char, VarText };
Kind kind_of(int16_t native_type);

constexpr int64_t kNoTime = INT64_MIN;

// The stored value of one occurrence; which members count is the field's kind.
struct Cell {
    int64_t i = 0;        // Int16, Int32, Ts; RecId/RecFt: the record (0 = none)
    int32_t ft = 0;       // RecFt: the field tag (0 = the record as a whole)
    double d = 0;         // Float (exactly representable), Double
    int64_t t = kNoTime;  // Time: microseconds since 1970
    std::string s;        // Char (trailing blanks removed), VarText
};

struct Occ {
    Cell v;
    int16_t w[2] = {0, 0};  // status words
    int64_t changed = kNoTime;
};

struct FieldDef {
    std::string name;
    int fno = 0;      // field number of the tag
    int16_t type = 0; // native type
    int cap = 0;      // text capacity (Char: n, VarText: maximum length)
    int area = -1;    // repeat area index, -1 none
    bool history = false;  // the field keeps history (HistoryStore)
    std::string format;    // display format of the text calls (store_format.cpp); empty: none
};
// A display format is valid for a field of this native type.
bool format_valid(std::string_view format, int16_t native);

struct AreaDef {
    std::string name;
    int initial = 1;
    std::vector<int> fields;  // indexes into Def::fields
};

struct Def {
    std::vector<FieldDef> fields;
    std::map<int, int> by_fno;  // field number -> index in fields
    std::vector<AreaDef> areas;
};

struct Rec {
    int32_t id = 0;
    std::string sname, lname;
    int32_t def = 0;
    bool is_def = false;
    bool unusable = false;  // reads and writes refused (kUnusable)
    std::vector<std::vector<Occ>> vals;  // per field, per occurrence
    std::vector<int> area_count;
    // Folders and audit (store_lists.cpp): the folder the record is filed in
    // (0: the root folder), the further folders it is linked into, and the
    // time of its last change (microseconds since 1970; kNoTime: none).
    int32_t folder = 0;
    std::vector<int32_t> links;
    int64_t audited = kNoTime;
};

// Scalar: a value on its way between a Value and a Cell.
struct Scalar {
    enum K { Int, Flt, Dbl, Time, Rec, Text } k = Int;
    bool ts = false;   // Int that came as (or goes to) a -7 TS
    int64_t i = 0;
    double d = 0;
    int64_t t = kNoTime;
    int32_t id = 0, ft = 0;
    std::string s;
};

struct Store::Impl {
    mutable std::shared_mutex mu;
    std::map<int32_t, Rec> recs;
    std::map<int32_t, Def> defs;               // by definition record id
    std::map<std::string, int32_t> names;      // upper-cased short and long names
    std::map<std::string, int> tag_by_name;    // upper-cased field-tag name -> field number
    std::vector<std::string> tag_names;        // by field number (0 unused)
    std::function<int64_t()> clock;

    // Persistence (store_persist.cpp): set once a database is attached.
    // While a call changes records, `touched` keeps each changed record as
    // it was before the call (nullopt: it did not exist); commit() writes
    // the changed records in one transaction and, when that fails, puts the
    // originals back. `touched_all` (a record moved) rewrites every record.
    std::shared_ptr<Persist> persist;
    std::map<int32_t, std::optional<Rec>> touched;
    bool touched_all = false;
    std::map<int32_t, Rec> all_before;
    std::map<std::string, int32_t> names_before;
    std::map<int32_t, Def> defs_before;
    void touch(int32_t id);
    void touch_all();
    ERRBLOCK commit(ERRBLOCK e);
    // Called (outside the lock) after a record moved to a new identifier.
    std::function<void(int32_t, int32_t)> on_move;

    int64_t now() const;
    void reset();

    // Look-ups (no locking: the caller holds the lock).
    const Rec* rec(int32_t id) const;
    Rec* rec(int32_t id);
    const Def* def_of(const Rec& r) const;
    int32_t find_record(std::string_view name) const;
    int32_t find_tag(std::string_view name) const;
    // Field index in the record's definition and the occurrence (1-based;
    // a tag without occurrence gives 1). Checks the occurrence against the count.
    ERRBLOCK locate(int32_t recid, int32_t ft, const Rec** r, int* field, int* occ, bool check_occ = true) const;
    // The field of a tag (its occurrence ignored) for the occurrence calls.
    ERRBLOCK locate_field(int32_t recid, int32_t ft, const Rec** r, int* field) const;
    // The repeat area of a tag's field (kNotRepeated for a field outside one).
    ERRBLOCK locate_area(int32_t recid, int32_t ft, const Rec** r, const Def** d, int* area) const;
    int occ_count(const Rec& r, int field) const;
    ERRBLOCK decode_rf(std::string_view text, int32_t* recid, int32_t* ft, int32_t* ft2) const;

    // Conversions.
    ERRBLOCK value_to_scalar(const Value& v, Scalar& s) const;
    ERRBLOCK scalar_to_cell(const Scalar& s, const FieldDef& f, Cell& c) const;
    ERRBLOCK cell_to_scalar(const Cell& c, const FieldDef& f, Scalar& s) const;
    ERRBLOCK scalar_to_value(const Scalar& s, int16_t native, Value& v, int text_size) const;
    std::string scalar_text(const Scalar& s) const;

    ERRBLOCK read_one(const Rec& r, int field, int occ, Value& v, int text_size) const;
    ERRBLOCK write_one(Rec& r, int field, int occ, const Value& v);
    // One value by record and field tag (located, then read or written).
    ERRBLOCK read_ref(int32_t recid, int32_t ft, Value& v, int text_size) const;
    ERRBLOCK write_ref(int32_t recid, int32_t ft, const Value& v);
    Occ default_occ(const FieldDef& f) const;
    ERRBLOCK change_id(int32_t from, int32_t to);
    void add_record(Rec r);

    // Capacities (store_services.cpp): 0 no limit. room_for: kDbFull when
    // `records` more records of `words` more words would pass one.
    int64_t cap_records = 0, cap_words = 0;
    ERRBLOCK room_for(int64_t records, int64_t words) const;
    int64_t words_in_use() const;
    // The attached database (null without one; store_persist.cpp).
    class SqliteDb* database() const;
    // Lists and folders (store_lists.cpp). Every record touched by a call
    // gets the call's time as its audit time when the call commits.
    std::vector<int32_t> audited_ids;
    void stamp_audit();
    // A deleted folder gives its records back to the root folder; a moved
    // one takes them along (and the move stamps the record).
    void drop_folder(int32_t id);
    void move_folder(int32_t from, int32_t to);
    // Name-order positions handed out as continuation cursors: the name a
    // cursor stood for when it was given, so that a walk goes on at the same
    // place when that record is deleted, renamed or its identifier reused.
    struct CursorMemo {
        std::mutex mu;
        std::map<int32_t, std::string> keys;
        std::vector<int32_t> ring;
        size_t next = 0;
    };
    mutable CursorMemo cursor_memo;
};
// 16-bit words a record's values take (its definition `d`; 0 for a definition record).
int64_t record_words(const Rec& r, const Def* d);

ERRBLOCK eb_make(int16_t code, int32_t a1 = 0, int32_t a2 = 0);
std::string upper(std::string_view s);
std::string_view trim_name(std::string_view s);  // trailing blanks/NULs and leading blanks removed

// Time text "DD-MMM-YYYY HH:MM:SS.T" (UTC); parse accepts seconds and the
// fraction as optional.
std::string time_text(int64_t us);
bool time_parse(std::string_view s, int64_t* us);

}  // namespace vq34::store
