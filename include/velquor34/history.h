/**
 * @file
 * @brief History reads (single point and many points) and history writes.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_history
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
/**
 * @defgroup vq34_history History
 * @brief Reading a record's history (single point and many points), what the
 * history holds, and writing history.
 *
 * @par Numbered words
 * Arguments called "word N" (request words, selectors, counts the server
 * defines) are passed to the server unchanged at their place in the request;
 * the library gives them no meaning of its own, except where a call says that
 * a word also tells the room of the caller's buffers.
 *
 * @par Times
 * 8-byte times are XTS records given by pointer; a null pointer sends no time
 * (the server's default). RHISDATA takes its start as a 32-bit TS.
 *
 * @par Field lists
 * `count` fields: `ftags` (count field tags), `types` (count DA_DT_* codes) and
 * `values` (count pointers, one value buffer per field; field i's values follow
 * one another in buffer i in data type i, placed by the value-buffer rule of
 * @ref vq34_datatypes). Variable-text fields (-22..-24) need protocol version 9
 * and a first value whose `length` (with its `text` set) is at least 1: that
 * length is sent as the field's size. Every value slot that an answer may fill
 * needs its `text` and `length` set (a text longer than its slot's length
 * fails the call with -1000).
 *
 * @par Answers never overrun the caller's buffers
 * An answer that would carry more fields, values, records or characters than
 * the call's room fails the call with -1000 (the RPC runtime's decoding status)
 * before anything past the room is written, and the connection is then marked
 * lost.
 *
 * @par Statuses in the error block
 * - -71 preset ("no answer obtained") where a call says so, 0 otherwise;
 * - #DA_ARGUMENT_OUT_OF_RANGE (-3): bad argument;
 * - -10: a variable-text field with a size below 1;
 * - #DA_SERVER_TOO_OLD (-21): the server's protocol version cannot carry a
 *   requested data type;
 * - #DA_RPC_ERROR (-1000): the remote call failed (`arg1` the RPC status, `arg2`
 *   the system error);
 * - #DA_INVALID_SERVER_INDEX (-1001): no such server (`arg1` its index);
 * - #DA_SERVER_DOWN (-1002): the server's connection is not up (`arg1` its
 *   index), or no memory for a working copy;
 * - #DA_SERVER_INDEX_MISMATCH (-1003): records of two servers in one call
 *   (`arg1` and `arg2` the two indexes);
 * - #DA_NOT_SUPPORTED_BY_SERVER (-1023): the server does not offer the procedure;
 * - other negative codes are the server's, passed through.
 *
 * A call that fails before the answer is decoded leaves the caller's buffers as
 * they were and its value count at 0.
 *
 * @par Record pointers
 * Values of data type -1, and the first word of every value of type -2, that
 * are above 0 come back with the record's server index; writes refuse
 * record-pointer values of another server (-1003) and give the caller's
 * buffers back as they came.
 *
 * @par Thread safety
 * Every call may be made from any number of threads; calls to one server are
 * carried out one at a time. The caller must not touch the buffers of a
 * running call from another thread.
 *
 * @par Memory
 * Buffers handed in stay the caller's. The only memory the library hands out
 * here is the result storage of the SMRHIS34 calls, allocated when an entry
 * leaves it null and released only by the call's _FREE export (never by free()
 * or DaFree on its parts).
 *
 * @par Layout of the structures
 * Members in the order given, each at its natural alignment (16-bit members on
 * 2 bytes, 32-bit members and XTS on 4, doubles and pointers on 8 on 64-bit
 * Linux), the structure padded to a multiple of its largest alignment. Sizes
 * and offsets are checked at compile time at the end of this header.
 */

/**
 * @defgroup vq34_history_types Request structures
 * @ingroup vq34_history
 * @brief The aggregate record and the entries of the multi-point reads.
 * @{
 */
/** @brief One aggregate record: 64 bytes, in memory and on the wire in this order. */
typedef struct HisAggrRecord {
    XTS time;          /**< 0: the interval's time */
    double value[5];   /**< 8: five aggregate values (the server's) */
    int32_t word[4];   /**< 48: four 32-bit words (the server's) */
} HisAggrRecord;

/**
 * @brief A raw-value request of SMRHIS34DATA: one point (record) with nfields fields.
 *
 * The result lists (statuses, times, values with its value buffers) are
 * either all given by the caller or all left null (-3 otherwise); left null, the library
 * allocates them (zero-filled: `limit` 16-bit words, `limit` times, nfields
 * buffer pointers and per field `limit` values of its data type) and
 * SMRHIS34DATA_FREE releases them.
 */
typedef struct HisDataRequest {
    int32_t recid;         /**< record identifier, with its server index */
    uint32_t word2;        /**< request words: passed to the server unchanged */
    int32_t word3;         /**< request word, passed unchanged */
    int32_t word4;         /**< request word, passed unchanged */
    int32_t word5;         /**< request word, passed unchanged */
    XTS time1;             /**< first time of the request */
    XTS time2;             /**< second time of the request */
    int16_t nfields;       /**< number of fields */
    const int32_t* ftags;  /**< nfields field tags */
    const int16_t* dtypes; /**< nfields data types (DA_DT_*) */
    int32_t limit;         /**< most values per field: the room of every result list */
    int16_t* statuses;     /**< out: limit 16-bit words, one per value */
    XTS* times;            /**< out: limit times, one per value */
    void** values;         /**< out: nfields value buffers of limit values each */
    int32_t nvalues;       /**< out: number of values returned */
    int16_t status;        /**< out: the server's status of this point */
} HisDataRequest;

/**
 * @brief An interpolation request of SMRHIS34INTERPOLATE: as HisDataRequest with
 * four request words and three times before nfields.
 */
