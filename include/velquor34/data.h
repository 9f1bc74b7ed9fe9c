/**
 * @file
 * @brief Field values, occurrences and names.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_data
 */
#ifndef VELQUOR34_DATA_H
#define VELQUOR34_DATA_H

#include "velquor34/types.h"
#include "velquor34/datatypes.h"
#include "velquor34/time.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Field values, occurrences and names ================================ */
/* VQ34_DATA_BEGIN */
/**
 * @defgroup vq34_data Field values, occurrences and names
 * @brief Reading and writing the current values of fields, repeated fields
 * (occurrences), and translating between names and identifiers.
 *
 * Every call here is one remote call (the name searches: one per server
 * visited) on the server that owns the record: the server index in the record
 * identifier picks it (0: the thread's default server), the call makes it the
 * thread's current server, and fails at once when it cannot be used.
 *
 * @par Statuses in the error block
 * The calls that take an error block preset `code` (0 as a rule) and leave:
 * - 0 on success (`arg1`, `arg2` as they were);
 * - #DA_ARGUMENT_OUT_OF_RANGE (-3): a count below 1, a null list or buffer, an
 *   unknown data-type code, an occurrence range with last below first;
 * - -10: a variable-length text value (types -22..-24) with a length below 1 or
 *   no text buffer;
 * - #DA_SERVER_TOO_OLD (-21): variable-length text for a server below protocol
 *   version 9, or a call that the server's version cannot serve;
 * - #DA_INVALID_SERVER_INDEX (-1001) / #DA_SERVER_DOWN (-1002), `arg1` the server
 *   index: no such server / its connection is not up (nothing sent);
 * - #DA_SERVER_INDEX_MISMATCH (-1003), `arg1` and `arg2` the two server indexes:
 *   records or record-pointer values on different servers;
 * - #DA_RPC_ERROR (-1000), `arg1` the RPC status, `arg2` the system error number;
 *   #DA_NOT_SUPPORTED_BY_SERVER (-1023): the remote call failed;
 * - any other negative code: the server's error block, copied whole (for the
 *   codes of #VQ34_RECORD_CARRYING_CODES `arg1` gets the server index).
 *
 * A call whose own lists cannot be allocated reports -1002 (value and
 * occurrence calls) or -1009 (single-field calls). With a null error block a
 * call sends no request (the single-field calls also set the thread's last
 * error to -3); the name look-ups below accept a null one where they say so.
 *
 * @par Record identifiers in values
 * Values of types -1 and -2 (and #DA_RECID_PAIR) carry record identifiers
 * with their server index: a read puts the server's index into every
 * identifier above 0 that comes back; a write requires every identifier above
 * 0 to be on the record's server (else -1003) and sends it without its index.
 *
 * @par Thread safety
 * Any thread. Calls to one server are carried out one at a time (each holds
 * that server's call lock for one remote call, bounded by the call time-out);
 * calls to different servers run in parallel. The caller's buffers are changed
 * in place during a call (server indexes stripped and put back, timestamps
 * converted for old servers): another thread must not use them meanwhile.
 *
 * @par Memory
 * Everything is read into and written from the caller's memory; nothing is
 * handed out.
 */

/**
 * @defgroup vq34_data_values Field values
 * @ingroup vq34_data
 * @brief Several fields of one record (RDBVALS, WDBVALS, RDBDATA) or of any records
 * on one server (MRDBVALS, MWDBVALS), each value in the data type the caller names.
 *
 * Values are packed in a value buffer by the value-buffer rule of
 * @ref vq34_datatypes. Servers from protocol version 9 get the newer procedures
 * (and variable-length text); below version 7, #DA_DT_XUST values travel as
 * #DA_DT_XTS and are converted in the caller's buffer.
 * @{
 */
/* ---- Field values ---- */
/**
 * @brief Record identifier and field tag (the layout of data type -2), as the
 * multi-record calls take them.
 */
typedef struct DA_RECID_PAIR {
    int32_t recid; /**< Record identifier (with its server index). */
    int32_t ftag;  /**< Field tag (the server's; 0 or below means none). */
} DA_RECID_PAIR;

/**
 * @brief Reads `count` fields of one record into the value buffer `values`, value i
 * in data type types[i] (DA_DT_*), packed by the value-buffer rule; *done gets
 * the number read. Record-pointer values come back with the server index;
 * variable-text values (-22..-24) need `text`/`length` set beforehand.
 * @param[in]     recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     count  Number of fields, 1 or more.
 * @param[in]     ftags  `count` field tags.
 * @param[in]     types  `count` data-type codes (DA_DT_*).
 * @param[in,out] values The value buffer; variable-text values name their text buffers
 *                       and sizes beforehand.
 * @param[out]    done   May be null. Number of values read (0 until the server answers).
 * @param[out]    eb     Must not be null. 0, -3, -10, -21, -1001, -1002, -1000, -1023,
 *                       or the server's code (see @ref vq34_data).
 */
VQ34_API void RDBVALS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* values,
                      int16_t* done, ERRBLOCK* eb);
/**
 * @brief Writes `count` fields of one record from a value buffer; record-pointer
 * values must name records on the record's server (-1003 otherwise). The
 * buffer is given back as it was. A count below 1 does nothing.
 * @param[in]     recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     count  Number of fields (below 1: nothing is done, @p eb untouched).
 * @param[in]     ftags  `count` field tags.
 * @param[in]     types  `count` data-type codes.
 * @param[in,out] values The value buffer; changed during the call (server indexes, and
 *                       XUST values for servers below version 7), as it was afterwards
 *                       (an XUST value that an XTS cannot hold exactly comes back changed).
 * @param[out]    done   May be null. Number of values written.
 * @param[out]    eb     Must not be null. 0, -3, -10, -21, -1003 (`arg1` the record's
 *                       server index, `arg2` the value's), -1001, -1002, -1000, -1023,
 *                       or the server's code.
 */
VQ34_API void WDBVALS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* values,
                      int16_t* done, ERRBLOCK* eb);
/**
 * @brief Reads `count` fields of any records of one server (-1003 when the pairs
 * name different servers; the pairs are left as given).
 *
 * A pair whose identifier carries server index 0 counts as the thread's default server.
 * @param[in]     count  Number of fields (below 1: *done 0, nothing else).
 * @param[in]     pairs  `count` record identifiers and field tags, all on one server.
 * @param[in]     types  `count` data-type codes.
 * @param[in,out] values The value buffer.
 * @param[out]    done   May be null. Number of values read.
 * @param[out]    eb     Must not be null. 0, -3, -10, -21, -1003 (`arg1` the first pair's
 *                       server index, `arg2` the differing one), -1001, -1002, -1000,
 *                       -1023, or the server's code.
 */
VQ34_API void MRDBVALS(int16_t count, const DA_RECID_PAIR* pairs, const int16_t* types, void* values, int16_t* done,
                       ERRBLOCK* eb);
/**
 * @brief Writes `count` fields of any records of one server.
 *
 * The pairs follow MRDBVALS(), the values WDBVALS() (record-pointer values
 * must be on the pairs' server).
 * @param[in]     count  Number of fields (below 1: *done 0 and @p eb cleared, nothing else).
 * @param[in]     pairs  `count` record identifiers and field tags, all on one server.
 * @param[in]     types  `count` data-type codes.
 * @param[in,out] values The value buffer; as it was afterwards (see WDBVALS()).
 * @param[out]    done   May be null. Number of values written.
 * @param[out]    eb     Must not be null. Cleared (code, `arg1`, `arg2`) first; then 0, -3,
 *                       -10, -21, -1003, -1001, -1002, -1000, -1023, or the server's code.
 */
VQ34_API void MWDBVALS(int16_t count, const DA_RECID_PAIR* pairs, const int16_t* types, void* values, int16_t* done,
                       ERRBLOCK* eb);
/**
 * @brief As RDBVALS, value i at its own address ptrs[i] (no packing). The error
 * block is preset to -71 (no reply obtained).
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  count Number of fields, 1 or more.
 * @param[in]  ftags `count` field tags.
 * @param[in]  types `count` data-type codes.
 * @param[in]  ptrs  `count` addresses (none null), value i read into ptrs[i] in types[i].
 * @param[out] done  May be null. Number of values read.
 * @param[out] eb    Must not be null. Preset to -71 (`arg1`, `arg2` 0), which stays when
 *                   no reply was obtained; else 0, -3, -10, -21, -1001, -1002 (`arg2`
 *                   0), -1000, -1023, or the server's code.
 */
VQ34_API void RDBDATA(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* const* ptrs,
                      int16_t* done, ERRBLOCK* eb);
/** @} */

/**
 * @defgroup vq34_data_fields One field in a fixed type
 * @ingroup vq34_data
 * @brief One field of one record, one value in a fixed type.
 *
 * Reads need somewhere to put the value: a null value pointer gives -3
 * before any request. Statuses (see @ref vq34_data): 0, -3, -1001, -1002,
 * -1000, -1023, or the server's code (with -1003 for REID2DB()); the value is
 * left as it was when the call fails.
 * @{
 */
/* ---- One field in a fixed type ---- */
/**
 * @brief Reads a field as a 16-bit integer.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] value The value (must not be null).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2SHRT(int32_t recid, int32_t ftag, int16_t* value, ERRBLOCK* eb);
/**
 * @brief Reads a field as a 32-bit integer.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] value The value (must not be null).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2LONG(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/**
 * @brief Reads a field as a 32-bit float.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] value The value (must not be null).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2REAL(int32_t recid, int32_t ftag, float* value, ERRBLOCK* eb);
/**
 * @brief Reads a field as a 64-bit float.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] value The value (must not be null).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2DUBL(int32_t recid, int32_t ftag, double* value, ERRBLOCK* eb);
/**
 * @brief Reads a field as a TIME (tenths of a second since midnight).
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] value The value (must not be null).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2TIME(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/**
 * @brief Reads a field as an XTS.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] value The value (must not be null).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2XTIM(int32_t recid, int32_t ftag, XTS* value, ERRBLOCK* eb);
/**
 * @brief Reads a record-pointer field; an identifier above 0 gets the record's server index.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] value The record identifier read (must not be null).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2REID(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/**
 * @brief Reads a record-and-field pointer field.
 *
 * An identifier above 0 in the pair gets the record's server index.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] value The pair read (must not be null).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2IDFT(int32_t recid, int32_t ftag, DA_RECID_PAIR* value, ERRBLOCK* eb);
/**
 * @brief Reads a character field into `buffer` of `size` bytes (blank-padded, no NUL).
 *
 * A longer text is cut to @p size characters.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[out] buffer The text field (must not be null).
 * @param[in]  size   Its size in bytes (below 1: -3).
 * @param[out] eb     Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DB2CHBF(int32_t recid, int32_t ftag, char* buffer, int16_t size, ERRBLOCK* eb);
/**
 * @brief Writes a 16-bit integer.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The value.
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void SHRT2DB(int32_t recid, int32_t ftag, int16_t value, ERRBLOCK* eb);
/**
 * @brief Writes a 32-bit integer.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The value.
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void LONG2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/**
 * @brief Writes a float (sent as a double).
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The value.
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void REAL2DB(int32_t recid, int32_t ftag, float value, ERRBLOCK* eb);
/**
 * @brief Writes a float given by address.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The value; null sends no value (the server decides).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void REALADD2DB(int32_t recid, int32_t ftag, const float* value, ERRBLOCK* eb);
/**
 * @brief Writes a 64-bit float.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The value.
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DUBL2DB(int32_t recid, int32_t ftag, double value, ERRBLOCK* eb);
/**
 * @brief Writes a 64-bit float given by address.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The value; null sends no value (the server decides).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void DUBLADD2DB(int32_t recid, int32_t ftag, const double* value, ERRBLOCK* eb);
/**
 * @brief Writes a TIME.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value Tenths of a second since midnight.
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void TIME2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/**
 * @brief Writes an XTS.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The timestamp; null sends no value (the server decides).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void XTIM2DB(int32_t recid, int32_t ftag, const XTS* value, ERRBLOCK* eb);
/**
 * @brief Writes a record pointer; it must name a record on the record's server
 * (-1003 with both indexes otherwise).
 *
 * The identifier is sent without its server index. A server index of 0 in
 * either identifier counts as the thread's default server.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The record identifier to store.
 * @param[out] eb    Must not be null. See @ref vq34_data_fields; -1003 with `arg1` the
 *                   server index that @p recid carries (0 included) and `arg2` the
 *                   one @p value carries, before any request.
 */
VQ34_API void REID2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/**
 * @brief Writes a record-and-field pointer.
 *
 * The pair's identifier is sent without its server index.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  value The pair to store; null sends no value (the server decides).
 * @param[out] eb    Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void IDFT2DB(int32_t recid, int32_t ftag, const DA_RECID_PAIR* value, ERRBLOCK* eb);
/**
 * @brief Writes `length` characters to a character field.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[in]  buffer The characters (may be null only when @p length is 0).
 * @param[in]  length Number of characters (below 0: -3).
 * @param[out] eb     Must not be null. See @ref vq34_data_fields.
 */
VQ34_API void CHBF2DB(int32_t recid, int32_t ftag, const char* buffer, int16_t length, ERRBLOCK* eb);
/** @} */

