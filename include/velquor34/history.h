/*
 * velquor34/history.h - History reads (single point and many points) and history writes.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_HISTORY_H
#define VELQUOR34_HISTORY_H

#include "velquor34/types.h"
#include "velquor34/datatypes.h"
#include "velquor34/time.h"
#include "velquor34/data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== History ============================================================== */
/* VQ34_HISTORY_BEGIN */
/* Conventions of the history calls
   --------------------------------
   Numbered words.  Arguments called "word N" (request words, selectors,
     counts the server defines) are passed to the server unchanged at their
     place in the request; the library gives them no meaning of its own,
     except where a call says that a word also tells the room of the caller's
     buffers.
   Times.  8-byte times are XTS records given by pointer; a null pointer sends
     no time (the server's default). RHISDATA takes its start as a 32-bit TS.
   Field lists.  `count` fields: `ftags` (count field tags), `types` (count
     DA_DT_* codes) and `values` (count pointers, one value buffer per field;
     field i's values follow one another in buffer i in data type i, placed by
     the value-buffer rule of velquor34/datatypes.h). Variable-text fields
     (-22..-24) need protocol version 9 and a first value whose `length` (with
     its `text` set) is at least 1: that length is sent as the field's size.
     Every value slot that an answer may fill needs its `text` and `length`
     set (a text longer than its slot's length fails the call with -1000).
   Answers never overrun the caller's buffers: an answer that would carry
     more fields, values, records or characters than the call's room fails
     the call with -1000 (the RPC runtime's decoding status) before anything
     past the room is written, and the connection is then marked lost.
   Statuses.  -71 preset ("no answer obtained") where a call says so, 0
     otherwise; -3 bad argument; -10 a variable-text field with a size below
     1; -21 the server's protocol version cannot carry a requested data type;
     -1000 the remote call failed (arg1 RPC status, arg2 system error);
     -1001 no such server (arg1 its index); -1002 the server's connection is
     not up (arg1 its index), or no memory for a working copy; -1003 records
     of two servers in one call (arg1 and arg2 the two indexes); -1023 the
     server does not offer the procedure; other negative codes are the
     server's, passed through. A call that fails before the answer is decoded
     leaves the caller's buffers as they were and its value count at 0.
   Record pointers.  Values of data type -1, and the first word of every
     value of type -2, that are above 0 come back with the record's server
     index; writes refuse record-pointer values of another server (-1003) and
     give the caller's buffers back as they came.
   Threads.  Every call may be made from any number of threads; calls to one
     server are carried out one at a time. The caller must not touch the
     buffers of a running call from another thread.
   Memory.  Buffers handed in stay the caller's. The only memory the library
     hands out here is the result storage of the SMRHIS34 calls, allocated
     when an entry leaves it null and released only by the call's _FREE
     export (never by free() or DaFree on its parts).

   Layout rule of the structures below: members in the order given, each at
   its natural alignment (16-bit members on 2 bytes, 32-bit members and XTS on
   4, doubles and pointers on 8 on 64-bit Linux), the structure padded to a
   multiple of its largest alignment. Sizes and offsets are checked at
   compile time at the end of this header. */

/* One aggregate record: 64 bytes, in memory and on the wire in this order. */
typedef struct HisAggrRecord {
    XTS time;          /* 0: the interval's time */
    double value[5];   /* 8: five aggregate values (the server's) */
    int32_t word[4];   /* 48: four 32-bit words (the server's) */
} HisAggrRecord;

/* A raw-value request of SMRHIS34DATA: one point (record) with nfields fields.
   The result lists (statuses, times, values with its value buffers) are
   either all given by the caller or all left null (-3 otherwise); left null, the library
   allocates them (zero-filled: `limit` 16-bit words, `limit` times, nfields
   buffer pointers and per field `limit` values of its data type) and
   SMRHIS34DATA_FREE releases them. */
typedef struct HisDataRequest {
    int32_t recid;         /* record identifier, with its server index */
    uint32_t word2;        /* request words: passed to the server unchanged */
    int32_t word3;
    int32_t word4;
    int32_t word5;
    XTS time1;
    XTS time2;
    int16_t nfields;       /* number of fields */
    const int32_t* ftags;  /* nfields field tags */
    const int16_t* dtypes; /* nfields data types (DA_DT_*) */
    int32_t limit;         /* most values per field: the room of every result list */
    int16_t* statuses;     /* out: limit 16-bit words, one per value */
    XTS* times;            /* out: limit times, one per value */
    void** values;         /* out: nfields value buffers of limit values each */
    int32_t nvalues;       /* out: number of values returned */
    int16_t status;        /* out: the server's status of this point */
} HisDataRequest;

