// Names, record identifiers and field tags: name look-ups over the servers,
// identifier and field-tag names.
#include <cstring>

#include "data/call.h"
#include "proto/data_names.h"
#include "base/log.h"
#include "servers/server.h"

namespace vq34 {
namespace {

using data::call;
using data::call_end;
using data::copy_eb;
using data::embed;

// Looks up record identifiers, field tags and names on the data servers through RPC procedures,
// for C callers. Name lookups either walk the server list with search, calling each connected
// server in turn until one knows the name, or go to one server acquired through frame_enter
// (enter_default, enter_quiet). Calls follow one pattern: DaClearError, call<P>, copy the answer
// out while it is still decoded, call_end<P> to release it, then DaFinishCall to settle the error
// state. Identifiers a server returns are local to it, and the lookups embed the answering
// server's index into the ones they hand back (embed, DaEmbedServerIndex). Every exported entry
// catches all exceptions, returning its failure value or, for void entries, nothing.
NameArgs name_args(const char* name, int16_t len) {
    NameArgs a;
    // A null name and a negative length both go out as length 0; for example ("abc", -5) is sent
    // with length 0.
    a.len = name ? (len < 0 ? 0 : len) : 0;
    a.name = const_cast<char*>(name);
    return a;
}

// How many optional longs the answer of a decoding procedure carries, by
// its result coder (1, 2 or 3).
template <bool_t (*)(XDR*, DecodeResult*)>
constexpr int decoded_longs = 3;
// Coders 1 and 2 override the default of 3; decode_call reads exactly this many entries of r.v, so
// out[] beyond that count is never touched.
template <>
constexpr int decoded_longs<xdr_DecodeResult1> = 1;
template <>
constexpr int decoded_longs<xdr_DecodeResult2> = 2;

// The name procedures that answer with 1..3 optional longs and an error
// block. Values that did not come back stay as the caller preset them.
// Returns true when the call was made (the error block then holds the
// server's answer, or the failure after DaFinishCall).
template <class P>
bool decode_call(const char* name, int16_t len, int32_t* out[3], ERRBLOCK* eb) {
    NameArgs a = name_args(name, len);
    DecodeResult r;
    // The thread's error state is cleared so that DaFinishCall below judges only this call.
    DaClearError();
    if (call<P>(a, r)) {
        // Only present values reach non-null outputs; for example with two longs and v[1] absent,
        // *out[1] keeps the caller's preset such as -1.
        for (int i = 0; i < decoded_longs<P::result_coder>; ++i)
            if (r.v[i].present && out[i]) *out[i] = r.v[i].value;
        // The server's error block is copied before call_end releases r.
        copy_eb(r.eb, eb);
        call_end<P>(r);
    }
    // DaFinishCall runs whether or not call<P> succeeded, and the result is true exactly when it
    // returns 0.
    return DaFinishCall(eb) == 0;
}

// A call answered with one long on the acquired server: its value, or
// `failed` when the call fails or gives nothing.
template <class P>
int32_t long_call(const typename P::Args& a, int32_t failed) {
    LongResult r;
    // Preset to `failed` so that an unsuccessful call returns it.
    int32_t value = failed;
    if (call<P>(a, r)) {
        value = r.value;
        call_end<P>(r);
    }
    // DaFinishCall's block goes to a throwaway and only its return decides; a delivered value of
    // 42 is still replaced by `failed` when DaFinishCall reports non-zero.
    ERRBLOCK scratch{};
    return DaFinishCall(&scratch) != 0 ? failed : value;
}

// r_name2recid on the thread's current server: the identifier, -1 when the
// call fails or gives nothing.
int32_t name2recid_here(const char* name, int16_t len) {
    // No frame_enter happens here; the callers invoke it from inside a search visit.
    NameArgs a = name_args(name, len);
    DaClearError();
    return long_call<proto::Name2recid>(a, -1);
}

// Visits the servers of the thread's search list (else of the table) with
// DaEnumServers; `visit(index, connected)` returns true to stop.
template <class F>
void search(int32_t mask, F&& visit) {
    // Ctx carries a pointer to the visitor through DaEnumServers' void* user, because the
    // capture-free lambda below converts to a plain C callback and cannot hold the visitor itself.
    struct Ctx {
        F* f;
    } ctx{&visit};
    DaEnumServers(
        mask,
        [](DA_SERVER_INFO* info, void* user) -> int32_t {
            auto* c = static_cast<Ctx*>(user);
            // A true from visit (stop) is returned as 0 and a false (go on) as 1; the index and
            // the connected flag come from the info DaEnumServers fills for each server.
            return (*c->f)(info->server_index, info->state == DA_STATE_CONNECTED) ? 0 : 1;
        },
        &ctx);
}

// The frame of the calls that go to the thread's default server: acquire it
// (with the -1001/-1002 block), clear the error state.
bool enter_default(ERRBLOCK* eb, int16_t* index) {
    int32_t id = 0;
    // frame_enter is handed identifier 0; a failed acquire returns false with eb filled, which the
    // caller reports.
    if (!frame_enter(&id, eb, index)) return false;
    DaClearError();
    return true;
}

// The frame of the calls without an error block: a failed acquire gives
// its code, which the thread's last error also holds.
bool enter_quiet(int32_t* recid, int16_t* index, int32_t* failure, uint32_t* version = nullptr) {
    // A local block receives frame_enter's failure; its code is copied both to *failure and to
    // thread_last_error().
    ERRBLOCK eb{};
    if (!frame_enter(recid, &eb, index, version)) {
        *failure = eb.code;
        thread_last_error() = eb.code;
        return false;
    }
    DaClearError();
    return true;
}

template <class T>
void set(T* p, T v) {
    // Writes only through non-null pointers, so any optional output can be skipped by passing
    // null.
    if (p) *p = v;
}

// DECODNAM and DECODALIASNAM: found when the identifier is 0 or above.
template <class P>
void decod_names(const char* name, int16_t len, int32_t* id, int32_t* id2, ERRBLOCK* eb) {
    ERRBLOCK local{};
    // A null eb is replaced by a local block so the walk can always record its progress.
    if (!eb) eb = &local;
    set(id, -1);
    set(id2, -1);
    *eb = ERRBLOCK{-3, 0, 0};
    int32_t visited = 0;
    // arg1 counts the servers visited, disconnected ones included; with the second of three
    // disconnected and the third answering, arg1 ends at 3.
    search(DA_INFO_STATE, [&](int16_t index, bool connected) {
        ++visited;
        eb->arg1 = visited;
        if (!connected) return false;
        int32_t v1 = -1, v2 = -1;
        int32_t* out[3] = {&v1, &v2, nullptr};
        decode_call<P>(name, len, out, eb);
        // Set again because decode_call copied the server's block over eb.
        eb->arg1 = visited;
        // A negative first value is a miss whatever code the server gave: eb is forced back to -3
        // and the walk goes on. A failed call also lands here, since v1 keeps its -1 preset.
        if (v1 < 0) {
            eb->code = -3;
            eb->arg2 = 0;
            return false;
        }
        // A hit stops the walk with code 0, arg2 set to the answering server's index, and the
        // identifiers embedded with that index.
        eb->code = 0;
        eb->arg2 = index;
        set(id, embed(v1, index));
        // Only the two-long coder fills v2; with the others id2 keeps its -1.
        if (decoded_longs<P::result_coder> == 2) set(id2, embed(v2, index));
        return true;
    });
}

// DECODRAF and DECODALIASRAF: found when the server's code is 0.
template <class P>
void decod_raf(const char* name, int16_t len, int32_t* id, int32_t* ftag, ERRBLOCK* eb) {
    ERRBLOCK local{};
    if (!eb) eb = &local;
    set(id, 0);
    set(ftag, 0);
    *eb = ERRBLOCK{-3, 0, 0};
    int32_t visited = 0;
    search(DA_INFO_STATE, [&](int16_t index, bool connected) {
        ++visited;
        int32_t v1 = 0, v2 = 0;
        set(id, 0);
        set(ftag, 0);
        if (!connected) {
            set(id, -1);
            eb->arg1 = visited;
            return false;
        }
        int32_t* out[3] = {&v1, &v2, nullptr};
        decode_call<P>(name, len, out, eb);
        // Reapplied because decode_call overwrote eb.
        eb->arg1 = visited;
        set(id, v1);
        set(ftag, v2);
        // The raw values are already stored at this point; a non-zero code moves on to the next
        // server, whose visit resets them.
        if (eb->code != 0) return false;
        // Code 0 ends the walk even when a value is below 1. The index is embedded only when both
        // are at least 1: v1=12, v2=3 gives embed(12, index), while v1=12, v2=0 leaves 12 as it
        // is.
        if (v1 >= 1 && v2 >= 1) {
            eb->arg2 = index;
            set(id, embed(v1, index));
        }
        return true;
    });
}

// GETFTDB, GETNMFDB, GETN2FDB and their long-name forms: a block and a status.
template <class P>
int32_t block_call(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status) {
    int16_t index = 0;
    int32_t failure = 0;
    set(status, int16_t(0));
    // A failed acquire returns its code directly; otherwise recid goes out as frame_enter left it.
    if (!enter_quiet(&recid, &index, &failure)) return failure;
    IdArgs a;
    a.v[0] = recid;
    a.v[1] = ftag;
    a.v[2] = third;
    BlockResult r;
    bool ok = call<P>(a, r);
    if (ok) {
        // The caller's block must hold r.block.size bytes; nothing is copied when block is null.
        if (block) memcpy(block, r.block.data, size_t(r.block.size));
        set(status, r.status.present ? r.status.value : int16_t(0));
        call_end<P>(r);
    }
    ERRBLOCK scratch{};
    // Any failure returns thread_last_error(), or -1000 when that is 0; a failed call fails here
    // even when DaFinishCall returned 0.
    if (DaFinishCall(&scratch) != 0 || !ok) return thread_last_error() ? thread_last_error() : -1000;
    return 0;
}

}  // namespace
}  // namespace vq34