/**
 * @defgroup vq34_data_occs Occurrences (repeated fields)
 * @ingroup vq34_data
 * @brief Reading, writing, inserting and deleting a range of occurrences (numbered
 * from 1) of a repeated field.
 *
 * A range is first..last (last - first + 1 occurrences; last below first
 * gives -3). The "I" forms return one error block per occurrence besides the
 * call's own (their record-carrying codes get the server index), the "X" forms
 * take one data type and one value address per occurrence, the "M" forms work
 * on several fields of one record over the same range. The one-byte option of
 * the "I" and "X" forms is the server's and is passed through.
 * @{
 */
/* ---- Occurrences (repeated fields) ---- */
/* Occurrence buffers hold the values of one data type one after another,
   each taking the type's size with no alignment between them (a character
   type of n characters takes n bytes, plus one when n is odd). */
/**
 * @brief Reads occurrences first..last of a field into `buffer`; *done gets the number read.
 *
 * Variable-length text: the first occurrence's length gives the text size
 * asked for, and every occurrence needs a text buffer of that size.
 * @param[in]     recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     ftag   Field tag.
 * @param[in]     first  First occurrence (1-based).
 * @param[in]     last   Last occurrence (not below @p first).
 * @param[in]     type   Data-type code of every occurrence.
 * @param[in,out] buffer Occurrence buffer with room for last - first + 1 values.
 * @param[out]    done   May be null. Number of occurrences read.
 * @param[out]    eb     Must not be null. 0, -3, -10, -21, -1001, -1002, -1000, -1023,
 *                       or the server's code (see @ref vq34_data).
 */
VQ34_API void RDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                      int16_t* done, ERRBLOCK* eb);
/**
 * @brief Writes occurrences first..last from `buffer` (given back unchanged).
 *
 * Record-pointer values must be on the record's server. For servers below
 * version 7, XUST values are sent from a converted copy.
 * @param[in]     recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     ftag   Field tag.
 * @param[in]     first  First occurrence (1-based).
 * @param[in]     last   Last occurrence (not below @p first).
 * @param[in]     type   Data-type code of every occurrence.
 * @param[in,out] buffer Occurrence buffer of last - first + 1 values; server indexes are
 *                       stripped during the call and put back.
 * @param[out]    done   May be null. Number of occurrences written.
 * @param[out]    eb     Must not be null. 0, -3, -10 (a text longer than its buffer), -21,
 *                       -1003 (`arg1` the record's server index, `arg2` the value's),
 *                       -1001, -1002, -1000, -1023, or the server's code.
 */
VQ34_API void WDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                      int16_t* done, ERRBLOCK* eb);
/**
 * @brief As RDBOCCS with one error block per occurrence in `occ_eb` (room for last - first + 1).
 *
 * Note the argument order: the type comes before the range.
 * @param[in]     recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     ftag   Field tag.
 * @param[in]     type   Data-type code of every occurrence.
 * @param[in]     first  First occurrence (1-based).
 * @param[in]     last   Last occurrence (not below @p first).
 * @param[in,out] buffer Occurrence buffer with room for last - first + 1 values.
 * @param[in]     option One-byte option, passed to the server.
 * @param[out]    done   May be null. Number of occurrences read.
 * @param[out]    occ_eb May be null. Room for last - first + 1 error blocks: one per
 *                       occurrence the server answers for.
 * @param[out]    eb     Must not be null. As for RDBOCCS().
 */
VQ34_API void IRDBOCCS(int32_t recid, int32_t ftag, int16_t type, int16_t first, int16_t last, void* buffer,
                       char option, int16_t* done, ERRBLOCK* occ_eb, ERRBLOCK* eb);
/**
 * @brief As WDBOCCS with one error block per occurrence.
 * @param[in]     recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     ftag   Field tag.
 * @param[in]     first  First occurrence (1-based).
 * @param[in]     last   Last occurrence (not below @p first).
 * @param[in]     type   Data-type code of every occurrence.
 * @param[in,out] buffer Occurrence buffer of last - first + 1 values (as it was afterwards).
 * @param[in]     option One-byte option, passed to the server.
 * @param[out]    done   May be null. Number of occurrences written.
 * @param[out]    occ_eb May be null. Room for last - first + 1 error blocks.
 * @param[out]    eb     Must not be null. As for WDBOCCS().
 */
VQ34_API void IWDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                       char option, int16_t* done, ERRBLOCK* occ_eb, ERRBLOCK* eb);
/**
 * @brief Reads occurrences with one data type and one value address per occurrence.
 * @param[in]  recid      Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag       Field tag.
 * @param[in]  types      last - first + 1 data-type codes.
 * @param[in]  first      First occurrence (1-based).
 * @param[in]  last       Last occurrence (not below @p first).
 * @param[in]  ptrs       last - first + 1 addresses (none null), one value each.
 * @param[in]  option     One-byte option, passed to the server.
 * @param[out] done       May be null. Number of occurrences read.
 * @param[out] occ_status May be null. Room for last - first + 1 error blocks, one per occurrence.
 * @param[out] eb         Must not be null. As for RDBOCCS().
 */
VQ34_API void XRDBOCCS(int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
                       void* const* ptrs, char option, int16_t* done, ERRBLOCK* occ_status, ERRBLOCK* eb);
/**
 * @brief Writes occurrences with one data type and one value address per occurrence.
 *
 * For servers below version 7, XUST values are converted in place to XTS for
 * the call and back afterwards.
 * @param[in]     recid      Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     ftag       Field tag.
 * @param[in]     types      last - first + 1 data-type codes.
 * @param[in]     first      First occurrence (1-based).
 * @param[in]     last       Last occurrence (not below @p first).
 * @param[in,out] ptrs       last - first + 1 addresses (none null), one value each; as they
 *                           were afterwards.
 * @param[in]     option     One-byte option, passed to the server.
 * @param[out]    done       May be null. Number of occurrences written.
 * @param[out]    occ_status May be null. Room for last - first + 1 error blocks.
 * @param[out]    eb         Must not be null. 0, -3, -10 (a text length below 1 or beyond
 *                           its buffer), -21, -1003, -1001, -1002, -1000, -1023, or the
 *                           server's code.
 */
VQ34_API void XWDBOCCS(int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
                       void* const* ptrs, char option, int16_t* done, ERRBLOCK* occ_status, ERRBLOCK* eb);
/**
 * @brief Reads the same occurrence range of `count` fields, field i into buffers[i] in types[i].
 * @param[in]  recid     Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  count     Number of fields, 1 or more.
 * @param[in]  ftags     `count` field tags.
 * @param[in]  types     `count` data-type codes, one per field.
 * @param[in]  first     First occurrence (1-based).
 * @param[in]  last      Last occurrence (not below @p first).
 * @param[in]  buffers   `count` occurrence buffers (none null), each with room for
 *                       last - first + 1 values.
 * @param[out] done      May be null. The server's done count.
 * @param[out] field_out May be null. The server's 16-bit per-field output.
 * @param[out] eb        Must not be null. As for RDBOCCS().
 */
VQ34_API void MRDBOCCS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
                       int16_t last, void* const* buffers, int16_t* done, int16_t* field_out, ERRBLOCK* eb);
/**
 * @brief Writes the same occurrence range of `count` fields; returns eb->code.
 * @param[in]     recid     Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     count     Number of fields, 1 or more.
 * @param[in]     ftags     `count` field tags.
 * @param[in]     types     `count` data-type codes, one per field.
 * @param[in]     first     First occurrence (1-based).
 * @param[in]     last      Last occurrence (not below @p first).
 * @param[in,out] buffers   `count` occurrence buffers of last - first + 1 values each (as
 *                          they were afterwards).
 * @param[out]    done      May be null. The server's done count.
 * @param[out]    field_out May be null. The server's 16-bit per-field output.
 * @param[out]    eb        Must not be null. As for WDBOCCS().
 * @return `eb->code`; -3 when @p eb is null.
 */
VQ34_API int32_t MWDBOCCS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
                          int16_t last, void* const* buffers, int16_t* done, int16_t* field_out, ERRBLOCK* eb);
/**
 * @brief Inserts n occurrences (value i in types[i] at ptrs[i]); -21 on servers
 * below protocol version 7; otherwise 0, or 1 when the call failed.
 * @param[in]  recid    Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag     Field tag.
 * @param[in]  n        Number of occurrences (below 0: -3).
 * @param[in]  values32 n 32-bit values (the server's meaning).
 * @param[in]  types    n data-type codes.
 * @param[in]  a_value  32-bit value A (the server's meaning).
 * @param[in]  b_value  32-bit value B (the server's meaning).
 * @param[in]  ptrs     n value addresses (none null).
 * @param[out] out1     May be null. First 16-bit output of the server.
 * @param[out] out2     May be null. Second 16-bit output.
 * @param[out] out3     May be null. Third 16-bit output.
 * @param[out] eb       Must not be null. 0, -3, -21, -1001, -1002, -1000, -1023, or the server's code.
 * @return 0 the call was made (the server's code is in @p eb); 1 the remote call failed
 *         (@p eb holds -1000 or -1023); -21; -3 (also for a null @p eb); -1001 or -1002.
 */
VQ34_API int32_t INSOCCS(int32_t recid, int32_t ftag, int16_t n, const int32_t* values32, const int16_t* types,
                         int32_t a_value, int32_t b_value, void* const* ptrs, int16_t* out1, int16_t* out2,
                         int16_t* out3, ERRBLOCK* eb);
/**
 * @brief Deletes occurrences first..last of a field.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[in]  first First occurrence (1-based; sent as given).
 * @param[in]  last  Last occurrence (sent as given).
 * @param[out] done  May be null. Number of occurrences deleted.
 * @param[out] eb    Must not be null. 0, -1001, -1002, -1000, -1023, or the server's code.
 */
VQ34_API void DELOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t* done, ERRBLOCK* eb);
/** @} */

/**
 * @defgroup vq34_data_names Names, record identifiers and field tags
 * @ingroup vq34_data
 * @brief Translating names into record identifiers and field tags, and back.
 *
 * Names are given as a pointer and a 16-bit length (no NUL needed) unless
 * the documentation says NUL-terminated. The searching calls (NAME2RECID(),
 * DECODNAM(), DECODALIASNAM(), DECODRAF(), DECODALIASRAF(), DECON2F()) visit
 * the thread's search list, else every server in index order (DaEnumServers()),
 * pass over servers that are not connected, and stop at the first server that
 * knows the name; a failed remote call counts as "not known there". The
 * identifiers they return carry the server index of the server that answered.
 * The field-tag calls go to the thread's default server; the calls that take
 * an identifier go to the server it names.
 *
 * Calls without an error block report failure by their result and leave the
 * reason in the thread's last error.
 * @{
 */
/* ---- Names, record identifiers and field tags ---- */
/**
 * @brief Identifier of the record named by `name` (`length` characters, no NUL
 * needed), from the first server of the thread's search list (else of the
 * table) that knows it, with that server's index; -1 if none does.
 * @param[in] name   The record name.
 * @param[in] length Its length in characters.
 * @return The record identifier with the server's index; -1 when no server knows the name.
 */
VQ34_API int32_t NAME2RECID(const char* name, int16_t length);
/**
 * @brief Identifier of a NUL-terminated name on one server (0 = the default), as
 * the server gives it (no server index); -1 on failure or not connected.
 * @param[in] server_index Server index 0..1023 (0: the thread's default server).
 * @param[in] name         NUL-terminated record name (null: -1).
 * @return The record identifier without server index; -1 on failure.
 */
VQ34_API int32_t DaExtNameToRecordId(int16_t server_index, const char* name);
/**
 * @brief Asks every connected server for a NUL-terminated name; stores the first
 * `capacity` identifiers (with their server index) and returns how many
 * servers know the name (may exceed `capacity`).
 * @param[in]  name     NUL-terminated record name (null: 0).
 * @param[in]  capacity Number of identifiers @p ids can hold.
 * @param[out] ids      May be null (nothing is stored). Room for @p capacity identifiers.
 * @return The number of servers that know the name.
 */
VQ34_API int32_t DaExtNameToRecordIds(const char* name, int32_t capacity, int32_t* ids);
/**
 * @brief Identifiers of `count` NUL-terminated names on the default server, with its
 * index; every entry -1 when the call fails; untouched if not connected.
 * @param[in]  count Number of names (below 1: nothing).
 * @param[in]  names `count` NUL-terminated names (a null entry fails the call: every identifier -1).
 * @param[out] ids   Room for `count` identifiers; an unknown name gives the server's answer for it.
 */
VQ34_API void NAMES2RECIDS(int32_t count, const char* const* names, int32_t* ids);
/**
 * @brief Searches the servers for a record name: *recid with the server index and
 * code 0, arg2 = server index; else code -3, arg1 = servers visited.
 * @param[in]  name   The record name.
 * @param[in]  length Its length in characters.
 * @param[out] recid  May be null. -1 first; the identifier with the server's index when found.
 * @param[out] eb     May be null. Found: `code` 0, `arg1` servers visited, `arg2` the
 *                    server index; not found: `code` -3, `arg1` servers visited, `arg2` 0.
 */
VQ34_API void DECODNAM(const char* name, int16_t length, int32_t* recid, ERRBLOCK* eb);
/**
 * @brief As DECODNAM for an alias name; both identifiers get the server index.
 * @param[in]  name   The alias name.
 * @param[in]  length Its length in characters.
 * @param[out] recid  May be null. -1 first; the first identifier when found.
 * @param[out] recid2 May be null. -1 first; the second identifier when found.
 * @param[out] eb     May be null. As for DECODNAM().
 */