typedef struct HisInterpRequest {
    int32_t recid;         /**< record identifier, with its server index */
    uint32_t word2;        /**< request words: passed to the server unchanged */
    int32_t word3;         /**< request word, passed unchanged */
    int32_t word4;         /**< request word, passed unchanged */
    int32_t word5;         /**< request word, passed unchanged */
    int32_t word6;         /**< request word, passed unchanged */
    XTS time1;             /**< first time of the request */
    XTS time2;             /**< second time of the request */
    XTS time3;             /**< third time of the request */
    int16_t nfields;       /**< number of fields */
    const int32_t* ftags;  /**< nfields field tags */
    const int16_t* dtypes; /**< nfields data types (DA_DT_*) */
    int32_t limit;         /**< most values per field: the room of every result list */
    int16_t* statuses;     /**< out: limit 16-bit words, one per value */
    XTS* times;            /**< out: limit times, one per value */
    void** values;         /**< out: nfields value buffers of limit values each */
    int32_t nvalues;       /**< out: number of values returned */
    int16_t status;        /**< out: the server's status of this point */
} HisInterpRequest;

/**
 * @brief An aggregate request of SMRHIS34AGGR.
 *
 * `records` is given by the caller (room for nrecords) or left null (the
 * library allocates nrecords records; SMRHIS34AGGR_FREE releases them).
 */
typedef struct HisAggrRequest {
    int32_t recid;           /**< record identifier, with its server index */
    uint32_t word2;          /**< request word, passed unchanged */
    int32_t word3;           /**< request word, passed unchanged */
    int32_t word4;           /**< request word, passed unchanged */
    XTS time1;               /**< first time of the request */
    XTS time2;               /**< second time of the request */
    int32_t nrecords;        /**< records asked for; out: the number delivered */
    HisAggrRecord* records;  /**< out: nrecords aggregate records */
} HisAggrRequest;

/**
 * @brief An aggregate-by-codes request of SMRHIS34AGGREG.
 *
 * The three result lists are all given by the caller or all left null (the
 * library allocates k1 x nintervals times, k2 x nintervals doubles and k3 x
 * nintervals 16-bit words; SMRHIS34AGGREG_FREE releases them).
 */
typedef struct HisAggregRequest {
    int32_t word1;         /**< request word, passed unchanged */
    int32_t word2;         /**< request word, passed unchanged */
    int32_t recid;         /**< record identifier, with its server index */
    uint32_t word4;        /**< request word, passed unchanged */
    XTS time1;             /**< first time of the request */
    XTS time2;             /**< second time of the request */
    XTS time3;             /**< third time of the request */
    int32_t word8;         /**< request word, passed unchanged */
    int32_t word9;         /**< request word, passed unchanged */
    int32_t nintervals;    /**< intervals asked for: the room of the result lists */
    int32_t k1;            /**< item count of the first code list (times) */
    int32_t k2;            /**< item count of the second code list (doubles) */
    int32_t k3;            /**< item count of the third code list (16-bit words) */
    const int16_t* codes1; /**< k1 16-bit item codes */
    const int16_t* codes2; /**< k2 16-bit item codes */
    const int16_t* codes3; /**< k3 16-bit item codes */
    XTS* times;            /**< out: k1 x nintervals times */
    double* values;        /**< out: k2 x nintervals values */
    int16_t* words;        /**< out: k3 x nintervals 16-bit words */
    int32_t nreturned;     /**< out: number of intervals delivered */
} HisAggregRequest;
/** @} */

/**
 * @defgroup vq34_history_reads Reads of one record
 * @ingroup vq34_history
 * @brief Raw values, interpolated values, aggregates and text of one record's history.
 * @{
 */
/* ---- Single-point reads ---- */
/**
 * @brief Raw history values of `count` fields of one record from the start time
 * `start` (a TS), in the fields' value buffers.
 *
 * Procedure by server version: below 2, 2..8, 9 and later. Below version 7 a
 * -17 field is asked for as -8 and its values are converted back to XUST.
 * @param[in]     recid       Record identifier; its server index picks the server.
 * @param[in]     word_a      Request word A, passed unchanged.
 * @param[in]     start       Start time as a 32-bit TS.
 * @param[in]     count       Number of fields.
 * @param[in]     ftags       `count` field tags.
 * @param[in]     types       `count` data types (DA_DT_*).
 * @param[in]     word_b      Request word B; also the room: the number of values each
 *                            value buffer holds.
 * @param[in,out] cont        May be null (none sent). The continuation word, sent and updated.
 * @param[out]    values      `count` value buffers.
 * @param[out]    nvalues     The number of values per field.
 * @param[out]    nfields_out The number of fields returned (only that many fields are touched).
 * @param[out]    word_c      The server's word.
 * @param[out]    eb          Preset to 0; see @ref vq34_history.
 */
VQ34_API void RHISDATA(int32_t recid, int32_t word_a, int32_t start, int16_t count, const int32_t* ftags,
                       const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                       int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb);
/**
 * @brief As RHISDATA with an 8-byte start time.
 * @param[in]     recid       Record identifier; its server index picks the server.
 * @param[in]     word_a      Request word A, passed unchanged.
 * @param[in]     start       Start time (XTS); null sends none.
 * @param[in]     count       Number of fields.
 * @param[in]     ftags       `count` field tags.
 * @param[in]     types       `count` data types (DA_DT_*).
 * @param[in]     word_b      Request word B; also the room (values per value buffer).
 * @param[in,out] cont        May be null (none sent). The continuation word, sent and updated.
 * @param[out]    values      `count` value buffers.
 * @param[out]    nvalues     The number of values per field.
 * @param[out]    nfields_out The number of fields returned.
 * @param[out]    word_c      The server's word.
 * @param[out]    eb          Preset to 0; see @ref vq34_history.
 */