using namespace vq34;

extern "C" {

VQ34_API int32_t NAME2RECID(const char* name, int16_t length) {
    try {
        // Stays -1 when no connected server knows the name.
        int32_t result = -1;
        search(DA_INFO_STATE, [&](int16_t index, bool connected) {
            if (!connected) return false;
            int32_t id = name2recid_here(name, length);
            // Both 0 and -1 count as a miss, and the first server with any other value wins; id 57
            // on server 2 returns embed(57, 2).
            if (id == 0 || id == -1) return false;
            result = embed(id, index);
            return true;
        });
        return result;
    } catch (...) {
        return -1;
    }
}

VQ34_API int32_t DaExtNameToRecordId(int16_t server_index, const char* name) {
    try {
        if (!name) return -1;
        // The index is embedded into identifier 0, and frame_enter acquires the server from that
        // identifier.
        int32_t id = DaEmbedServerIndex(0, server_index);
        int16_t index = 0;
        int32_t failure = 0;
        // Indexes outside 0..kMaxServerIndex return -1 before any server is touched.
        if (server_index < 0 || server_index > kMaxServerIndex) return -1;
        if (!enter_quiet(&id, &index, &failure)) return -1;
        // strnlen caps the length at 32767 so that it fits int16_t.
        size_t n = strnlen(name, 32767);
        NameArgs a = name_args(name, int16_t(n));
        return long_call<proto::Name2recid>(a, -1);
    } catch (...) {
        return -1;
    }
}

VQ34_API int32_t DaExtNameToRecordIds(const char* name, int32_t capacity, int32_t* ids) {
    try {
        if (!name) return 0;
        int16_t len = int16_t(strnlen(name, 32767));
        int32_t count = 0;
        // This mask lacks DA_INFO_STATE, so the connected state is read from thread_current()
        // rather than from the callback's flag.
        search(DA_INFO_IDENTITY | DA_INFO_HOST, [&](int16_t index, bool) {
            DaServer* s = thread_current();
            if (!s || s->state.load() != DA_STATE_CONNECTED) return false;
            int32_t id = name2recid_here(name, len);
            if (id == 0 || id == -1) return false;
            // Every hit is counted, but only the first `capacity` are stored; with capacity 2 and
            // hits on three servers, the call returns 3 and fills ids[0..1].
            if (count < capacity && ids) ids[count] = embed(id, index);
            ++count;
            // Always false, so the walk visits every server.
            return false;
        });
        return count;
    } catch (...) {
        return 0;
    }
}

VQ34_API void NAMES2RECIDS(int32_t count, const char* const* names, int32_t* ids) {
    try {
        if (count < 1 || !names || !ids) return;
        // A hole in the list fails the call: every entry -1, as for any failure.
        for (int32_t i = 0; i < count; ++i)
            if (!names[i]) {
                for (int32_t j = 0; j < count; ++j) ids[j] = -1;
                return;
            }
        DaServer* s = thread_default();
        // With no connected default server the call returns and leaves ids untouched, unlike the
        // null-entry case above.
        if (!s || s->state.load() != DA_STATE_CONNECTED) return;
        ERRBLOCK eb{};
        int16_t index = 0;
        if (!enter_default(&eb, &index)) return;
        Names2RecidsArgs a;
        a.names.ptr = const_cast<char**>(names);
        a.names.count = u_int(count);
        Names2RecidsResult r;
        bool ok = call<proto::Names2recids>(a, r);
        if (ok) {
            // Entries past the count the server returned become -1; the rest get the default
            // server's index embedded.
            for (int32_t i = 0; i < count; ++i) ids[i] = u_int(i) < r.ids.count ? embed(r.ids.ptr[i], index) : -1;
            call_end<proto::Names2recids>(r);
        }
        // Any failure, including one that DaFinishCall reports after a delivered answer,
        // overwrites every entry with -1.
        if (DaFinishCall(&eb) != 0 || !ok)
            for (int32_t i = 0; i < count; ++i) ids[i] = -1;
    } catch (...) {
    }
}

VQ34_API void DECODNAM(const char* name, int16_t length, int32_t* recid, ERRBLOCK* eb) {
    try {
        decod_names<proto::Decodnam>(name, length, recid, nullptr, eb);
    } catch (...) {
    }
}

VQ34_API void DECODALIASNAM(const char* name, int16_t length, int32_t* recid, int32_t* recid2, ERRBLOCK* eb) {
    try {
        decod_names<proto::Decodaliasnam>(name, length, recid, recid2, eb);
    } catch (...) {
    }
}

VQ34_API void DECODRAF(const char* name, int16_t length, int32_t* recid, int32_t* ftag, ERRBLOCK* eb) {
    try {
        decod_raf<proto::Decodraf>(name, length, recid, ftag, eb);
    } catch (...) {
    }
}

VQ34_API void DECODALIASRAF(const char* name, int16_t length, int32_t* recid, int32_t* ftag, ERRBLOCK* eb) {
    try {
        decod_raf<proto::Decodaliasraf>(name, length, recid, ftag, eb);
    } catch (...) {
    }
}

VQ34_API void DECON2F(const char* name, int16_t length, int32_t* recid, int32_t* ftag, int32_t* third,
                      ERRBLOCK* eb) {
    try {
        ERRBLOCK local{};
        if (!eb) eb = &local;
        set(recid, -1);
        set(ftag, 0);
        set(third, 0);
        *eb = ERRBLOCK{-3, 0, 0};
        int32_t visited = 0;
        search(DA_INFO_STATE, [&](int16_t index, bool connected) {
            ++visited;
            eb->arg1 = visited;
            if (!connected) return false;
            // v[0] starts at -1 so that a call returning nothing counts as a miss below.
            int32_t v[3] = {-1, 0, 0};
            int32_t* out[3] = {&v[0], &v[1], &v[2]};
            decode_call<proto::Decon2f>(name, length, out, eb);
            eb->arg1 = visited;
            // A non-zero code from the server moves on to the next server, leaving that code in eb
            // if no later server replaces it.
            if (eb->code != 0) return false;
            // A code of 0 with an identifier below 1 is reported as -3, and the walk continues.
            if (v[0] < 1) {
                set(recid, -1);
                set(ftag, 0);
                set(third, 0);
                eb->code = -3;
                return false;
            }
            // On a hit all three outputs are set, recid gets the server index, and arg2 holds that
            // index.
            eb->arg2 = index;
            set(recid, embed(v[0], index));
            set(ftag, v[1]);
            set(third, v[2]);
            return true;
        });
    } catch (...) {
    }
}

VQ34_API int32_t DECODFT(const char* name, int16_t length, int32_t* ftag, ERRBLOCK* eb) {
    try {
        ERRBLOCK local{};
        if (!eb) eb = &local;
        int16_t index = 0;
        // Only the default server is asked; a failed acquire returns the code that frame_enter put
        // in eb.
        if (!enter_default(eb, &index)) return eb->code;
        int32_t v = 0;
        int32_t* out[3] = {&v, nullptr, nullptr};
        decode_call<proto::Decodft>(name, length, out, eb);
        set(ftag, v);
        return eb->code;
    } catch (...) {
        return -1;
    }
}

VQ34_API int32_t FTNAME2FT(const char* name, int16_t length) {
    try {
        int32_t id = 0, failure = 0;
        int16_t index = 0;
        // 0 serves as the failure value for both the acquire and the call.
        if (!enter_quiet(&id, &index, &failure)) return 0;
        NameArgs a = name_args(name, length);
        return long_call<proto::Ftname2ft>(a, 0);
    } catch (...) {
        return 0;
    }
}

VQ34_API void DECODEH34ID(int32_t history_id, int32_t* recid, int32_t* value, int16_t* value16, ERRBLOCK* eb) {
    try {
        ERRBLOCK local{};
        if (!eb) eb = &local;
        int16_t index = 0;
        if (enter_default(eb, &index)) {
            IdArgs a;
            a.v[0] = history_id;
            DecodeH34IdResult r;
            if (call<proto::Decodeh34id>(a, r)) {
                // Only present values are written; absent ones keep whatever the caller put there.
                if (r.recid.present) set(recid, r.recid.value);
                if (r.value.present) set(value, r.value.value);
                if (r.value16.present) set(value16, r.value16.value);
                copy_eb(r.eb, eb);
                call_end<proto::Decodeh34id>(r);
            }
            DaFinishCall(eb);
        } else {
            // After a failed acquire the index comes from GET_DEFAULT_NODE() instead, for the
            // embedding below.
            index = GET_DEFAULT_NODE();
        }
        // Runs on both paths: a positive *recid gets the index embedded, and after a failed
        // acquire that *recid is still the caller's own value.
        if (recid && *recid > 0) *recid = DaEmbedServerIndex(*recid, index);
    } catch (...) {
    }
}

VQ34_API ERRBLOCK* CHRECID(int32_t recid, int32_t recid2, ERRBLOCK* eb) {
    try {
        ERRBLOCK local{};
        // The caller's eb may be null; the work then goes to a local block, and the null pointer
        // is what is returned.
        ERRBLOCK* out = eb ? eb : &local;
        int16_t index = 0;
        if (!frame_enter(&recid, out, &index)) return eb;
        DaClearError();
        IdArgs a;
        a.v[0] = recid;
        a.v[1] = recid2 > 0 ? DaGetRecordId(recid2) : recid2;  // negative ids carry no server index
        ErrResult r;
        if (call<proto::Chrecid>(a, r)) {
            copy_eb(r.eb, out);
            call_end<proto::Chrecid>(r);
        }
        DaFinishCall(out);
        return eb;
    } catch (...) {
        return eb;
    }
}

VQ34_API int32_t DEFINID(int32_t recid) {
    try {
        int16_t index = 0;
        int32_t failure = 0;
        if (!enter_quiet(&recid, &index, &failure)) return 0;
        IdArgs a;
        a.v[0] = recid;
        const int32_t result = long_call<proto::Definid>(a, 0);
        // Only results of 1 and above get the server index, while 0 and negatives pass through; 15
        // on server 3 gives DaEmbedServerIndex(15, 3).
        return result >= 1 ? DaEmbedServerIndex(result, index) : result;
    } catch (...) {
        return 0;
    }
}

VQ34_API int32_t RECIDMAX(void) {
    try {
        int32_t id = 0, failure = 0;
        int16_t index = 0;
        if (!enter_quiet(&id, &index, &failure)) return 0;
        IdArgs a;
        // An empty IdArgs is sent, and the result is returned without a server index.
        return long_call<proto::Recidmax>(a, 0);
    } catch (...) {
        return 0;
    }
}

// GETNAMDB and GETNAMDB_LNAME.
static int32_t getnamdb(bool long_names, int32_t* recid, char* block, int16_t* status) {
    // A null recid gives -3 and leaves status untouched.
    if (!recid) return -3;
    // The caller's value is kept to hand back on success; id is sent as frame_enter leaves it.
    int32_t given = *recid;
    int32_t id = given;
    int16_t index = 0;
    int32_t failure = 0;
    if (!enter_quiet(&id, &index, &failure)) {
        *recid = 0;
        set(status, int16_t(0));
        return failure;
    }
    GetNamArgs a;
    a.recid.set(id);
    GetNamResult r;
    int32_t back = 0;
    int16_t st = 0;
    bool ok = false;
    // A generic lambda takes a tag object, so the same body runs with either procedure type P.
    auto run = [&](auto p) {
        using P = decltype(p);
        ok = call<P>(a, r);
        if (!ok) return;
        // back matters only as zero or non-zero: on success *recid becomes the caller's original
        // identifier when back is non-zero, and 0 otherwise.
        back = r.recid.present ? r.recid.value : 0;
        st = r.status.present ? r.status.value : 0;
        if (block) memcpy(block, r.block.data, size_t(r.block.size));
        call_end<P>(r);
    };
    if (long_names)
        run(proto::GetnamdbL{});
    else
        run(proto::Getnamdb{});
    ERRBLOCK scratch{};
    // Any failure clears *recid and status and returns thread_last_error(), or -1000 when that is
    // 0.
    if (DaFinishCall(&scratch) != 0 || !ok) {
        *recid = 0;
        set(status, int16_t(0));
        return thread_last_error() ? thread_last_error() : -1000;
    }
    *recid = back != 0 ? given : 0;
    set(status, st);
    return 0;
}

VQ34_API int32_t GETNAMDB(int32_t* recid, char* name, int16_t* status) {
    try {
        return getnamdb(false, recid, name, status);
    } catch (...) {
        return -1;
    }
}

VQ34_API int32_t GETNAMDB_LNAME(int32_t* recid, char* name, int16_t* status) {
    try {
        return getnamdb(true, recid, name, status);
    } catch (...) {
        return -1;
    }
}

VQ34_API int32_t GETFTDB(int32_t recid, int32_t ftag, char* block, int16_t* status) {
    try { return block_call<proto::Getftdb>(recid, ftag, 0, block, status); } catch (...) { return -1; }
}
VQ34_API int32_t GETFTDB_LNAME(int32_t recid, int32_t ftag, char* block, int16_t* status) {
    try { return block_call<proto::GetftdbL>(recid, ftag, 0, block, status); } catch (...) { return -1; }
}
VQ34_API int32_t GETNMFDB(int32_t recid, int32_t ftag, char* block, int16_t* status) {
    try { return block_call<proto::Getnmfdb>(recid, ftag, 0, block, status); } catch (...) { return -1; }
}
VQ34_API int32_t GETNMFDB_LNAME(int32_t recid, int32_t ftag, char* block, int16_t* status) {
    try { return block_call<proto::GetnmfdbL>(recid, ftag, 0, block, status); } catch (...) { return -1; }
}
VQ34_API int32_t GETN2FDB(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status) {
    try { return block_call<proto::Getn2fdb>(recid, ftag, third, block, status); } catch (...) { return -1; }
}
VQ34_API int32_t GETN2FDB_LNAME(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status) {
    try { return block_call<proto::Getn2fdbL>(recid, ftag, third, block, status); } catch (...) { return -1; }
}

// GETFLDNAMS and GETFLDNAMS_LNAME.
static int32_t getfldnams(bool long_names, int32_t* recid, int32_t a1, const uint8_t* list, int32_t list_len,
                          int32_t b, int32_t c, int32_t d, int32_t* ftags, uint8_t* bytes, char* names,
                          int16_t* list16, int32_t* tail) {
    // A null recid, a negative list length, or a non-empty list with no pointer gives -3; an empty
    // list may be null.
    if (!recid || list_len < 0 || (list_len > 0 && !list)) return -3;
    int32_t given = *recid;
    int32_t id = given;
    int16_t index = 0;
    int32_t failure = 0;
    if (!enter_quiet(&id, &index, &failure)) return failure;
    GetFldNamsArgs a;
    a.list_len = list_len;
    a.recid.set(id);
    a.a = a1;
    a.list.ptr = const_cast<u_char*>(list);
    a.list.count = u_int(list_len);
    a.b = b;
    a.c = c;
    a.d = d;
    GetFldNamsResult r;
    // Each name takes kNameLenLong or kNameLen bytes in names, depending on the form.
    const size_t block = long_names ? kNameLenLong : kNameLen;
    bool ok = false;
    auto run = [&](auto p) {
        using P = decltype(p);
        ok = call<P>(a, r);
        if (!ok) return;
        int32_t back = r.recid.present ? r.recid.value : 0;
        *recid = back > 0 && DaGetServerIndex(back) == 0 ? DaEmbedServerIndex(back, index) : back;
        // r.count sizes every copy, so the caller's arrays need room for n ints, n bytes, n name
        // blocks and n shorts; n=3 with short names copies 3*kNameLen bytes of names.
        size_t n = size_t(r.count);
        if (ftags && n) memcpy(ftags, r.ftags.ptr, n * 4);
        if (bytes && n) memcpy(bytes, r.bytes.ptr, n);
        if (names && n) memcpy(names, r.names, n * block);
        if (list16 && n) memcpy(list16, r.list16b.ptr, n * 2);
        if (tail && r.tail.present) *tail = r.tail.value;
        // The answer's name storage is zeroed before call_end releases it.
        if (r.names) memset(r.names, 0, n * block);
        call_end<P>(r);
    };
    if (long_names)
        run(proto::GetfldnamsL{});
    else
        run(proto::Getfldnams{});
    ERRBLOCK scratch{};
    if (DaFinishCall(&scratch) != 0 || !ok) return thread_last_error() ? thread_last_error() : -1000;
    return 0;
}

VQ34_API int32_t GETFLDNAMS(int32_t* recid, int32_t a, const uint8_t* list, int32_t list_len, int32_t b,
                            int32_t c, int32_t d, int32_t unused, int32_t* ftags, uint8_t* bytes, char* names,
                            int16_t* list16, int32_t* tail) {
    try {
        // The eighth argument is not passed on.
        return getfldnams(false, recid, a, list, list_len, b, c, d, ftags, bytes, names, list16, tail);
    } catch (...) {
        return -1;
    }
}

VQ34_API int32_t GETFLDNAMS_LNAME(int32_t* recid, int32_t a, const uint8_t* list, int32_t list_len, int32_t b,
                                  int32_t c, int32_t d, int32_t unused, int32_t* ftags, uint8_t* bytes,
                                  char* names, int16_t* list16, int32_t* tail) {
    try {
        return getfldnams(true, recid, a, list, list_len, b, c, d, ftags, bytes, names, list16, tail);
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
