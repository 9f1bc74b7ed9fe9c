// The record store of velquor34d: an in-memory database of definitions,
// records, fields and repeat areas, loaded from a database file
// (docs/database-file.md) and read and written by the data procedures.
//
// Model
//   Record      identifier 1..2^21-1, short name (<= 24 characters), long name
//               (<= 256), definition record, one slot per field of its
//               definition. Identifier 1 is the built-in definition
//               "DefinitionDef", of which every definition record is an
//               instance (and which is its own definition).
//   Field tag   one per field-tag name, made by the store: bits 0..15 the
//               field number (1..65535), bits 16..30 an occurrence number
//               (0 = none given). A tag is always > 0.
//   Field       native data type (any code of the data-type table), an
//               occurrence count (1 unless the field belongs to a repeat
//               area), text capacity for the text types.
//   Repeat area fields of a definition that share one occurrence count; the
//               count is per record and changes by inserting and deleting
//               occurrences.
//   Occurrence  the value, two 16-bit status words and the time of its last
//               change (microseconds since 1970, UTC).
//
// Every value travels as a Value: a value of one data type, in the form the
// wire and the callers' buffers give it. Reading converts the stored value
// into the asked type, writing converts the given value into the field's
// native type; a conversion that cannot be made exactly enough (a number out
// of the target's range, a text that is not a number, a time before 1972) is
// refused with a status, never wrapped.
//
// Thread safety: every public member may be called from any thread; one
// reader/writer lock guards the whole store, and each call (also the list
// calls) runs under it once, so a call sees and leaves a consistent store.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "velquor34_api.h"