VQ34_API void DECODALIASNAM(const char* name, int16_t length, int32_t* recid, int32_t* recid2, ERRBLOCK* eb);
/**
 * @brief Searches the servers for "record.field": identifier and field tag.
 *
 * Found means the server's `code` is 0; when both values are then 1 or more,
 * `arg2` is the server index and the identifier gets it (otherwise they stay
 * as the server gave them).
 * @param[in]  name   The "record.field" name.
 * @param[in]  length Its length in characters.
 * @param[out] recid  May be null. 0 first (-1 while a visited server is not connected); the identifier.
 * @param[out] ftag   May be null. 0 first; the field tag.
 * @param[out] eb     May be null. `code` 0 found; else -3 or the last server's code,
 *                    `arg1` servers visited.
 */
VQ34_API void DECODRAF(const char* name, int16_t length, int32_t* recid, int32_t* ftag, ERRBLOCK* eb);
/**
 * @brief As DECODRAF for an alias name.
 * @param[in]  name   The alias name.
 * @param[in]  length Its length in characters.
 * @param[out] recid  May be null. As for DECODRAF().
 * @param[out] ftag   May be null. As for DECODRAF().
 * @param[out] eb     May be null. As for DECODRAF().
 */
VQ34_API void DECODALIASRAF(const char* name, int16_t length, int32_t* recid, int32_t* ftag, ERRBLOCK* eb);
/**
 * @brief Searches the servers for a name: identifier, field tag and a third value (the server's).
 * @param[in]  name   The name.
 * @param[in]  length Its length in characters.
 * @param[out] recid  May be null. -1 first; the identifier (1 or more) with the server's index.
 * @param[out] ftag   May be null. 0 first; the field tag.
 * @param[out] third  May be null. 0 first; the third value.
 * @param[out] eb     May be null. `code` 0 found (`arg2` the server index); else -3 or the
 *                    last server's code, `arg1` servers visited.
 */
VQ34_API void DECON2F(const char* name, int16_t length, int32_t* recid, int32_t* ftag, int32_t* third, ERRBLOCK* eb);
/**
 * @brief Field tag of a field-tag name on the default server; returns eb->code.
 * @param[in]  name   The field-tag name.
 * @param[in]  length Its length in characters.
 * @param[out] ftag   May be null. The field tag (0 when none came back); untouched when the
 *                    default server cannot be used.
 * @param[out] eb     May be null. 0, -1001 or -1002 (`arg1` the default server's index, 0
 *                    when there is none), -1000, -1023, or the server's code.
 * @return `eb->code`.
 */
VQ34_API int32_t DECODFT(const char* name, int16_t length, int32_t* ftag, ERRBLOCK* eb);
/**
 * @brief Field tag of a field-tag name on the default server; 0 on failure.
 * @param[in] name   The field-tag name.
 * @param[in] length Its length in characters.
 * @return The field tag; 0 on failure (the thread's last error says why).
 */
VQ34_API int32_t FTNAME2FT(const char* name, int16_t length);
/**
 * @brief Record identifier (with the default server's index) and two values of a history identifier.
 * @param[in]  history_id 32-bit history identifier.
 * @param[out] recid      May be null. The record identifier; one above 0 gets the default
 *                        server's index (also after a failed acquire).
 * @param[out] value      May be null. The 32-bit value (the server's).
 * @param[out] value16    May be null. The 16-bit value (the server's).
 * @param[out] eb         May be null. 0, -1001/-1002 (`arg1` the default server's index),
 *                        -1000, -1023, or the server's code.
 */
VQ34_API void DECODEH34ID(int32_t history_id, int32_t* recid, int32_t* value, int16_t* value16, ERRBLOCK* eb);
/**
 * @brief Asks the server of `recid` to check `recid2` against it; returns `eb`.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  recid2 Second record identifier (sent without its server index).
 * @param[out] eb     May be null. 0, -1001, -1002, -1000, -1023, or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* CHRECID(int32_t recid, int32_t recid2, ERRBLOCK* eb);
/**
 * @brief Identifier of the record's definition record (with the server index); 0 on failure.
 * @param[in] recid Record identifier; its server index picks the server (0: the thread's default).
 * @return The definition record's identifier (1 or more with the server index); 0 on
 *         failure (the thread's last error says why).
 */
VQ34_API int32_t DEFINID(int32_t recid);
/**
 * @brief Largest record identifier of the default server (no server index); 0 on failure.
 * @return The identifier; 0 on failure (the thread's last error says why).
 */
VQ34_API int32_t RECIDMAX(void);
/**
 * @brief Name of a record: 24-character block (GETNAMDB) or 256 (_LNAME) into `name`,
 * the server's status into *status. *recid stays as given when the record has
 * a name, becomes 0 when it has none or the call fails. Returns 0 on success,
 * else the failure status (-1000 .. -1002, also the thread's last error).
 * @param[in,out] recid  Must not be null (else -3). The record identifier; as given when
 *                       the record has a name, 0 when it has none or the call fails.
 * @param[out]    name   May be null. Room for the 24-character name block (blank-padded, no NUL).
 * @param[out]    status May be null. The server's status (0 when the call failed).
 * @return 0 on success; -3; -1001, -1002, -1000 or -1023 (also the thread's last error).
 */
VQ34_API int32_t GETNAMDB(int32_t* recid, char* name, int16_t* status);
/**
 * @brief GETNAMDB with 256-character names.
 * @param[in,out] recid  Must not be null. As for GETNAMDB().
 * @param[out]    name   May be null. Room for the 256-character name block.
 * @param[out]    status May be null. As for GETNAMDB().
 * @return As GETNAMDB().
 */
VQ34_API int32_t GETNAMDB_LNAME(int32_t* recid, char* name, int16_t* status);
/**
 * @brief Field-tag name block (30 bytes; _LNAME 262) of a field of a record; 0 on success.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[out] block  May be null. Room for the 30-byte block (one name and 6 further bytes).
 * @param[out] status May be null. The server's status (0 first).
 * @return 0 on success; else -1001, -1002, -1000 or -1023 (also the thread's last error).
 */
VQ34_API int32_t GETFTDB(int32_t recid, int32_t ftag, char* block, int16_t* status);
/**
 * @brief GETFTDB with long names.
 * @param[in]  recid  As for GETFTDB().
 * @param[in]  ftag   As for GETFTDB().
 * @param[out] block  May be null. Room for the 262-byte block.
 * @param[out] status May be null. As for GETFTDB().
 * @return As GETFTDB().
 */
VQ34_API int32_t GETFTDB_LNAME(int32_t recid, int32_t ftag, char* block, int16_t* status);
/**
 * @brief Record and field names block (55 bytes; _LNAME 519); 0 on success.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[out] block  May be null. Room for the 55-byte block (two names and 7 further bytes).
 * @param[out] status May be null. The server's status (0 first).
 * @return As GETFTDB().
 */
VQ34_API int32_t GETNMFDB(int32_t recid, int32_t ftag, char* block, int16_t* status);
/**
 * @brief GETNMFDB with long names.
 * @param[in]  recid  As for GETNMFDB().
 * @param[in]  ftag   As for GETNMFDB().
 * @param[out] block  May be null. Room for the 519-byte block.
 * @param[out] status May be null. As for GETNMFDB().
 * @return As GETFTDB().
 */
VQ34_API int32_t GETNMFDB_LNAME(int32_t recid, int32_t ftag, char* block, int16_t* status);
/**
 * @brief Three names block (74 bytes; _LNAME 770); 0 on success.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[in]  third  Third argument (the server's meaning).
 * @param[out] block  May be null. Room for the 74-byte block (three names and 2 further bytes).
 * @param[out] status May be null. The server's status (0 first).
 * @return As GETFTDB().
 */
VQ34_API int32_t GETN2FDB(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status);
/**
 * @brief GETN2FDB with long names.
 * @param[in]  recid  As for GETN2FDB().
 * @param[in]  ftag   As for GETN2FDB().
 * @param[in]  third  As for GETN2FDB().
 * @param[out] block  May be null. Room for the 770-byte block.
 * @param[out] status May be null. As for GETN2FDB().
 * @return As GETFTDB().
 */
VQ34_API int32_t GETN2FDB_LNAME(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status);
/**
 * @brief Field names of a record: the server's answer copied into every array given
 * (field tags, bytes, 24-character name blocks, 16-bit values, trailing
 * value); the arrays must hold as many entries as the record has fields.
 * `unused` is not sent. 0 on success.
 * @param[in,out] recid    Must not be null (else -3). The record identifier; when the call
 *                         succeeds, replaced by the one the server returns (with the server index).
 * @param[in]     a        First value (the server's meaning).
 * @param[in]     list     Byte list of @p list_len bytes (may be null when @p list_len is 0).
 * @param[in]     list_len Length of @p list (below 0: -3).
 * @param[in]     b        Value (the server's meaning).
 * @param[in]     c        Value (the server's meaning).
 * @param[in]     d        Value (the server's meaning).
 * @param[in]     unused   Not sent.
 * @param[out]    ftags    May be null. One field tag per field.
 * @param[out]    bytes    May be null. One byte per field.
 * @param[out]    names    May be null. One 24-character name block per field.
 * @param[out]    list16   May be null. One 16-bit value per field.
 * @param[out]    tail     May be null. The trailing 32-bit value.
 * @return 0 on success; -3; else -1001, -1002, -1000 or -1023 (also the thread's last error).
 */
VQ34_API int32_t GETFLDNAMS(int32_t* recid, int32_t a, const uint8_t* list, int32_t list_len, int32_t b, int32_t c,
                            int32_t d, int32_t unused, int32_t* ftags, uint8_t* bytes, char* names, int16_t* list16,
                            int32_t* tail);
/**
 * @brief GETFLDNAMS with 256-character name blocks.
 * @param[in,out] recid    As for GETFLDNAMS().
 * @param[in]     a        As for GETFLDNAMS().
 * @param[in]     list     As for GETFLDNAMS().
 * @param[in]     list_len As for GETFLDNAMS().
 * @param[in]     b        As for GETFLDNAMS().
 * @param[in]     c        As for GETFLDNAMS().
 * @param[in]     d        As for GETFLDNAMS().
 * @param[in]     unused   Not sent.
 * @param[out]    ftags    May be null. As for GETFLDNAMS().
 * @param[out]    bytes    May be null. As for GETFLDNAMS().
 * @param[out]    names    May be null. One 256-character name block per field.
 * @param[out]    list16   May be null. As for GETFLDNAMS().
 * @param[out]    tail     May be null. As for GETFLDNAMS().
 * @return As GETFLDNAMS().
 */
VQ34_API int32_t GETFLDNAMS_LNAME(int32_t* recid, int32_t a, const uint8_t* list, int32_t list_len, int32_t b,
                                  int32_t c, int32_t d, int32_t unused, int32_t* ftags, uint8_t* bytes, char* names,
                                  int16_t* list16, int32_t* tail);
/** @} */

/**
 * @defgroup vq34_data_services Database services
 * @ingroup vq34_data
 * @brief Calls on the database as a whole.
 * @{
 */
/* ---- Database services ---- */
/**
 * @brief A diagnostic call: sends two numbers and a text (at most 65,536 bytes) to
 * the thread's current (else default) server, which shows them in its log.
 * 1 when the server answered, 0 when the call could not be made or failed.
 * @param[in] a    First number.
 * @param[in] b    Second number.
 * @param[in] text NUL-terminated text, at most 65,536 bytes (null or longer: 0).
 * @return 1 when the server answered; 0 otherwise (the thread's last error says why
 *         when the remote call failed).
 */
VQ34_API int32_t print_test(uint32_t a, uint32_t b, const char* text);
/** @} */

/**
 * @defgroup vq34_data_text Text of one field
 * @ingroup vq34_data
 * @brief A field's value as text and back, formatted by the server with the
 * field's display format.
 *
 * All take the common frame: `eb->code` 0 first; -1002 (server down) or
 * -1001 (no such server) with `arg1` the server index and nothing sent;
 * otherwise the server's error block. Text fields are a pointer and a
 * 16-bit length, never NUL-terminated; exactly the bytes that the reply
 * carries are copied (at most the length), and *count gets the number of
 * characters the value takes. velquor34d formats with each field's display
 * format (docs/database-file.md) and pads the text with blanks; a value
 * that does not fit the length is refused (-16). A null text or a length
 * below 1 gives -3 without a call (for the texts that are read, WDBASCII()
 * and ASCIIDB2I(): a length below 0). With a null error block nothing is sent
 * and the thread's last error becomes -3.
 *
 * @par Memory
 * No memory is kept: the text is copied into and from the caller's buffer.
 * @{
 */
/* ---- Text of one field ---- */
/**
 * @brief Reads the field's value as text.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[out] text   Text field of @p length characters (not NUL-terminated); must not be null.
 * @param[in]  length Size of @p text, 1 or more.
 * @param[out] count  May be null. Number of characters the value takes (0 first).
 * @param[out] eb     Must not be null. 0, -3 (null text, length below 1), -16 (the value
 *                    does not fit), -1001/-1002 (`arg1` the server index), -1000,
 *                    -1023, or the server's code.
 */