/* An interpolation request of SMRHIS34INTERPOLATE: as HisDataRequest with
   four request words and three times before nfields. */
typedef struct HisInterpRequest {
    int32_t recid;
    uint32_t word2;
    int32_t word3;
    int32_t word4;
    int32_t word5;
    int32_t word6;
    XTS time1;
    XTS time2;
    XTS time3;
    int16_t nfields;
    const int32_t* ftags;
    const int16_t* dtypes;
    int32_t limit;
    int16_t* statuses;
    XTS* times;
    void** values;
    int32_t nvalues;
    int16_t status;
} HisInterpRequest;

/* An aggregate request of SMRHIS34AGGR. `records` is given by the caller
   (room for nrecords) or left null (the library allocates nrecords records;
   SMRHIS34AGGR_FREE releases them). */
typedef struct HisAggrRequest {
    int32_t recid;
    uint32_t word2;
    int32_t word3;
    int32_t word4;
    XTS time1;
    XTS time2;
    int32_t nrecords;        /* records asked for; out: the number delivered */
    HisAggrRecord* records;  /* out: nrecords aggregate records */
} HisAggrRequest;

/* An aggregate-by-codes request of SMRHIS34AGGREG. The three result lists
   are all given by the caller or all left null (the library allocates k1 x
   nintervals times, k2 x nintervals doubles and k3 x nintervals 16-bit words;
   SMRHIS34AGGREG_FREE releases them). */
typedef struct HisAggregRequest {
    int32_t word1;
    int32_t word2;
    int32_t recid;
    uint32_t word4;
    XTS time1;
    XTS time2;
    XTS time3;
    int32_t word8;
    int32_t word9;
    int32_t nintervals;    /* intervals asked for: the room of the result lists */
    int32_t k1;            /* item counts of the three code lists */
    int32_t k2;
    int32_t k3;
    const int16_t* codes1; /* k1, k2, k3 16-bit item codes */
    const int16_t* codes2;
    const int16_t* codes3;
    XTS* times;            /* out: k1 x nintervals times */
    double* values;        /* out: k2 x nintervals values */
    int16_t* words;        /* out: k3 x nintervals 16-bit words */
    int32_t nreturned;     /* out: number of intervals delivered */
} HisAggregRequest;

/* ---- Single-point reads ---- */
/* Raw history values of `count` fields of one record from the start time
   `start` (a TS), in the fields' value buffers. `word_b` is also the room:
   the number of values each value buffer holds. *cont (may be null: none
   sent) is the continuation word, sent and updated. Out: *nvalues the number
   of values per field, *nfields_out the number of fields returned (only that
   many fields are touched), *word_c the server's word. The status is preset
   to 0. Procedure by server version: below 2, 2..8, 9 and later. Below
   version 7 a -17 field is asked for as -8 and its values are converted back
   to XUST. */
VQ34_API void RHISDATA(int32_t recid, int32_t word_a, int32_t start, int16_t count, const int32_t* ftags,
                       const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                       int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb);
/* As RHISDATA with an 8-byte start time. */
VQ34_API void RHISDATAX(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                        const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                        int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb);
/* As RHISDATAX, reading the history backwards from the start time. */
VQ34_API void RHISDATAREV(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                          const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                          int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb);
/* Raw values between two times. `word11` is also the room (values per
   buffer, and entries of `statuses` and `times`). `statuses` (one 16-bit word
   per value) and `times` (one time per value) may be null: the server then
   sends no such list. Out: *nvalues, *word. The status is preset to -71.
   Version 9 and later get the size list; below 7, -17 travels as -8. */
VQ34_API void RHIS34DATA(int32_t word1, int32_t word2, int32_t word3, int32_t recid, int32_t word5, const XTS* time1,
                         const XTS* time2, int16_t count, const int32_t* ftags, const int16_t* types, int32_t word11,
                         int16_t* statuses, XTS* times, void* const* values, int32_t* nvalues, int16_t* word,
                         ERRBLOCK* eb);
