/*
 * Sweeps the library's data-access entry points with hostile argument patterns and reports each
 * result to a caller-supplied check. A Pattern gives the record id, field tag, count, occurrence
 * range and data type; Buffers sizes its arrays from that pattern, and reset restores them before
 * every call. data_calls is a table of DataCall entries, each holding the entry point's name as
 * text, how many pointer arguments the sweep may null, whether an error block is passed, and a
 * lambda that makes the call through a Ctx. sweep_data_calls runs every entry under every pattern
 * in several variants and hands each Outcome to the check.
 */
#include "data_calls.h"

#include <algorithm>
#include <cstring>

namespace vq34sweep {

namespace {

// Entries the per-entry arrays need: at least one, at least count, and enough for first..last when
// that range is not reversed. Example: count 5, first 2, last 7 gives max(5, 6) = 6; count -1,
// first 5, last 2 gives 1; count INT16_MIN, first INT16_MIN, last INT16_MAX gives 65536.
int entries(const Pattern& p) {
    int n = std::max<int>(1, p.count);
    // The ends are widened to int before subtracting, so a range spanning the whole int16 span
    // does not wrap. A reversed range adds nothing here.
    if (p.last >= p.first) n = std::max(n, int(p.last) - int(p.first) + 1);
    return n;
}

// Bytes reserved per entry in values: 608 for type codes 1 through 600, 64 for every other code,
// including zero, the negative fixed-type codes and 601. So type 600 gets 608 and type 601 gets
// 64.
size_t slot_for(int16_t type) { return type >= 1 && type <= 600 ? 608 : 64; }

// The single name that each element of names points to, both after construction and after each
// reset.
const char kName[] = "TK101";

}  // namespace

// The per-entry arrays get n elements and values gets n * slot bytes. bytes gets at least 64,
// while tags64, list16, block and names_out have fixed sizes. With n 65536 and slot 64, values
// takes 4 MiB. pat_ must already hold the pattern here, because reset reads it.
Buffers::Buffers(const Pattern& p)
    : n(entries(p)),
      slot(slot_for(p.type)),
      ftags(size_t(n), p.ftag),
      types(size_t(n), p.type),
      pairs(size_t(n), DA_RECID_PAIR{p.recid, p.ftag}),
      occ_eb(size_t(n), marked()),
      ids(size_t(n), 0),
      names(size_t(n), kName),
      ptrs(size_t(n), nullptr),
      tags64(64, 0),
      list16(64, 0),
      bytes(size_t(std::max(n, 64)), 0),
      values(size_t(n) * slot, '\0'),
      block(1024, '#'),
      names_out(256 * 64, '#'),
      pat_(p) {
    // ptrs starts out all null; only reset points it into values, so this call is needed before
    // any call that reads ptrs.
    reset();
}

// Puts every array a call may have written back to its start state, so one call's writes never
// reach the next variant. block and names_out are not restored; they keep whatever earlier calls
// left in them.
void Buffers::reset() {
    std::fill(ftags.begin(), ftags.end(), pat_.ftag);
    std::fill(types.begin(), types.end(), pat_.type);
    std::fill(pairs.begin(), pairs.end(), DA_RECID_PAIR{pat_.recid, pat_.ftag});
    std::fill(occ_eb.begin(), occ_eb.end(), marked());
    std::fill(ids.begin(), ids.end(), 0);
    std::fill(names.begin(), names.end(), kName);
    std::fill(tags64.begin(), tags64.end(), 0);
    std::fill(list16.begin(), list16.end(), 0);
    std::fill(bytes.begin(), bytes.end(), 0);
    std::memset(values.p(), 0, values.n);
    // Each pointer is recomputed, not just left from construction, because a call may have
    // overwritten ptrs. Entry i gets its own slot in values: with slot 64, entry 2 starts at byte
    // 128.
    for (int i = 0; i < n; ++i) ptrs[size_t(i)] = values.p() + size_t(i) * slot;
}

// The trailing macro arguments become the body of a captureless lambda, so a call expression
// containing commas passes through whole. ret is cast to void for entries that never assign it;
// those leave the sweep's 4242 in place.
#define CALL(name, nptr, eb, ...) {#name, nptr, eb, [](Ctx& c, int32_t* ret) { (void)ret; __VA_ARGS__; }}

const std::vector<DataCall>& data_calls() {
    // The table is built once, on first use, and the same vector is returned to every sweep. In
    // each entry, the pointer count sets how many single-null variants the sweep makes, so it must
    // match the pointer arguments indexed in that entry's lambda.
    static const std::vector<DataCall> calls = {
        // ---- Field values ----
        CALL(RDBVALS, 4, true,
             RDBVALS(c.pat.recid, c.pat.count, c.P(0, c.b.ftags.data()), c.P(1, c.b.types.data()), c.P(2, c.b.values.p()),
                     c.P(3, &c.b.list16[0]), c.eb)),
        CALL(WDBVALS, 4, true,
             WDBVALS(c.pat.recid, c.pat.count, c.P(0, c.b.ftags.data()), c.P(1, c.b.types.data()), c.P(2, c.b.values.p()),
                     c.P(3, &c.b.list16[0]), c.eb)),
        CALL(MRDBVALS, 4, true,
             MRDBVALS(c.pat.count, c.P(0, c.b.pairs.data()), c.P(1, c.b.types.data()), c.P(2, c.b.values.p()),
                      c.P(3, &c.b.list16[0]), c.eb)),
        CALL(MWDBVALS, 4, true,
             MWDBVALS(c.pat.count, c.P(0, c.b.pairs.data()), c.P(1, c.b.types.data()), c.P(2, c.b.values.p()),
                      c.P(3, &c.b.list16[0]), c.eb)),
        CALL(RDBDATA, 4, true,
             RDBDATA(c.pat.recid, c.pat.count, c.P(0, c.b.ftags.data()), c.P(1, c.b.types.data()), c.P(2, c.b.ptrs.data()),
                     c.P(3, &c.b.list16[0]), c.eb)),
        // ---- One field in a fixed type ----
        CALL(DB2SHRT, 1, true, { int16_t v = 7; DB2SHRT(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DB2LONG, 1, true, { int32_t v = 7; DB2LONG(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DB2REAL, 1, true, { float v = 7; DB2REAL(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DB2DUBL, 1, true, { double v = 7; DB2DUBL(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DB2TIME, 1, true, { int32_t v = 7; DB2TIME(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DB2XTIM, 1, true, { XTS v{7, 7}; DB2XTIM(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DB2REID, 1, true, { int32_t v = 7; DB2REID(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DB2IDFT, 1, true, { DA_RECID_PAIR v{7, 7}; DB2IDFT(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DB2CHBF, 1, true, {
            Field f(size_t(std::max<int>(0, c.pat.count)));
            DB2CHBF(c.pat.recid, c.pat.ftag, c.P(0, f.p()), c.pat.count, c.eb);
        }),
        CALL(SHRT2DB, 0, true, SHRT2DB(c.pat.recid, c.pat.ftag, INT16_MIN, c.eb)),
        CALL(LONG2DB, 0, true, LONG2DB(c.pat.recid, c.pat.ftag, INT32_MIN, c.eb)),
        CALL(REAL2DB, 0, true, REAL2DB(c.pat.recid, c.pat.ftag, -1.5f, c.eb)),
        CALL(REALADD2DB, 1, true, { float v = 1.5f; REALADD2DB(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(DUBL2DB, 0, true, DUBL2DB(c.pat.recid, c.pat.ftag, 1e300, c.eb)),
        CALL(DUBLADD2DB, 1, true, { double v = -1e300; DUBLADD2DB(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(TIME2DB, 0, true, TIME2DB(c.pat.recid, c.pat.ftag, -1, c.eb)),
        CALL(XTIM2DB, 1, true, { XTS v{INT32_MIN, INT32_MAX}; XTIM2DB(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb); }),
        CALL(REID2DB, 0, true, REID2DB(c.pat.recid, c.pat.ftag, DaEmbedServerIndex(5, 1023), c.eb)),
        CALL(IDFT2DB, 1, true, {
            DA_RECID_PAIR v{INT32_MIN, -1};
            IDFT2DB(c.pat.recid, c.pat.ftag, c.P(0, &v), c.eb);
        }),
        CALL(CHBF2DB, 1, true, {
            Field f(size_t(std::max<int>(0, c.pat.count)), 'c');
            CHBF2DB(c.pat.recid, c.pat.ftag, c.P(0, f.p()), c.pat.count, c.eb);
        }),
        // ---- Occurrences ----
        CALL(RDBOCCS, 2, true,
             RDBOCCS(c.pat.recid, c.pat.ftag, c.pat.first, c.pat.last, c.pat.type, c.P(0, c.b.values.p()),
                     c.P(1, &c.b.list16[0]), c.eb)),
        CALL(WDBOCCS, 2, true,
             WDBOCCS(c.pat.recid, c.pat.ftag, c.pat.first, c.pat.last, c.pat.type, c.P(0, c.b.values.p()),
                     c.P(1, &c.b.list16[0]), c.eb)),
        CALL(IRDBOCCS, 3, true,
             IRDBOCCS(c.pat.recid, c.pat.ftag, c.pat.type, c.pat.first, c.pat.last, c.P(0, c.b.values.p()), 'Y',
                      c.P(1, &c.b.list16[0]), c.P(2, c.b.occ_eb.data()), c.eb)),
        CALL(IWDBOCCS, 3, true,
             IWDBOCCS(c.pat.recid, c.pat.ftag, c.pat.first, c.pat.last, c.pat.type, c.P(0, c.b.values.p()), '\xff',
                      c.P(1, &c.b.list16[0]), c.P(2, c.b.occ_eb.data()), c.eb)),
        CALL(XRDBOCCS, 4, true,
             XRDBOCCS(c.pat.recid, c.pat.ftag, c.P(0, c.b.types.data()), c.pat.first, c.pat.last, c.P(1, c.b.ptrs.data()),
                      0, c.P(2, &c.b.list16[0]), c.P(3, c.b.occ_eb.data()), c.eb)),
        CALL(XWDBOCCS, 4, true,
             XWDBOCCS(c.pat.recid, c.pat.ftag, c.P(0, c.b.types.data()), c.pat.first, c.pat.last, c.P(1, c.b.ptrs.data()),
                      'N', c.P(2, &c.b.list16[0]), c.P(3, c.b.occ_eb.data()), c.eb)),
        CALL(MRDBOCCS, 5, true,
             MRDBOCCS(c.pat.recid, c.pat.count, c.P(0, c.b.ftags.data()), c.P(1, c.b.types.data()), c.pat.first,
                      c.pat.last, c.P(2, c.b.ptrs.data()), c.P(3, &c.b.list16[0]), c.P(4, &c.b.list16[1]), c.eb)),
        CALL(MWDBOCCS, 5, true,
             *ret = MWDBOCCS(c.pat.recid, c.pat.count, c.P(0, c.b.ftags.data()), c.P(1, c.b.types.data()), c.pat.first,
                             c.pat.last, c.P(2, c.b.ptrs.data()), c.P(3, &c.b.list16[0]), c.P(4, &c.b.list16[1]),
                             c.eb)),
        CALL(INSOCCS, 6, true, {
            *ret = INSOCCS(c.pat.recid, c.pat.ftag, c.pat.count, c.P(0, c.b.ids.data()), c.P(1, c.b.types.data()),
                           c.pat.first, c.pat.last, c.P(2, c.b.ptrs.data()), c.P(3, &c.b.list16[0]),
                           c.P(4, &c.b.list16[1]), c.P(5, &c.b.list16[2]), c.eb);
        }),
        CALL(DELOCCS, 1, true,
             DELOCCS(c.pat.recid, c.pat.ftag, c.pat.first, c.pat.last, c.P(0, &c.b.list16[0]), c.eb)),
        // ---- Names, identifiers, field tags ----
        CALL(NAME2RECID, 1, false, {
            Field f = exact(std::string(size_t(std::max<int>(0, c.pat.count)), 'N'));
            *ret = NAME2RECID(c.P(0, f.p()), c.pat.count);
        }),
        CALL(DaExtNameToRecordId, 1, false, {
            std::string s(size_t(std::max<int>(0, c.pat.count)), 'N');
            *ret = DaExtNameToRecordId(int16_t(c.pat.first), c.P(0, s.c_str()));
        }),
        CALL(DaExtNameToRecordIds, 2, false, {
            std::string s(size_t(std::max<int>(0, c.pat.count)), 'N');
            *ret = DaExtNameToRecordIds(c.P(0, s.c_str()), c.pat.count, c.P(1, c.b.ids.data()));
        }),
        CALL(NAMES2RECIDS, 2, false, NAMES2RECIDS(c.pat.count, c.P(0, c.b.names.data()), c.P(1, c.b.ids.data()))),
        CALL(DECODNAM, 2, true, {
            Field f(size_t(std::max<int>(0, c.pat.count)), 'N');
            int32_t id = 7;
            DECODNAM(c.P(0, f.p()), c.pat.count, c.P(1, &id), c.eb);
        }),
        CALL(DECODALIASNAM, 3, true, {
            Field f(size_t(std::max<int>(0, c.pat.count)), 'N');
            int32_t id = 7, id2 = 7;
            DECODALIASNAM(c.P(0, f.p()), c.pat.count, c.P(1, &id), c.P(2, &id2), c.eb);
        }),
        CALL(DECODRAF, 3, true, {
            Field f(size_t(std::max<int>(0, c.pat.count)), 'N');
            int32_t id = 7, ft = 7;
            DECODRAF(c.P(0, f.p()), c.pat.count, c.P(1, &id), c.P(2, &ft), c.eb);
        }),
        CALL(DECODALIASRAF, 3, true, {
            Field f(size_t(std::max<int>(0, c.pat.count)), 'N');
            int32_t id = 7, ft = 7;
            DECODALIASRAF(c.P(0, f.p()), c.pat.count, c.P(1, &id), c.P(2, &ft), c.eb);
        }),
        CALL(DECON2F, 4, true, {
            Field f(size_t(std::max<int>(0, c.pat.count)), 'N');
            int32_t id = 7, ft = 7, third = 7;
            DECON2F(c.P(0, f.p()), c.pat.count, c.P(1, &id), c.P(2, &ft), c.P(3, &third), c.eb);
        }),
        CALL(DECODFT, 2, true, {
            Field f(size_t(std::max<int>(0, c.pat.count)), 'F');
            int32_t ft = 7;
            *ret = DECODFT(c.P(0, f.p()), c.pat.count, c.P(1, &ft), c.eb);
        }),
        CALL(FTNAME2FT, 1, false, {
            Field f(size_t(std::max<int>(0, c.pat.count)), 'F');
            *ret = FTNAME2FT(c.P(0, f.p()), c.pat.count);
        }),
        CALL(DECODEH34ID, 3, true, {
            int32_t id = 7, v = 7;
            int16_t v16 = 7;
            DECODEH34ID(c.pat.recid, c.P(0, &id), c.P(1, &v), c.P(2, &v16), c.eb);
        }),
        CALL(CHRECID, 0, true, {
            ERRBLOCK* r = CHRECID(c.pat.recid, c.pat.ftag, c.eb);
            EXPECT_EQ(r, c.eb);
        }),
        CALL(DEFINID, 0, false, *ret = DEFINID(c.pat.recid)),
        CALL(RECIDMAX, 0, false, *ret = RECIDMAX()),
        CALL(GETNAMDB, 2, false, {
            int32_t id = c.pat.recid;
            int16_t st = 7;
            Field f(24);
            *ret = GETNAMDB(c.P(0, &id), c.P(1, f.p()), &st);
        }),
        CALL(GETNAMDB_LNAME, 2, false, {
            int32_t id = c.pat.recid;
            int16_t st = 7;
            Field f(256);
            *ret = GETNAMDB_LNAME(c.P(0, &id), c.P(1, f.p()), &st);
        }),
        CALL(GETNAMDB_without_status, 0, false, {
            int32_t id = c.pat.recid;
            Field f(24);
            *ret = GETNAMDB(&id, f.p(), nullptr);
        }),
        CALL(GETFTDB, 2, false, {
            int16_t st = 7;
            Field f(30);
            *ret = GETFTDB(c.pat.recid, c.pat.ftag, c.P(0, f.p()), c.P(1, &st));
        }),
        CALL(GETFTDB_LNAME, 2, false, {
            int16_t st = 7;
            Field f(262);
            *ret = GETFTDB_LNAME(c.pat.recid, c.pat.ftag, c.P(0, f.p()), c.P(1, &st));
        }),
        CALL(GETNMFDB, 2, false, {
            int16_t st = 7;
            Field f(55);
            *ret = GETNMFDB(c.pat.recid, c.pat.ftag, c.P(0, f.p()), c.P(1, &st));
        }),
        CALL(GETNMFDB_LNAME, 2, false, {
            int16_t st = 7;
            Field f(519);
            *ret = GETNMFDB_LNAME(c.pat.recid, c.pat.ftag, c.P(0, f.p()), c.P(1, &st));
        }),
        CALL(GETN2FDB, 2, false, {
            int16_t st = 7;
            Field f(74);
            *ret = GETN2FDB(c.pat.recid, c.pat.ftag, c.pat.count, c.P(0, f.p()), c.P(1, &st));
        }),
        CALL(GETN2FDB_LNAME, 2, false, {
            int16_t st = 7;
            Field f(770);
            *ret = GETN2FDB_LNAME(c.pat.recid, c.pat.ftag, c.pat.count, c.P(0, f.p()), c.P(1, &st));
        }),
        CALL(GETFLDNAMS, 7, false, {
            int32_t id = c.pat.recid, tail = 7;
            Field list(size_t(std::max<int>(0, c.pat.count)), '\x01');
            Field names(24 * 64);
            *ret = GETFLDNAMS(c.P(0, &id), c.pat.first, c.P(1, reinterpret_cast<const uint8_t*>(list.p())), c.pat.count,
                              c.pat.last, c.pat.type, -1, 0, c.P(2, c.b.tags64.data()),
                              c.P(3, c.b.bytes.data()), c.P(4, names.p()), c.P(5, c.b.list16.data()), c.P(6, &tail));
        }),
        CALL(GETFLDNAMS_LNAME, 7, false, {
            int32_t id = c.pat.recid, tail = 7;
            Field list(size_t(std::max<int>(0, c.pat.count)), '\x01');
            Field names(256 * 64);
            *ret = GETFLDNAMS_LNAME(c.P(0, &id), c.pat.first, c.P(1, reinterpret_cast<const uint8_t*>(list.p())),
                                    c.pat.count, c.pat.last, c.pat.type, -1, 0,
                                    c.P(2, c.b.tags64.data()), c.P(3, c.b.bytes.data()),
                                    c.P(4, names.p()), c.P(5, c.b.list16.data()), c.P(6, &tail));
        }),
    };
    return calls;
}

// Each pattern is built to provoke a different edge: all zeros, minus ones, the type minimums, the
// largest server index with a 32767-entry range, a reversed occurrence range (first 5, last 2),
// and a text type with little room.
std::vector<Pattern> hostile_patterns() {
    return {
        {"zero", 0, 0, 0, 0, 0, 0},
        {"minus one", -1, -1, -1, 0, -1, -25},
        {"minimum", INT32_MIN, INT32_MIN, INT16_MIN, INT16_MIN, INT16_MAX, INT16_MIN},
        {"index 1023, huge count", DaEmbedServerIndex(5, 1023), 1, 32767, 1, 32767, 601},
        {"index 1, reversed range", DaEmbedServerIndex(999999, 1), 7, 3, 5, 2, DA_DT_INT32},
        {"text without room", 0, 5, 2, 1, 2, DA_DT_VARTEXT},
    };
}

// Buffers are built once per pattern and reused by every call under that pattern. Because reset
// runs before each variant, the order of the table does not affect what any call sees.
void sweep_data_calls(const std::vector<Pattern>& patterns, const std::function<void(const Outcome&)>& check) {
    for (const Pattern& pat : patterns) {
        // One set of buffers per pattern, restored before every call.
        Buffers b(pat);
        for (const DataCall& call : data_calls()) {
            // Every pointer given, then each one left null, then a null error block.
            const int variants = 1 + call.pointers + (call.has_eb ? 1 : 0);
            for (int v = 0; v < variants; ++v) {
                b.reset();
                // Variant v from 1 to pointers sets only bit v-1. Variant 0 and the final
                // null-error-block variant both use mask 0, so in that last variant every pointer
                // is given.
                const unsigned mask = v >= 1 && v <= call.pointers ? 1u << (v - 1) : 0u;
                // The error block is withheld only in the last variant, and only for calls that
                // take one.
                const bool eb_given = !(call.has_eb && v == variants - 1);
                SCOPED_TRACE(std::string(call.name) + " / " + pat.name + " / " +
                             (eb_given ? "null mask " + std::to_string(mask) : "null error block"));
                // A fresh eb per variant, so the Outcome shows only what this call wrote. It is
                // still reported when the call was given null instead.
                ERRBLOCK eb = marked();
                Ctx ctx{pat, b, eb_given ? &eb : nullptr, mask};
                // This value survives when the lambda never assigns ret, which tells the check
                // that no return value was recorded.
                int32_t ret = 4242;
                // The last error is cleared first, so the value read back after the call belongs
                // to this call alone.
                DaSetLastError(0);
                call.run(ctx, &ret);
                // The outcome carries the call, the pattern, the mask, whether eb was given, eb
                // itself, ret and the last error. All of these are read after the call returns.
                check(Outcome{call, pat, mask, eb_given, eb, ret, DaGetLastError()});
            }
        }
    }
}

}  // namespace vq34sweep