VQ34_API void RDBASCII(int32_t recid, int32_t ftag, char* text, int16_t length, int16_t* count, ERRBLOCK* eb);
/**
 * @brief Writes the field from a text read with its display format.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[in]  text   The text (not NUL-terminated); must not be null.
 * @param[in]  length Number of characters in @p text (below 0: -3).
 * @param[in]  option 0 keeps the value's status words, 1 clears them.
 * @param[out] eb     Must not be null. 0, -3, -13 (the text is not a value of the
 *                    field), -60 (an unusable record), -1001/-1002 (`arg1` the server
 *                    index), -1000, -1023, or the server's code.
 */
VQ34_API void WDBASCII(int32_t recid, int32_t ftag, const char* text, int16_t length, uint8_t option, ERRBLOCK* eb);
/**
 * @brief As RDBASCII() with an option byte.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[in]  option 1 removes the blanks around the text before it is placed
 *                    (left-aligned) in the field.
 * @param[out] text   Text field of @p length characters (not NUL-terminated); must not be null.
 * @param[in]  length Size of @p text, 1 or more.
 * @param[out] count  May be null. Number of characters the value takes (0 first).
 * @param[out] eb     As for RDBASCII().
 */
VQ34_API void NLDBASCII(int32_t recid, int32_t ftag, uint8_t option, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb);
/**
 * @brief A 32-bit integer formatted as the field shows its values (nothing is stored).
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag whose display format is used.
 * @param[in]  value  The value to format.
 * @param[out] text   Text field of @p length characters (not NUL-terminated); must not be null.
 * @param[in]  length Size of @p text, 1 or more.
 * @param[out] count  May be null. Number of characters the value takes (0 first).
 * @param[out] eb     As for RDBASCII().
 */
VQ34_API void I2ASCIIDB(int32_t recid, int32_t ftag, int32_t value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb);
/**
 * @brief A real formatted as the field shows its values (nothing is stored).
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag whose display format is used.
 * @param[in]  value  The value to format.
 * @param[out] text   Text field of @p length characters (not NUL-terminated); must not be null.
 * @param[in]  length Size of @p text, 1 or more.
 * @param[out] count  May be null. Number of characters the value takes (0 first).
 * @param[out] eb     As for RDBASCII().
 */
VQ34_API void R2ASCIIDB(int32_t recid, int32_t ftag, float value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb);
/**
 * @brief A double formatted as the field shows its values (nothing is stored).
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag whose display format is used.
 * @param[in]  value  The value to format.
 * @param[out] text   Text field of @p length characters (not NUL-terminated); must not be null.
 * @param[in]  length Size of @p text, 1 or more.
 * @param[out] count  May be null. Number of characters the value takes (0 first).
 * @param[out] eb     As for RDBASCII().
 */
VQ34_API void D2ASCIIDB(int32_t recid, int32_t ftag, double value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb);
/**
 * @brief A text read with the field's display format as a 32-bit integer
 * (nothing is stored).
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag whose display format is used.
 * @param[in]  text   The text (not NUL-terminated); must not be null.
 * @param[in]  length Number of characters in @p text.
 * @param[out] value  The value read (must not be null: -3); unchanged on failure.
 * @param[out] eb     Must not be null. 0, -3, -1001/-1002 (`arg1` the server index),
 *                    -1000, -1023, or the server's code.
 */
VQ34_API void ASCIIDB2I(int32_t recid, int32_t ftag, const char* text, int16_t length, int32_t* value, ERRBLOCK* eb);
/** @} */

/**
 * @defgroup vq34_data_records Record lifecycle and definitions
 * @ingroup vq34_data
 * @brief Creating, copying, deleting records, making them usable or unusable,
 * and questions about records, definitions and fields.
 *
 * Two records in one call (CREATEREC(), CREATERECORD(), COPYREC(),
 * COPYRECORD()): the first chooses the server (the default for index 0); a
 * second that names another server gives -1003 with `arg1` the first's index
 * as written and `arg2` the second's, and nothing is sent. Names are 1 to 24
 * characters without blanks, quotes, '#' or '=' (-63); a name in use gives
 * -61 with `arg1` the record that has it. A record identifier 0 lets the
 * server choose the lowest free one.
 *
 * @par Statuses
 * The server's statuses: -4 no record, -6 not a definition record, -30
 * identifier in use, -60 unusable record, -62 record in use (`arg2`: a record
 * that uses it). -1001/-1002 with the server index when the call cannot be
 * made; -1000/-1023 when the remote call fails. The calls that return an
 * ERRBLOCK pointer return @p eb itself. With a null error block nothing is
 * sent (the thread's last error becomes -3, except for FLDSAME()).
 *
 * @par Memory
 * Everything is read into and written from the caller's memory; nothing is
 * handed out.
 * @{
 */
/* ---- Record lifecycle and definitions ---- */
/**
 * @brief Creates a record of a definition (DefinitionDef: an empty definition).
 * @param[in]  recid  Identifier of the new record (0: the server chooses the lowest
 *                    free one); its server index picks the server.
 * @param[in]  defid  Definition record; must be on the same server (-1003 otherwise).
 * @param[in]  name   The new record's name (not NUL-terminated).
 * @param[in]  length Number of characters in @p name (1 to 24).
 * @param[out] eb     Must not be null (else the thread's last error becomes -3). 0,
 *                    -3 (a null name with a length, a length below 0), -4, -6, -30,
 *                    -61, -63, -1003, -1001, -1002, -1000, -1023, or the server's code.
 */
VQ34_API void CREATEREC(int32_t recid, int32_t defid, const char* name, int16_t length, ERRBLOCK* eb);
/**
 * @brief CREATEREC() with two further values (not used by velquor34d).
 * @param[in]  recid  As for CREATEREC().
 * @param[in]  defid  As for CREATEREC().
 * @param[in]  v1     Sent along.
 * @param[in]  v2     Sent along.
 * @param[in]  name   As for CREATEREC().
 * @param[in]  length As for CREATEREC().
 * @param[out] eb     As for CREATEREC().
 * @return @p eb.
 */
VQ34_API ERRBLOCK* CREATERECORD(int32_t recid, int32_t defid, int32_t v1, int32_t v2, const char* name,
                                int16_t length, ERRBLOCK* eb);
/**
 * @brief Copies a record with its values, status words and repeat areas under a new name.
 * @param[in]  recid  Identifier of the copy (0: the server chooses the lowest free
 *                    one); its server index picks the server.
 * @param[in]  source The record copied; must be on the same server (-1003 otherwise).
 * @param[in]  v1     Sent along.
 * @param[in]  name   The copy's name (not NUL-terminated).
 * @param[in]  length Number of characters in @p name (1 to 24).
 * @param[out] eb     Must not be null (else the thread's last error becomes -3). 0,
 *                    -3, -4, -30, -60, -61, -63, -1003, -1001, -1002, -1000, -1023,
 *                    or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* COPYREC(int32_t recid, int32_t source, int32_t v1, const char* name, int16_t length,
                           ERRBLOCK* eb);
/**
 * @brief COPYREC() with three further values, sent along.
 * @param[in]  recid  As for COPYREC().
 * @param[in]  source As for COPYREC().
 * @param[in]  v1     Sent along.
 * @param[in]  v2     Sent along.
 * @param[in]  v3     Sent along.
 * @param[in]  name   As for COPYREC().
 * @param[in]  length As for COPYREC().
 * @param[out] eb     As for COPYREC().
 * @return @p eb.
 */
VQ34_API ERRBLOCK* COPYRECORD(int32_t recid, int32_t source, int32_t v1, int32_t v2, int32_t v3, const char* name,
                              int16_t length, ERRBLOCK* eb);
/**
 * @brief Deletes a record; refused (-62) for a definition with instances and for a
 * record that a record-pointer value names.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[out] eb    Must not be null. 0, -4, -62, -1001, -1002, -1000, -1023, or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* DELETREC(int32_t recid, ERRBLOCK* eb);
/**
 * @brief Makes a record usable.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[out] eb    Must not be null. 0, -4, -1001, -1002, -1000, -1023, or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* MAKUSABL(int32_t recid, ERRBLOCK* eb);
/**
 * @brief Makes a record unusable (an unusable record refuses value reads and
 * writes with -60).
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[out] eb    Must not be null. 0, -4, -1001, -1002, -1000, -1023, or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* MAKUNUSA(int32_t recid, ERRBLOCK* eb);
/**
 * @brief Whether a record identifier is free.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[out] eb    Must not be null. 0 when no record has the identifier; -30 when one
 *                   has; -1001, -1002, -1000, -1023, or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* CHKFREE(int32_t recid, ERRBLOCK* eb);
/**
 * @brief Whether the field tag belongs to the record.
 * @param[in]  ftag  Field tag.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[out] eb    Must not be null. 0 when it does, -7 otherwise; -4, -1001, -1002,
 *                   -1000, -1023, or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* CHKFTREC(int32_t ftag, int32_t recid, ERRBLOCK* eb);
/**
 * @brief Whether the field tag belongs to the definition record.
 * @param[in]  ftag  Field tag.
 * @param[in]  defid Definition record; its server index picks the server.
 * @param[out] eb    Must not be null. 0 when it does, -7 otherwise; -4, -6, -1001,
 *                   -1002, -1000, -1023, or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* CHKFTDEF(int32_t ftag, int32_t defid, ERRBLOCK* eb);
/**
 * @brief Whether the record exists.
 * @param[in] recid Record identifier; its server index picks the server (0: the thread's default).
 * @return Non-zero: yes; 0: no, or the call cannot be made or fails.
 */
VQ34_API uint8_t VALIDREC(int32_t recid);
/**
 * @brief Whether the record identifier is free.
 * @param[in] recid Record identifier; its server index picks the server (0: the thread's default).
 * @return Non-zero: yes; 0: no, or the call cannot be made or fails.
 */
VQ34_API uint8_t VALIDFRE(int32_t recid);
/**
 * @brief Whether the record is usable.
 * @param[in] recid Record identifier; its server index picks the server (0: the thread's default).
 * @return Non-zero: yes; 0: no, or the call cannot be made or fails.
 */
VQ34_API uint8_t VALIDUSA(int32_t recid);
/**
 * @brief Whether the record is a definition record.
 * @param[in] recid Record identifier; its server index picks the server (0: the thread's default).
 * @return Non-zero: yes; 0: no, or the call cannot be made or fails.
 */
VQ34_API uint8_t VALIDDEF(int32_t recid);
/**
 * @brief Whether the field tag belongs to the record.
 * @param[in] ftag  Field tag.
 * @param[in] recid Record identifier; its server index picks the server (0: the thread's default).
 * @return Non-zero: yes; 0: no, or the call cannot be made or fails.
 */
VQ34_API uint8_t VALFTREC(int32_t ftag, int32_t recid);
/**
 * @brief Whether the field tag belongs to the definition record.
 * @param[in] ftag  Field tag.
 * @param[in] defid Definition record; its server index picks the server.
 * @return Non-zero: yes; 0: no, or the call cannot be made or fails.
 */
VQ34_API uint8_t VALFTDEF(int32_t ftag, int32_t defid);
/**
 * @brief Whether the record is an instance of the definition.
 * @param[in] recid Record identifier.
 * @param[in] defid Definition record; its server index picks the server.
 * @return Non-zero: yes; 0: no, when the two server indexes differ (compared as
 *         written, 0 included), or when the call cannot be made or fails.
 */
VQ34_API uint8_t VALDFREC(int32_t recid, int32_t defid);
/**
 * @brief The name size that a definition record defines.
 * @param[in] defid Definition record; its server index picks the server.
 * @return The name size (24); 0 on failure.
 */
VQ34_API int16_t NAMSZDEF(int32_t defid);
/**
 * @brief A field number that no field tag of the default server uses.
 * @return The field number; 0 on failure.
 */
VQ34_API int32_t NEWFLDNUM(void);
/**
 * @brief Table look-up: *y becomes the value of the repeated field @p fty at *x in
 * the table of repeated field @p ftx (ascending), by linear interpolation, the
 * end values outside the table.
 *
 * Both values are replaced by the answer's.
 * @param[in,out] x     May be null. The point looked up; the server's answer afterwards.
 * @param[in]     recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]     ftx   Repeated field holding the table's points (ascending).
 * @param[in]     fty   Repeated field holding the table's values.
 * @param[in,out] y     May be null. The interpolated value.
 * @param[out]    eb    Must not be null. 0, -68 (an empty table), -1001, -1002, -1000,
 *                      -1023, or the server's code.
 */
VQ34_API void TABLOOKUP(float* x, int32_t recid, int32_t ftx, int32_t fty, float* y, ERRBLOCK* eb);
/**
 * @brief The field-definition record of a field.
 *
 * The record is 120 bytes: words 0..4 record identifiers (the record, its
 * definition record; the others 0), each above 0 given the server index
 * whatever the outcome; word 5 the field tag, 6 the native type, 7 the
 * occurrence count, 8 the text capacity; short 0 the type, 1 the repeat area
 * (1-based, 0 none), 2 history kept, 3 the display format (0 none, 1 fixed
 * point, 2 whole number, 3 time of day, 4 date), 4 its width, 5 its decimals
 * or date format.
 * @param[in]  recid      Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag       Field tag.
 * @param[in]  option     Sent to the server.
 * @param[out] definition May be null. 120 bytes for the field-definition record.
 * @param[out] value      May be null. The occurrence count.
 * @param[out] eb         Must not be null. 0, -4, -7, -1001, -1002, -1000, -1023, or the
 *                        server's code.
 */
VQ34_API void FIELDDEFNINFO(int32_t recid, int32_t ftag, int32_t option, void* definition, int16_t* value,
                            ERRBLOCK* eb);