/* Values interpolated at regular steps (one procedure on every version; the
   types are sent as given). `word13` is the room as word11 of RHIS34DATA.
   Status preset to -71. */
VQ34_API void RHIS34INTERPOLATE(int32_t word1, int32_t word2, int32_t word3, int32_t word4, int32_t recid,
                                int32_t word6, const XTS* time1, const XTS* time2, const XTS* time3, int16_t count,
                                const int32_t* ftags, const int16_t* types, int32_t word13, int16_t* statuses,
                                XTS* times, void* const* values, int32_t* nvalues, int16_t* word, ERRBLOCK* eb);
/* Aggregate records over intervals: `records` receives as many 64-byte
   records as the server returns (the count is not handed back). `word7` is
   also the room: the number of records `records` holds. Status preset to -71. */
VQ34_API void RHIS34AGGR(int32_t word1, int32_t word2, int32_t recid, int32_t word4, const XTS* time1,
                         const XTS* time2, int32_t word7, HisAggrRecord* records, ERRBLOCK* eb);
/* Aggregates by item codes: k1, k2, k3 codes in `codes1..3` (k >= 0; a list
   may be null only when its k is 0). Out: *n intervals; `times` receives
   k1 x n times, `values` k2 x n doubles, `words` k3 x n 16-bit words.
   `word10` is also the room: the intervals each out list was made for
   (k x word10 entries). Status preset to -71. */
VQ34_API void RHIS34AGGREG(int32_t word1, int32_t word2, int32_t recid, int32_t word4, const XTS* time1,
                           const XTS* time2, const XTS* time3, int32_t word8, int32_t word9, int32_t word10,
                           int32_t k1, int32_t k2, int32_t k3, const int16_t* codes1, const int16_t* codes2,
                           const int16_t* codes3, XTS* times, double* values, int16_t* words, int32_t* n,
                           ERRBLOCK* eb);
/* History values as text: types[i] is field i's text width (1..600; other
   codes -3). texts[i] receives width x v characters (v values back to back,
   no terminator), words[i] v 16-bit words. `word_b` is also the room (v at
   most). Out: *nvalues, *out1, *out2. Status preset to 0. */
VQ34_API void RHISASCII(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                        const int16_t* types, int32_t word_b, int32_t* cont, char* const* texts,
                        int16_t* const* words, int32_t* nvalues, int16_t* out1, int16_t* out2, ERRBLOCK* eb);
/* One history line as text: `text` (`length` characters) is sent and
   receives the answer's characters from its start (at most `length`; the
   rest of the buffer is left as it was). *inout is sent and updated (may be
   null), *out receives a word. Status preset to 0. */
VQ34_API void NLHISASCII(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time, char word6,
                         char* text, int16_t length, int16_t* inout, int16_t* out, ERRBLOCK* eb);

/* ---- Information calls ---- */
/* Finds a place in a record's history: *inout sent and updated (may be
   null), *out and *out16 the server's answer. Status preset to 0. */
VQ34_API void FINDHIS(int32_t recid, int32_t word2, int32_t word3, int32_t* inout, int32_t* out, int16_t* out16,
                      ERRBLOCK* eb);
/* As FINDHIS with an 8-byte time as the third argument. */
VQ34_API void FINDHISX(int32_t recid, int32_t word2, const XTS* word3, int32_t* inout, int32_t* out,
                       int16_t* out16, ERRBLOCK* eb);
/* A record's history list: *inout sent and updated, `buffer` receives at
   most `length` bytes, *word6..*word8 the server's words. No error block:
   a failure is left in the thread's last error (DaGetLastError). */
VQ34_API void GETHISLI(int32_t recid, int32_t word2, int32_t* inout, uint8_t* buffer, int16_t length,
                       int16_t* word6, int16_t* word7, int16_t* word8);
/* Three words about a record's history. Status preset to 0. */
VQ34_API void HISINFO(int32_t recid, int32_t word2, int32_t* word3, int32_t* word4, int32_t* word5, ERRBLOCK* eb);
/* What the history holds of a field at a time: three 16-bit words, four
   bytes, a 32-bit and a 16-bit word. Status preset to 0. */
VQ34_API void HISFLDINFO(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time,
                         int16_t* word6, int16_t* word7, int16_t* word8, uint8_t* byte9, uint8_t* byte10,
                         uint8_t* byte11, uint8_t* byte12, int32_t* word13, int16_t* word14, ERRBLOCK* eb);