namespace vq34::store {

// ---- status codes of the store (database status codes) ---------------------
enum Status : int16_t {
    kOk = 0,
    kArgRange = -3,       // an argument is out of range (count, range, data type list)
    kNoRecord = -4,       // arg1: the record identifier that names no record
    kNotDefinition = -6,  // arg1: the record that is not a definition record
    kNoField = -7,        // arg1: the record, arg2: the field tag it does not have
    kTextSize = -10,      // a text size below 1 for a text data type
    kBadType = -11,       // arg1: a data-type code that is not valid
    kTypeMismatch = -12,  // arg1: the field's native type, arg2: the asked type
    kBadText = -13,       // a text that cannot be read as the field's type (arg1: field type)
    kNameNotFound = -15,  // a name that no record or field tag has
    kValueRange = -16,    // a value that does not fit the target type (arg1: target type)
    kNotSupported = -21,  // a data type or call not supported at the reported version
    kOccRange = -24,      // arg1: the record, arg2: the occurrence outside 1..count
    kNotRepeated = -25,   // arg1: the record whose field is not in a repeat area
    kNoTarget = -28,      // arg1: the record named by a record-pointer value, which does not exist
    kIdInUse = -30,       // arg1: the record identifier that is already used
    kAreaFull = -31,      // arg1: the record whose repeat area cannot grow further
    // History (server/store/history.h; texts in store_status.cpp).
    kHisNoHistory = -80,  // arg1: the record, arg2: the field tag that keeps no history
    kHisBadTime = -81,    // a time that is not a valid XTS, or a reversed or empty range
    kHisBadStep = -82,    // arg1: a step or interval (tenths of a second) below 1
    kHisNoCursor = -83,   // arg1: a continuation word that names no open read
    kHisBadCount = -84,   // arg1: a maximum count outside 1..arg2, or a result too large
    kHisBadItem = -85,    // arg1: an aggregate item code, arg2: the result list (1..3) it cannot go to
    kHisNoTime = -86,     // values to write carry no time
    kHisBadMethod = -87,  // arg1: an interpolation method that is not 0 or 1
    kHisNoValue = -88,    // arg1: the record, arg2: the field tag without a value at that time
    kStorage = -89,       // the data directory could not be written: nothing was changed
    kUnusable = -60,      // arg1: the record that is marked unusable (reads and writes refused)
    kNameTaken = -61,     // arg1: the record that already has the name
    kRecordInUse = -62,   // arg1: the record, arg2: a record that uses it (instance or pointer)
    kBadName = -63,       // a record name that is empty, too long or holds blanks, quotes, '#' or '='
    kBadPath = -64,       // a file name that leads outside the data directory
    kNoDataDir = -65,     // the server has no data directory (--data)
    kBadFile = -66,       // arg1: the line of a malformed record file
    kFileIo = -67,        // arg1: the system error of a file that cannot be read or written
    kNoTable = -68,       // arg1: the record whose table has no entries to look up
    // Services on the whole database (store_services.cpp, handlers/data_dbservices.cpp).
    kCheckFailed = -120,  // the consistency check failed: arg1 the first record concerned, arg2 the problems
    kNoSnapshot = -121,   // no snapshot (or dump) of that name
    kDbFull = -122,       // a creation past a capacity: arg1 1 records / 2 words, arg2 the capacity
    kNotTask = -123,      // arg1: the record that is not an external task
    kBadSnapshot = -124,  // a snapshot that cannot be read as a database
    kNotInFolder = -91,   // arg1: the record that is not in folder arg2
    kFolderLoop = -92,    // arg1: the record that would come to lie inside itself (folder arg2)
};

// Text of a store status (a printf format taking arg1 and then arg2 when it
// has %d conversions), or null when the code is not the store's.
const char* status_text(int16_t code);
// The formatted message of an error block (at most `max` characters), empty
// when the code is not the store's.
std::string status_message(const ERRBLOCK& eb, size_t max = 77);

constexpr int32_t kMaxRecordId = (1 << 21) - 1;
constexpr int kMaxShortName = 24;
constexpr int kMaxLongName = 256;
constexpr int kMaxOccurrences = 32767;
constexpr int kMaxTextLen = 32767;
constexpr int32_t kDefinitionDefId = 1;

// ---- data types ---------------------------------------------------------------
// True for -24..-1 and 1..600. (Sizes and the value-buffer rule: rpc/wire.h.)
bool type_valid(int16_t type);
// The type carries a text (1..600, -22, -23, -24).
inline bool type_is_text(int16_t t) { return (t >= 1 && t <= 600) || (t <= -22 && t >= -24); }
inline bool type_is_vartext(int16_t t) { return t <= -22 && t >= -24; }
// Name of a type for messages and the database file ("double", "char(16)", ...).
std::string type_name(int16_t type);
// Parses a type name of the database file; 0 when unknown. *cap gets the text
// capacity of "text(N)" (0 when not given).
int16_t type_parse(std::string_view s, int* cap);

// Field tags.
inline int32_t ft_make(int field_no, int occ) { return int32_t((uint32_t(occ) << 16) | uint32_t(field_no)); }
inline int ft_field(int32_t ft) { return int(uint32_t(ft) & 0xFFFFu); }
inline int ft_occ(int32_t ft) { return int((uint32_t(ft) >> 16) & 0x7FFFu); }

// One value of one data type, as callers give and get it. Which members
// count depends on the type:
//   -1 i (record id); -2 i (record id), ft; -3 i (short); -4, -7 i;
//   -5 f; -6 d; -8 t (XTS as ts, cycle); -17 t (XUST as seconds, microseconds);
//   -9..-16 and -18..-21: the main value as above (i, f or d), w[0], w[1]
//   (the status words) and, from -13 on, t (XTS up to -16, XUST from -18);
//   1..600: text (exactly n characters on reads, blank-padded);
//   -22..-24: text, w[0], w[1], and t (XTS for -23, XUST for -24).
// Further 16-bit words of a type (the third of -22, the fourth of -18, the
// last two of -21) are 0.
struct Value {
    int16_t type = 0;
    int32_t i = 0;
    int32_t ft = 0;
    float f = 0;
    double d = 0;
    int32_t t[2] = {0, 0};
    int16_t w[4] = {0, 0, 0, 0};
    std::string text;
};

// A reference to one field of one record (plain identifiers, no server index).
struct Ref {
    int32_t recid = 0;
    int32_t ft = 0;
};

// One field as described by GETFLDNAMS and the name calls.
struct FieldInfo {
    int32_t ft = 0;         // tag without occurrence
    std::string name;
    int16_t type = 0;       // native type
    int16_t occurrences = 1;
    bool repeated = false;
    std::string area;       // repeat area name, empty when not repeated
    bool history = false;   // the field keeps history (`history` in the database file)
};

// ---- lists (store_lists.cpp) ---------------------------------------------------
// The identifier under which the root folder is known (it is no record).
constexpr int32_t kRootFolderId = (1 << 21) - 1;
// Most entries one list call gives.
constexpr int kMaxListPage = 1000;
// Status of a list that holds more entries than were given.
constexpr int16_t kListMore = -2;
// Flags of a list entry.
enum : uint8_t { kFlagDefinition = 1, kFlagUnusable = 2, kFlagFiled = 4, kFlagLinked = 8 };

// One selection criterion: op 1 the record's name matches the pattern, 2
// the text of field `ft` matches it, 3 the record has field `ft`.
struct Criterion {
    int32_t ft = 0;
    int16_t op = 0;
    std::string pattern;
};

// What a list or walk selects; every member that is set must hold.
struct ListQuery {
    bool by_name = true;
    bool backwards = false;
    int32_t definition = 0;       // instances of this definition record
    bool definitions = false;     // definition records only
    bool instances = false;       // records that are not definitions only
    int32_t with_field = 0;       // records whose definition has this field tag
    int32_t folder = -1;          // contents of this folder (0 or kRootFolderId: the root)
    int folder_mode = 0;          // 0 filed and linked, 1 filed only, 2 linked only
    int32_t refers_to = 0;        // records with a record-pointer value naming it
    int32_t refer_field = 0;      // ... in this field (0: any)
    int usable = 0;               // 1 usable only, 2 unusable only
    std::string pattern;          // short or long name matches (* and ?), empty: any
    int64_t changed_since = 0;    // audit time (seconds) at least this (0: any)
    uint8_t flags = 0;            // every flag bit given is set
    std::vector<Criterion> criteria;
};

struct ListEntry {
    int32_t id = 0;
    uint8_t flags = 0;
    std::string short_name, long_name;
};

// Pattern with * (any run) and ? (one character), without regard to case.
bool name_matches(std::string_view pattern, std::string_view name);

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ---- loading ----
    // Replaces the contents with the database text. On error returns false
    // and `err` gets "<source>:<line>: <message>"; the store is then empty
    // (only DefinitionDef).
    bool load_text(std::string_view text, const std::string& source, std::string* err);
    bool load_file(const std::string& path, std::string* err);