/**
 * @brief Native data types of the fields of `count` record/field pairs, which must
 * be on one server.
 *
 * Pairs on different servers: ebs[0] gets -1003 with `arg1` the first pair's
 * index and `arg2` the other, and nothing is sent. Every entry gets its own
 * error block. The pairs are sent from a copy and keep their server indexes.
 * @param[in]  count Number of pairs, 1 or more (else -3).
 * @param[in]  pairs `count` record identifiers and field tags, all on one server.
 * @param[out] types `count` native data types.
 * @param[out] ebs   `count` error blocks: 0, -4, -7, or -1001/-1002 with the server
 *                   index when the call cannot be made.
 * @return 0, or the code of a failed call (-3 for a null list or a count out of
 *         range, -1003 for pairs on different servers).
 */
VQ34_API int32_t GETDATATYPES(int32_t count, const DA_RECID_PAIR* pairs, int16_t* types, ERRBLOCK* ebs);
/**
 * @brief FIELDDEFNINFO() for `count` pairs on one server.
 *
 * Pairs on several servers: every block -1003 (`arg1` the first pair's index,
 * `arg2` the differing one). Otherwise every block is preset to -71, and an
 * entry the server does not fill keeps it. When the call cannot be made every
 * block gets -1002 or -1001 with `arg1` the server index; when it fails, the
 * call's code (-1000, -1023). Nothing for a count below 1; every block -3 for
 * a count too large for one call. The pairs are sent from a copy and keep
 * their server indexes.
 * @param[in]  count       Number of pairs (below 1: nothing is done).
 * @param[in]  pairs       `count` record identifiers and field tags, all on one server
 *                         (null: nothing is done).
 * @param[in]  values      May be null. `count` values, one per pair, sent along.
 * @param[out] definitions May be null. `count` field-definition records of 120 bytes.
 * @param[out] shorts      May be null. One 16-bit value per pair (as @p value of FIELDDEFNINFO()).
 * @param[out] ebs         `count` error blocks, one per pair (null: nothing is done).
 */
VQ34_API void MFIELDDEFNINFO(int32_t count, const DA_RECID_PAIR* pairs, const int32_t* values, void* definitions,
                             int16_t* shorts, ERRBLOCK* ebs);
/**
 * @brief Field information. Any output may be null.
 * @param[in]  recid       Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag        Field tag.
 * @param[out] type        The data type.
 * @param[out] occurrences The occurrence count.
 * @param[out] capacity    The text capacity.
 * @param[out] repeated    1 when the field is repeated, 0 when not.
 * @param[out] history     1 when the field keeps history, 0 when not.
 * @param[out] formatted   1 when the field has a display format, 0 when not.
 * @param[out] text        1 when the field is a text type, 0 when not.
 * @param[out] eb          Must not be null. 0, -4, -7, -1001, -1002, -1000, -1023, or
 *                         the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* FLDINFO(int32_t recid, int32_t ftag, int16_t* type, int16_t* occurrences, int16_t* capacity,
                           uint8_t* repeated, uint8_t* history, uint8_t* formatted, uint8_t* text, ERRBLOCK* eb);
/**
 * @brief As FLDINFO(). Any output may be null.
 * @param[in]  recid       Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag        Field tag.
 * @param[out] type        The data type.
 * @param[out] occurrences The occurrence count.
 * @param[out] capacity    The text capacity.
 * @param[out] repeated    1 when the field is repeated, 0 when not.
 * @param[out] history     1 when the field keeps history, 0 when not.
 * @param[out] formatted   1 when the field has a display format, 0 when not.
 * @param[out] text        1 when the field is a text type, 0 when not.
 * @param[out] eb          As for FLDINFO().
 * @return @p eb.
 */
VQ34_API ERRBLOCK* FIELDINFO(int32_t recid, int32_t ftag, int16_t* type, int16_t* occurrences, int16_t* capacity,
                             uint8_t* repeated, uint8_t* history, uint8_t* formatted, uint8_t* text, ERRBLOCK* eb);
/**
 * @brief Whether two records are instances of one definition (the server's answer).
 * @param[in] recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in] other The other record.
 * @param[in] v1    Sent along.
 * @param[in] v2    Sent along.
 * @return 1 when both records are instances of one definition, 0 when not; -2 when
 *         the two records' server indexes differ (as written) or the call cannot be
 *         made or fails.
 */
VQ34_API int32_t CHKCONDS(int32_t recid, int32_t other, int32_t v1, int32_t v2);
/**
 * @brief Whether the field's value has never been set (no time of change, status words 0).
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag  Field tag.
 * @param[out] yes   May be null. 1 when never set, else 0.
 * @param[out] eb    Must not be null. 0, -4, -7, -1001, -1002, -1000, -1023, or the
 *                   server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* FLDDEFLT(int32_t recid, int32_t ftag, uint8_t* yes, ERRBLOCK* eb);
/**
 * @brief Whether the record's field has the field-tag name `name` (compared
 * without regard to case, trailing blanks ignored).
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag.
 * @param[in]  name   The field-tag name (not NUL-terminated).
 * @param[in]  length Number of characters in @p name (below 0: -3).
 * @param[out] yes    May be null. 1 when the names match, else 0.
 * @param[out] eb     Must not be null (nothing is done otherwise). 0, -3 (a null name
 *                    with a length, a length below 0), -4, -7, -1001, -1002, -1000,
 *                    -1023, or the server's code.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* FLDSAME(int32_t recid, int32_t ftag, const char* name, int16_t length, uint8_t* yes,
                           ERRBLOCK* eb);
/**
 * @brief The field at position `value` (1-based) of the record's definition.
 * @param[in]  recid Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  value Position of the field (1-based).
 * @param[out] ftag  May be null. The field's tag (0 when there is none or on failure).
 * @param[out] type  May be null. The field's data type (0 when there is none or on failure).
 * @return 0; 1 when the remote call failed (outputs 0); 2 (server down) or 3 (no
 *         such server) without a call.
 */
VQ34_API int32_t FLDFT(int32_t recid, int32_t value, int32_t* ftag, int32_t* type);
/** @} */

/**
 * @defgroup vq34_data_recfiles Record files
 * @ingroup vq34_data
 * @brief Loading records from and saving them to files of the server.
 *
 * Record files of the default server (RecordSave(): of the records' server),
 * named relative to its data directory (velquor34d --data DIR); names with
 * "..", absolute names and names through symbolic links are refused (-64),
 * a server without a data directory answers -65.
 *
 * @par Statuses
 * The result is the server's status; -1001/-1002 when the call cannot be
 * made, -1000 or -1023 when it fails; -3 for a null file name.
 *
 * @par Memory
 * Nothing is kept or handed out; the caller's identifier list is sent from a
 * copy and keeps its server indexes.
 * @{
 */
/* ---- Record files ---- */
/**
 * @brief Adds the file's records (database-file format) to the store, all or nothing.
 * @param[in] mode Sent to the server.
 * @param[in] file NUL-terminated file name relative to the data directory.
 * @return 0; -61 (names in use), -64, -65, -66 (a malformed file), -1001, -1002,
 *         -1000, -1023, or the server's status.
 */
VQ34_API int32_t RecLoad(int32_t mode, const char* file);
/**
 * @brief As RecLoad(), with the number of records added or the failing line.
 * @param[in]     mode   Sent to the server.
 * @param[in]     file   NUL-terminated file name relative to the data directory.
 * @param[in,out] value  May be null. Sent along; on success the number of records
 *                       added, for -66 the malformed line.
 * @param[in]     option Sent to the server.
 * @param[in]     flags  Sent to the server.
 * @return As RecLoad().
 */
VQ34_API int32_t RecordLoad(int32_t mode, const char* file, int32_t* value, int32_t option, uint32_t flags);
/**
 * @brief Writes the listed records and their definitions to a file.
 * @param[in]     mode   Sent to the server.
 * @param[in]     file   NUL-terminated file name relative to the data directory.
 * @param[in,out] value  May be null. Sent along; the number of records saved.
 * @param[in]     option Sent to the server.
 * @param[in]     flags  Sent to the server.
 * @param[in]     count  Number of identifiers in @p ids (below 1: -1001).
 * @param[in]     ids    `count` record identifiers, all on one server (-1003 otherwise);
 *                       the first picks the server.
 * @param[in]     w1     Sent along.
 * @param[in]     w2     Sent along.
 * @param[in]     w3     Sent along.
 * @param[in]     w4     Sent along.
 * @return 0; -28 (a record-pointer value names a record not in the list), -64, -65,
 *         -1003, -1001 (also a count below 1 or a null list), -1002, -1000, -1023,
 *         or the server's status.
 */
VQ34_API int32_t RecordSave(int32_t mode, const char* file, int32_t* value, int32_t option, uint32_t flags,
                            int32_t count, int32_t* ids, int32_t w1, int32_t w2, int32_t w3, int32_t w4);
/** @} */

/**
 * @defgroup vq34_data_timeconv Time conversions computed by the default server
 * @ingroup vq34_data
 * @brief Conversions between TS, XTS, USTS, texts and display dates and times,
 * each one remote call on the thread's default server.
 *
 * They return nothing: a failure shows in the outputs as listed and in the
 * thread's last error (-1001/-1002 when the call cannot be made). velquor34d
 * computes them in its own time zone: TMST and XTS texts are
 * "DD-MMM-YYYY HH:MM:SS.T" (22 characters, blank-padded to the field; a
 * shorter field gives status 1), a TS belongs to the server's present
 * cycle, a display date and time is a DATE and TIME of the local calendar
 * (two-digit years 72..99, 00..71), a USTS is Unix seconds and
 * microseconds, and the two-word time of USTS2DSPDT()/DSPDT2USTS() the
 * seconds of the local day and microseconds. Every output may be null.
 *
 * @par Memory
 * Results go to the caller's memory; nothing is kept or handed out.
 * @{
 */
/* ---- Time conversions computed by the default server ---- */
/**
 * @brief TS of a TMST text.
 * @param[in]  text   The text (not NUL-terminated).
 * @param[in]  length Number of characters in @p text.
 * @param[out] ts     The TS (0 first).
 * @param[out] status The server's status; 1 when the call fails.
 */
VQ34_API void ASCII2TMST(const char* text, int16_t length, int32_t* ts, uint8_t* status);
/**
 * @brief TMST text of a TS into the field.
 * @param[in]  ts     The TS.
 * @param[in]  length Size of @p field (below 22: status 1).
 * @param[out] field  Text field, blank-padded (not NUL-terminated).
 * @param[out] status The server's status; 1 when the call fails.
 */
VQ34_API void TMST2ASCII(int32_t ts, int16_t length, char* field, uint8_t* status);
/**
 * @brief XTS of a text.
 * @param[in]  text   The text (not NUL-terminated).
 * @param[in]  length Number of characters in @p text.
 * @param[out] xts    The XTS ((0, 0) first).
 * @param[out] status The server's status; 1 when the call fails.
 */
VQ34_API void ASCII2XTS(const char* text, int16_t length, XTS* xts, uint8_t* status);
/**
 * @brief Text of an XTS into the field.
 * @param[in]  xts    The XTS.
 * @param[in]  length Size of @p field (below 22: status 1).
 * @param[out] field  Text field, blank-padded (not NUL-terminated).
 * @param[out] status The server's status; 1 when the call fails.
 */
VQ34_API void XTS2ASCII(const XTS* xts, int16_t length, char* field, uint8_t* status);
/**
 * @brief XTS of a TS.
 * @param[in]  ts  The TS.
 * @param[out] xts The XTS; (-1, 0) when the call fails.
 */
VQ34_API void TS2XTS(int32_t ts, XTS* xts);
/**
 * @brief Moves the XTS by a delta in tenths.
 * @param[in,out] xts The XTS; untouched on failure (null: nothing is sent).
 * @param[in]     dt  The delta, a DTIM in tenths of a second (|dt| <= 631,151,999).
 */
VQ34_API void XTSPLUSDT(XTS* xts, int32_t dt);
/**
 * @brief DATE and TIME of a TS.
 * @param[in]  ts   The TS.
 * @param[out] date The DATE (0 first).
 * @param[out] time The TIME (0 first).
 */
VQ34_API void TS2DSPDT(int32_t ts, int32_t* date, int32_t* time);
/**
 * @brief DATE and TIME of an XTS.
 * @param[in]  xts  The XTS (null: nothing is sent).
 * @param[out] date The DATE; untouched on failure.
 * @param[out] time The TIME; untouched on failure.
 */
VQ34_API void XTS2DSPDT(const XTS* xts, int32_t* date, int32_t* time);
/**
 * @brief TS of a DATE and TIME.
 * @param[in]  date   The DATE.
 * @param[in]  time   The TIME.
 * @param[out] ts     The TS (0 first).
 * @param[out] status The server's status (0 first); 1 on failure.
 */
VQ34_API void DSPDT2TS(int32_t date, int32_t time, int32_t* ts, uint8_t* status);
/**
 * @brief XTS of a DATE and TIME.
 * @param[in]  date The DATE.
 * @param[in]  time The TIME.
 * @param[out] xts  The XTS; (-1, 0) when the call fails.
 */
VQ34_API void DSPDT2XTS(int32_t date, int32_t time, XTS* xts);
/**
 * @brief DATE and two-word time of a USTS.
 * @param[in]  usts The USTS (null: only the outputs' first values).
 * @param[out] date The DATE (-1 first).
 * @param[out] time Seconds of the local day and microseconds ((0, 0) first).
 */