/* As HISFLDINFO through the server's second procedure. */
VQ34_API void HISFIELDINFO(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time,
                           int16_t* word6, int16_t* word7, int16_t* word8, uint8_t* byte9, uint8_t* byte10,
                           uint8_t* byte11, uint8_t* byte12, int32_t* word13, int16_t* word14, ERRBLOCK* eb);

/* ---- Multi-point reads (synchronous) ---- */
/* Raw values of n points in one call. Every entry's record must live on one
   server (index 0 fits any; otherwise -1003, arg1 the call's index, arg2 the
   other, nothing sent); all at index 0 go to the default server. Entries
   whose result lists are null get library storage (release it with
   SMRHIS34DATA_FREE). The answer is decoded straight into the entries'
   lists; record-pointer values come back with the server index. Variable-
   text fields need version 9 and caller-supplied storage in every entry
   (-10 otherwise); below version 7 a -17 field gives -21 (no rewriting).
   *out receives the server's word (preset 0). Status preset to -71, which
   stays when the server is neither connected nor marked lost. */
VQ34_API void SMRHIS34DATA(int32_t n, HisDataRequest* requests, int32_t* out, ERRBLOCK* eb);
/* Interpolated values of n points (no version rules; variable-text fields
   need caller-supplied storage, -10 otherwise). */
VQ34_API void SMRHIS34INTERPOLATE(int32_t n, HisInterpRequest* requests, int32_t* out, ERRBLOCK* eb);
/* Aggregate records of n points. The record ids travel without their
   server index and every entry leaves the call with the record id it came
   with, failures included. */
VQ34_API void SMRHIS34AGGR(int32_t n, HisAggrRequest* requests, int32_t* out, ERRBLOCK* eb);
/* Aggregates by item codes of n points (record ids as SMRHIS34AGGR). */
VQ34_API void SMRHIS34AGGREG(int32_t n, HisAggregRequest* requests, int32_t* out, ERRBLOCK* eb);
/* Release the result storage of n entries (the buffers, then the lists;
   variable-text values also lose their texts): every released pointer is
   set to null, so a second call does nothing. Use them only on storage the
   library allocated (entries whose result lists the caller left null). A
   null array or n below 1 does nothing. */
VQ34_API void SMRHIS34DATA_FREE(int32_t n, HisDataRequest* requests);
VQ34_API void SMRHIS34INTERPOLATE_FREE(int32_t n, HisInterpRequest* requests);
VQ34_API void SMRHIS34AGGR_FREE(int32_t n, HisAggrRequest* requests);
VQ34_API void SMRHIS34AGGREG_FREE(int32_t n, HisAggregRequest* requests);
/* One value per point at one time: n point pairs (record id, field tag) of
   one server (the first pair's; later pairs above 0 elsewhere give -1003
   with both indexes), `types` n data types, values[i] receives point i's
   value. Out: *nvalues (preset 0), point_ebs (n error blocks, one per
   point), *eb. With n below 1 the call returns at once without touching the
   error block. The pairs are left as given. Procedure by version: below 3,
   3..8, 9 and later; below 7, -17 travels as -8 and comes back as XUST. */
VQ34_API void MRDBHISDATA(int16_t n, const DA_RECID_PAIR* pairs, const int16_t* types, const XTS* time,
                          int32_t word5, int32_t word6, void* const* values, int16_t* nvalues, ERRBLOCK* point_ebs,
                          ERRBLOCK* eb);

/* ---- Writes ---- */
/* Writes v values of each of `count` fields of one record (values[i] holds
   field i's v values). Record-pointer values above 0 must name records of
   the record's server (-1003, arg1 the record's index, arg2 the value's,
   nothing sent); they travel without their index and the buffers come back
   as given. Below version 9 variable-text types, below 7 type -17 give -21.
   *inout is sent and updated (may be null); out *word9..*word12. */
VQ34_API void WHISDATA(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                       int32_t v, int32_t* inout, void* const* values, int32_t* word9, int32_t* word10,
                       int16_t* word11, int16_t* word12, ERRBLOCK* eb);
/* Inserts v values of each field into existing history (as WHISDATA with a
   plain word7). */
VQ34_API void INSHISDATA(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                         int32_t v, int32_t word7, void* const* values, int32_t* word9, int32_t* word10,
                         int16_t* word11, int16_t* word12, ERRBLOCK* eb);