    // The clock used for the time of a change (microseconds since 1970);
    // tests set a fixed one.
    void set_clock(std::function<int64_t()> now_us);

    // ---- values (the field tag's occurrence number selects the
    // occurrence of a repeated field; 0 means occurrence 1) ----
    // Reads one value; `text_size` bounds the text of -22..-24 (below 1:
    // kTextSize). `v.type` says the type asked.
    ERRBLOCK read(const Ref& r, Value& v, int text_size = kMaxTextLen) const;
    ERRBLOCK write(const Ref& r, const Value& v);
    // Lists under one lock: processes in order, stops at the first failure.
    // *done gets the number processed. `text_sizes` may be empty (then no
    // bound beyond the maximum).
    ERRBLOCK read_list(const std::vector<Ref>& refs, std::vector<Value>& vals,
                       const std::vector<int16_t>& text_sizes, int16_t* done) const;
    ERRBLOCK write_list(const std::vector<Ref>& refs, const std::vector<Value>& vals, int16_t* done);

    // ---- occurrences ----
    // Reads occurrences first..last of one field as `type` into `out`
    // (which is cleared). Occurrences past the current count stop the read
    // with kOccRange (arg2 the first missing occurrence); *done the number read.
    ERRBLOCK read_occs(int32_t recid, int32_t ft, int first, int last, int16_t type, int text_size,
                       std::vector<Value>& out, int16_t* done) const;
    // Writes vals[k] to occurrence first + k. The range is checked first
    // (nothing written when it is not inside 1..count); a value that cannot
    // be converted stops the write. *done the number written.
    ERRBLOCK write_occs(int32_t recid, int32_t ft, int first, const std::vector<Value>& vals, int16_t* done);
    // Per-occurrence forms (I and X procedures): every occurrence gets its own
    // status in `ebs`; the call's status is that of the first failure.
    ERRBLOCK read_occs_each(int32_t recid, int32_t ft, int first, int last, const std::vector<int16_t>& types,
                            int text_size, const std::vector<int16_t>& text_sizes, std::vector<Value>& out,
                            std::vector<ERRBLOCK>& ebs, int16_t* done) const;
    ERRBLOCK write_occs_each(int32_t recid, int32_t ft, int first, const std::vector<Value>& vals,
                             std::vector<ERRBLOCK>& ebs, int16_t* done);
    // Several fields over one range, all under one lock (M procedures).
    // *failed gets the 1-based position of the field that failed (0: none).
    ERRBLOCK read_occs_multi(int32_t recid, const std::vector<int32_t>& fts, const std::vector<int16_t>& types,
                             const std::vector<int16_t>& text_sizes, int first, int last,
                             std::vector<std::vector<Value>>& out, int16_t* done, int16_t* failed) const;
    ERRBLOCK write_occs_multi(int32_t recid, const std::vector<int32_t>& fts, int first,
                              const std::vector<std::vector<Value>>& vals, int16_t* done, int16_t* failed);
    // Inserts `count` occurrences into the repeat area of `ft` before
    // occurrence `before` (below 1 or past the count: at the end), then writes
    // vals[k] into field fts[k] (0: `ft`) of the first new occurrence.
    // out3: first new occurrence, new count, values written. All or nothing.
    ERRBLOCK insert_occs(int32_t recid, int32_t ft, int before, int count, const std::vector<int32_t>& fts,
                         const std::vector<Value>& vals, int16_t out3[3]);
    // Deletes occurrences first..last of the repeat area of `ft`; *done the
    // number deleted. Nothing is deleted unless the whole range exists.
    ERRBLOCK delete_occs(int32_t recid, int32_t ft, int first, int last, int16_t* done);
    // Current occurrence count of the field (1 for a field outside a repeat
    // area); kNoRecord/kNoField as read does.
    ERRBLOCK occurrence_count(int32_t recid, int32_t ft, int* count) const;