VQ34_API void USTS2DSPDT(const USTS* usts, int32_t* date, USTS* time);
/**
 * @brief USTS of a DATE and two-word time.
 * @param[in]  date The DATE.
 * @param[in]  time Seconds of the local day and microseconds (null: only (0, 0)
 *                  into @p usts).
 * @param[out] usts The USTS ((0, 0) first).
 */
VQ34_API void DSPDT2USTS(int32_t date, const USTS* time, USTS* usts);
/** @} */
/**
 * @defgroup vq34_data_dbservices Services on the whole database
 * @ingroup vq34_data
 * @brief The server's clock and time-zone offset, save and restore times, the
 * consistency check, snapshots and dumps, capacities, external tasks, the
 * message log, the version, repository defaults and the failover flag
 * (docs/dbservices.md says what velquor34d does for each).
 *
 * Server of a call: the thread's default server; the server of the record
 * identifier for the task calls (ACTEXTSK() ... TASKSTOP()) and the second
 * record of LOGMESS(); the given server index for the DaExt... calls.
 * Calls with an error block preset `eb->code` to 0 and their outputs, and
 * report a server that cannot be used without sending anything: -1002 (not
 * connected) with `arg1` the server index, -1001 (no such server) with `arg1`
 * the record's server index for the record calls and 0 for the others.
 * After a completed call the server's error block replaces the caller's; a
 * failed call leaves -1000 (or -1023: the server does not offer the call)
 * with the RPC status and system error in `arg1` and `arg2`. Record
 * identifiers travel without their server index and come back with it.
 * @{
 */
/**
 * @brief The database time of the default server as a TS.
 * @return The TS; 0 when the default server is not connected or the call fails.
 */
VQ34_API int32_t GETDBTIM(void);
/**
 * @brief The database time of the server with the given index, as a TS.
 * @param[in] server_index The server index (1..1023).
 * @return The TS; 0 when the index names no server, the server is not
 *         connected or the call fails.
 */
VQ34_API int32_t DaExtGetDbTime(int16_t server_index);
/**
 * @brief The database time of the default server as an XTS.
 * @param[out] xts The time; (-1, 0) when it cannot be had.
 */
VQ34_API void GETDBXTIM(XTS* xts);
/**
 * @brief Time of the default server's last database save (SAVESNAP(), DBCHKNSAVE()).
 * @param[out] xts The time; (-1, 0) when the database was never saved or the call fails.
 */
VQ34_API void DBSAVETIME(XTS* xts);
/**
 * @brief Time of the default server's last restore (RESTORSNAP()).
 * @param[out] xts The time; (-1, 0) when nothing was ever restored or the call fails.
 */
VQ34_API void DBRESTORETIME(XTS* xts);
/**
 * @brief The default server's system time offset: seconds its database clock
 * runs ahead of its host's clock.
 * @return The offset; 0 when the call cannot be made or fails.
 */
VQ34_API int32_t GETSYSTIMEOFF(void);
/**
 * @brief The GMT offset (local time minus UTC, in tenths of a second).
 * @param[out]    offset The offset (0 first).
 * @param[in]     mode   0: the default server's, else the configured one
 *                       (`/GMTOFFSET=` of the default server's configuration
 *                       line, 0 when none); 1: the server's only; 2: the
 *                       configured one only, without a call. Others: -3.
 * @param[in,out] eb     0; -71 when the call failed (mode 1); -1001 with `arg1`
 *                       the default server's index when the server cannot be
 *                       used (mode 1) or when there is no server entry at all.
 */
VQ34_API void GETGMTOFFSET(int32_t* offset, int16_t mode, ERRBLOCK* eb);
/**
 * @brief Checks the consistency of the default server's database.
 * @param[in,out] eb 0 when it is consistent; otherwise the server's status of
 *                   the first problem found (velquor34d: -120, `arg1` the
 *                   record, `arg2` the number of problems).
 */
VQ34_API void DBCHK(ERRBLOCK* eb);
/**
 * @brief DBCHK() on the server with the given index.
 * @param[in]     server_index The server index (1..1023).
 * @param[in,out] eb           As DBCHK(); -1001 (`arg1` 0) when the index names
 *                             no server, -1002 (`arg1` the index) when it is not connected.
 */
VQ34_API void DaExtCheckDb(int16_t server_index, ERRBLOCK* eb);
/**
 * @brief Checks the default server's database and, when it is consistent, saves
 * it as a snapshot.
 * @param[in]     name   The snapshot's name (trailing blanks ignored); may be null when @p length is 0.
 * @param[in]     length Its length (negative: -3).
 * @param[out]    a1     velquor34d: records saved (0 first).
 * @param[out]    a2     velquor34d: history values saved (0 first).
 * @param[in,out] eb     The common statuses, the check's status, or the snapshot's (as SAVESNAP()).
 */
VQ34_API void DBCHKNSAVE(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb);
/**
 * @brief Saves the default server's whole database as a named snapshot (a call
 * time-out of an hour).
 * @param[in]     name   The snapshot's name: letters, digits, '.', '_' and '-',
 *                       not starting with '.'; other names are refused by the server.
 * @param[in]     length Its length (negative: -3).
 * @param[out]    a1     velquor34d: records saved (0 first).
 * @param[out]    a2     velquor34d: history values saved (0 first).
 * @param[in,out] eb     The common statuses or the server's (velquor34d: -64 a
 *                       name that leads outside its snapshots, -65 no data directory).
 */
VQ34_API void SAVESNAP(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb);
/**
 * @brief Replaces the default server's whole database with a named snapshot (a
 * call time-out of an hour).
 * @param[in]     name   The snapshot's name (as SAVESNAP()).
 * @param[in]     length Its length (negative: -3).
 * @param[out]    a1     velquor34d: records restored (0 first).
 * @param[out]    a2     velquor34d: history values restored (0 first).
 * @param[in,out] eb     As SAVESNAP(); velquor34d: -121 no such snapshot.
 */
VQ34_API void RESTORSNAP(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb);
/**
 * @brief Dumps the default server's records as a database-file text into a named file.
 * @param[in]     name   The dump's name (as SAVESNAP()).
 * @param[in]     length Its length (negative: -3).
 * @param[out]    a1     velquor34d: records dumped (0 first).
 * @param[out]    a2     velquor34d: bytes written (0 first).
 * @param[in,out] eb     As SAVESNAP().
 */
VQ34_API void SHMDUMP(const char* name, int16_t length, int32_t* a1, int32_t* a2, ERRBLOCK* eb);
/**
 * @brief Changes the number of records the default server's database may hold.
 * @param[in]     count The new capacity (velquor34d: at least the records there are, at most 2,097,151).
 * @param[in,out] eb    The common statuses or the server's (velquor34d: -3, `arg1`
 *                      the count, `arg2` the least or greatest allowed).
 */
VQ34_API void CHGDBRCS(int32_t count, ERRBLOCK* eb);
/**
 * @brief Changes the number of 16-bit words of values the default server's database may hold.
 * @param[in]     count The new capacity (velquor34d: at least the words in use).
 * @param[in,out] eb    As CHGDBRCS().
 */
VQ34_API void CHGDBWDS(int32_t count, ERRBLOCK* eb);
/**
 * @brief CHGDBRCS() on the server with the given index.
 * @param[in]     server_index The server index (1..1023).
 * @param[in]     count        As CHGDBRCS().
 * @param[in,out] eb           As DaExtCheckDb().
 */
VQ34_API void DaExtChangeDbRecords(int16_t server_index, int32_t count, ERRBLOCK* eb);
/**
 * @brief CHGDBWDS() on the server with the given index.
 * @param[in]     server_index The server index (1..1023).
 * @param[in]     count        As CHGDBWDS().
 * @param[in,out] eb           As DaExtCheckDb().
 */
VQ34_API void DaExtChangeDbWords(int16_t server_index, int32_t count, ERRBLOCK* eb);
/**
 * @brief Activates an external task (velquor34d: a record of the definition
 * "ExternalTaskDef"; it only keeps the task's state).
 * @param[in]     recid  The task record.
 * @param[in]     value  The priority to run at (velquor34d: 1..255).
 * @param[out]    result velquor34d: the task's state before (0 idle, 1 active, 2 stopped, 3 killed).
 * @param[in,out] eb     The common statuses or the server's.
 */
VQ34_API void ACTEXTSK(int32_t recid, int16_t value, int16_t* result, ERRBLOCK* eb);
/**
 * @brief Three values that identify an external task's run.
 * @param[in]     recid The task record.
 * @param[out]    a1    velquor34d: the task number (0 never activated).
 * @param[out]    a2    velquor34d: the number of activations.
 * @param[out]    a3    velquor34d: the state (as ACTEXTSK()).
 * @param[in,out] eb    The common statuses or the server's.
 */
VQ34_API void EXTASKID(int32_t recid, int32_t* a1, int32_t* a2, int16_t* a3, ERRBLOCK* eb);
/**
 * @brief The record an external task works on now.
 * @param[in]     recid   The task record.
 * @param[in,out] current In: a record to make the task's current one (0 or
 *                        below: only ask); out: the task's record before.
 * @param[out]    next    velquor34d: the active task of the highest priority (0 none).
 * @param[in,out] eb      The common statuses or the server's. Both identifiers
 *                        carry the server index when positive (also when nothing was sent).
 */
VQ34_API void EXTSKNOW(int32_t recid, int32_t* current, int32_t* next, ERRBLOCK* eb);
/**
 * @brief The priority an external task runs at.
 * @param[in]     recid The task record.
 * @param[out]    value The priority (0 when the task is not active; 0 first).
 * @param[in,out] eb    The common statuses or the server's.
 */
VQ34_API void GTACTPRI(int32_t recid, int16_t* value, ERRBLOCK* eb);
/**
 * @brief Stops an external task.
 * @param[in]     recid The task record.
 * @param[in,out] eb    The common statuses or the server's.
 */
VQ34_API void TASKSTOP(int32_t recid, ERRBLOCK* eb);
/**
 * @brief Kills external tasks of the default server.
 * @param[in] mode  velquor34d: 0 the task @p value names, 1 every task.
 * @param[in] value velquor34d: the task record (mode 0).
 * @return The server's result (velquor34d: the number of tasks killed, or a
 *         negative status); -1 when the call cannot be made or fails.
 */
VQ34_API int32_t TASKKILL(int16_t mode, int32_t value);
/**
 * @brief Stops every active external task of the default server.
 * @param[in] value velquor34d: 0 stop; 1 kill.
 * @return The server's result (velquor34d: the number of tasks stopped or
 *         killed); -1 when the call failed; 2 (not connected) or 3 (no such
 *         server) when it could not be made.
 */
VQ34_API int32_t ALLSTOP(int32_t value);
/**
 * @brief Appends a message to the server's message log.
 * @param[in]     recid        The record whose text field holds the message (0 or
 *                             below: none); when positive, its server index must
 *                             be exactly that of @p server_recid (else -1003, `arg1`
 *                             and `arg2` the two indexes, nothing sent).
 * @param[in]     server_recid The record naming the server (velquor34d: the sender, logged by name).
 * @param[in]     value        velquor34d: the field tag of the message text in @p recid (0: no text).
 * @param[in]     kind         velquor34d: 0 information, 1 warning, 2 error, others a message number.
 * @param[in,out] eb           The common statuses or the server's.
 */
VQ34_API void LOGMESS(int32_t recid, int32_t server_recid, int32_t value, int16_t kind, ERRBLOCK* eb);
/**
 * @brief The default server's version.
 *
 * When the server cannot be used: 0, 0, 0 and an empty text. When the call
 * fails (an older server): 1, 4, 5 and "Tarvok 4.5a or 4.6".
 * @param[out] major    Major number.
 * @param[out] minor    Minor number.
 * @param[out] third    Third part.
 * @param[out] text     The version text (NUL-terminated when it leaves room).
 * @param[in]  capacity Bytes at @p text.
 */
VQ34_API void GETDBVERSION(int32_t* major, int32_t* minor, int32_t* third, char* text, int32_t capacity);
/**
 * @brief The default server's history-repository defaults: three texts
 * (velquor34d: repository name, path, file-set size) decoded straight into the
 * caller's buffers, cut to their capacity (NUL-terminated when they leave room).
 * @param[in]     value velquor34d: 0 the current defaults, 1 the built-in ones.
 * @param[in]     cap1  Capacity of @p buf1 (and so on).
 * @param[out]    buf1  First text.
 * @param[in]     cap2  Capacity of @p buf2.
 * @param[out]    buf2  Second text.
 * @param[in]     cap3  Capacity of @p buf3.
 * @param[out]    buf3  Third text.
 * @param[out]    out   velquor34d: 1 when the defaults were set by SetReposDefaults(), 0 built-in.
 * @param[in,out] eb    0; -1001 when the server cannot be acquired; the server's block.
 * @return The acquire result (2, 3) when the server cannot be used; else 0, or 1 when the call failed.
 */
VQ34_API int32_t GetReposDefaults(int16_t value, int32_t cap1, char* buf1, int32_t cap2, char* buf2, int32_t cap3,
                                  char* buf3, int32_t* out, ERRBLOCK* eb);