/* Writes one value per field (values[i] points to field i's value). */
VQ34_API void WHISDAT(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                      int32_t word6, void* const* values, int16_t* word8, int16_t* word9, ERRBLOCK* eb);
/* Writes one value per field at an 8-byte time (null: none sent). */
VQ34_API void WHIS34DAT(int32_t word1, int32_t recid, int32_t word3, int16_t count, const int32_t* ftags,
                        const int16_t* types, void* const* values, int16_t word8, const XTS* time, int16_t* word10,
                        ERRBLOCK* eb);
/* Writes values given as text: `text` holds the fields' texts one after
   another, widths[i] characters for field i (>= 0; the sum is sent as the
   text length). */
VQ34_API void WHISASCII(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, int32_t word5, char word6,
                        const char* text, const int16_t* widths, int16_t* word9, int16_t* word10, ERRBLOCK* eb);
/* VQ34_HISTORY_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout checks ------------------------------------------------------- */
VQ34_STATIC_ASSERT(sizeof(HisAggrRecord) == 64 && offsetof(HisAggrRecord, value) == 8 &&
                   offsetof(HisAggrRecord, word) == 48, "HisAggrRecord layout");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
VQ34_STATIC_ASSERT(sizeof(HisDataRequest) == 96, "HisDataRequest size");
VQ34_STATIC_ASSERT(offsetof(HisDataRequest, time1) == 20 && offsetof(HisDataRequest, time2) == 28 &&
                   offsetof(HisDataRequest, nfields) == 36 && offsetof(HisDataRequest, ftags) == 40 &&
                   offsetof(HisDataRequest, dtypes) == 48 && offsetof(HisDataRequest, limit) == 56 &&
                   offsetof(HisDataRequest, statuses) == 64 && offsetof(HisDataRequest, times) == 72 &&
                   offsetof(HisDataRequest, values) == 80 && offsetof(HisDataRequest, nvalues) == 88 &&
                   offsetof(HisDataRequest, status) == 92, "HisDataRequest offsets");
VQ34_STATIC_ASSERT(sizeof(HisInterpRequest) == 112, "HisInterpRequest size");
VQ34_STATIC_ASSERT(offsetof(HisInterpRequest, word6) == 20 && offsetof(HisInterpRequest, time1) == 24 &&
                   offsetof(HisInterpRequest, time3) == 40 && offsetof(HisInterpRequest, nfields) == 48 &&
                   offsetof(HisInterpRequest, ftags) == 56 && offsetof(HisInterpRequest, dtypes) == 64 &&
                   offsetof(HisInterpRequest, limit) == 72 && offsetof(HisInterpRequest, statuses) == 80 &&
                   offsetof(HisInterpRequest, times) == 88 && offsetof(HisInterpRequest, values) == 96 &&
                   offsetof(HisInterpRequest, nvalues) == 104 && offsetof(HisInterpRequest, status) == 108,
                   "HisInterpRequest offsets");
VQ34_STATIC_ASSERT(sizeof(HisAggrRequest) == 48 && offsetof(HisAggrRequest, time1) == 16 &&
                   offsetof(HisAggrRequest, time2) == 24 && offsetof(HisAggrRequest, nrecords) == 32 &&
                   offsetof(HisAggrRequest, records) == 40, "HisAggrRequest layout");
VQ34_STATIC_ASSERT(sizeof(HisAggregRequest) == 120, "HisAggregRequest size");
VQ34_STATIC_ASSERT(offsetof(HisAggregRequest, recid) == 8 && offsetof(HisAggregRequest, time1) == 16 &&
                   offsetof(HisAggregRequest, time3) == 32 && offsetof(HisAggregRequest, word8) == 40 &&
                   offsetof(HisAggregRequest, nintervals) == 48 && offsetof(HisAggregRequest, k3) == 60 &&
                   offsetof(HisAggregRequest, codes1) == 64 && offsetof(HisAggregRequest, codes3) == 80 &&
                   offsetof(HisAggregRequest, times) == 88 && offsetof(HisAggregRequest, values) == 96 &&
                   offsetof(HisAggregRequest, words) == 104 && offsetof(HisAggregRequest, nreturned) == 112,
                   "HisAggregRequest offsets");
#endif

#endif /* VELQUOR34_HISTORY_H */