    // ---- names, identifiers, field tags ----
    // Record with this short or long name (case-insensitive, trailing
    // blanks and NULs ignored); -1 when none.
    int32_t find_record(std::string_view name) const;
    // Field tag of a field-tag name, optionally followed by an occurrence
    // number ("LEVEL" or "LEVEL 3"); 0 when none.
    int32_t find_field_tag(std::string_view name) const;
    // "RECORD FIELD [OCC]": record and field tag; the field must belong to
    // the record. "RECORD FIELD1 FIELD2" also gives the second field's tag in
    // *ft2 (when ft2 is given). Status kNameNotFound / kNoField.
    ERRBLOCK decode_record_field(std::string_view text, int32_t* recid, int32_t* ft, int32_t* ft2) const;
    // Names of a record (empty when the record does not exist).
    bool record_names(int32_t recid, std::string* short_name, std::string* long_name) const;
    // Name of a field tag (without occurrence); empty when unknown.
    std::string field_tag_name(int32_t ft) const;
    // The field belongs to the record (and its occurrence is within the count).
    ERRBLOCK check_field(int32_t recid, int32_t ft) const;
    // Definition record of a record; 0 when there is no such record.
    int32_t definition_of(int32_t recid) const;
    // Largest record identifier in use.
    int32_t max_record_id() const;
    bool record_exists(int32_t recid) const;
    // Fields of the record's definition (of the record itself when it is a
    // definition record), with the record's current occurrence counts.
    ERRBLOCK fields_of(int32_t recid, std::vector<FieldInfo>& out) const;
    // Moves a record to a new identifier; record-pointer values naming it are
    // moved along.
    ERRBLOCK change_record_id(int32_t from, int32_t to);
    // Number of records (definition records and DefinitionDef included).
    size_t record_count() const;

    // ---- for the history store ----
    // The field of a tag (its occurrence part ignored) when it keeps
    // history; kNoRecord, kNoField or kHisNoHistory otherwise.
    ERRBLOCK history_field(int32_t recid, int32_t ft, FieldInfo* out) const;
    // The fields of the record that keep history, in definition order.
    ERRBLOCK history_fields(int32_t recid, std::vector<FieldInfo>& out) const;
    // Converts values into the type of the record's field as a write would
    // (nothing is stored): vals[k] becomes a value of the field's native
    // type. Stops at the first failure; *done gets the number converted.
    ERRBLOCK to_field_type(int32_t recid, int32_t ft, std::vector<Value>& vals, size_t* done) const;
    // Converts each value into `type` as a read would (text_size bounds the
    // texts of -22..-24); status words and time parts are left 0. Stops at
    // the first failure; *done gets the number converted.
    ERRBLOCK convert_values(const std::vector<Value>& in, int16_t type, int text_size, std::vector<Value>& out,
                            size_t* done) const;
    // Called after CHRECID moved a record (outside the store's lock).
    void set_move_listener(std::function<void(int32_t from, int32_t to)> fn);