/**
 * @brief Sets the default server's history-repository defaults.
 * @param[in]     len1  Length of @p text1 (0..4096; else -3), and so on.
 * @param[in]     text1 First text.
 * @param[in]     len2  Length of @p text2.
 * @param[in]     text2 Second text.
 * @param[in]     len3  Length of @p text3.
 * @param[in]     text3 Third text.
 * @param[in,out] eb    0; -3; -1001 when the server cannot be acquired; the server's block.
 * @return As GetReposDefaults() (1 after -3).
 */
VQ34_API int32_t SetReposDefaults(int32_t len1, const char* text1, int32_t len2, const char* text2, int32_t len3,
                                  const char* text3, ERRBLOCK* eb);
/**
 * @brief Whether the default server runs in a failover cluster.
 * @param[out]    value   1 yes, 0 no.
 * @param[in,out] eb      0; -1001 when the server cannot be acquired; the server's block.
 * @return -1001 when the server cannot be acquired; else 0, or 1 when the call failed.
 */
VQ34_API int32_t IsVQ34InFailoverCluster(int32_t* value, ERRBLOCK* eb);
/** @} */
/**
 * @defgroup vq34_data_text_more Values as text, text as values, several fields as text, record checks and server parameters
 * @ingroup vq34_data
 * @brief DATA2ASCIIDB, DATA2ASCII, ASCII2DATA, MRDBASCII, MDATA2ASCIIDB,
 * MOCCDATA2ASCIIDB, CHK2FREC, CHFLNAME,
 * CHFLINDX, DFORM2DB, TSOFF2DB, DB2TPARM, DB2SIZEP.
 *
 * Each runs as one remote call on one server behind the common frame: the
 * error block's code is set to 0, the server is acquired (-1002 server down,
 * -1001 no such server, `arg1` the server index, nothing sent), and the
 * server's error block comes back into the caller's. Values are given in
 * the caller's layout of their data type (DA_DT_*); a record pointer (-1,
 * -2) inside a value must be on the call's server (-1003, `arg1` the call's
 * server index, `arg2` the value's, nothing sent) and travels without its
 * server index. Towards a server below protocol version 7 an XUST (-17)
 * travels as XTS (-8); the caller's value is not changed.
 * @{
 */
/**
 * @brief Formats a value of any data type with a field's display format.
 * @param[in]  recid  Record identifier; its server index picks the server (0: the thread's default).
 * @param[in]  ftag   Field tag whose display format is applied.
 * @param[in]  type   Data type of @p value.
 * @param[in]  option 1: the text without its leading and trailing blanks (left-aligned); 0: as RDBASCII() shows it.
 * @param[in]  w3     Passed to the server (velquor34d: not used).
 * @param[in]  w4     Passed to the server (velquor34d: not used).
 * @param[in]  value  The value; must not be null.
 * @param[out] text   Text field of @p length characters (not NUL-terminated); must not be null.
 * @param[in]  length Size of @p text, 1 or more.
 * @param[out] count  May be null. Number of characters the value takes (0 first).
 * @param[out] second May be null. The field's native data type.
 * @param[out] eb     Must not be null. 0, -3, -1003, -16 (does not fit), -12 (the value
 *                    cannot be shown in the field), -1001/-1002, -1000, -1023, or the server's code.
 */
VQ34_API void DATA2ASCIIDB(int32_t recid, int32_t ftag, int32_t type, int32_t option, int32_t w3, int32_t w4,
                           const void* value, char* text, int16_t length, int16_t* count, int16_t* second,
                           ERRBLOCK* eb);
/**
 * @brief Formats a value of a data type as a server shows it (no field's format).
 *
 * With @p recid 0 the servers of the thread's search list (else of the
 * table) are offered the request in turn until one completes it; a server
 * that is not connected is passed over (and leaves -1002 with its index in
 * @p eb while the walk goes on).
 * @param[in]  value  The value; must not be null.
 * @param[in]  recid  Record identifier choosing the server, or 0.
 * @param[in]  type   Data type of @p value.
 * @param[in]  option 1: right-aligned in @p length; 0: left-aligned.
 * @param[out] text   Text field of @p length characters (not NUL-terminated), blank-padded.
 * @param[in]  length Size of @p text, 1 or more.
 * @param[out] count  May be null. Number of characters the value takes (0 first).
 * @param[out] eb     Must not be null. As DATA2ASCIIDB().
 */
VQ34_API void DATA2ASCII(const void* value, int32_t recid, int16_t type, uint8_t option, char* text, int16_t length,
                         int16_t* count, ERRBLOCK* eb);
/**
 * @brief Reads a text as a value of a data type on the thread's default server.
 *
 * A record pointer read gets the server's index. For -22..-24 the value's
 * text pointer and length give the room (below 1: -10) and the length becomes
 * the number of characters read; they need protocol version 9 (-21 below).
 * @param[in]  text   The text (not NUL-terminated).
 * @param[in]  length Number of characters in @p text (below 0: -3).
 * @param[in]  type   Data type to read it as.
 * @param[out] value  The value in the caller's layout; untouched on failure.
 * @param[out] eb     Must not be null. 0, -3, -10, -13 (not a value of the type),
 *                    -16, -21, -1001/-1002, -1000, -1023, or the server's code.
 */
VQ34_API void ASCII2DATA(const char* text, int16_t length, int16_t type, void* value, ERRBLOCK* eb);
/**
 * @brief Reads several fields as text, page by page.
 *
 * Each field's text (its display format, as RDBASCII() gives it) is
 * followed by a line feed; the entries go into @p text one after another
 * and the rest is blank-padded. An entry that does not fit waits for the
 * next call: @p cursor is the 0-based entry to go on with and @p more is 1
 * while entries remain. Start with @p more 0 (which sets @p cursor to 0).
 * Every reference must be on one server (-1003, `arg1` the first's server
 * index, `arg2` the other's).
 * @param[in]     count  Number of references, 1 or more.
 * @param[in]     refs   Record and field of each entry.
 * @param[in,out] cursor Must not be null or negative (-10).
 * @param[in,out] more   Must not be null (-10).
 * @param[out]    done   May be null. Entries put into @p text by this call.
 * @param[out]    text   Text field of @p length characters.
 * @param[in]     length Size of @p text, 1 or more.
 * @param[out]    ebs    @p count error blocks: each entry's status (zeroed first).
 * @param[out]    eb     Must not be null. 0, -3, -10, -16 (the next entry alone does not fit),
 *                       -1003, -1001/-1002, -1000, -1023, or the server's code.
 */
VQ34_API void MRDBASCII(int16_t count, const DA_RECID_PAIR* refs, int32_t* cursor, int32_t* more, int16_t* done,
                        char* text, int16_t length, ERRBLOCK* ebs, ERRBLOCK* eb);
/**
 * @brief Checks many values against a field's display format at once.
 *
 * Per entry velquor34d formats the value as DATA2ASCIIDB() would and gives
 * the number of characters its text takes (@p counts) and its status
 * (@p ebs: -16 when the text is wider than @p width); the texts themselves
 * are not returned. It handles at most 256 entries per call: @p cursor
 * (1-based) is the entry to go on with and @p more is 1 while entries remain.
 * The call's block is the first failing entry's (-71 first, kept for a
 * server that does not fill it).
 * @param[in]     recid  Record identifier; its server index picks the server.
 * @param[in]     count  Number of entries, 1 or more.
 * @param[in]     ftag   Field tag whose display format is applied.
 * @param[in]     types  Data type of each entry.
 * @param[in]     values Address of each entry's value.
 * @param[in,out] cursor May be null when @p more is null or 0; else must be 1 or more (-10).
 * @param[in,out] more   May be null (taken as 0: from the first entry).
 * @param[out]    counts Characters of each entry's text (0 for a failed entry).
 * @param[in]     width  Widest text allowed.
 * @param[out]    ebs    @p count error blocks.
 * @param[out]    eb     Must not be null. 0, -3, -10, -1003, -1001/-1002, -1000, -1023, or an entry's code.
 */
VQ34_API void MDATA2ASCIIDB(int32_t recid, int16_t count, int32_t ftag, const int16_t* types, void* const* values,
                            int32_t* cursor, int32_t* more, int16_t* counts, int32_t width, ERRBLOCK* ebs,
                            ERRBLOCK* eb);
/**
 * @brief MDATA2ASCIIDB() for consecutive occurrences of a repeated field.
 *
 * Entry k stands for occurrence @p first + k of the field, which must
 * exist (-24, `arg2` the occurrence); with @p option 1 the counts leave out
 * the blanks around each text.
 * @param[in]     recid  As MDATA2ASCIIDB().
 * @param[in]     count  As MDATA2ASCIIDB().
 * @param[in]     ftag   As MDATA2ASCIIDB().
 * @param[in]     first  Occurrence of the first entry (1-based).
 * @param[in]     types  As MDATA2ASCIIDB().
 * @param[in]     values As MDATA2ASCIIDB().
 * @param[in,out] cursor As MDATA2ASCIIDB().
 * @param[in,out] more   As MDATA2ASCIIDB().
 * @param[out]    counts As MDATA2ASCIIDB().
 * @param[in]     width  As MDATA2ASCIIDB().
 * @param[in]     option 1: counts without the blanks around the text.
 * @param[out]    ebs    As MDATA2ASCIIDB().
 * @param[out]    eb     As MDATA2ASCIIDB(); the server's error block is copied to it.
 */
VQ34_API void MOCCDATA2ASCIIDB(int32_t recid, int16_t count, int32_t ftag, int16_t first, const int16_t* types,
                               void* const* values, int32_t* cursor, int32_t* more, int16_t* counts, int32_t width,
                               int32_t option, ERRBLOCK* ebs, ERRBLOCK* eb);
/**
 * @brief Checks that two field tags belong to a record.
 * @param[in]  ftag1 Field tag.
 * @param[in]  ftag2 Field tag.
 * @param[in]  recid Record identifier; the frame runs on it.
 * @param[out] eb    May be null. 0, -4, -7 (`arg2` the first tag the record lacks), -1001/-1002, -1000, -1023.
 * @return The error block's code.
 */
VQ34_API int32_t CHK2FREC(int32_t ftag1, int32_t ftag2, int32_t recid, ERRBLOCK* eb);
/**
 * @brief Finds the records whose record pointers name a record, one per call.
 *
 * velquor34d answers the lowest record above @p recid (0: from the start)
 * that holds a record-pointer value naming @p second, or 0 when there is
 * none; call again with the answer to go on.
 * @param[in]  recid  Record to start after; its server index picks the server.
 * @param[in]  second The record named; on another server: -1003 (`arg1` @p recid's server
 *                    index as written, `arg2` @p second's) and nothing sent nor stored.
 * @param[out] out    The answer, with the server index (on every path but -1003 a value
 *                    above 0 behind it gets the call's server index).
 * @param[out] eb     Must not be null. 0, -4 (@p second does not exist), -1003, -1001/-1002, -1000, -1023.
 */
VQ34_API void CHFLNAME(int32_t recid, int32_t second, int32_t* out, ERRBLOCK* eb);
/**
 * @brief Sets the occurrence count of one repeat area of a record.
 *
 * New occurrences are blank at the end; a smaller count removes
 * occurrences from the end.
 * @param[in]  recid Record identifier.
 * @param[in]  area  The repeat area, 1-based in the order of the definition (FIELDDEFNINFO()'s area word).
 * @param[in]  count The new count, 0 to 32767.
 * @param[out] eb    0, -3 (count below 0), -4, -25 (no such area, `arg2` @p area),
 *                   -31 (count too large), -60, -1001/-1002, -1000, -1023.
 * @return @p eb.
 */
VQ34_API ERRBLOCK* CHFLINDX(int32_t recid, int16_t area, int16_t count, ERRBLOCK* eb);
/**
 * @brief Sets the date format of the thread's default server (0..5, the date formats of the time conversions).
 * @param[in]  value The date format (else -3).
 * @param[out] eb    0, -3, -1001/-1002, -1000, -1023.
 */
VQ34_API void DFORM2DB(int32_t value, ERRBLOCK* eb);
/**
 * @brief Sets the time-stamp offset of the thread's default server, in minutes (-1440..1440).
 * @param[in]  value The offset (else -3).
 * @param[out] eb    0, -3, -1001/-1002, -1000, -1023.
 */
VQ34_API void TSOFF2DB(int32_t value, ERRBLOCK* eb);
/**
 * @brief Reads the date format and the time-stamp offset of the thread's default server.
 *
 * Both outputs are written only when the call succeeds; a failure shows in
 * the thread's last error.
 * @param[out] a May be null. The date format (DFORM2DB()).
 * @param[out] b May be null. The time-stamp offset in minutes (TSOFF2DB()).
 */
VQ34_API void DB2TPARM(int32_t* a, int32_t* b);
/**
 * @brief Reads eleven size figures of the thread's default server's database.
 *
 * velquor34d: largest record identifier possible, records, largest
 * identifier in use, definition records, field-tag names, longest short
 * name, longest long name, most occurrences, longest text, unusable records,
 * free identifiers. Written only when the call succeeds.
 * @param[out] sizes Eleven 32-bit values; may be null.
 */
VQ34_API void DB2SIZEP(int32_t* sizes);
/** @} */
/* VQ34_DATA_END */