VQ34_API void RHISDATAX(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                        const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                        int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb);
/**
 * @brief As RHISDATAX, reading the history backwards from the start time.
 * @param[in]     recid       Record identifier; its server index picks the server.
 * @param[in]     word_a      Request word A, passed unchanged.
 * @param[in]     start       Start time (XTS); null sends none.
 * @param[in]     count       Number of fields.
 * @param[in]     ftags       `count` field tags.
 * @param[in]     types       `count` data types (DA_DT_*).
 * @param[in]     word_b      Request word B; also the room (values per value buffer).
 * @param[in,out] cont        May be null (none sent). The continuation word, sent and updated.
 * @param[out]    values      `count` value buffers.
 * @param[out]    nvalues     The number of values per field.
 * @param[out]    nfields_out The number of fields returned.
 * @param[out]    word_c      The server's word.
 * @param[out]    eb          Preset to 0; see @ref vq34_history.
 */
VQ34_API void RHISDATAREV(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                          const int16_t* types, int32_t word_b, int32_t* cont, void* const* values, int32_t* nvalues,
                          int16_t* nfields_out, int16_t* word_c, ERRBLOCK* eb);
/**
 * @brief Raw values between two times.
 *
 * Version 9 and later get the size list; below 7, -17 travels as -8.
 * @param[in]  word1    Request word 1, passed unchanged.
 * @param[in]  word2    Request word 2, passed unchanged.
 * @param[in]  word3    Request word 3, passed unchanged.
 * @param[in]  recid    Record identifier; its server index picks the server.
 * @param[in]  word5    Request word 5, passed unchanged.
 * @param[in]  time1    First time; null sends none.
 * @param[in]  time2    Second time; null sends none.
 * @param[in]  count    Number of fields.
 * @param[in]  ftags    `count` field tags.
 * @param[in]  types    `count` data types (DA_DT_*).
 * @param[in]  word11   Request word 11; also the room (values per buffer, and entries
 *                      of `statuses` and `times`).
 * @param[out] statuses May be null (the server then sends no such list). One 16-bit word per value.
 * @param[out] times    May be null (the server then sends no such list). One time per value.
 * @param[out] values   `count` value buffers.
 * @param[out] nvalues  The number of values.
 * @param[out] word     The server's word.
 * @param[out] eb       Preset to -71; see @ref vq34_history.
 */
VQ34_API void RHIS34DATA(int32_t word1, int32_t word2, int32_t word3, int32_t recid, int32_t word5, const XTS* time1,
                         const XTS* time2, int16_t count, const int32_t* ftags, const int16_t* types, int32_t word11,
                         int16_t* statuses, XTS* times, void* const* values, int32_t* nvalues, int16_t* word,
                         ERRBLOCK* eb);
/**
 * @brief Values interpolated at regular steps (one procedure on every version; the
 * types are sent as given).
 * @param[in]  word1    Request word 1, passed unchanged.
 * @param[in]  word2    Request word 2, passed unchanged.
 * @param[in]  word3    Request word 3, passed unchanged.
 * @param[in]  word4    Request word 4, passed unchanged.
 * @param[in]  recid    Record identifier; its server index picks the server.
 * @param[in]  word6    Request word 6, passed unchanged.
 * @param[in]  time1    First time; null sends none.
 * @param[in]  time2    Second time; null sends none.
 * @param[in]  time3    Third time; null sends none.
 * @param[in]  count    Number of fields.
 * @param[in]  ftags    `count` field tags.
 * @param[in]  types    `count` data types (DA_DT_*).
 * @param[in]  word13   Request word 13; the room as word11 of RHIS34DATA.
 * @param[out] statuses May be null (no such list sent). One 16-bit word per value.
 * @param[out] times    May be null (no such list sent). One time per value.
 * @param[out] values   `count` value buffers.
 * @param[out] nvalues  The number of values.
 * @param[out] word     The server's word.
 * @param[out] eb       Preset to -71; see @ref vq34_history.
 */
VQ34_API void RHIS34INTERPOLATE(int32_t word1, int32_t word2, int32_t word3, int32_t word4, int32_t recid,
                                int32_t word6, const XTS* time1, const XTS* time2, const XTS* time3, int16_t count,
                                const int32_t* ftags, const int16_t* types, int32_t word13, int16_t* statuses,
                                XTS* times, void* const* values, int32_t* nvalues, int16_t* word, ERRBLOCK* eb);
/**
 * @brief Aggregate records over intervals: `records` receives as many 64-byte
 * records as the server returns (the count is not handed back).
 * @param[in]  word1   Request word 1, passed unchanged.
 * @param[in]  word2   Request word 2, passed unchanged.
 * @param[in]  recid   Record identifier; its server index picks the server.
 * @param[in]  word4   Request word 4, passed unchanged.
 * @param[in]  time1   First time; null sends none.
 * @param[in]  time2   Second time; null sends none.
 * @param[in]  word7   Request word 7; also the room: the number of records `records` holds.
 * @param[out] records Room for `word7` aggregate records.
 * @param[out] eb      Preset to -71; see @ref vq34_history.
 */
VQ34_API void RHIS34AGGR(int32_t word1, int32_t word2, int32_t recid, int32_t word4, const XTS* time1,
                         const XTS* time2, int32_t word7, HisAggrRecord* records, ERRBLOCK* eb);
/**
 * @brief Aggregates by item codes.
 *
 * `times` receives k1 x n times, `values` k2 x n doubles, `words` k3 x n 16-bit
 * words, n the intervals returned.
 * @param[in]  word1  Request word 1, passed unchanged.
 * @param[in]  word2  Request word 2, passed unchanged.
 * @param[in]  recid  Record identifier; its server index picks the server.
 * @param[in]  word4  Request word 4, passed unchanged.
 * @param[in]  time1  First time; null sends none.
 * @param[in]  time2  Second time; null sends none.
 * @param[in]  time3  Third time; null sends none.
 * @param[in]  word8  Request word 8, passed unchanged.
 * @param[in]  word9  Request word 9, passed unchanged.
 * @param[in]  word10 Request word 10; also the room: the intervals each out list was made
 *                    for (k x word10 entries).
 * @param[in]  k1     Number of codes in `codes1` (k >= 0).
 * @param[in]  k2     Number of codes in `codes2` (k >= 0).
 * @param[in]  k3     Number of codes in `codes3` (k >= 0).
 * @param[in]  codes1 k1 item codes; may be null only when k1 is 0.
 * @param[in]  codes2 k2 item codes; may be null only when k2 is 0.
 * @param[in]  codes3 k3 item codes; may be null only when k3 is 0.
 * @param[out] times  k1 x n times.
 * @param[out] values k2 x n doubles.
 * @param[out] words  k3 x n 16-bit words.
 * @param[out] n      The number of intervals returned.
 * @param[out] eb     Preset to -71; see @ref vq34_history.
 */
