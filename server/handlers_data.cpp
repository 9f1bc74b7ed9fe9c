// velquor34d's data procedures: field values (single fields, lists, several
// records), occurrences, and names, record identifiers and field tags, all
// served from the record store (store.h). Also the --db and --demo options
// that fill the store at start.
//
// Version: the server serves what the protocol version it reports allows.
// The "Ex" procedures (329..337) need 9, INSOCCS 7; below 7 the data type
// -17 (XUST) is refused, below 9 the text types -22..-24 (and the old
// procedures, which carry no text sizes, never serve them).
//
// Result memory (value buffers, texts, pointer tables) lives in a per-thread
// scratch area that stays valid until the reply has been sent and freed; the
// counted lists of the name results are allocated and freed by the result
// coders' free pass.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "data/field_wire.h"
#include "data/names_wire.h"
#include "data/occs_wire.h"
#include "data/values_wire.h"
#include "dispatch.h"
#include "log.h"
#include "rpc/wire.h"
#include "server_internal.h"
#include "store.h"

namespace vq34::store {
// The store is a function-local static, so it is built on the first call from any thread. That one
// instance is shared by every handler in this file and by the start-up loading below.
Store& server_store() {
    static Store s;
    return s;
}
}  // namespace vq34::store

namespace vq34::srv {
namespace {

using store::Ref;
using store::Store;
using store::Value;

// Every handler reaches the store through db(). version() reads the protocol version the server
// reports, which decides whether the Ex procedures, INSOCCS and the data types -17 and -22..-24
// are served.
Store& db() { return store::server_store(); }
int32_t version() { return options().protocol_version; }

// ---- start-up options ---------------------------------------------------------------

std::string g_db_file;
// Set by --demo. Like g_db_file, it is only read by the start-up step g_start, which also refuses
// the two options together.
bool g_demo = false;

// The lambda only remembers the path and always accepts it. Whether the file can be read and
// loaded is decided later in g_start, so a bad path makes start-up fail with a logged reason.
OptionRegistration g_opt_db("--db", true, [](const char* v) { g_db_file = v; return true; },
                            "load the database file FILE at start (docs/database-file.md)");
OptionRegistration g_opt_demo("--demo", false, [](const char*) { g_demo = true; return true; },
                              "load the built-in demonstration plant at start");
// A database file must be a file that can be opened for reading (a
// directory would read as an empty database); *why gets the system's reason.
bool db_file_readable(const std::string& path, std::string* why) {
    // stat runs before open because opening a directory with O_RDONLY succeeds on POSIX systems.
    // The S_ISDIR test turns that case into the EISDIR text instead of an empty database.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = std::strerror(EISDIR);
        return false;
    }
    // The descriptor only proves that the file can be opened for reading and is closed at once.
    // O_CLOEXEC keeps it from passing into a child process started in the meantime.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

// Every failure path logs an error and returns false. The exclusivity test runs before any
// loading, so nothing is loaded when both options are given. The readability test runs before
// load_file, so an unreadable path reports the system's reason rather than a loader message. With
// neither option, this step loads nothing and succeeds.
StartupRegistration g_start([] {
    std::string err;
    if (!g_db_file.empty() && g_demo) {
        log(LogLevel::Error, "--db and --demo exclude each other");
        return false;
    }
    if (!g_db_file.empty()) {
        if (!db_file_readable(g_db_file, &err)) {
            log(LogLevel::Error, "cannot read the database file %s: %s", g_db_file.c_str(), err.c_str());
            return false;
        }
        if (!db().load_file(g_db_file, &err)) {
            log(LogLevel::Error, "cannot load the database: %s", err.c_str());
            return false;
        }
        log(LogLevel::Info, "database %s loaded", g_db_file.c_str());
    }
    if (g_demo) {
        if (!db().load_text(store::demo_database(), "demo.db", &err)) {
            log(LogLevel::Error, "cannot load the demonstration database: %s", err.c_str());
            return false;
        }
        log(LogLevel::Info, "demonstration database loaded");
    }
    return true;
});

// ---- status texts -----------------------------------------------------------------

StatusTextRegistration g_texts{{
    {store::kArgRange, store::status_text(store::kArgRange)},
    {store::kNoRecord, store::status_text(store::kNoRecord)},
    {store::kNotDefinition, store::status_text(store::kNotDefinition)},
    {store::kNoField, store::status_text(store::kNoField)},
    {store::kTextSize, store::status_text(store::kTextSize)},
    {store::kBadType, store::status_text(store::kBadType)},
    {store::kTypeMismatch, store::status_text(store::kTypeMismatch)},
    {store::kBadText, store::status_text(store::kBadText)},
    {store::kNameNotFound, store::status_text(store::kNameNotFound)},
    {store::kValueRange, store::status_text(store::kValueRange)},
    {store::kNotSupported, store::status_text(store::kNotSupported)},
    {store::kOccRange, store::status_text(store::kOccRange)},
    {store::kNotRepeated, store::status_text(store::kNotRepeated)},
    {store::kNoTarget, store::status_text(store::kNoTarget)},
    {store::kIdInUse, store::status_text(store::kIdInUse)},
    {store::kAreaFull, store::status_text(store::kAreaFull)},
}};

// ---- scratch memory of one request ------------------------------------------------------

struct Scratch {
    std::vector<unsigned char> buf;
    // Each value buffer, value slot and occurrence buffer is a separate element of this deque. Its
    // data stays where it is until the next scratch() call on this thread, so results can point
    // into it.
    std::deque<std::vector<unsigned char>> bufs;
    // A deque because DA_VARTEXT values point into these strings' characters. Growing a vector of
    // strings could move the characters of short strings, while push_back on a deque leaves
    // existing elements in place.
    std::deque<std::string> texts;
    // A copy of the request's type list. The results use it as their type table after the handler
    // has returned.
    std::vector<int16_t> types;
    // The pointer table of the pointer-list results (RDBDATA, XRDBOCCS), with one entry per value.
    std::vector<void*> ptrs;
    // The per-occurrence error blocks that the store appends to in the "each" calls. set_ebs hands
    // them to the result.
    std::vector<ERRBLOCK> ebs;
    // The occurrence buffers of MRDBOCCS, one per field of the request.
    std::vector<OccBuffer> occs;
};
// One scratch area per server thread, so requests served on different threads never share result
// memory.
thread_local Scratch t_scratch;

// Clears every part, while the vectors keep their capacity for the next request. Each handler that
// points its result into scratch calls this once, before filling anything. A second call in the
// same request would drop memory the result already refers to.
Scratch& scratch() {
    Scratch& s = t_scratch;
    s.buf.clear();
    s.bufs.clear();
    s.texts.clear();
    s.types.clear();
    s.ptrs.clear();
    s.ebs.clear();
    s.occs.clear();
    return s;
}

// A zeroed block means success. Every caller tests e.code for nonzero.
ERRBLOCK ok() { return ERRBLOCK{}; }
// arg1 and arg2 carry details: the refused data type, or the first and last occurrence of a bad
// range.
ERRBLOCK err(int16_t code, int32_t a1 = 0, int32_t a2 = 0) {
    ERRBLOCK e{};
    e.code = code;
    e.arg1 = a1;
    e.arg2 = a2;
    return e;
}

// ---- values in memory (the layouts of the data-type table) -------------------------

struct Layout {
    char main;  // 's' short, 'l' long, 'f' float, 'd' double, 'p' pair, 't' time only, 0 text
    // w0 and w1 are the byte offsets of the two 16-bit status words. t is the byte offset of the
    // two 32-bit times, the second at t+4. Each is -1 when the type has none.
    int w0, w1, t;
};

// Character types (positive), the text types -22..-24 and unknown types return main 0, so from_mem
// and to_mem handle them before calling this. Example: -16 is a double at 0, status words at 8 and
// 10, times at 12 and 16. -13 is a short at 0, words at 2 and 4, times at 8 and 12, leaving bytes
// 6..7 unused. Types paired in one case (-13/-18 and so on) share a layout.
Layout layout_of(int16_t t) {
    switch (t) {
    case -1: return {'l', -1, -1, -1};
    case -2: return {'p', -1, -1, -1};
    case -3: return {'s', -1, -1, -1};
    case -4: case -7: return {'l', -1, -1, -1};
    case -5: return {'f', -1, -1, -1};
    case -6: return {'d', -1, -1, -1};
    case -8: case -17: return {'t', -1, -1, 0};
    case -9: return {'s', 2, 4, -1};
    case -10: return {'l', 4, 6, -1};
    case -11: return {'f', 4, 6, -1};
    case -12: return {'d', 8, 10, -1};
    case -13: case -18: return {'s', 2, 4, 8};
    case -14: case -19: return {'l', 4, 6, 8};
    case -15: case -20: return {'f', 4, 6, 8};
    case -16: case -21: return {'d', 8, 10, 12};
    default: return {0, -1, -1, -1};
    }
}

// memcpy reads and writes at any byte offset. The layouts need this for offsets such as 2 or 12
// inside a byte buffer, and it avoids alignment and aliasing trouble for the wider types.
template <class T>
T rd(const unsigned char* p, int off) {
    T v;
    std::memcpy(&v, p + off, sizeof v);
    return v;
}
template <class T>
void wr(unsigned char* p, int off, T v) {
    std::memcpy(p + off, &v, sizeof v);
}

// Decodes one value from the client's memory layout into a store Value. This is the inverse of
// to_mem.
Value from_mem(int16_t type, const void* value) {
    const auto* p = static_cast<const unsigned char*>(value);
    Value v;
    v.type = type;
    if (type >= 1) {
        // A character type's number is its byte length. All bytes are kept, padding blanks
        // included.
        v.text.assign(reinterpret_cast<const char*>(p), size_t(type));
        return v;
    }
    if (datatype_is_vartext(type)) {
        DA_VARTEXT_TIME vt{};
        // Type -22 has the shorter DA_VARTEXT layout, so only that many bytes are read. Because vt
        // starts zeroed, its time fields stay 0, and they are not taken for -22 anyway.
        std::memcpy(&vt, p, type == -22 ? sizeof(DA_VARTEXT) : sizeof(DA_VARTEXT_TIME));
        // A null text pointer or a length of zero or below gives an empty text. The status words
        // are still taken.
        if (vt.text && vt.length > 0) v.text.assign(vt.text, size_t(vt.length));
        v.w[0] = vt.word[0];
        v.w[1] = vt.word[1];
        if (type != -22) {
            v.t[0] = vt.time[0];
            v.t[1] = vt.time[1];
        }
        return v;
    }
    Layout l = layout_of(type);
    // The 't' layout has no main value, so it falls to default and only its times are read below.
    switch (l.main) {
    case 's': v.i = rd<int16_t>(p, 0); break;
    case 'l': v.i = rd<int32_t>(p, 0); break;
    case 'f': v.f = rd<float>(p, 0); break;
    case 'd': v.d = rd<double>(p, 0); break;
    case 'p': v.i = rd<int32_t>(p, 0); v.ft = rd<int32_t>(p, 4); break;
    default: break;
    }
    // Status words and times are read only for layouts that have them. For other types these Value
    // fields keep their default values.
    if (l.w0 >= 0) {
        v.w[0] = rd<int16_t>(p, l.w0);
        v.w[1] = rd<int16_t>(p, l.w1);
    }
    if (l.t >= 0) {
        v.t[0] = rd<int32_t>(p, l.t);
        v.t[1] = rd<int32_t>(p, l.t + 4);
    }
    return v;
}

// Writes a value into memory of its type; texts of -22..-24 go to the scratch area.
void to_mem(const Value& v, void* value, Scratch& s) {
    auto* p = static_cast<unsigned char*>(value);
    const int16_t type = v.type;
    if (type >= 1) {
        // A copy is sized to exactly `type` bytes: a shorter text is blank-padded and a longer one
        // is cut. Example: "AB" as type 4 is written as "AB" plus two blanks.
        std::string t = v.text;
        t.resize(size_t(type), ' ');
        std::memcpy(p, t.data(), size_t(type));
        return;
    }
    if (datatype_is_vartext(type)) {
        // The text is copied into s.texts and the written pointer refers to that copy. It
        // therefore stays valid until the thread's next scratch() call, which is after the reply
        // has gone.
        s.texts.push_back(v.text);
        DA_VARTEXT_TIME vt{};
        vt.text = s.texts.back().data();
        vt.length = int16_t(v.text.size());
        vt.word[0] = v.w[0];
        vt.word[1] = v.w[1];
        vt.time[0] = v.t[0];
        vt.time[1] = v.t[1];
        // Only sizeof(DA_VARTEXT) bytes are written for -22, so the shorter slot of that type is
        // not written past its end.
        std::memcpy(p, &vt, type == -22 ? sizeof(DA_VARTEXT) : sizeof(DA_VARTEXT_TIME));
        return;
    }
    Layout l = layout_of(type);
    switch (l.main) {
    case 's': wr<int16_t>(p, 0, int16_t(v.i)); break;
    case 'l': wr<int32_t>(p, 0, v.i); break;
    case 'f': wr<float>(p, 0, v.f); break;
    case 'd': wr<double>(p, 0, v.d); break;
    case 'p': wr<int32_t>(p, 0, v.i); wr<int32_t>(p, 4, v.ft); break;
    default: break;
    }
    if (l.w0 >= 0) {
        wr<int16_t>(p, l.w0, v.w[0]);
        wr<int16_t>(p, l.w1, v.w[1]);
    }
    if (l.t >= 0) {
        wr<int32_t>(p, l.t, v.t[0]);
        wr<int32_t>(p, l.t + 4, v.t[1]);
    }
}

// A zeroed buffer for values of these types by the value-buffer rule.
unsigned char* value_buffer(Scratch& s, const int16_t* types, int n) {
    // The size comes from value_buffer_bytes. An answer of zero or below is treated as 0, and 16
    // spare bytes are added. The zero fill means any value that is never written reaches the
    // client as zero bytes.
    long size = value_buffer_bytes(types, n);
    s.bufs.emplace_back(size_t(size > 0 ? size : 0) + 16, 0);
    return s.bufs.back().data();
}

// A zeroed slot for one value of the type (the pointer-list results).
void* value_slot(Scratch& s, int16_t type) {
    // datatype_words counts 16-bit words, hence the factor of 2. The 16 spare bytes match
    // value_buffer.
    s.bufs.emplace_back(size_t(datatype_words(type)) * 2 + 16, 0);
    return s.bufs.back().data();
}

// The value, or past the done count an empty value of its type.
Value carried(const Value& v, bool past_done) {
    // Past the done count, the old results send an empty value of the same type instead of
    // whatever the store left in that entry.
    if (!past_done) return v;
    Value e;
    e.type = v.type;
    return e;
}

// The per-occurrence error blocks of the scratch area as the result's list.
void set_ebs(EbList& l, Scratch& s) {
    // The list borrows the scratch blocks (owned 0). Call it only after the store has finished
    // appending to s.ebs, because further growth can move data().
    l.ptr = s.ebs.data();
    l.count = u_int(s.ebs.size());
    l.owned = 0;
}

// Checks a list of data types against the reported version; `old_proc`:
// the procedure carries no text sizes.
ERRBLOCK check_types(const int16_t* types, int n, bool old_proc) {
    // Stops at the first refused type and returns it in arg1. Example: under version 8, type -23
    // is refused with kNotSupported, arg1 -23. Under version 9 the same type is still refused for
    // an old procedure. A count of zero or below passes.
    for (int i = 0; i < n; ++i) {
        int16_t t = types[i];
        if (!datatype_valid(t)) return err(store::kBadType, t);
        if (t == -17 && version() < 7) return err(store::kNotSupported, t);
        if (datatype_is_vartext(t) && (version() < 9 || old_proc)) return err(store::kNotSupported, t);
    }
    return ok();
}

// The text of one value for the call record.
std::string value_text(int16_t t, const void* p) {
    Value v = from_mem(t, p);
    // The text follows the main layout only, so status words never appear. Character and variable
    // texts (main 0) show their text, and the 's' and 'l' layouts show their integer.
    switch (layout_of(t).main) {
    case 'f': return std::to_string(v.f);
    case 'd': return std::to_string(v.d);
    case 'p': return std::to_string(v.i) + "/" + std::to_string(v.ft);
    case 't': return std::to_string(v.t[0]) + "/" + std::to_string(v.t[1]);
    case 0: return v.text;
    default: return std::to_string(v.i);
    }
}

// Value i (0-based) as v<i+1>=...
void rec_value(Recorder& r, int i, int16_t t, const void* p) { r.text("v" + std::to_string(i + 1), value_text(t, p)); }

// Values of a value buffer as v1=..., v2=...
void rec_values(Recorder& r, const int16_t* types, int n, void* buf) {
    // Nothing is recorded when the call carries no value buffer or no type list.
    if (!buf || !types) return;
    value_walk(buf, types, n, [&](int i, int16_t t, void* p) {
        rec_value(r, i, t, p);
        return true;
    });
}

// The type list and, with `sizes`, the text-size list of a call (the first
// n entries of each; n_types, n_sizes: how many there are).
void rec_types(Recorder& rec, const wire::List<int16_t>& types, size_t n_types, const wire::List<int16_t>& text_sizes,
               size_t n_sizes, bool sizes) {
    // The two lists are recorded with their own counts, which the occurrence calls take from their
    // separate list lengths.
    rec.list("types", types.ptr, n_types);
    if (sizes) rec.list("sizes", text_sizes.ptr, n_sizes);
}

// The record, field and occurrence range of an occurrence call.
void rec_range(Recorder& rec, int32_t recid, int32_t ftag, int32_t first, int32_t last) {
    rec.num("recid", recid);
    rec.num("ftag", ftag);
    rec.num("first", first);
    rec.num("last", last);
}

// ---- field values ----------------------------------------------------------------------

int16_t max_text(const ValsArgs& a, int i, bool ex) {
    // Ex procedures take each value's text size from their size list. Old procedures, and an Ex
    // call whose size list is absent, use store::kMaxTextLen.
    return ex && a.sizes.ptr ? a.sizes.ptr[i] : int16_t(store::kMaxTextLen);
}

// With pairs, each value names its own record and field tag (the M procedures); otherwise all
// values share a.recid. a.count entries are read from the list in use.
std::vector<Ref> refs_of(const ValsArgs& a, bool pairs) {
    std::vector<Ref> refs(size_t(a.count));
    for (int i = 0; i < a.count; ++i)
        refs[size_t(i)] = pairs ? Ref{a.pairs.ptr[i].recid, a.pairs.ptr[i].tag} : Ref{a.recid, a.ftags.ptr[i]};
    return refs;
}

// RDBVALS, MRDBVALS, RDBDATA (old and new).
enum class ReadShape { List, ListEx, Ptrs, PtrsEx };

// This body is shared by the six value-read procedures; `shape` chooses between the value-buffer
// and pointer-table results.
Outcome serve_read(ValsArgs& a, ValsReadResult& r, bool pairs, ReadShape shape) {
    const bool ex = shape == ReadShape::ListEx || shape == ReadShape::PtrsEx;
    // An Ex procedure is answered as unknown when the reported version is below 9.
    if (ex && version() < 9) return kNoProcedure;
    Scratch& s = scratch();
    const int n = a.count;
    // Copied into scratch because the result's type table points at it after this function
    // returns.
    s.types.assign(a.types.ptr, a.types.ptr + n);
    int16_t done = 0;
    // Old procedures pass old_proc, so they never receive the text types -22..-24.
    ERRBLOCK e = check_types(s.types.data(), n, !ex);
    std::vector<Value> vals(static_cast<size_t>(n));
    if (!e.code) {
        std::vector<int16_t> sizes(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            vals[size_t(i)].type = s.types[size_t(i)];
            sizes[size_t(i)] = max_text(a, i, ex);
        }
        // The store reports in `done` how many values it read before it stopped.
        e = db().read_list(refs_of(a, pairs), vals, sizes, &done);
    }
    r.done.set(done);
    r.eb.set(e);
    const bool types_ok = e.code != store::kBadType;
    // The old results carry every value (zero past the done count), the new ones the done count.
    const int ncarried = types_ok ? (ex ? done : n) : 0;
    if (shape == ReadShape::List || shape == ReadShape::ListEx) {
        // The buffer is sized for all n types even when fewer values are written, so the unwritten
        // tail stays zero.
        unsigned char* buf = value_buffer(s, s.types.data(), n);
        value_walk(buf, s.types.data(), ncarried, [&](int i, int16_t, void* p) {
            to_mem(carried(vals[size_t(i)], i >= done), p, s);
            return true;
        });
        r.count = int16_t(ncarried);
        r.values.types = s.types.data();
        r.values.count = ncarried;
        r.values.buf = buf;
        r.values.owned = 0;
    } else {
        // The table has n entries. Entries at or past ncarried stay null.
        s.ptrs.assign(size_t(n), nullptr);
        for (int i = 0; i < ncarried; ++i) {
            s.ptrs[size_t(i)] = value_slot(s, s.types[size_t(i)]);
            to_mem(carried(vals[size_t(i)], i >= done), s.ptrs[size_t(i)], s);
        }
        r.count = int16_t(ncarried);
        r.ptrs.types = s.types.data();
        r.ptrs.count = ncarried;
        r.ptrs.ptrs = s.ptrs.data();
        r.ptrs.owned = 0;
    }
    return kReply;
}

// WDBVALS, MWDBVALS (old and new).
Outcome serve_write(ValsArgs& a, DoneResult& r, bool pairs, bool ex) {
    if (ex && version() < 9) return kNoProcedure;
    const int n = a.count;
    int16_t done = 0;
    // old_proc is false even for the old write procedures, so here only the reported version
    // limits the text types.
    ERRBLOCK e = check_types(a.types.ptr, n, false);
    // A count of zero or below skips the store: done stays 0 and the result reports success.
    if (!e.code && n > 0) {
        std::vector<Value> vals;
        vals.reserve(size_t(n));
        // Values are decoded in order, so value i goes to reference i of refs_of.
        value_walk(a.values.buf, a.types.ptr, n, [&](int, int16_t t, void* p) {
            vals.push_back(from_mem(t, p));
            return true;
        });
        e = db().write_list(refs_of(a, pairs), vals, &done);
    }
    r.done.set(done);
    r.eb.set(e);
    return kReply;
}

// Pair calls are recorded as two parallel lists, single-record calls as one record id and a tag
// list.
void rec_vals(Recorder& rec, const ValsArgs& a, bool pairs, bool sizes) {
    if (pairs) {
        std::vector<int32_t> ids, tags;
        for (int i = 0; i < a.count; ++i) {
            ids.push_back(a.pairs.ptr[i].recid);
            tags.push_back(a.pairs.ptr[i].tag);
        }
        rec.list("recids", ids.data(), ids.size());
        rec.list("ftags", tags.data(), tags.size());
    } else {
        rec.num("recid", a.recid);
        rec.list("ftags", a.ftags.ptr, size_t(a.count));
    }
    rec.num("count", a.count);
    rec_types(rec, a.types, size_t(a.count), a.sizes, size_t(a.count), sizes);
}

using VH = std::function<Outcome(Request&, ValsArgs&, ValsReadResult&)>;
using WH = std::function<Outcome(Request&, ValsArgs&, DoneResult&)>;

Handler read_handler(uint32_t proc, bool_t (*xa)(XDR*, ValsArgs*), bool_t (*xr)(XDR*, ValsReadResult*), bool pairs,
                     ReadShape shape) {
    // Only the Ex shapes record their text-size list.
    bool sizes = shape == ReadShape::ListEx || shape == ReadShape::PtrsEx;
    return make_handler<ValsArgs, ValsReadResult>(
        proc, xa, xr, VH([=](Request&, ValsArgs& a, ValsReadResult& r) { return serve_read(a, r, pairs, shape); }),
        [=](Recorder& rec, const ValsArgs& a) { rec_vals(rec, a, pairs, sizes); });
}

// The write record also lists every value sent, as v1=..., v2=...
Handler write_handler(uint32_t proc, bool_t (*xa)(XDR*, ValsArgs*), bool pairs, bool ex) {
    return make_handler<ValsArgs, DoneResult>(
        proc, xa, xdr_DoneResult, WH([=](Request&, ValsArgs& a, DoneResult& r) { return serve_write(a, r, pairs, ex); }),
        [=](Recorder& rec, const ValsArgs& a) {
            rec_vals(rec, a, pairs, ex);
            rec_values(rec, a.types.ptr, a.count, a.values.buf);
        });
}

// ---- typed single-field calls ----------------------------------------------------------

using FH = std::function<Outcome(Request&, FieldArgs&, FieldResult&)>;

// One builder serves all typed reads. The type fixed at registration selects which member of the
// result's value union is filled.
Handler field_read(uint32_t proc, bool_t (*xa)(XDR*, FieldArgs*), bool_t (*xr)(XDR*, FieldResult*), int16_t type) {
    return make_handler<FieldArgs, FieldResult>(
        proc, xa, xr,
        FH([=](Request&, FieldArgs& a, FieldResult& r) {
            Value v;
            v.type = type;
            int text_size = store::kMaxTextLen;
            // DB2CHBF reads the field as a -22 text, limited to the size the client sends in
            // a.value.s.
            if (proc == kProcDb2chbf) {
                v.type = -22;
                text_size = a.value.s;
            }
            ERRBLOCK e = db().read({a.recid, a.ftag}, v, text_size);
            r.eb.set(e);
            // A failed read sends no value (the text call an empty text).
            r.present = e.code ? 0 : 1;
            if (e.code) return kReply;
            // Types -4, -7 and -1 fall to default and travel as a 32-bit long.
            switch (type) {
            case -3: r.value.s = int16_t(v.i); break;
            case -5: r.value.f = v.f; break;
            case -6: r.value.d = v.d; break;
            case -8: r.value.pair[0] = v.t[0]; r.value.pair[1] = v.t[1]; break;
            case -2: r.value.pair[0] = v.i; r.value.pair[1] = v.ft; break;
            case -22:
                // The counted text is owned by the result (freed by its coder).
                r.value.text_len = int16_t(v.text.size());
                r.value.text.count = u_int(v.text.size());
                if (!v.text.empty()) {
                    r.value.text.ptr = static_cast<char*>(std::malloc(v.text.size()));
                    if (!r.value.text.ptr) return kSystemError;
                    std::memcpy(r.value.text.ptr, v.text.data(), v.text.size());
                }
                break;
            default: r.value.l = v.i; break;
            }
            return kReply;
        }),
        [=](Recorder& rec, const FieldArgs& a) {
            rec.num("recid", a.recid);
            rec.num("ftag", a.ftag);
            if (proc == kProcDb2chbf) rec.num("size", a.value.s);
        });
}

// One builder serves all typed writes. The fixed type selects which argument member becomes the
// stored value.
Handler field_write(uint32_t proc, bool_t (*xa)(XDR*, FieldArgs*), int16_t type) {
    return make_handler<FieldArgs, FieldResult>(
        proc, xa, xdr_FieldWriteResult,
        FH([=](Request&, FieldArgs& a, FieldResult& r) {
            Value v;
            v.type = type;
            switch (type) {
            case -3: v.i = a.value.s; break;
            case -5: v.f = a.value.f; break;
            case -6: v.d = a.value.d; break;
            case -8: v.t[0] = a.value.pair[0]; v.t[1] = a.value.pair[1]; break;
            case -2: v.i = a.value.pair[0]; v.ft = a.value.pair[1]; break;
            case -22: {
                // Example: "ABC" is written as character type 3, and an empty text as one blank of
                // type 1. A text over 600 characters stays a -22 text.
                size_t n = a.value.text.ptr ? a.value.text.count : 0;
                v.text.assign(a.value.text.ptr ? a.value.text.ptr : "", n);
                // Plain text: a character type of the text's length keeps the status words.
                if (n >= 1 && n <= 600) v.type = int16_t(n);
                else if (n == 0) { v.type = 1; v.text = " "; }
                break;
            }
            default: v.i = a.value.l; break;
            }
            // When the call carries no value, the result is kArgRange and the store is not
            // touched.
            ERRBLOCK e = a.present ? db().write({a.recid, a.ftag}, v) : err(store::kArgRange);
            r.eb.set(e);
            return kReply;
        }),
        [=](Recorder& rec, const FieldArgs& a) {
            rec.num("recid", a.recid);
            rec.num("ftag", a.ftag);
            switch (type) {
            case -3: rec.num("value", a.value.s); break;
            case -5: rec.raw("value", std::to_string(a.value.f)); break;
            case -6: rec.raw("value", std::to_string(a.value.d)); break;
            case -8: case -2: rec.list("value", a.value.pair, 2); break;
            case -22: rec.text("value", a.value.text.ptr, a.value.text.ptr ? a.value.text.count : 0); break;
            default: rec.num("value", a.value.l); break;
            }
        });
}

// ---- occurrences ---------------------------------------------------------------------------

// An occurrence buffer of the values (count = values.size()).
OccBuffer occ_buffer(Scratch& s, int16_t type, const std::vector<Value>& vals) {
    // Values are laid end to end at steps of occ_size(type). There is room for at least one
    // element even when the list is empty, plus 16 spare bytes, all zero-filled.
    OccBuffer b;
    b.type = type;
    size_t es = occ_size(type);
    s.bufs.emplace_back(es * (vals.empty() ? 1 : vals.size()) + 16, 0);
    unsigned char* p = s.bufs.back().data();
    for (size_t i = 0; i < vals.size(); ++i) to_mem(vals[i], p + i * es, s);
    b.buf = p;
    b.count = u_int(vals.size());
    b.owned = 0;
    return b;
}

// The inverse of occ_buffer. A missing buffer gives no values.
std::vector<Value> occ_values(const OccBuffer& b) {
    std::vector<Value> out;
    size_t es = occ_size(b.type);
    for (u_int i = 0; b.buf && i < b.count; ++i) out.push_back(from_mem(b.type, static_cast<char*>(b.buf) + i * es));
    return out;
}

ERRBLOCK check_one_type(int16_t type, bool old_proc) { return check_types(&type, 1, old_proc); }

void rec_occ(Recorder& rec, const OccArgs& a, bool sizes) {
    rec_range(rec, a.recid, a.ftag, a.first, a.last);
    rec.num("type", a.type);
    if (sizes) rec.num("size", a.text_size);
}

using OH = std::function<Outcome(Request&, OccArgs&, OccResult&)>;

// RDBOCCS (211, 329) and IRDBOCCS (184, 331).
Handler occ_read(uint32_t proc, bool_t (*xa)(XDR*, OccArgs*), bool_t (*xr)(XDR*, OccResult*), bool ex, bool each) {
    return make_handler<OccArgs, OccResult>(
        proc, xa, xr,
        OH([=](Request&, OccArgs& a, OccResult& r) {
            if (ex && version() < 9) return kNoProcedure;
            Scratch& s = scratch();
            std::vector<Value> vals;
            int16_t done = 0;
            // Only the Ex procedures take the client's text size.
            int text_size = ex ? a.text_size : store::kMaxTextLen;
            ERRBLOCK e = check_one_type(a.type, !ex);
            if (!e.code) {
                if (each) {
                    // The "each" read gets a type list of one and no size list. It appends one
                    // error block per occurrence to s.ebs.
                    e = db().read_occs_each(a.recid, a.ftag, a.first, a.last, {a.type}, text_size, {}, vals, s.ebs,
                                            &done);
                } else {
                    e = db().read_occs(a.recid, a.ftag, a.first, a.last, a.type, text_size, vals, &done);
                }
            }
            r.done.set(done);
            r.type = a.type;
            r.eb.set(e);
            if (each) {
                set_ebs(r.ebs, s);
            }
            if (datatype_valid(a.type)) {
                // Only the first `done` values travel, even when the store returned more entries.
                vals.resize(size_t(done));
                r.occ = occ_buffer(s, a.type, vals);
            } else {
                r.occ.type = -4;  // nothing travels
            }
            return kReply;
        }),
        [=](Recorder& rec, const OccArgs& a) {
            rec_occ(rec, a, ex);
            if (each) rec.num("option", a.option);
        });
}

// WDBOCCS (231) and IWDBOCCS (185).
Handler occ_write(uint32_t proc, bool_t (*xa)(XDR*, OccArgs*), bool each) {
    // Shared by both result shapes. Only `done`, the error block and, for IWDBOCCS, s.ebs are
    // filled.
    auto serve = [=](OccArgs& a, int16_t* done, ERRBLOCK* e, Scratch& s) {
        *done = 0;
        *e = check_one_type(a.type, false);
        if (e->code) return;
        // `last` is only checked here, and the number of occurrences written follows the values
        // sent. Example: first 5, last 3 gives kArgRange(5, 3) without touching the store.
        if (a.last < a.first) {
            *e = err(store::kArgRange, a.first, a.last);
            return;
        }
        std::vector<Value> vals = occ_values(a.occ);
        if (each) *e = db().write_occs_each(a.recid, a.ftag, a.first, vals, s.ebs, done);
        else *e = db().write_occs(a.recid, a.ftag, a.first, vals, done);
    };
    auto rec = [=](Recorder& r, const OccArgs& a) {
        rec_occ(r, a, false);
        if (each) r.num("option", a.option);
        size_t es = occ_size(a.type);
        for (u_int i = 0; a.occ.buf && i < a.occ.count; ++i)
            rec_value(r, int(i), a.type, static_cast<char*>(a.occ.buf) + i * es);
    };
    // IWDBOCCS answers with the per-occurrence blocks too, WDBOCCS with the plain write result.
    auto handler = [=](auto xr, auto* result_type) {
        using R = std::remove_pointer_t<decltype(result_type)>;
        // `result_type` is a null pointer that only carries the type R. The if constexpr line
        // attaches the error-block list only when R is OccResult, so the DoneResult instance still
        // compiles.
        return make_handler<OccArgs, R>(proc, xa, xr,
                                        std::function<Outcome(Request&, OccArgs&, R&)>([=](Request&, OccArgs& a, R& r) {
                                            Scratch& s = scratch();
                                            int16_t done = 0;
                                            ERRBLOCK e{};
                                            serve(a, &done, &e, s);
                                            r.done.set(done);
                                            r.eb.set(e);
                                            if constexpr (std::is_same_v<R, OccResult>) set_ebs(r.ebs, s);
                                            return kReply;
                                        }),
                                        rec);
    };
    if (each) return handler(xdr_IwdboccsResult, static_cast<OccResult*>(nullptr));
    return handler(xdr_DoneResult, static_cast<DoneResult*>(nullptr));
}

using XH = std::function<Outcome(Request&, XOccArgs&, XOccResult&)>;

void rec_xocc(Recorder& rec, const XOccArgs& a, bool sizes) {
    rec_range(rec, a.recid, a.ftag, a.first, a.last);
    rec.num("option", a.option);
    rec_types(rec, a.types, a.types.count, a.sizes, a.sizes.count, sizes);
}

// XRDBOCCS (236, 332).
Handler xocc_read(uint32_t proc, bool_t (*xa)(XDR*, XOccArgs*), bool ex) {
    return make_handler<XOccArgs, XOccResult>(
        proc, xa, xdr_XrdboccsResult,
        XH([=](Request&, XOccArgs& a, XOccResult& r) {
            if (ex && version() < 9) return kNoProcedure;
            Scratch& s = scratch();
            const int n = int(a.types.count);
            s.types.assign(a.types.ptr, a.types.ptr + n);
            std::vector<Value> vals;
            int16_t done = 0;
            // An empty type list is refused with kArgRange carrying the requested range.
            ERRBLOCK e = n > 0 ? check_types(s.types.data(), n, !ex) : err(store::kArgRange, a.first, a.last);
            if (!e.code) {
                std::vector<int16_t> sizes;
                // Only the Ex procedure sends a size list. The old one passes an empty list, and
                // the store gets kMaxTextLen as the general limit.
                if (ex) sizes.assign(a.sizes.ptr, a.sizes.ptr + a.sizes.count);
                e = db().read_occs_each(a.recid, a.ftag, a.first, a.last, s.types, store::kMaxTextLen, sizes, vals,
                                        s.ebs, &done);
            }
            r.done.set(done);
            r.eb.set(e);
            set_ebs(r.ebs, s);
            // One slot is made per value read. With an error before the store call, `done` is 0
            // and the table is empty.
            s.ptrs.assign(size_t(done), nullptr);
            for (int i = 0; i < done; ++i) {
                s.ptrs[size_t(i)] = value_slot(s, s.types[size_t(i)]);
                to_mem(vals[size_t(i)], s.ptrs[size_t(i)], s);
            }
            r.values.types = s.types.data();
            r.values.count = done;
            r.values.ptrs = s.ptrs.data();
            r.values.owned = 0;
            return kReply;
        }),
        [=](Recorder& rec, const XOccArgs& a) { rec_xocc(rec, a, ex); });
}

// XWDBOCCS (241).
Handler xocc_write() {
    return make_handler<XOccArgs, XOccResult>(
        kProcXwdboccs, xdr_XwdboccsArgs, xdr_XwdboccsResult,
        XH([](Request&, XOccArgs& a, XOccResult& r) {
            Scratch& s = scratch();
            const int n = int(a.types.count);
            int16_t done = 0;
            ERRBLOCK e = n > 0 ? check_types(a.types.ptr, n, false) : err(store::kArgRange, a.first, a.last);
            if (!e.code) {
                std::vector<Value> vals;
                // One value is decoded from each entry of the pointer table, each with its own
                // type.
                for (int i = 0; i < n; ++i) vals.push_back(from_mem(a.types.ptr[i], a.values.ptrs[i]));
                e = db().write_occs_each(a.recid, a.ftag, a.first, vals, s.ebs, &done);
            }
            r.done.set(done);
            r.eb.set(e);
            set_ebs(r.ebs, s);
            return kReply;
        }),
        [](Recorder& rec, const XOccArgs& a) {
            rec_xocc(rec, a, false);
            for (u_int i = 0; a.values.ptrs && i < a.types.count; ++i)
                rec_value(rec, int(i), a.types.ptr[i], a.values.ptrs[i]);
        });
}

using MH = std::function<Outcome(Request&, MOccArgs&, MOccResult&)>;

void rec_mocc(Recorder& rec, const MOccArgs& a, bool sizes) {
    rec.num("recid", a.recid);
    rec.num("count", a.count);
    rec.num("first", a.first);
    rec.num("last", a.last);
    rec.list("ftags", a.ftags.ptr, a.ftags.count);
    rec_types(rec, a.types, a.types.count, a.sizes, a.sizes.count, sizes);
}

// MRDBOCCS (192, 330).
Handler mocc_read(uint32_t proc, bool_t (*xa)(XDR*, MOccArgs*), bool ex) {
    return make_handler<MOccArgs, MOccResult>(
        proc, xa, xdr_MrdboccsResult,
        MH([=](Request&, MOccArgs& a, MOccResult& r) {
            if (ex && version() < 9) return kNoProcedure;
            Scratch& s = scratch();
            const int n = a.count;
            std::vector<std::vector<Value>> out;
            int16_t done = 0, failed = 0;
            ERRBLOCK e = check_types(a.types.ptr, n, !ex);
            if (!e.code) {
                // a.count entries are taken from each of the tag, type and, for Ex, size lists.
                std::vector<int32_t> fts(a.ftags.ptr, a.ftags.ptr + n);
                std::vector<int16_t> types(a.types.ptr, a.types.ptr + n);
                std::vector<int16_t> sizes;
                if (ex) sizes.assign(a.sizes.ptr, a.sizes.ptr + n);
                e = db().read_occs_multi(a.recid, fts, types, sizes, a.first, a.last, out, &done, &failed);
            }
            // The request's count, first and last are echoed back.
            r.s[0] = a.count;
            r.s[1] = a.first;
            r.s[2] = a.last;
            r.done.set(done);
            r.field_out.set(failed);
            r.eb.set(e);
            // Every field gets its buffer (the reader knows their number);
            // one of a type that is not valid travels empty.
            s.occs.clear();
            for (int k = 0; k < n; ++k) {
                const bool valid = datatype_valid(a.types.ptr[k]);
                // When the store returned fewer lists than fields, the remaining fields travel as
                // empty buffers of their type.
                s.occs.push_back(occ_buffer(s, valid ? a.types.ptr[k] : int16_t(-4),
                                            valid && size_t(k) < out.size() ? out[size_t(k)] : std::vector<Value>{}));
            }
            r.nocc = int(s.occs.size());
            r.occs = s.occs.data();
            r.owned = 0;
            return kReply;
        }),
        [=](Recorder& rec, const MOccArgs& a) { rec_mocc(rec, a, ex); });
}

// MWDBOCCS (194).
Handler mocc_write() {
    return make_handler<MOccArgs, MOccResult>(
        kProcMwdboccs, xdr_MwdboccsArgs, xdr_MwdboccsResult,
        MH([](Request&, MOccArgs& a, MOccResult& r) {
            const int n = a.count;
            int16_t done = 0, failed = 0;
            ERRBLOCK e = check_types(a.types.ptr, n, false);
            // The range is checked only after the types pass, so a bad type is reported first.
            if (!e.code && a.last < a.first) e = err(store::kArgRange, a.first, a.last);
            if (!e.code) {
                std::vector<int32_t> fts(a.ftags.ptr, a.ftags.ptr + n);
                std::vector<std::vector<Value>> vals;
                // One value list per field, decoded from that field's occurrence buffer.
                for (int k = 0; k < n; ++k) vals.push_back(occ_values(a.occs[k]));
                e = db().write_occs_multi(a.recid, fts, a.first, vals, &done, &failed);
            }
            r.done.set(done);
            r.field_out.set(failed);
            r.eb.set(e);
            return kReply;
        }),
        [](Recorder& rec, const MOccArgs& a) { rec_mocc(rec, a, false); });
}

// DELOCCS (257).
Handler deloccs() {
    return make_handler<DelOccArgs, DoneResult>(
        kProcDeloccs, xdr_DeloccsArgs, xdr_DoneResult,
        std::function<Outcome(Request&, DelOccArgs&, DoneResult&)>([](Request&, DelOccArgs& a, DoneResult& r) {
            int16_t done = 0;
            // Example: first 0, first 3 with last 2, or a last above kMaxOccurrences each give
            // kArgRange(first, last), and the store is not called.
            ERRBLOCK e = (a.first < 1 || a.last < a.first || a.last > store::kMaxOccurrences)
                             ? err(store::kArgRange, a.first, a.last)
                             : db().delete_occs(a.recid, a.ftag, a.first, a.last, &done);
            r.done.set(done);
            r.eb.set(e);
            return kReply;
        }),
        [](Recorder& rec, const DelOccArgs& a) { rec_range(rec, a.recid, a.ftag, a.first, a.last); });
}

// INSOCCS (259): insert B occurrences (at least one) before occurrence A (at
// the end when A is below 1 or past the count) into the repeat area of the
// field, then write value i into field tag i (0: the field itself) of the
// first new occurrence. Outputs: first new occurrence, new count, values written.
Handler insoccs() {
    return make_handler<InsOccArgs, InsOccResult>(
        kProcInsoccs, xdr_InsoccsArgs, xdr_InsoccsResult,
        std::function<Outcome(Request&, InsOccArgs&, InsOccResult&)>([](Request&, InsOccArgs& a, InsOccResult& r) {
            // INSOCCS needs version 7 and is otherwise answered as unknown.
            if (version() < 7) return kNoProcedure;
            const int n = a.n;
            // The three outputs stay 0 unless the store sets them, including when the types are
            // refused.
            int16_t out3[3] = {0, 0, 0};
            ERRBLOCK e = check_types(a.types.ptr, n, false);
            if (!e.code) {
                // The field tags come from the long list. Values come from the pointer table, one
                // per type.
                std::vector<int32_t> fts(a.longs.ptr, a.longs.ptr + n);
                std::vector<Value> vals;
                for (int i = 0; i < n; ++i) vals.push_back(from_mem(a.types.ptr[i], a.values.ptrs[i]));
                // The number to insert is clamped: b of 0 or below becomes 1, and b above
                // store::kMaxOccurrences becomes that maximum.
                int count = a.b < 1 ? 1 : (a.b > store::kMaxOccurrences ? store::kMaxOccurrences : a.b);
                e = db().insert_occs(a.recid, a.ftag, a.a, count, fts, vals, out3);
            }
            for (int k = 0; k < 3; ++k) r.out[k].set(out3[k]);
            r.eb.set(e);
            return kReply;
        }),
        [](Recorder& rec, const InsOccArgs& a) {
            rec.num("recid", a.recid);
            rec.num("ftag", a.ftag);
            rec.num("n", a.n);
            rec.num("a", a.a);
            rec.num("b", a.b);
            rec.list("values", a.longs.ptr, a.longs.count);
            rec.list("types", a.types.ptr, a.types.count);
            for (int i = 0; a.values.ptrs && a.types.ptr && i < a.n; ++i)
                rec_value(rec, int(i), a.types.ptr[i], a.values.ptrs[i]);
        });
}

// ---- names, identifiers, field tags ---------------------------------------------------------

std::string name_of(const NameArgs& a) {
    size_t n = a.name ? std::min<size_t>(a.name_count, a.len > 0 ? size_t(a.len) : 0) : 0;
    return std::string(a.name ? a.name : "", n);
}

void rec_name(Recorder& rec, const NameArgs& a) {
    std::string n = name_of(a);
    rec.text("name", n);
}

using NH = std::function<Outcome(Request&, NameArgs&, DecodeResult&)>;
using LH = std::function<Outcome(Request&, NameArgs&, LongResult&)>;

// DECODNAM (150), DECODALIASNAM (368), DECODRAF (151), DECODALIASRAF (369),
// DECON2F (152), DECODFT (149).
Handler decode_handler(uint32_t proc, bool_t (*xr)(XDR*, DecodeResult*), int what) {
    // `what`: 0 record, 1 alias, 2 record and field, 3 record and field with a third output,
    // anything else (4) a field tag.
    return make_handler<NameArgs, DecodeResult>(
        proc, xdr_NameArgs, xr,
        NH([=](Request&, NameArgs& a, DecodeResult& r) {
            std::string name = name_of(a);
            ERRBLOCK e{};
            int32_t v[3] = {0, 0, 0};
            switch (what) {
            case 0:  // record (and its alias: the same record)
            case 1: {
                int32_t id = db().find_record(name);
                if (id < 0) e = err(store::kNameNotFound);
                // The identifier from find_record goes to both outputs, even when it is negative
                // for a name not found.
                v[0] = v[1] = id;
                break;
            }
            case 2:  // record and field
            case 3: {
                e = db().decode_record_field(name, &v[0], &v[1], what == 3 ? &v[2] : nullptr);
                // Any failure gives the fixed answer -1, 0, 0.
                if (e.code) v[0] = -1, v[1] = 0, v[2] = 0;
                break;
            }
            default: {  // field tag
                v[0] = db().find_field_tag(name);
                // A field tag of 0 means the name was not found.
                if (v[0] == 0) e = err(store::kNameNotFound);
                break;
            }
            }
            // The number of outputs is 1 for what 0 and 4, 3 for what 3, and 2 otherwise.
            r.n = what == 0 || what == 4 ? 1 : (what == 3 ? 3 : 2);
            for (int k = 0; k < r.n; ++k) r.v[k].set(v[k]);
            r.eb.set(e);
            return kReply;
        }),
        rec_name);
}

// NAME2RECID (196), FTNAME2FT (164).
Handler long_name_handler(uint32_t proc, bool field) {
    return make_handler<NameArgs, LongResult>(
        proc, xdr_NameArgs, xdr_LongResult,
        LH([=](Request&, NameArgs& a, LongResult& r) {
            std::string name = name_of(a);
            // These results carry no error block: the store's answer is sent as it is, including
            // its value for an unknown name.
            r.value = field ? db().find_field_tag(name) : db().find_record(name);
            return kReply;
        }),
        rec_name);
}

using IH = std::function<Outcome(Request&, IdArgs&, LongResult&)>;

void rec_ids(Recorder& rec, const IdArgs& a) {
    static const char* keys[] = {"recid", "arg2", "arg3"};
    // The first a.n identifiers are recorded under these three keys.
    for (int k = 0; k < a.n; ++k) rec.num(keys[k], a.v[k]);
}

// Blank-padded copy of a text into a name-block field.
void put_field(char* dst, size_t width, const std::string& s) {
    // The field is blank-filled and then overwritten with the text, cut at `width`. No terminator
    // is written. Example: "PUMP" in width 24 becomes 4 letters and 20 blanks.
    std::memset(dst, ' ', width);
    std::memcpy(dst, s.data(), std::min(width, s.size()));
}

// The occurrence of a field tag right-aligned in `width` columns (blank when none).
void put_occurrence(char* dst, size_t width, int32_t ft) {
    std::memset(dst, ' ', width);
    // Example: occurrence 12 in width 6 gives four blanks then "12". A number wider than the field
    // leaves it blank.
    int occ = store::ft_occ(ft);
    if (occ <= 0) return;
    std::string n = std::to_string(occ);
    if (n.size() <= width) std::memcpy(dst + width - n.size(), n.data(), n.size());
}

std::string rec_name_for(int32_t id, bool lname) {
    std::string s, l;
    // An unknown record gives an empty name. `lname` chooses the long name over the short one.
    if (!db().record_names(id, &s, &l)) return {};
    return lname ? l : s;
}

// GETFTDB (169/372), GETNMFDB (175/374), GETN2FDB (173/373).
using BH = std::function<Outcome(Request&, IdArgs&, BlockResult&)>;
Handler block_handler(uint32_t proc, bool_t (*xa)(XDR*, IdArgs*), bool_t (*xr)(XDR*, BlockResult*), int names,
                      bool lname) {
    return make_handler<IdArgs, BlockResult>(
        proc, xa, xr,
        BH([=](Request&, IdArgs& a, BlockResult& r) {
            const size_t w = lname ? kNameLenLong : kNameLen;
            const int32_t id = a.v[0], ft = a.v[1];
            // With GETFTDB and record 0, only the field tag is checked. Every other case checks
            // the field against the record.
            int16_t status = 0;
            if (names == 1 && id == 0) {
                // A field tag alone: its name.
                if (db().field_tag_name(ft).empty()) status = store::kNoField;
            } else {
                status = db().check_field(id, ft).code;
            }
            std::string fname = db().field_tag_name(ft);
            char* b = r.block.data;
            // With one name: the name plus a 6-column occurrence. With two: record name, field
            // name, one blank column, then the occurrence. With three: three names plus 2 columns.
            // Example: w = 24 gives 30, 55 and 74 bytes.
            r.block.size = names == 1 ? int(w) + 6 : names == 2 ? int(2 * w) + 7 : int(3 * w) + 2;
            std::memset(b, ' ', size_t(r.block.size));
            // A failed check leaves the whole block blank.
            if (!status) {
                if (names == 1) {
                    put_field(b, w, fname);
                    put_occurrence(b + w, 6, ft);
                } else {
                    put_field(b, w, rec_name_for(id, lname));
                    put_field(b + w, w, fname);
                    if (names == 2) {
                        // Column 2w stays blank and separates the field name from the occurrence.
                        put_occurrence(b + 2 * w + 1, 6, ft);
                    } else {
                        const int32_t ft2 = a.v[2];
                        // The second field tag is used only when positive. If it has no name,
                        // kNoField is reported, but the record and field names already written
                        // stay in the block.
                        if (ft2 > 0) {
                            std::string f2 = db().field_tag_name(ft2);
                            if (f2.empty()) status = store::kNoField;
                            put_field(b + 2 * w, w, f2);
                        }
                    }
                }
            }
            r.status.set(status);
            return kReply;
        }),
        rec_ids);
}

// GETNAMDB (174/370).
Handler getnamdb(uint32_t proc, bool_t (*xr)(XDR*, GetNamResult*), bool lname) {
    return make_handler<GetNamArgs, GetNamResult>(
        proc, xdr_GetNamArgs, xr,
        std::function<Outcome(Request&, GetNamArgs&, GetNamResult&)>([=](Request&, GetNamArgs& a, GetNamResult& r) {
            const size_t w = lname ? kNameLenLong : kNameLen;
            // Without a record id, 0 is looked up. When the record is not found, the reply is
            // record 0, a blank name and kNoRecord.
            int32_t id = a.recid.present ? a.recid.value : 0;
            std::string name = rec_name_for(id, lname);
            bool found = a.recid.present && db().record_exists(id);
            r.recid.set(found ? id : 0);
            r.block.size = int(w);
            put_field(r.block.data, w, found ? name : std::string());
            r.status.set(found ? int16_t(0) : int16_t(store::kNoRecord));
            return kReply;
        }),
        [](Recorder& rec, const GetNamArgs& a) {
            if (a.recid.present) rec.num("recid", a.recid.value);
        });
}

// GETFLDNAMS (168/371): the fields of the record's definition. Inputs: a =
// the field tag to start after (0: from the first field), c = the most
// entries to return (0 or below: all); the byte list, b and d are not used.
// Outputs per field: tag, data type (first 16-bit list), 1 when the field
// repeats (byte list), name, occurrence count (second 16-bit list); the
// trailing value is the number of fields of the definition.
Handler getfldnams(uint32_t proc, bool_t (*xr)(XDR*, GetFldNamsResult*), bool lname) {
    return make_handler<GetFldNamsArgs, GetFldNamsResult>(
        proc, xdr_GetFldNamsArgs, xr,
        std::function<Outcome(Request&, GetFldNamsArgs&, GetFldNamsResult&)>(
            [=](Request&, GetFldNamsArgs& a, GetFldNamsResult& r) {
                const size_t w = lname ? kNameLenLong : kNameLen;
                int32_t id = a.recid.present ? a.recid.value : 0;
                std::vector<store::FieldInfo> fields;
                ERRBLOCK e = db().fields_of(id, fields);
                // The record id is echoed only when fields_of succeeded.
                r.recid.set(e.code ? 0 : id);
                size_t start = 0;
                // Listing starts after the field whose field part matches a.a, so any occurrence
                // in a.a is ignored. When several fields match, the last one wins. With no match,
                // start is past the end and nothing is returned.
                if (a.a > 0) {
                    start = fields.size();
                    for (size_t k = 0; k < fields.size(); ++k)
                        if (store::ft_field(fields[k].ft) == store::ft_field(a.a)) start = k + 1;
                }
                // Example: 5 fields, a.a matches the second, and c = 2. Then start is 2 and the
                // third and fourth fields are returned, while the trailing value is 5.
                size_t n = fields.size() > start ? fields.size() - start : 0;
                if (a.c > 0 && size_t(a.c) < n) n = size_t(a.c);
                r.count = int32_t(n);
                // At least one byte is allocated, so a null pointer can only mean allocation
                // failure. The lists are zeroed by calloc.
                auto alloc = [](size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); };
                r.ftags.ptr = static_cast<int32_t*>(alloc(n * 4));
                r.list16a.ptr = static_cast<int16_t*>(alloc(n * 2));
                r.bytes.ptr = static_cast<char*>(alloc(n));
                r.names = static_cast<char*>(alloc(n * w));
                r.list16b.ptr = static_cast<int16_t*>(alloc(n * 2));
                if (!r.ftags.ptr || !r.list16a.ptr || !r.bytes.ptr || !r.names || !r.list16b.ptr) return kSystemError;
                r.ftags.count = r.list16a.count = r.bytes.count = r.list16b.count = u_int(n);
                for (size_t k = 0; k < n; ++k) {
                    const store::FieldInfo& f = fields[start + k];
                    r.ftags.ptr[k] = f.ft;
                    r.list16a.ptr[k] = f.type;
                    r.bytes.ptr[k] = f.repeated ? 1 : 0;
                    put_field(r.names + k * w, w, f.name);
                    r.list16b.ptr[k] = f.occurrences;
                }
                r.tail.set(int32_t(fields.size()));
                return kReply;
            }),
        [](Recorder& rec, const GetFldNamsArgs& a) {
            if (a.recid.present) rec.num("recid", a.recid.value);
            rec.num("a", a.a);
            rec.num("list_len", a.list_len);
            rec.num("b", a.b);
            rec.num("c", a.c);
            rec.num("d", a.d);
        });
}

// Each entry binds a procedure constant to its argument and result coders and to the handler built
// above. Entries made by the same builder differ only in coders and flags.
Registration g_handlers{{
    // Field values.
    read_handler(kProcCRdbvals, xdr_CRdbvalsArgs, xdr_CRdbvalsResult, false, ReadShape::List),
    read_handler(kProcRdbvalsEx, xdr_RdbvalsExArgs, xdr_RdbvalsExResult, false, ReadShape::ListEx),
    read_handler(kProcCMrdbvals, xdr_CMrdbvalsArgs, xdr_CRdbvalsResult, true, ReadShape::List),
    read_handler(kProcMrdbvalsEx, xdr_MrdbvalsExArgs, xdr_RdbvalsExResult, true, ReadShape::ListEx),
    read_handler(kProcRdbdata, xdr_RdbdataArgs, xdr_RdbdataResult, false, ReadShape::Ptrs),
    read_handler(kProcRdbdataEx, xdr_RdbdataExArgs, xdr_RdbdataExResult, false, ReadShape::PtrsEx),
    write_handler(kProcCWdbvals, xdr_CWdbvalsArgs, false, false),
    write_handler(kProcWdbvalsEx, xdr_WdbvalsExArgs, false, true),
    write_handler(kProcCMwdbvals, xdr_CMwdbvalsArgs, true, false),
    write_handler(kProcMwdbvalsEx, xdr_MwdbvalsExArgs, true, true),
    // Typed single fields.
    field_read(kProcDb2shrt, xdr_FieldReadArgs, xdr_Db2shrtResult, -3),
    field_read(kProcDb2long, xdr_FieldReadArgs, xdr_Db2longResult, -4),
    field_read(kProcDb2real, xdr_FieldReadArgs, xdr_Db2realResult, -5),
    field_read(kProcDb2dubl, xdr_FieldReadArgs, xdr_Db2dublResult, -6),
    field_read(kProcDb2time, xdr_FieldReadArgs, xdr_Db2longResult, -7),
    field_read(kProcDb2xtim, xdr_FieldReadArgs, xdr_Db2pairResult, -8),
    field_read(kProcDb2reid, xdr_FieldReadArgs, xdr_Db2longResult, -1),
    field_read(kProcDb2idft, xdr_FieldReadArgs, xdr_Db2idftResult, -2),
    field_read(kProcDb2chbf, xdr_Db2chbfArgs, xdr_Db2chbfResult, -22),
    field_write(kProcShrt2db, xdr_Shrt2dbArgs, -3),
    field_write(kProcLong2db, xdr_Long2dbArgs, -4),
    field_write(kProcReal2db, xdr_Dubl2dbArgs, -6),
    field_write(kProcRealadd2db, xdr_Realadd2dbArgs, -5),
    field_write(kProcDubl2db, xdr_Dubl2dbArgs, -6),
    field_write(kProcDubladd2db, xdr_Dubladd2dbArgs, -6),
    field_write(kProcTime2db, xdr_Long2dbArgs, -7),
    field_write(kProcXtim2db, xdr_Xtim2dbArgs, -8),
    field_write(kProcReid2db, xdr_Long2dbArgs, -1),
    field_write(kProcIdft2db, xdr_Idft2dbArgs, -2),
    field_write(kProcChbf2db, xdr_Chbf2dbArgs, -22),
    // Occurrences.
    occ_read(kProcRdboccs, xdr_RdboccsArgs, xdr_RdboccsResult, false, false),
    occ_read(kProcRdboccsEx, xdr_RdboccsExArgs, xdr_RdboccsExResult, true, false),
    occ_read(kProcIrdboccs, xdr_IrdboccsArgs, xdr_IrdboccsResult, false, true),
    occ_read(kProcIrdboccsEx, xdr_IrdboccsExArgs, xdr_IrdboccsResult, true, true),
    occ_write(kProcWdboccs, xdr_WdboccsArgs, false),
    occ_write(kProcIwdboccs, xdr_IwdboccsArgs, true),
    xocc_read(kProcXrdboccs, xdr_XrdboccsArgs, false),
    xocc_read(kProcXrdboccsEx, xdr_XrdboccsExArgs, true),
    xocc_write(),
    mocc_read(kProcMrdboccs, xdr_MrdboccsArgs, false),
    mocc_read(kProcMrdboccsEx, xdr_MrdboccsExArgs, true),
    mocc_write(),
    deloccs(),
    insoccs(),
    // Names, identifiers and field tags.
    long_name_handler(kProcName2recid, false),
    long_name_handler(kProcFtname2ft, true),
    decode_handler(kProcDecodnam, xdr_DecodeResult1, 0),
    decode_handler(kProcDecodaliasnam, xdr_DecodeResult2, 1),
    decode_handler(kProcDecodraf, xdr_DecodeResult2, 2),
    decode_handler(kProcDecodaliasraf, xdr_DecodeResult2, 2),
    decode_handler(kProcDecon2f, xdr_DecodeResult3, 3),
    decode_handler(kProcDecodft, xdr_DecodeResult1, 4),
    make_handler<Names2RecidsArgs, Names2RecidsResult>(
        kProcNames2recids, xdr_Names2RecidsArgs, xdr_Names2RecidsResult,
        std::function<Outcome(Request&, Names2RecidsArgs&, Names2RecidsResult&)>(
            [](Request&, Names2RecidsArgs& a, Names2RecidsResult& r) {
                u_int n = a.names.count;
                // At least one element is allocated, so a null pointer means allocation failure.
                r.ids.ptr = static_cast<int32_t*>(std::calloc(n ? n : 1, sizeof(int32_t)));
                if (!r.ids.ptr) return kSystemError;
                r.ids.count = n;
                int32_t found = 0;
                for (u_int i = 0; i < n; ++i) {
                    const char* nm = a.names.ptr[i];
                    // A null name gives -1 without a store lookup.
                    r.ids.ptr[i] = nm ? db().find_record(nm) : -1;
                    // Only identifiers above 0 count as found, and the status is that count.
                    // Example: three names, two found, gives status 2.
                    if (r.ids.ptr[i] > 0) ++found;
                }
                r.status = found;
                return kReply;
            }),
        [](Recorder& rec, const Names2RecidsArgs& a) {
            rec.num("count", a.names.count);
            for (u_int i = 0; i < a.names.count; ++i)
                if (a.names.ptr[i]) rec.text("name" + std::to_string(i + 1), a.names.ptr[i]);
        }),
    make_handler<IdArgs, DecodeH34IdResult>(
        kProcDecodeh34id, xdr_IdArgs1, xdr_DecodeH34IdResult,
        std::function<Outcome(Request&, IdArgs&, DecodeH34IdResult&)>(
            [](Request&, IdArgs& a, DecodeH34IdResult& r) {
                // A history identifier is the record identifier of the record
                // whose history it names.
                const int32_t id = a.v[0];
                // Only a positive identifier of an existing record is known. Otherwise the reply
                // is record 0 and kNoRecord with the identifier in arg1.
                bool known = id > 0 && db().record_exists(id);
                r.recid.set(known ? id : 0);
                // Both value outputs are always 0.
                r.value.set(0);
                r.value16.set(0);
                r.eb.set(known ? ok() : err(store::kNoRecord, id));
                return kReply;
            }),
        rec_ids),
    make_handler<IdArgs, ErrResult>(kProcChrecid, xdr_IdArgs2, xdr_ErrResult,
                                    std::function<Outcome(Request&, IdArgs&, ErrResult&)>(
                                        [](Request&, IdArgs& a, ErrResult& r) {
                                            // The store alone decides whether the old identifier
                                            // can be changed to the new one, and its error block
                                            // is returned as it is.
                                            r.eb.set(db().change_record_id(a.v[0], a.v[1]));
                                            return kReply;
                                        }),
                                    rec_ids),
    make_handler<IdArgs, LongResult>(kProcDefinid, xdr_IdArgs1, xdr_LongResult,
                                     IH([](Request&, IdArgs& a, LongResult& r) {
                                         // No error block: the store's answer for the identifier
                                         // is sent as it is.
                                         r.value = db().definition_of(a.v[0]);
                                         return kReply;
                                     }),
                                     rec_ids),
    make_handler<IdArgs, LongResult>(kProcRecidmax, xdr_IdArgs0, xdr_LongResult,
                                     IH([](Request&, IdArgs&, LongResult& r) {
                                         // Takes no arguments, and rec_ids records nothing because
                                         // a.n is expected to be 0 here.
                                         r.value = db().max_record_id();
                                         return kReply;
                                     }),
                                     rec_ids),
    getnamdb(kProcGetnamdb, xdr_GetNamResult24, false),
    getnamdb(kProcGetnamdbL, xdr_GetNamResult256, true),
    block_handler(kProcGetftdb, xdr_IdArgs2, xdr_BlockResult30, 1, false),
    block_handler(kProcGetftdbL, xdr_IdArgs2, xdr_BlockResult262, 1, true),
    block_handler(kProcGetnmfdb, xdr_IdArgs2, xdr_BlockResult55, 2, false),
    block_handler(kProcGetnmfdbL, xdr_IdArgs2, xdr_BlockResult519, 2, true),
    block_handler(kProcGetn2fdb, xdr_IdArgs3, xdr_BlockResult74, 3, false),
    block_handler(kProcGetn2fdbL, xdr_IdArgs3, xdr_BlockResult770, 3, true),
    getfldnams(kProcGetfldnams, xdr_GetFldNamsResult24, false),
    getfldnams(kProcGetfldnamsL, xdr_GetFldNamsResult256, true),
}};

}  // namespace
}  // namespace vq34::srv