/**
 * @defgroup vq34_data_lists Record walks, lists and folders
 * @ingroup vq34_data
 * @brief Walks through the records of a server (by name, by number, of a
 * definition, with a field, referring to a record, in a folder), lists of
 * records with their names, folders, counts, sorting and audit times.
 *
 * A walk takes a cursor: the identifier to go on after (0 to begin). The
 * call replaces it with the identifier found, with the server index of the
 * server asked; 0 (or -1 where stated) ends the walk or tells a failure
 * (the thread's last error says which). A list call fills the caller's
 * arrays in parallel (identifiers with the server index, one flag byte each
 * - 1 definition record, 2 unusable, 4 filed in a folder, 8 linked into a
 * folder -, blank-padded names of 24 bytes, or 256 in the `_LNAME` forms,
 * and the names' lengths) and the count; its cursor comes back as the place
 * to go on from (0: the list is complete, -1: refused or failed). A walk in
 * name order goes on at the name where the last page ended, even when that
 * record has been deleted or renamed meanwhile: a record that exists
 * throughout a walk is listed exactly once. docs/lists.md describes the
 * selectors velquor34d understands.
 *
 * @par Memory
 * Results go to the caller's arrays; a list call fills at most its maximum
 * count (1..1000), GETRECSBYINDEX() at most 1000 entries.
 * @{
 */
/** @brief One selection criterion of GETRECORDLIST() (40 bytes): `op` 1 the
 * record's name matches `pattern`, 2 the text of field `ftag` matches it, 3
 * the record has field `ftag`. Patterns take `*` and `?`, up to 24
 * characters (NUL-terminated when shorter). At most 64 criteria. */
typedef struct DA_SELECTION {
    int32_t ftag;                 /**< Field tag (ops 2 and 3). */
    int16_t op;                   /**< 1, 2 or 3. */
    int16_t reserved;             /**< 0. */
    char pattern[24];             /**< Name or value pattern. */
    struct DA_SELECTION* next;    /**< Next criterion, null at the end. */
} DA_SELECTION;

/**
 * @brief Next record in name order.
 * @param[in,out] cursor Record to go on after (0: the first); a negative
 *                       cursor is left alone. Gets the record found, 0 after
 *                       the last, -1 on failure.
 */
VQ34_API void NXTALPID(int32_t* cursor);
/**
 * @brief Next record in number order.
 * @param[in,out] cursor As NXTALPID(); a negative cursor becomes -1.
 */
VQ34_API void NXTLOCID(int32_t* cursor);
/**
 * @brief Next record made from a definition record, in number order.
 * @param[in]     selector   0 every such record, 1 usable ones only, 2 unusable ones only.
 * @param[in]     definition The definition record (below 1: the cursor becomes 0).
 * @param[in,out] cursor     Record to go on after; gets the next, 0 at the end or on failure.
 */
VQ34_API void NXTDFREC(int32_t selector, int32_t definition, int32_t* cursor);
/** @brief As NXTDFREC(), backwards (cursor 0: from the last). */
VQ34_API void LSTDFREC(int32_t selector, int32_t definition, int32_t* cursor);
/**
 * @brief Next record number that no record uses.
 * @param[in]     selector Highest number to consider (0: all).
 * @param[in,out] cursor   Number to go on after; gets the free number, 0 when none or on failure.
 */
VQ34_API void NXTFREE(int32_t selector, int32_t* cursor);
/** @brief As NXTFREE(), backwards; the selector is the lowest number to consider. */
VQ34_API void LSTFREE(int32_t selector, int32_t* cursor);
/**
 * @brief Next definition record that has a field.
 * @param[in]     sel1   The field tag.
 * @param[in]     sel2   Not used by velquor34d.
 * @param[in,out] cursor Record to go on after; gets the next, 0 at the end or on failure.
 */
VQ34_API void NXTFTDEF(int32_t sel1, int32_t sel2, int32_t* cursor);
/** @brief As NXTFTDEF(), backwards. */
VQ34_API void LSTFTDEF(int32_t sel1, int32_t sel2, int32_t* cursor);
/** @brief As NXTFTDEF() among records that are not definitions; `sel2` a
 * definition record to keep to (0: any). */
VQ34_API void NXTFTREC(int32_t sel1, int32_t sel2, int32_t* cursor);
/** @brief As NXTFTREC(), backwards. */
VQ34_API void LSTFTREC(int32_t sel1, int32_t sel2, int32_t* cursor);
/**
 * @brief Next record with a record-pointer value naming a record.
 * @param[in]     record   The record referred to (0 or below: nothing happens).
 * @param[in]     selector A field tag to keep to (0: any field).
 * @param[in,out] cursor   Record to go on after (one on another server: nothing
 *                         happens); gets the next, 0 at the end or on failure.
 * @param[out]    extra    The field tag of the referring field (may be null).
 */
VQ34_API void NXTREFER(int32_t record, int32_t selector, int32_t* cursor, int32_t* extra);
/**
 * @brief Next record in a folder, in number order.
 * @param[in]     selector 0 records filed or linked there, 1 filed only, 2 linked only.
 * @param[in]     folder   The folder (0 or ROOTFOLDER(): the root folder).
 * @param[in,out] cursor   Record to go on after; gets the next, 0 at the end,
 *                         -1 on failure or when folder and cursor name different servers.
 */
VQ34_API void NXTFOLDER(int32_t selector, int32_t folder, int32_t* cursor);
/**
 * @brief Next field of a record.
 * @param[in]     record The record.
 * @param[in,out] ftag   Field tag to go on after (0: the first); gets the next, 0 after the last or on failure.
 */
VQ34_API void NXTFLDFT(int32_t record, int32_t* ftag);
/**
 * @brief A page of records with their names.
 * @param[in,out] cursor  Where to go on (0: the start); gets the place to go on from.
 * @param[in]     related A definition record to keep to (0: any).
 * @param[in]     sel1    0 name order, 1 number order.
 * @param[in]     text    Name pattern (`*`, `?`; empty: any), @p length bytes.
 * @param[in]     length  Its length.
 * @param[in]     sel2    Maximum count, 1..1000 (the size of the caller's arrays).
 * @param[in]     sel3    0 all, 1 usable only, 2 unusable only.
 * @param[in]     sel4    Flag bits every record must have (0: none).
 * @param[out]    ids, flags, names, name_lengths The entries (any may be null).
 * @param[out]    count   Number of entries (0 first).
 */
VQ34_API void GETRECLIST(int32_t* cursor, int32_t related, int32_t sel1, const char* text, int32_t length,
                         int32_t sel2, int32_t sel3, int32_t sel4, int32_t* ids, uint8_t* flags, char* names,
                         int16_t* name_lengths, int32_t* count);
/** @brief GETRECLIST() with 256-byte names (the long name, else the short). */
VQ34_API void GETRECLIST_LNAME(int32_t* cursor, int32_t related, int32_t sel1, const char* text, int32_t length,
                               int32_t sel2, int32_t sel3, int32_t sel4, int32_t* ids, uint8_t* flags, char* names,
                               int16_t* name_lengths, int32_t* count);
/**
 * @brief A page of a list of one kind.
 * @param[in]     kind     0 all records by name, 1 all by number, 2 records of
 *                         definition @p related by name, 7 the same by number, 3
 *                         the contents of folder @p related by name, 4 records
 *                         referring to @p related by number, 5 definition records
 *                         by name, 6 records that are not definitions by number.
 * @param[in]     related  The record of kinds 2, 3, 4 and 7.
 * @param[in]     sel1     Maximum count, 1..1000.
 * @param[in]     sel2     0 all, 1 usable only, 2 unusable only.
 * @param[in]     sel3     Flag bits every record must have.
 * @param[in]     criteria Further criteria (null: none).
 * @param[in]     sel4     Not used by velquor34d.
 * @param[in,out] cursor   As GETRECLIST().
 * @param[out]    ids, flags, names, name_lengths, count As GETRECLIST().
 */
VQ34_API void GETRECORDLIST(int32_t kind, int32_t related, int32_t sel1, int32_t sel2, int32_t sel3,
                            const DA_SELECTION* criteria, int32_t sel4, int32_t* cursor, int32_t* ids,
                            uint8_t* flags, char* names, int16_t* name_lengths, int32_t* count);
/** @brief GETRECORDLIST() with 256-byte names. */
VQ34_API void GETRECORDLIST_LNAME(int32_t kind, int32_t related, int32_t sel1, int32_t sel2, int32_t sel3,
                                  const DA_SELECTION* criteria, int32_t sel4, int32_t* cursor, int32_t* ids,
                                  uint8_t* flags, char* names, int16_t* name_lengths, int32_t* count);
/** @brief GETRECORDLIST() of the records changed at or after @p audit_time
 * (seconds since 1970, as GetRecordLastAuditTime(); 0: any). */
VQ34_API void GETRECORDLISTAUDITTIME(int32_t kind, int32_t related, int32_t sel1, int32_t sel2, int32_t sel3,
                                     const DA_SELECTION* criteria, int32_t sel4, int32_t audit_time,
                                     int32_t* cursor, int32_t* ids, uint8_t* flags, char* names,
                                     int16_t* name_lengths, int32_t* count);
/** @brief GETRECORDLISTAUDITTIME() with 256-byte names. */
VQ34_API void GETRECORDLISTAUDITTIME_LNAME(int32_t kind, int32_t related, int32_t sel1, int32_t sel2, int32_t sel3,
                                           const DA_SELECTION* criteria, int32_t sel4, int32_t audit_time,
                                           int32_t* cursor, int32_t* ids, uint8_t* flags, char* names,
                                           int16_t* name_lengths, int32_t* count);
/**
 * @brief The records of a definition record, or the contents of a folder,
 * whose names match a pattern, in name order.
 * @param[in]  index_record The definition or folder (negative: `code` stays -3).
 * @param[in]  text, length Name pattern (empty: any).
 * @param[out] ids, flags, names, name_lengths, count As GETRECLIST(); at most 1000 entries.
 * @param[out] extra        Number of records that match in all.
 * @param[out] eb           -3 first; 0, -2 (more match than were given), -4, or
 *                          -1001/-1002 (`arg1` the server index), -1000.
 */
VQ34_API void GETRECSBYINDEX(int32_t index_record, const char* text, int32_t length, int32_t* ids, uint8_t* flags,
                             char* names, int16_t* name_lengths, int32_t* count, int32_t* extra, ERRBLOCK* eb);
/** @brief GETRECSBYINDEX() with 256-byte names. */
VQ34_API void GETRECSBYINDEX_LNAME(int32_t index_record, const char* text, int32_t length, int32_t* ids,
                                   uint8_t* flags, char* names, int16_t* name_lengths, int32_t* count,
                                   int32_t* extra, ERRBLOCK* eb);
/**
 * @brief File records into a folder (out of the folder they were in).
 * @param[in]     folder The folder record (ROOTFOLDER(): back to the root).
 * @param[in,out] ids    The records; all on the folder's server (sent without
 *                       their index, given it back).
 * @param[in]     count  Their number.
 * @param[out]    result Number of records done (0 first).
 * @param[out]    eb     0; -1003 (`arg1` the folder's server index, `arg2` the
 *                       entry's), -4, -91 (not in that folder), -92 (a folder
 *                       would lie inside itself), -3, -1001/-1002, -1000.
 */
VQ34_API void FOLDERIN(int32_t folder, int32_t* ids, int16_t count, int16_t* result, ERRBLOCK* eb);
/** @brief Take records out of a folder (back to the root folder); as FOLDERIN(). */
VQ34_API void FOLDEROUT(int32_t folder, int32_t* ids, int16_t count, int16_t* result, ERRBLOCK* eb);
/** @brief Link records into a further folder; as FOLDERIN(). */
VQ34_API void FOLDERLINK(int32_t folder, int32_t* ids, int16_t count, int16_t* result, ERRBLOCK* eb);
/** @brief Remove links of records from a folder; as FOLDERIN(). */
VQ34_API void FOLDERUNLINK(int32_t folder, int32_t* ids, int16_t count, int16_t* result, ERRBLOCK* eb);
/** @brief The root folder of the default server, with its index; 0 on failure. */
VQ34_API int32_t ROOTFOLDER(void);
/** @brief The definition record of a record (without server index); 0 on failure. */
VQ34_API int32_t GETRECTYPE(int32_t record);
/** @brief Non-zero when @p record is made from @p type_record; 0 when not, when
 * the two are on different servers or the call fails. */
VQ34_API int32_t RECTYPEOK(int32_t record, int32_t type_record);
/**
 * @brief Number of records made from a definition record.
 * @param[in]  definition The definition record.
 * @param[out] count      The number (0 first).
 * @param[out] eb         0, -4, -6, -1001/-1002, -1000.
 */
VQ34_API void GETDEFINEDRECCNT(int32_t definition, int32_t* count, ERRBLOCK* eb);
/** @brief Number of records that are not definitions (@p a) and of definition
 * records (@p b) on the default server; both 0 on failure. */
VQ34_API void GETPOINTCOUNT(int32_t* a, int32_t* b);
/**
 * @brief Sorts records on their server.
 * @param[in,out] records  The records, all on one server (else nothing happens).
 * @param[out]    sorted   The sorted records (as many as @p records).
 * @param[in]     selector 0 by name, 1 by number, 2 by definition, then name;
 *                         records that do not exist go last.
 * @param[in]     count    Their number (below 1: nothing happens).
 */
VQ34_API void RECSV_SORT(int32_t* records, int32_t* sorted, int32_t selector, int32_t count);
/** @brief Time of a record's last change in seconds since 1970 (UTC); 0 when
 * it has none or the call cannot be made or fails. */
VQ34_API int32_t GetRecordLastAuditTime(int32_t record);
/** @} */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_DATA_H */