VQ34_API void RHIS34AGGREG(int32_t word1, int32_t word2, int32_t recid, int32_t word4, const XTS* time1,
                           const XTS* time2, const XTS* time3, int32_t word8, int32_t word9, int32_t word10,
                           int32_t k1, int32_t k2, int32_t k3, const int16_t* codes1, const int16_t* codes2,
                           const int16_t* codes3, XTS* times, double* values, int16_t* words, int32_t* n,
                           ERRBLOCK* eb);
/**
 * @brief History values as text.
 * @param[in]     recid   Record identifier; its server index picks the server.
 * @param[in]     word_a  Request word A, passed unchanged.
 * @param[in]     start   Start time; null sends none.
 * @param[in]     count   Number of fields.
 * @param[in]     ftags   `count` field tags.
 * @param[in]     types   types[i] is field i's text width (1..600; other codes -3).
 * @param[in]     word_b  Request word B; also the room (v at most).
 * @param[in,out] cont    May be null (none sent). The continuation word, sent and updated.
 * @param[out]    texts   texts[i] receives width x v characters (v values back to back,
 *                        no terminator).
 * @param[out]    words   words[i] receives v 16-bit words.
 * @param[out]    nvalues The number of values v.
 * @param[out]    out1    The server's first word.
 * @param[out]    out2    The server's second word.
 * @param[out]    eb      Preset to 0; see @ref vq34_history.
 */
VQ34_API void RHISASCII(int32_t recid, int32_t word_a, const XTS* start, int16_t count, const int32_t* ftags,
                        const int16_t* types, int32_t word_b, int32_t* cont, char* const* texts,
                        int16_t* const* words, int32_t* nvalues, int16_t* out1, int16_t* out2, ERRBLOCK* eb);
/**
 * @brief One history line as text.
 * @param[in]     recid  Record identifier; its server index picks the server.
 * @param[in]     word2  Request word 2, passed unchanged.
 * @param[in]     word3  Request word 3, passed unchanged.
 * @param[in]     word4  Request word 4, passed unchanged.
 * @param[in]     time   The time; null sends none.
 * @param[in]     word6  Request byte 6, passed unchanged.
 * @param[in,out] text   `length` characters, sent; receives the answer's characters from
 *                       its start (at most `length`; the rest of the buffer is left as it was).
 * @param[in]     length Size of `text`.
 * @param[in,out] inout  May be null. Sent and updated.
 * @param[out]    out    Receives a word.
 * @param[out]    eb     Preset to 0; see @ref vq34_history.
 */
VQ34_API void NLHISASCII(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time, char word6,
                         char* text, int16_t length, int16_t* inout, int16_t* out, ERRBLOCK* eb);
/** @} */

/**
 * @defgroup vq34_history_info Information calls
 * @ingroup vq34_history
 * @brief Where values lie in a record's history, and what it holds.
 * @{
 */
/* ---- Information calls ---- */
/**
 * @brief Finds a place in a record's history.
 * @param[in]     recid Record identifier; its server index picks the server.
 * @param[in]     word2 Request word 2, passed unchanged.
 * @param[in]     word3 Request word 3 (a TS), passed unchanged.
 * @param[in,out] inout May be null. Sent and updated.
 * @param[out]    out   The server's answer (32-bit word).
 * @param[out]    out16 The server's answer (16-bit word).
 * @param[out]    eb    Preset to 0; see @ref vq34_history.
 */
VQ34_API void FINDHIS(int32_t recid, int32_t word2, int32_t word3, int32_t* inout, int32_t* out, int16_t* out16,
                      ERRBLOCK* eb);
/**
 * @brief As FINDHIS with an 8-byte time as the third argument.
 * @param[in]     recid Record identifier; its server index picks the server.
 * @param[in]     word2 Request word 2, passed unchanged.
 * @param[in]     word3 The time (XTS); null sends none.
 * @param[in,out] inout May be null. Sent and updated.
 * @param[out]    out   The server's answer (32-bit word).
 * @param[out]    out16 The server's answer (16-bit word).
 * @param[out]    eb    Preset to 0; see @ref vq34_history.
 */
VQ34_API void FINDHISX(int32_t recid, int32_t word2, const XTS* word3, int32_t* inout, int32_t* out,
                       int16_t* out16, ERRBLOCK* eb);
/**
 * @brief A record's history list. No error block: a failure is left in the
 * thread's last error (DaGetLastError).
 * @param[in]     recid  Record identifier; its server index picks the server.
 * @param[in]     word2  Request word 2, passed unchanged.
 * @param[in,out] inout  Sent and updated.
 * @param[out]    buffer Receives at most `length` bytes.
 * @param[in]     length Size of `buffer`.
 * @param[out]    word6  The server's word 6.
 * @param[out]    word7  The server's word 7.
 * @param[out]    word8  The server's word 8.
 */
VQ34_API void GETHISLI(int32_t recid, int32_t word2, int32_t* inout, uint8_t* buffer, int16_t length,
                       int16_t* word6, int16_t* word7, int16_t* word8);
/**
 * @brief Three words about a record's history.
 * @param[in]  recid Record identifier; its server index picks the server.
 * @param[in]  word2 Request word 2, passed unchanged.
 * @param[out] word3 The server's word 3.
 * @param[out] word4 The server's word 4.
 * @param[out] word5 The server's word 5.
 * @param[out] eb    Preset to 0; see @ref vq34_history.
 */
