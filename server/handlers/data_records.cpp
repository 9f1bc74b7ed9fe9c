// velquor34d's record lifecycle procedures: create, copy, delete, usable and
// unusable, identifier and field checks, field definitions, table look-up,
// and record files (RecLoad, RecordLoad, RecordSave) under the data
// directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <atomic>

#include "handlers/data_common.h"
#include "kernel/log.h"
#include "proto/data_records.h"

namespace vq34::srv {
namespace {

// A null pointer gives an empty string; otherwise exactly count bytes are taken.
std::string name_of(const wire::Bytes& b) { return b.ptr ? std::string(b.ptr, b.count) : std::string(); }

// Opens a record file under the data directory. Refused (kBadPath): an
// empty or absolute name, a ".." component, and any symbolic link on the
// way (every component is opened relative to its directory without
// following links). kNoDataDir without --data. *fd the open file.
int16_t open_in_data(const std::string& name, bool write, int* fd, int* sys) {
    *fd = -1;
    // A missing data directory is reported before the name is examined at all.
    const std::string& dir = data_directory();
    if (dir.empty()) return store::kNoDataDir;
    // Names longer than 1024 characters are refused as well.
    if (name.empty() || name[0] == '/' || name.size() > 1024) return store::kBadPath;
    std::vector<std::string> parts;
    size_t p = 0;
    // The loop runs while p is at most the size, so the last component is handled even when it is
    // empty. Empty and "." parts are dropped, so "a//./b" becomes a and b, while "a/../b" is
    // refused.
    while (p <= name.size()) {
        size_t q = name.find('/', p);
        if (q == std::string::npos) q = name.size();
        std::string part = name.substr(p, q - p);
        if (part == "..") return store::kBadPath;
        if (!part.empty() && part != ".") parts.push_back(part);
        p = q + 1;
    }
    // A name such as "./" leaves no parts and is refused.
    if (parts.empty()) return store::kBadPath;
    // The data directory itself is opened without O_NOFOLLOW, so only the components below it are
    // held to the no-link rule.
    int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        *sys = errno;
        return store::kFileIo;
    }
    // Every component except the last is opened as a directory relative to the previous one. The
    // previous descriptor is closed at each step, so only one directory is held at a time.
    for (size_t k = 0; k + 1 < parts.size(); ++k) {
        int next = ::openat(at, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is saved before close, which may overwrite it.
        const int e = errno;
        ::close(at);
        if (next < 0) {
            *sys = e;
            // A link (ELOOP) or a non-directory component (ENOTDIR) counts as a bad path; other
            // failures count as I/O errors.
            return e == ELOOP || e == ENOTDIR ? store::kBadPath : store::kFileIo;
        }
        at = next;
    }
    // Writing creates or truncates with mode 0640. Reading adds O_NONBLOCK so that opening a FIFO
    // does not wait for a writer; the fstat check then refuses it.
    const int flags = write ? (O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC)
                            : (O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int f = ::openat(at, parts.back().c_str(), flags, 0640);
    const int e = errno;
    ::close(at);
    if (f < 0) {
        *sys = e;
        return e == ELOOP ? store::kBadPath : store::kFileIo;
    }
    struct stat st {};
    // Anything other than a regular file, such as a directory or device, is closed and reported as
    // kFileIo with EINVAL.
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(f);
        *sys = EINVAL;
        return store::kFileIo;
    }
    *fd = f;
    return store::kOk;
}

// 64 MiB.
constexpr size_t kMaxRecordFile = 64u << 20;

// A display format as three words: kind, width, decimals (or date format).
void format_words(const std::string& f, int16_t* w) {
    // The kind depends on the shape of the text. For example, "8.2" gives 1, 8, 2; "12" gives 2,
    // 12, 0; "time5" gives 3, 5, 0; and "date2" gives 4, 0, 2. atoi yields 0 for missing digits.
    w[0] = w[1] = w[2] = 0;
    if (f.empty()) return;
    if (f.rfind("time", 0) == 0) {
        w[0] = 3;
        w[1] = int16_t(std::atoi(f.c_str() + 4));
    } else if (f.rfind("date", 0) == 0) {
        w[0] = 4;
        w[2] = int16_t(std::atoi(f.c_str() + 4));
    } else if (size_t dot = f.find('.'); dot != std::string::npos) {
        w[0] = 1;
        w[1] = int16_t(std::atoi(f.c_str()));
        w[2] = int16_t(std::atoi(f.c_str() + dot + 1));
    } else {
        w[0] = 2;
        w[1] = int16_t(std::atoi(f.c_str()));
    }
}

// The result is the status code. *count receives the number of records merged, or the failing line
// for a malformed file.
int32_t load_file(const char* file, int32_t* count) {
    *count = 0;
    const std::string name = file ? file : "";
    int fd = -1, sys = 0;
    int16_t st = open_in_data(name, false, &fd, &sys);
    if (st) {
        log(LogLevel::Warning, "record file %s refused: %s", name.c_str(),
            st == store::kBadPath ? "outside the data directory" : std::strerror(sys));
        return st;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried; 0 ends the loop as end of file, and so does a
        // read error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, size_t(n));
        // Exceeding kMaxRecordFile returns kFileIo with count 0, and nothing is logged or merged.
        if (text.size() > kMaxRecordFile) {
            ::close(fd);
            return store::kFileIo;
        }
    }
    ::close(fd);
    std::string why;
    ERRBLOCK e = db().merge_text(text, name, &why, count);
    // For a malformed file, *count is replaced by the line carried in arg1, which RecordLoad
    // answers as its value.
    if (e.code == store::kBadFile) {
        log(LogLevel::Warning, "record file refused: %s", why.c_str());
        *count = e.arg1;  // the line
    } else if (e.code) {
        log(LogLevel::Warning, "record file %s not loaded: %s", name.c_str(), store::status_message(e).c_str());
    } else {
        log(LogLevel::Info, "record file %s: %d records loaded", name.c_str(), *count);
    }
    return e.code;
}

// The field-definition record of one field (see FIELDDEFNINFO below).
ERRBLOCK field_definition(int32_t recid, int32_t ftag, FieldDefinition* fd, int16_t* occurrences) {
    // *fd is reset before the error test, so a failed lookup leaves a zeroed definition, while
    // *occurrences is written only on success.
    Store::FieldDefinitionData d;
    ERRBLOCK e = db().field_definition(recid, ftag, &d);
    *fd = FieldDefinition{};
    if (e.code) return e;
    // Slots l[2] to l[4] stay zero.
    fd->l[0] = d.record;
    fd->l[1] = d.definition;
    fd->l[5] = d.ft;
    fd->l[6] = d.type;
    fd->l[7] = d.occurrences;
    fd->l[8] = d.capacity;
    fd->s[0] = d.type;
    fd->s[1] = d.area;
    fd->s[2] = d.history ? 1 : 0;
    // The format fills s[3], s[4] and s[5].
    format_words(d.format, &fd->s[3]);
    *occurrences = int16_t(d.occurrences);
    return e;
}

// Allocates the arrays of a multi-pair answer of n entries.
bool alloc_answer(PairsResult& r, size_t n, bool defs) {
    // At least one element is allocated so that calloc is never asked for zero, while count still
    // reports n. The result is false if any needed array is missing.
    const size_t m = n ? n : 1;
    r.count = uint32_t(n);
    if (defs) r.defs = static_cast<FieldDefinition*>(std::calloc(m, sizeof(FieldDefinition)));
    r.values = static_cast<int16_t*>(std::calloc(m, sizeof(int16_t)));
    r.ebs = static_cast<ERRBLOCK*>(std::calloc(m, sizeof(ERRBLOCK)));
    return (!defs || r.defs) && r.values && r.ebs;
}

// The pairs are flattened to recid, tag, recid, tag, so two pairs record four numbers.
void rec_pairs(Recorder& rec, const PairsArgs& a) {
    std::vector<int32_t> flat;
    for (u_int k = 0; k < a.pairs.count; ++k) {
        flat.push_back(a.pairs.ptr[k].recid);
        flat.push_back(a.pairs.ptr[k].tag);
    }
    rec.list("pairs", flat.data(), flat.size());
}

template <class A>
void rec_two(Recorder& rec, const A& a) {
    rec.num("recid", a.recid);
    rec.num("other", a.other);
    rec.text("name", a.name.ptr ? a.name.ptr : "", a.name.ptr ? a.name.count : 0);
}
void rec_one(Recorder& rec, const RecArgs& a) { rec.num("recid", a.recid); }
void rec_tag(Recorder& rec, const TagRecArgs& a) {
    rec.num("value", a.value);
    rec.num("recid", a.recid);
}

// Adapts a function of a record identifier to a procedure that answers that function's error
// block.
template <class P>
Handler eb_call(ERRBLOCK (*fn)(int32_t)) {
    return serve<P>([fn](Request&, RecArgs& a, EbResult& r) {
        r.eb.set(fn(a.recid));
        return kReply;
    }, rec_one);
}
// Adapts a predicate on a record identifier to a procedure that answers 1 or 0.
template <class P>
Handler yes_no(bool (*fn)(int32_t)) {
    return serve<P>([fn](Request&, RecArgs& a, YesNoResult& r) {
        r.yes = fn(a.recid) ? 1 : 0;
        return kReply;
    }, rec_one);
}

// On error only the error block is answered, and the other outputs stay unset.
Outcome fldinfo(FldinfoArgs& a, FldinfoResult& r) {
    Store::FieldDefinitionData d;
    ERRBLOCK e = db().field_definition(a.recid, a.ftag, &d);
    if (!e.code) {
        r.s[0].set(d.type);
        // The occurrence count and capacity are narrowed to 16 bits.
        r.s[1].set(int16_t(d.occurrences));
        r.s[2].set(int16_t(d.capacity));
        r.c[0].set(d.area > 0 ? 1 : 0);
        r.c[1].set(d.history ? 1 : 0);
        r.c[2].set(d.format.empty() ? 0 : 1);
        r.c[3].set(store::type_is_text(d.type) ? 1 : 0);
    }
    r.eb.set(e);
    return kReply;
}
void rec_fldinfo(Recorder& rec, const FldinfoArgs& a) {
    rec.num("recid", a.recid);
    rec.num("ftag", a.ftag);
}

// The date format (DFORM2DB, 0..5) and the time-stamp offset in minutes
// (TSOFF2DB, -1440..1440) that DB2TPARM reports.
std::atomic<int32_t> g_date_format{0};
// Both settings are atomics, so a DB2TPARM read never races the DFORM2DB or TSOFF2DB stores.
std::atomic<int32_t> g_ts_offset{0};

// Texts of the lifecycle and record-file statuses (r_errmess).
StatusTextRegistration g_texts{{
    {store::kUnusable, store::status_text(store::kUnusable)},
    {store::kNameTaken, store::status_text(store::kNameTaken)},
    {store::kRecordInUse, store::status_text(store::kRecordInUse)},
    {store::kBadName, store::status_text(store::kBadName)},
    {store::kBadPath, store::status_text(store::kBadPath)},
    {store::kNoDataDir, store::status_text(store::kNoDataDir)},
    {store::kBadFile, store::status_text(store::kBadFile)},
    {store::kFileIo, store::status_text(store::kFileIo)},
    {store::kNoTable, store::status_text(store::kNoTable)},
}};

Registration g_handlers{{
    serve<proto::Createrec>([](Request&, CreaterecArgs& a, EbResult& r) {
        // A missing name reaches the store as an empty string.
        r.eb.set(db().create_record(a.recid, a.other, name_of(a.name)));
        return kReply;
    }, rec_two<CreaterecArgs>),
    serve<proto::Createrecord>([](Request&, CreaterecordArgs& a, EbResult& r) {
        r.eb.set(db().create_record(a.recid, a.other, name_of(a.name)));
        return kReply;
    }, rec_two<CreaterecordArgs>),
    serve<proto::Copyrec>([](Request&, CopyrecArgs& a, EbResult& r) {
        r.eb.set(db().copy_record(a.recid, a.other, name_of(a.name)));
        return kReply;
    }, rec_two<CopyrecArgs>),
    serve<proto::Copyrecord>([](Request&, CopyrecordArgs& a, EbResult& r) {
        r.eb.set(db().copy_record(a.recid, a.other, name_of(a.name)));
        return kReply;
    }, rec_two<CopyrecordArgs>),
    eb_call<proto::Deletrec>([](int32_t id) { return db().delete_record(id); }),
    eb_call<proto::Makusabl>([](int32_t id) { return db().set_usable(id, true); }),
    eb_call<proto::Makunusa>([](int32_t id) { return db().set_usable(id, false); }),
    eb_call<proto::Chkfree>([](int32_t id) { return db().check_free(id); }),
    serve<proto::Chkftrec>([](Request&, TagRecArgs& a, EbResult& r) {
        // The tag travels in a.value.
        r.eb.set(db().check_field(a.recid, a.value));
        return kReply;
    }, rec_tag),
    serve<proto::Chkftdef>([](Request&, TagRecArgs& a, EbResult& r) {
        r.eb.set(db().check_definition_field(a.recid, a.value));
        return kReply;
    }, rec_tag),
    yes_no<proto::Validfre>([](int32_t id) { return db().check_free(id).code == 0; }),
    yes_no<proto::Validrec>([](int32_t id) { return db().record_exists(id); }),
    yes_no<proto::Validusa>([](int32_t id) { return db().record_usable(id); }),
    yes_no<proto::Validdef>([](int32_t id) { return db().is_definition(id); }),
    serve<proto::Valftrec>([](Request&, TagRecArgs& a, YesNoResult& r) {
        r.yes = db().check_field(a.recid, a.value).code == 0;
        return kReply;
    }, rec_tag),
    serve<proto::Valftdef>([](Request&, TagRecArgs& a, YesNoResult& r) {
        r.yes = db().check_definition_field(a.recid, a.value).code == 0;
        return kReply;
    }, rec_tag),
    // VALDFREC: the record (first) is an instance of the definition (second).
    serve<proto::Valdfrec>([](Request&, TagRecArgs& a, YesNoResult& r) {
        // a.value is checked as the record and a.recid as the definition, and all three conditions
        // must hold; evaluation stops at the first that fails.
        r.yes = db().record_exists(a.value) && db().is_definition(a.recid) && db().definition_of(a.value) == a.recid;
        return kReply;
    }, rec_tag),
    serve<proto::Namszdef>([](Request&, RecArgs& a, NameSizeResult& r) {
        // Non-definitions answer size 0.
        r.size = db().is_definition(a.recid) ? int16_t(store::kMaxShortName) : 0;
        return kReply;
    }, rec_one),
    serve<proto::Newfldnum>([](Request&, LeadArgs&, LongResult& r) {
        r.value = db().new_field_number();
        return kReply;
    }),
    serve<proto::Tablookup>([](Request&, TablookupArgs& a, TablookupResult& r) {
        double y = 0;
        // A missing x is refused with kArgRange. x and y are echoed first, so on any error y holds
        // whatever the caller sent.
        ERRBLOCK e = a.x.present ? db().table_lookup(a.recid, a.ftx, a.fty, a.x.value, &y) : eb_of(store::kArgRange);
        r.x = a.x;
        r.y = a.y;
        if (!e.code) {
            // A result beyond about 3.4e38 would not fit a float and is refused with kValueRange
            // instead.
            if (std::fabs(y) > 3.4e38) e = eb_of(store::kValueRange, -5);
            else r.y.set(float(y));
        }
        r.eb.set(e);
        return kReply;
    }, [](Recorder& rec, const TablookupArgs& a) {
        rec.num("recid", a.recid);
        rec.num("ftx", a.ftx);
        rec.num("fty", a.fty);
    }),
    // The field-definition record: identifiers first (record, definition),
    // then the field tag, native type, occurrences, text capacity; the
    // shorts: type, repeat area (1-based, 0 none), history flag, display
    // format (0 none, 1 W.D, 2 W, 3 timeW, 4 dateN), its width (W) and its
    // decimals or date format. The short answer is the field's current
    // occurrence count.
    serve<proto::Fielddefninfo>([](Request&, FieldDefnArgs& a, FieldDefnResult& r) {
        FieldDefinition fd{};
        int16_t occurrences = 0;
        // The definition and count are answered only on success.
        ERRBLOCK e = field_definition(a.recid, a.ftag, &fd, &occurrences);
        if (!e.code) {
            r.defn.set(fd);
            r.value.set(occurrences);
        }
        r.eb.set(e);
        return kReply;
    }, [](Recorder& rec, const FieldDefnArgs& a) {
        rec.num("recid", a.recid);
        rec.num("ftag", a.ftag);
    }),
    // GETDATATYPES: the native data type of each pair's field.
    serve<proto::Getdatatypes>([](Request&, PairsArgs& a, PairsResult& r) {
        // A failed allocation ends the call with kSystemError. A pair whose lookup fails answers
        // type 0 beside its own error block.
        if (!alloc_answer(r, a.pairs.count, false)) return kSystemError;
        for (u_int k = 0; k < a.pairs.count; ++k) {
            Store::FieldDefinitionData d;
            r.ebs[k] = db().field_definition(a.pairs.ptr[k].recid, a.pairs.ptr[k].tag, &d);
            r.values[k] = r.ebs[k].code ? 0 : d.type;
        }
        return kReply;
    }, rec_pairs),
    serve<proto::Mfielddefninfo>([](Request&, PairsArgs& a, PairsResult& r) {
        if (!alloc_answer(r, a.pairs.count, true)) return kSystemError;
        // Each pair writes straight into its slots; a failing pair leaves a zeroed definition and
        // the count of 0 that calloc gave.
        for (u_int k = 0; k < a.pairs.count; ++k)
            r.ebs[k] = field_definition(a.pairs.ptr[k].recid, a.pairs.ptr[k].tag, &r.defs[k], &r.values[k]);
        return kReply;
    }, rec_pairs),
    // FLDINFO, FIELDINFO: type, occurrence count, text capacity; repeated,
    // keeps history, has a display format, is a text type.
    serve<proto::Fldinfo>([](Request&, FldinfoArgs& a, FldinfoResult& r) { return fldinfo(a, r); },
                          rec_fldinfo),
    serve<proto::Fieldinfo>([](Request&, FldinfoArgs& a, FldinfoResult& r) { return fldinfo(a, r); },
                            rec_fldinfo),
    // FLDFT: the field at position `value` (1-based) of the record's
    // definition: its tag and native type; nothing when there is none.
    serve<proto::Fldft>([](Request&, FldftArgs& a, FldftResult& r) {
        std::vector<store::FieldInfo> fields;
        // value is 1-based: with 5 fields, value 3 picks fields[2]. Value 0 or 6 answers nothing,
        // and no error block is sent either.
        if (db().fields_of(a.recid, fields).code == 0 && a.value >= 1 && size_t(a.value) <= fields.size()) {
            r.a.set(fields[size_t(a.value - 1)].ft);
            r.b.set(fields[size_t(a.value - 1)].type);
        }
        return kReply;
    }, [](Recorder& rec, const FldftArgs& a) {
        rec.num("recid", a.recid);
        rec.num("value", a.value);
    }),
    // CHKCONDS: 1 when both records are instances of one definition, else 0.
    serve<proto::Chkconds>([](Request&, ChkcondsArgs& a, LongResult& r) {
        r.value = db().same_definition(a.recid, a.other) ? 1 : 0;
        return kReply;
    }, [](Recorder& rec, const ChkcondsArgs& a) {
        rec.num("recid", a.recid);
        rec.num("other", a.other);
    }),
    // FLDDEFLT: yes when the value has never been set.
    serve<proto::Flddeflt>([](Request&, FldinfoArgs& a, YesNoEbResult& r) {
        bool yes = false;
        ERRBLOCK e = db().field_is_default(a.recid, a.ftag, &yes);
        // yes is answered only when the lookup succeeds.
        if (!e.code) r.yes.set(yes ? 1 : 0);
        r.eb.set(e);
        return kReply;
    }, rec_fldinfo),
    // FLDSAME: yes when the record's field has this field-tag name.
    serve<proto::Fldsame>([](Request&, FldsameArgs& a, YesNoEbResult& r) {
        // This check confirms that the tag belongs to the record, because the name lookup below
        // goes by tag alone.
        ERRBLOCK e = db().check_field(a.recid, a.ftag);
        if (!e.code) {
            std::string given = name_of(a.name);
            while (!given.empty() && (given.back() == ' ' || given.back() == '\0')) given.pop_back();
            const std::string have = db().field_tag_name(a.ftag);
            bool same = given.size() == have.size();
            for (size_t k = 0; same && k < have.size(); ++k)
                same = std::toupper(static_cast<unsigned char>(given[k])) ==
                       std::toupper(static_cast<unsigned char>(have[k]));
            r.yes.set(same ? 1 : 0);
        }
        r.eb.set(e);
        return kReply;
    }, [](Recorder& rec, const FldsameArgs& a) {
        rec.num("recid", a.recid);
        rec.num("ftag", a.ftag);
        rec.text("name", a.name.ptr ? a.name.ptr : "", a.name.ptr ? a.name.count : 0);
    }),
    serve<proto::RecLoad>([](Request&, RecLoadArgs& a, LongResult& r) {
        int32_t count = 0;
        // RecLoad answers only the status; the count is dropped.
        r.value = load_file(a.file, &count);
        return kReply;
    }, [](Recorder& rec, const RecLoadArgs& a) { rec.text("file", a.file ? a.file : ""); }),
    // RecordLoad: the value answers the number of records added, or the
    // line of a malformed file.
    serve<proto::RecordLoad>([](Request&, RecordLoadArgs& a, StatusValueResult& r) {
        // Both the status and the count or failing line are answered.
        r.status = load_file(a.file, &r.value);
        return kReply;
    }, [](Recorder& rec, const RecordLoadArgs& a) { rec.text("file", a.file ? a.file : ""); }),
    // RecordSave: the listed records and their definitions; the value
    // answers the number of records saved.
    serve<proto::RecordSave>([](Request&, RecordSaveArgs& a, StatusValueResult& r) {
        const std::string name = a.file ? a.file : "";
        std::vector<int32_t> ids(a.ids.ptr, a.ids.ptr + a.ids.count);
        std::string text;
        // The text is built before the file is opened, so a failing save leaves any existing file
        // untruncated.
        ERRBLOCK e = db().save_text(ids, &text);
        if (e.code) {
            r.status = e.code;
            return kReply;
        }
        int fd = -1, sys = 0;
        // Opening for write truncates the file; only names inside the data directory are accepted.
        r.status = open_in_data(name, true, &fd, &sys);
        if (r.status) {
            log(LogLevel::Warning, "record file %s refused: %s", name.c_str(),
                r.status == store::kBadPath ? "outside the data directory" : std::strerror(sys));
            return kReply;
        }
        const bool ok = write_synced(fd, text);
        // A failed write answers kFileIo with value 0, even though the file may already have been
        // truncated.
        r.status = ok ? 0 : store::kFileIo;
        r.value = ok ? int32_t(ids.size()) : 0;
        return kReply;
    }, [](Recorder& rec, const RecordSaveArgs& a) {
        rec.text("file", a.file ? a.file : "");
        rec.list("ids", a.ids.ptr, a.ids.count);
    }),
    // CHK2FREC: both field tags belong to the record.
    serve<proto::Chk2frec>([](Request&, Chk2frecArgs& a, EbResult& r) {
        ERRBLOCK e = db().check_field(a.recid, a.a);
        // The second tag is checked only when the first passes, so the first failure is reported.
        if (!e.code) e = db().check_field(a.recid, a.b);
        r.eb.set(e);
        return kReply;
    }, [](Recorder& rec, const Chk2frecArgs& a) {
        rec.num("a", a.a);
        rec.num("b", a.b);
        rec.num("recid", a.recid);
    }),
    // CHFLNAME: the next record after `recid` whose record pointers name
    // the second record (0: none).
    serve<proto::Chflname>([](Request&, FldftArgs& a, Asciidb2iResult& r) {
        int32_t found = 0;
        ERRBLOCK e = db().next_referrer(a.recid, a.value, &found);
        // The found record is answered only on success.
        if (!e.code) r.value.set(found);
        r.eb.set(e);
        return kReply;
    }, [](Recorder& rec, const FldftArgs& a) {
        rec.num("recid", a.recid);
        rec.num("other", a.value);
    }),
    // CHFLINDX: the occurrence count of repeat area `a` becomes `b`.
    serve<proto::Chflindx>([](Request&, ChflindxArgs& a, EbResult& r) {
        r.eb.set(db().set_area_count(a.recid, a.a, a.b));
        return kReply;
    }, [](Recorder& rec, const ChflindxArgs& a) {
        rec.num("recid", a.recid);
        rec.num("a", a.a);
        rec.num("b", a.b);
    }),
    serve<proto::Dform2db>([](Request&, RecArgs& a, EbResult& r) {
        // The setting travels in the recid slot. Values outside 0..5 are refused with kArgRange
        // carrying the value, and the setting is left unchanged.
        if (a.recid < 0 || a.recid > 5) {
            r.eb.set(eb_of(store::kArgRange, a.recid));
        } else {
            g_date_format = a.recid;
            r.eb.set(eb_of(0));
        }
        return kReply;
    }, [](Recorder& rec, const RecArgs& a) { rec.num("value", a.recid); }),
    serve<proto::Tsoff2db>([](Request&, RecArgs& a, EbResult& r) {
        // Offsets outside -1440..1440 minutes are refused the same way.
        if (a.recid < -1440 || a.recid > 1440) {
            r.eb.set(eb_of(store::kArgRange, a.recid));
        } else {
            g_ts_offset = a.recid;
            r.eb.set(eb_of(0));
        }
        return kReply;
    }, [](Recorder& rec, const RecArgs& a) { rec.num("value", a.recid); }),
    serve<proto::Db2tparm>([](Request&, LeadArgs&, FldftResult& r) {
        // The two values are loaded separately, so a concurrent change may pair an old value with
        // a new one.
        r.a.set(g_date_format.load());
        r.b.set(g_ts_offset.load());
        return kReply;
    }),
    serve<proto::Db2sizep>([](Request&, LeadArgs&, SizesResult& r) {
        db().size_figures(r.v);
        // present is set whatever the store filled in.
        r.present = 1;
        return kReply;
    }),
}};

}  // namespace
}  // namespace vq34::srv