    // ---- lifecycle (store_lifecycle.cpp) ----
    // Creates record `id` (0: the lowest free identifier) named `name` as an
    // instance of definition `def` (DefinitionDef: a definition without
    // fields), its fields at their defaults and repeat areas at their
    // initial counts. *made gets the identifier.
    ERRBLOCK create_record(int32_t id, int32_t def, std::string_view name, int32_t* made = nullptr);
    // Creates record `id` (0: the lowest free) named `name` with the
    // definition, values, status words and repeat-area counts of `src`.
    ERRBLOCK copy_record(int32_t id, int32_t src, std::string_view name, int32_t* made = nullptr);
    // Deletes a record. Refused (kRecordInUse) for DefinitionDef, for a
    // definition that has instances and for a record that a record-pointer
    // value names.
    ERRBLOCK delete_record(int32_t id);
    // Marks a record usable or unusable; an unusable record refuses value
    // reads and writes with kUnusable.
    ERRBLOCK set_usable(int32_t id, bool usable);
    bool record_usable(int32_t id) const;
    bool is_definition(int32_t id) const;
    // kOk when no record has the identifier (kIdInUse otherwise; kArgRange
    // outside 1..kMaxRecordId).
    ERRBLOCK check_free(int32_t id) const;
    // The field tag belongs to definition `def` (kNotDefinition, kNoField).
    ERRBLOCK check_definition_field(int32_t def, int32_t ft) const;
    // The value has never been set (no time of change, status words 0).
    ERRBLOCK field_is_default(int32_t recid, int32_t ft, bool* yes) const;
    // Both records exist and are instances of the same definition.
    bool same_definition(int32_t a, int32_t b) const;
    // A field number that no field-tag name uses yet.
    int32_t new_field_number() const;
    // y of the table record's repeated fields (x values ascending) at x, by
    // linear interpolation; outside the table the end values.
    ERRBLOCK table_lookup(int32_t id, int32_t ftx, int32_t fty, double x, double* y) const;
    // What the field-definition record tells of one field.
    struct FieldDefinitionData {
        int32_t record = 0, definition = 0;
        int32_t ft = 0;
        int16_t type = 0;
        int32_t occurrences = 1;
        int32_t capacity = 0;
        int16_t area = 0;  // repeat area, 1-based; 0 none
        bool history = false;
        std::string format;  // display format; empty: none
    };
    ERRBLOCK field_definition(int32_t id, int32_t ft, FieldDefinitionData* out) const;
    // The records (and the definitions they use) as a database-file text.
    // Every record that a saved record-pointer value names must be saved
    // too (kNoTarget, arg1 the missing record).
    ERRBLOCK save_text(const std::vector<int32_t>& ids, std::string* text) const;
    // Adds the records of a database-file text. The text is read on its
    // own first: an error gives kBadFile (arg1 its line) and `why` the
    // reason. Its definitions are used when the store has a definition of
    // that name with the same fields (else kNameTaken), added otherwise;
    // its records must have names the store does not use (kNameTaken) and
    // keep their identifiers when free. All or nothing; *added the number
    // of records added.
    ERRBLOCK merge_text(std::string_view text, const std::string& source, std::string* why, int32_t* added);

    // ---- text with the field's display format (store_format.cpp) ----
    // The value of a field as text in the field's display format.
    ERRBLOCK read_formatted(int32_t recid, int32_t ft, std::string* text) const;
    // A value (of any data type) as the field would show it.
    ERRBLOCK format_value(int32_t recid, int32_t ft, const Value& v, std::string* text) const;
    // Writes the field from a text read with its display format; the
    // status words are kept, or cleared when `clear_status`.
    ERRBLOCK write_formatted(int32_t recid, int32_t ft, std::string_view text, bool clear_status);
    // Reads a text with the field's display format as a 32-bit integer
    // (nothing is stored).
    ERRBLOCK parse_formatted(int32_t recid, int32_t ft, std::string_view text, int32_t* out) const;