VQ34_API void HISINFO(int32_t recid, int32_t word2, int32_t* word3, int32_t* word4, int32_t* word5, ERRBLOCK* eb);
/**
 * @brief What the history holds of a field at a time: three 16-bit words, four
 * bytes, a 32-bit and a 16-bit word.
 * @param[in]  recid  Record identifier; its server index picks the server.
 * @param[in]  word2  Request word 2, passed unchanged.
 * @param[in]  word3  Request word 3, passed unchanged.
 * @param[in]  word4  Request word 4, passed unchanged.
 * @param[in]  time   The time; null sends none.
 * @param[out] word6  The server's 16-bit word 6.
 * @param[out] word7  The server's 16-bit word 7.
 * @param[out] word8  The server's 16-bit word 8.
 * @param[out] byte9  The server's byte 9.
 * @param[out] byte10 The server's byte 10.
 * @param[out] byte11 The server's byte 11.
 * @param[out] byte12 The server's byte 12.
 * @param[out] word13 The server's 32-bit word 13.
 * @param[out] word14 The server's 16-bit word 14.
 * @param[out] eb     Preset to 0; see @ref vq34_history.
 */
VQ34_API void HISFLDINFO(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time,
                         int16_t* word6, int16_t* word7, int16_t* word8, uint8_t* byte9, uint8_t* byte10,
                         uint8_t* byte11, uint8_t* byte12, int32_t* word13, int16_t* word14, ERRBLOCK* eb);
/**
 * @brief As HISFLDINFO through the server's second procedure.
 * @param[in]  recid  Record identifier; its server index picks the server.
 * @param[in]  word2  Request word 2, passed unchanged.
 * @param[in]  word3  Request word 3, passed unchanged.
 * @param[in]  word4  Request word 4, passed unchanged.
 * @param[in]  time   The time; null sends none.
 * @param[out] word6  The server's 16-bit word 6.
 * @param[out] word7  The server's 16-bit word 7.
 * @param[out] word8  The server's 16-bit word 8.
 * @param[out] byte9  The server's byte 9.
 * @param[out] byte10 The server's byte 10.
 * @param[out] byte11 The server's byte 11.
 * @param[out] byte12 The server's byte 12.
 * @param[out] word13 The server's 32-bit word 13.
 * @param[out] word14 The server's 16-bit word 14.
 * @param[out] eb     Preset to 0; see @ref vq34_history.
 */
VQ34_API void HISFIELDINFO(int32_t recid, int32_t word2, int32_t word3, int32_t word4, const XTS* time,
                           int16_t* word6, int16_t* word7, int16_t* word8, uint8_t* byte9, uint8_t* byte10,
                           uint8_t* byte11, uint8_t* byte12, int32_t* word13, int16_t* word14, ERRBLOCK* eb);
/** @} */

/**
 * @defgroup vq34_history_multi Multi-point reads
 * @ingroup vq34_history
 * @brief Several points of one server in one synchronous call, and the release of
 * the result storage the library allocated for them.
 * @{
 */
/* ---- Multi-point reads (synchronous) ---- */
/**
 * @brief Raw values of n points in one call.
 *
 * Every entry's record must live on one server (index 0 fits any; otherwise
 * -1003, arg1 the call's index, arg2 the other, nothing sent); all at index 0
 * go to the default server. Entries whose result lists are null get library
 * storage (release it with SMRHIS34DATA_FREE). The answer is decoded straight
 * into the entries' lists; record-pointer values come back with the server
 * index. Variable-text fields need version 9 and caller-supplied storage in
 * every entry (-10 otherwise); below version 7 a -17 field gives -21 (no
 * rewriting).
 * @param[in]     n        Number of entries.
 * @param[in,out] requests `n` entries.
 * @param[out]    out      Receives the server's word (preset 0).
 * @param[out]    eb       Preset to -71, which stays when the server is neither connected
 *                         nor marked lost; see @ref vq34_history.
 */
VQ34_API void SMRHIS34DATA(int32_t n, HisDataRequest* requests, int32_t* out, ERRBLOCK* eb);
/**
 * @brief Interpolated values of n points (no version rules; variable-text fields
 * need caller-supplied storage, -10 otherwise).
 * @param[in]     n        Number of entries.
 * @param[in,out] requests `n` entries.
 * @param[out]    out      Receives the server's word (preset 0).
 * @param[out]    eb       Preset to -71; see @ref vq34_history.
 */
VQ34_API void SMRHIS34INTERPOLATE(int32_t n, HisInterpRequest* requests, int32_t* out, ERRBLOCK* eb);
/**
 * @brief Aggregate records of n points. The record ids travel without their
 * server index and every entry leaves the call with the record id it came
 * with, failures included.
 * @param[in]     n        Number of entries.
 * @param[in,out] requests `n` entries.
 * @param[out]    out      Receives the server's word (preset 0).
 * @param[out]    eb       Preset to -71; see @ref vq34_history.
 */
VQ34_API void SMRHIS34AGGR(int32_t n, HisAggrRequest* requests, int32_t* out, ERRBLOCK* eb);
/**
 * @brief Aggregates by item codes of n points (record ids as SMRHIS34AGGR).
 * @param[in]     n        Number of entries.
 * @param[in,out] requests `n` entries.
 * @param[out]    out      Receives the server's word (preset 0).
 * @param[out]    eb       Preset to -71; see @ref vq34_history.
 */
VQ34_API void SMRHIS34AGGREG(int32_t n, HisAggregRequest* requests, int32_t* out, ERRBLOCK* eb);
/**
 * @brief Releases the result storage of n entries of SMRHIS34DATA.
 *
 * The buffers, then the lists; variable-text values also lose their texts.
 * Every released pointer is set to null, so a second call does nothing. Use
 * it only on storage the library allocated (entries whose result lists the
 * caller left null). A null array or n below 1 does nothing.
 * @param[in]     n        Number of entries.
 * @param[in,out] requests `n` entries.
 */