    // ---- record pointers backwards, repeat-area counts, sizes (store_links.cpp) ----
    // The lowest record above `after` that holds a record-pointer value
    // naming `target` (*found 0 when none; kNoRecord when `target` does not exist).
    ERRBLOCK next_referrer(int32_t after, int32_t target, int32_t* found) const;
    // Sets the occurrence count of the record's repeat area `area` (1-based,
    // in the order of its definition): new occurrences blank at the end,
    // removed ones from the end. kNotRepeated (arg2 the area) when there is no
    // such area, kAreaFull past kMaxOccurrences, kArgRange below 0.
    ERRBLOCK set_area_count(int32_t recid, int area, int count);
    // The size figures of the store: largest identifier possible, records,
    // largest identifier in use, definitions, field-tag names, longest short
    // and long name, most occurrences, longest text, unusable records, free
    // identifiers.
    static constexpr int kSizeFigures = 11;
    void size_figures(int32_t out[kSizeFigures]) const;

    // ---- persistence (store_persist.cpp) ----
    // Keeps the store in the SQLite database file `path` (created when
    // missing; WAL journal). When the file holds a store, the store is
    // loaded from it and *loaded is set; otherwise the current contents are
    // written into it. From then on every call that changes records commits
    // the changed records in one transaction before it returns; when the
    // commit fails the call changes nothing and returns kStorage.
    bool attach_database(const std::string& path, bool* loaded, std::string* err);

    // ---- services on the whole database (store_services.cpp) ----
    // Capacities that creations (create, copy, record files) respect: the
    // number of records and the 16-bit words of their values (a field's
    // occurrences times its type's size; 0: no limit). A creation past one
    // is refused with kDbFull and changes nothing.
    void set_capacity(int64_t records, int64_t words);
    // Records there are and words their values take.
    void usage(int64_t* records, int64_t* words) const;
    // Checks that the store holds together: the name index, every record
    // against its definition, record-pointer values, and (with a database
    // attached) the database's own check and its rows against the records.
    // Each problem found goes to `problems` (at most `max`); *first the
    // record of the first one (0 none). True when nothing was found.
    bool check(std::vector<std::string>* problems, int32_t* first, size_t max = 100) const;
    // Breaks the name index of a record (tests of the check only).
    void damage_for_tests(int32_t recid);
    // ---- lists, folders and audit times (store_lists.cpp) ----
    // Walks and lists in name order (short names, without regard to case)
    // or number order, forwards or backwards, through the records that pass
    // a query. A cursor is the identifier to go on after (0: the start);
    // in name order a cursor that this store handed out goes on at the name
    // it stood for then, also when that record has since been deleted or
    // renamed.
    ERRBLOCK list_records(const ListQuery& q, int32_t cursor, int max, std::vector<ListEntry>& out,
                          int32_t* next) const;
    // The next record after `cursor` that passes the query (0: none; -1: a
    // cursor that names nothing).
    int32_t next_record(const ListQuery& q, int32_t cursor) const;
    // The next (previous) record number after (before) `cursor` that no
    // record uses, within 2..`bound` (bound 0: all); 0 when none.
    int32_t next_free(int32_t cursor, bool backwards, int32_t bound) const;
    // The field tag of the first record-pointer field of `recid` that names
    // `target` (limited to field `ft` when ft > 0); 0 when none.
    int32_t referring_field(int32_t recid, int32_t target, int32_t ft) const;
    // The field tag that follows `ft` among the record's fields (0: the
    // first); 0 after the last.
    int32_t next_field_tag(int32_t recid, int32_t ft) const;
    // Folder contents: file records into a folder (out of the one they were
    // in), take them out (back to the root), link them into a further
    // folder, unlink them. In order, stopping at the first failure; *done
    // the number done.
    enum class FolderOp { In, Out, Link, Unlink };
    ERRBLOCK folder_change(FolderOp op, int32_t folder, const std::vector<int32_t>& ids, int16_t* done);
    // The definition record of a record (0: no such record).
    int32_t record_type(int32_t recid) const;
    // Number of records made from a definition record.
    ERRBLOCK instance_count(int32_t def, int32_t* count) const;
    // Number of records that are not definitions, and of definition records.
    void point_count(int32_t* records, int32_t* definitions) const;
    // The identifiers sorted: by name (0), by number (1), by definition then
    // name (2); identifiers that name no record go last in their order.
    ERRBLOCK sort_records(std::vector<int32_t>& ids, int32_t selector) const;
    // Time of the record's last change in seconds since 1970 (0: no record
    // or never changed).
    int32_t audit_time(int32_t recid) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The demonstration plant's database text (server/plants/demo.db, built in).
std::string_view demo_database();

// The store that velquor34d serves (filled at start by --db or --demo;
// defined beside the data procedures in handlers_data.cpp).
Store& server_store();

}  // namespace vq34::store