VQ34_API void SMRHIS34DATA_FREE(int32_t n, HisDataRequest* requests);
/**
 * @brief Releases the result storage of n entries of SMRHIS34INTERPOLATE (as
 * SMRHIS34DATA_FREE).
 * @param[in]     n        Number of entries.
 * @param[in,out] requests `n` entries.
 */
VQ34_API void SMRHIS34INTERPOLATE_FREE(int32_t n, HisInterpRequest* requests);
/**
 * @brief Releases the records of n entries of SMRHIS34AGGR (as SMRHIS34DATA_FREE).
 * @param[in]     n        Number of entries.
 * @param[in,out] requests `n` entries.
 */
VQ34_API void SMRHIS34AGGR_FREE(int32_t n, HisAggrRequest* requests);
/**
 * @brief Releases the result lists of n entries of SMRHIS34AGGREG (as
 * SMRHIS34DATA_FREE).
 * @param[in]     n        Number of entries.
 * @param[in,out] requests `n` entries.
 */
VQ34_API void SMRHIS34AGGREG_FREE(int32_t n, HisAggregRequest* requests);
/**
 * @brief One value per point at one time.
 *
 * Procedure by version: below 3, 3..8, 9 and later; below 7, -17 travels as
 * -8 and comes back as XUST.
 * @param[in]  n         Number of points. Below 1 the call returns at once without
 *                       touching the error block.
 * @param[in]  pairs     `n` point pairs (record id, field tag) of one server (the first
 *                       pair's; later pairs above 0 elsewhere give -1003 with both
 *                       indexes). Left as given.
 * @param[in]  types     `n` data types.
 * @param[in]  time      The time; null sends none.
 * @param[in]  word5     Request word 5, passed unchanged.
 * @param[in]  word6     Request word 6, passed unchanged.
 * @param[out] values    values[i] receives point i's value.
 * @param[out] nvalues   The number of values (preset 0).
 * @param[out] point_ebs `n` error blocks, one per point.
 * @param[out] eb        The call's status; see @ref vq34_history.
 */
VQ34_API void MRDBHISDATA(int16_t n, const DA_RECID_PAIR* pairs, const int16_t* types, const XTS* time,
                          int32_t word5, int32_t word6, void* const* values, int16_t* nvalues, ERRBLOCK* point_ebs,
                          ERRBLOCK* eb);
/** @} */

/**
 * @defgroup vq34_history_writes Writes
 * @ingroup vq34_history
 * @brief Storing and inserting history values.
 * @{
 */
/* ---- Writes ---- */
/**
 * @brief Writes v values of each of `count` fields of one record.
 *
 * Record-pointer values above 0 must name records of the record's server
 * (-1003, arg1 the record's index, arg2 the value's, nothing sent); they travel
 * without their index and the buffers come back as given. Below version 9
 * variable-text types, below 7 type -17 give -21.
 * @param[in]     recid  Record identifier; its server index picks the server.
 * @param[in]     word2  Request word 2, passed unchanged.
 * @param[in]     count  Number of fields.
 * @param[in]     ftags  `count` field tags.
 * @param[in]     types  `count` data types.
 * @param[in]     v      Number of values per field.
 * @param[in,out] inout  May be null. Sent and updated.
 * @param[in]     values values[i] holds field i's v values.
 * @param[out]    word9  The server's word 9.
 * @param[out]    word10 The server's word 10.
 * @param[out]    word11 The server's word 11.
 * @param[out]    word12 The server's word 12.
 * @param[out]    eb     See @ref vq34_history.
 */
VQ34_API void WHISDATA(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                       int32_t v, int32_t* inout, void* const* values, int32_t* word9, int32_t* word10,
                       int16_t* word11, int16_t* word12, ERRBLOCK* eb);
/**
 * @brief Inserts v values of each field into existing history (as WHISDATA with a
 * plain word7).
 * @param[in]  recid  Record identifier; its server index picks the server.
 * @param[in]  word2  Request word 2, passed unchanged.
 * @param[in]  count  Number of fields.
 * @param[in]  ftags  `count` field tags.
 * @param[in]  types  `count` data types.
 * @param[in]  v      Number of values per field.
 * @param[in]  word7  Request word 7, passed unchanged.
 * @param[in]  values values[i] holds field i's v values.
 * @param[out] word9  The server's word 9.
 * @param[out] word10 The server's word 10.
 * @param[out] word11 The server's word 11.
 * @param[out] word12 The server's word 12.
 * @param[out] eb     See @ref vq34_history.
 */
VQ34_API void INSHISDATA(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                         int32_t v, int32_t word7, void* const* values, int32_t* word9, int32_t* word10,
                         int16_t* word11, int16_t* word12, ERRBLOCK* eb);
/**
 * @brief Writes one value per field.
 * @param[in]  recid  Record identifier; its server index picks the server.
 * @param[in]  word2  Request word 2, passed unchanged.
 * @param[in]  count  Number of fields.
 * @param[in]  ftags  `count` field tags.
 * @param[in]  types  `count` data types.
 * @param[in]  word6  Request word 6, passed unchanged.
 * @param[in]  values values[i] points to field i's value.
 * @param[out] word8  The server's word 8.
 * @param[out] word9  The server's word 9.
 * @param[out] eb     See @ref vq34_history.
 */
VQ34_API void WHISDAT(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, const int16_t* types,
                      int32_t word6, void* const* values, int16_t* word8, int16_t* word9, ERRBLOCK* eb);
/**
 * @brief Writes one value per field at an 8-byte time.
 * @param[in]  word1  Request word 1, passed unchanged.
 * @param[in]  recid  Record identifier; its server index picks the server.
 * @param[in]  word3  Request word 3, passed unchanged.
 * @param[in]  count  Number of fields.
 * @param[in]  ftags  `count` field tags.
 * @param[in]  types  `count` data types.
 * @param[in]  values values[i] points to field i's value.
 * @param[in]  word8  Request word 8, passed unchanged.
 * @param[in]  time   The time; null sends none.
 * @param[out] word10 The server's word 10.
 * @param[out] eb     See @ref vq34_history.
 */
VQ34_API void WHIS34DAT(int32_t word1, int32_t recid, int32_t word3, int16_t count, const int32_t* ftags,
                        const int16_t* types, void* const* values, int16_t word8, const XTS* time, int16_t* word10,
                        ERRBLOCK* eb);
/**
 * @brief Writes values given as text.
 * @param[in]  recid  Record identifier; its server index picks the server.
 * @param[in]  word2  Request word 2, passed unchanged.
 * @param[in]  count  Number of fields.
 * @param[in]  ftags  `count` field tags.
 * @param[in]  word5  Request word 5, passed unchanged.
 * @param[in]  word6  Request byte 6, passed unchanged.
 * @param[in]  text   The fields' texts one after another, widths[i] characters for field i.
 * @param[in]  widths `count` widths (>= 0; the sum is sent as the text length).
 * @param[out] word9  The server's word 9.
 * @param[out] word10 The server's word 10.
 * @param[out] eb     See @ref vq34_history.
 */
VQ34_API void WHISASCII(int32_t recid, int32_t word2, int16_t count, const int32_t* ftags, int32_t word5, char word6,
                        const char* text, const int16_t* widths, int16_t* word9, int16_t* word10, ERRBLOCK* eb);
/** @} */
/* VQ34_HISTORY_END */

/**
 * @defgroup vq34_history_async Asynchronous multi-point reads
 * @ingroup vq34_history
 * @brief Requests answered later through the connection's callback service.
 *
 * AMRHIS34DATA, AMRHIS34INTERPOLATE and AMRHIS34AGGR send a request and
 * return at once with a request id. The server computes the answer and calls
 * the connection's callback service (opened by the library for every
 * connection, see Velquor34RegisterShutdownCallback()); the answer waits in
 * the library's request table until the caller collects it with the `_RDY`
 * call (polling, or when its completion routine says so) and gives it back
 * with the `_FREE` call. An answer that is never collected is freed when its
 * time-out has passed since the request was last touched (requested,
 * answered, polled).
 *
 * Statuses of the requests: -71 (preset; stays when the server is neither
 * connected nor marked lost), -1001 / -1002 (no such server / connection not
 * up, `arg1` the server index), -1003 (queries on two servers), -1007 (the
 * connection has no callback service), -21 (a data type that the server's
 * version cannot carry). `_RDY`: -1004 for an id that the table does not hold
 * (never given, collected already, cancelled or expired), -1005 while the
 * answer has not arrived.
 * @{
 */
/** @brief A raw-value query of AMRHIS34DATA: the leading members of HisDataRequest. */
typedef struct HisDataQuery {
    int32_t recid;         /**< record identifier, with its server index */
    uint32_t word2;        /**< request word, passed unchanged */
    int32_t word3;         /**< request word, passed unchanged */
    int32_t word4;         /**< request word, passed unchanged */
    int32_t word5;         /**< request word, passed unchanged */
    XTS time1;             /**< first time of the request */
    XTS time2;             /**< second time of the request */
    int16_t nfields;       /**< number of fields */
    const int32_t* ftags;  /**< nfields field tags */
    const int16_t* dtypes; /**< nfields data types (DA_DT_*) */
    int32_t limit;         /**< most values per field */
} HisDataQuery;

/** @brief An interpolation query of AMRHIS34INTERPOLATE: the leading members of HisInterpRequest. */
typedef struct HisInterpQuery {
    int32_t recid;         /**< record identifier, with its server index */
    uint32_t word2;        /**< request word, passed unchanged */
    int32_t word3;         /**< request word, passed unchanged */
    int32_t word4;         /**< request word, passed unchanged */
    int32_t word5;         /**< request word, passed unchanged */
    int32_t word6;         /**< request word, passed unchanged */
    XTS time1;             /**< first time of the request */
    XTS time2;             /**< second time of the request */
    XTS time3;             /**< third time of the request */
    int16_t nfields;       /**< number of fields */
    const int32_t* ftags;  /**< nfields field tags */
    const int16_t* dtypes; /**< nfields data types (DA_DT_*) */
    int32_t limit;         /**< most values per field */
} HisInterpQuery;

/** @brief An aggregate query of AMRHIS34AGGR: the leading members of HisAggrRequest. */
typedef struct HisAggrQuery {
    int32_t recid;     /**< record identifier, with its server index */
    uint32_t word2;    /**< request word, passed unchanged */
    int32_t word3;     /**< request word, passed unchanged */
    int32_t word4;     /**< request word, passed unchanged */
    XTS time1;         /**< first time of the request */
    XTS time2;         /**< second time of the request */
    int32_t nrecords;  /**< records asked for */
} HisAggrQuery;

/**
 * @brief Completion routine of an asynchronous request: called once, on the
 * library's notifier thread, when the answer has arrived (the answer is then
 * collected with the `_RDY` call, which the routine may make itself).
 * @param request_id The request's id.
 * @param count      Number of result entries.
 * @param eb         The answer's error block (valid during the call).
 */
typedef void (*DA_ASYNC_COMPLETION)(int32_t request_id, int32_t count, ERRBLOCK* eb);

/**
 * @brief Asks the raw values of n points without waiting for them.
 *
 * All queries must be on one server (record ids with server index 0 fit any;
 * none: the default server). The queries are sent with their record ids
 * stripped and left as they came.
 * @param[out] request_id The request id (the server index in bits 21..30 even when nothing was sent).
 * @param[in]  word       Request word, passed unchanged.
 * @param[in]  timeout    Seconds an answer is kept uncollected after its last touch (0 or below: 60).
 * @param[in]  n          Number of queries.
 * @param[in]  queries    `n` queries.
 * @param[in]  done       Completion routine, or null to poll with AMRHIS34DATA_RDY().
 * @param[out] eb         The call's status; see @ref vq34_history_async.
 */
VQ34_API void AMRHIS34DATA(int32_t* request_id, uint32_t word, int32_t timeout, int32_t n, HisDataQuery* queries,
                           DA_ASYNC_COMPLETION done, ERRBLOCK* eb);
/**
 * @brief Asks interpolated values of n points without waiting for them (as AMRHIS34DATA()).
 * @param[out] request_id The request id.
 * @param[in]  word       Request word, passed unchanged.
 * @param[in]  timeout    Seconds an answer is kept uncollected (0 or below: 60).
 * @param[in]  n          Number of queries.
 * @param[in]  queries    `n` queries.
 * @param[in]  done       Completion routine, or null.
 * @param[out] eb         The call's status.
 */
VQ34_API void AMRHIS34INTERPOLATE(int32_t* request_id, uint32_t word, int32_t timeout, int32_t n,
                                  HisInterpQuery* queries, DA_ASYNC_COMPLETION done, ERRBLOCK* eb);
/**
 * @brief Asks aggregates of n points without waiting for them (as
 * AMRHIS34DATA(); the routine comes before the queries).
 * @param[out] request_id The request id.
 * @param[in]  word       Request word, passed unchanged.
 * @param[in]  timeout    Seconds an answer is kept uncollected (0 or below: 60).
 * @param[in]  n          Number of queries.
 * @param[in]  done       Completion routine, or null.
 * @param[in]  queries    `n` queries.
 * @param[out] eb         The call's status.
 */
VQ34_API void AMRHIS34AGGR(int32_t* request_id, uint32_t word, int32_t timeout, int32_t n, DA_ASYNC_COMPLETION done,
                           HisAggrQuery* queries, ERRBLOCK* eb);
/**
 * @brief Collects the answer of an AMRHIS34DATA request.
 * @param[in]  request_id The request id.
 * @param[out] results    The answer's entries (null until it has arrived); give them back with AMRHIS34DATA_FREE().
 * @param[out] count      Number of entries (0 until then).
 * @param[out] eb         The answer's error block; -1005 while it has not arrived, -1004 for an unknown id.
 * @return 1 when polling can stop (answer handed over, or unknown id), 0 while the answer has not arrived.
 */
VQ34_API int32_t AMRHIS34DATA_RDY(int32_t request_id, HisDataRequest** results, int32_t* count, ERRBLOCK* eb);
/**
 * @brief Collects the answer of an AMRHIS34INTERPOLATE request (as AMRHIS34DATA_RDY()).
 * @param[in]  request_id The request id.
 * @param[out] results    The answer's entries; give them back with AMRHIS34INTERPOLATE_FREE().
 * @param[out] count      Number of entries.
 * @param[out] eb         The answer's error block, -1005 or -1004.
 * @return 1 when polling can stop, 0 while the answer has not arrived.
 */
VQ34_API int32_t AMRHIS34INTERPOLATE_RDY(int32_t request_id, HisInterpRequest** results, int32_t* count,
                                         ERRBLOCK* eb);
/**
 * @brief Collects the answer of an AMRHIS34AGGR request (as AMRHIS34DATA_RDY()).
 * @param[in]  request_id The request id.
 * @param[out] results    The answer's entries; give them back with AMRHIS34AGGR_FREE().
 * @param[out] count      Number of entries.
 * @param[out] eb         The answer's error block, -1005 or -1004.
 * @return 1 when polling can stop, 0 while the answer has not arrived.
 */
VQ34_API int32_t AMRHIS34AGGR_RDY(int32_t request_id, HisAggrRequest** results, int32_t* count, ERRBLOCK* eb);
/**
 * @brief Cancels an AMRHIS34DATA request: its entry (and any answer) is dropped;
 * the server is told only when the answer had not arrived.
 * @param[in] request_id The request id.
 * @param[in] word       Word passed to the server unchanged.
 * @return The server's answer to the cancel call; 0 when none was sent.
 */
VQ34_API int32_t AMRHIS34DATA_CANCEL(int32_t request_id, uint32_t word);
/**
 * @brief Cancels an AMRHIS34INTERPOLATE request (as AMRHIS34DATA_CANCEL()).
 * @param[in] request_id The request id.
 * @param[in] word       Word passed to the server unchanged.
 * @return The server's answer; 0 when none was sent.
 */
VQ34_API int32_t AMRHIS34INTERPOLATE_CANCEL(int32_t request_id, uint32_t word);
/**
 * @brief Cancels an AMRHIS34AGGR request (as AMRHIS34DATA_CANCEL()).
 * @param[in] request_id The request id.
 * @param[in] word       Word passed to the server unchanged.
 * @return The server's answer; 0 when none was sent.
 */
VQ34_API int32_t AMRHIS34AGGR_CANCEL(int32_t request_id, uint32_t word);
/**
 * @brief Gives back the entries that AMRHIS34DATA_RDY() handed over (null does nothing).
 * @param[in] results The entries.
 * @param[in] count   Their number.
 */
VQ34_API void AMRHIS34DATA_FREE(HisDataRequest* results, int32_t count);
/**
 * @brief Gives back the entries that AMRHIS34INTERPOLATE_RDY() handed over.
 * @param[in] results The entries.
 * @param[in] count   Their number.
 */
VQ34_API void AMRHIS34INTERPOLATE_FREE(HisInterpRequest* results, int32_t count);
/**
 * @brief Gives back the entries that AMRHIS34AGGR_RDY() handed over.
 * @param[in] results The entries.
 * @param[in] count   Their number.
 */
VQ34_API void AMRHIS34AGGR_FREE(HisAggrRequest* results, int32_t count);
/**
 * @brief Tests the return path: asks the thread's current (else default)
 * server to call the connection's callback service back.
 * @param[in] wait_ms Milliseconds to wait for the call (checked every 50 ms).
 * @return 1 when the server called back in time, else 0.
 */
VQ34_API int32_t GetCallbackStatus(int32_t wait_ms);
/**
 * @brief Sends the return-path request with two words and drops the answer.
 * @param[in] a First word.
 * @param[in] b Second word.
 */
VQ34_API void callback_request(int32_t a, int32_t b);
/** @} */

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
