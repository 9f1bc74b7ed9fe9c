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
/* ---- Text of one field ----
   All take the common frame: `eb->code` 0 first; -1002 (server down) or
   -1001 (no such server) with arg1 = the server index and nothing sent;
   otherwise the server's error block. Text fields are a pointer and a
   16-bit length, never NUL-terminated; exactly the bytes that the reply
   carries are copied (at most the length), and *count gets the number of
   characters the value takes. velquor34d formats with each field's display
   format (docs/database-file.md) and pads the text with blanks; a value
   that does not fit the length is refused (-16). A null text or a length
   below 1 gives -3 without a call. No memory is kept. */
/* The field's value as text. */
VQ34_API void RDBASCII(int32_t recid, int32_t ftag, char* text, int16_t length, int16_t* count, ERRBLOCK* eb);
/* Writes the field from a text read with its display format; option 0
   keeps the value's status words, 1 clears them. An unusable record gives
   -60, a text that is not a value of the field -13. */
VQ34_API void WDBASCII(int32_t recid, int32_t ftag, const char* text, int16_t length, uint8_t option, ERRBLOCK* eb);
/* RDBASCII with an option byte: 1 removes the blanks around the text
   before it is placed (left-aligned) in the field. */
VQ34_API void NLDBASCII(int32_t recid, int32_t ftag, uint8_t option, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb);
/* A 32-bit integer, a real or a double formatted as the field shows its
   values (nothing is stored). */
VQ34_API void I2ASCIIDB(int32_t recid, int32_t ftag, int32_t value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb);
VQ34_API void R2ASCIIDB(int32_t recid, int32_t ftag, float value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb);
VQ34_API void D2ASCIIDB(int32_t recid, int32_t ftag, double value, char* text, int16_t length, int16_t* count,
                        ERRBLOCK* eb);
/* A text read with the field's display format as a 32-bit integer into
   *value (nothing is stored; *value unchanged on failure). */
VQ34_API void ASCIIDB2I(int32_t recid, int32_t ftag, const char* text, int16_t length, int32_t* value, ERRBLOCK* eb);

/* ---- Record lifecycle and definitions ----
   Two records in one call (CREATEREC, CREATERECORD, COPYREC, COPYRECORD):
   the first chooses the server (the default for index 0); a second that
   names another server gives -1003 with arg1 = the first's index as written
   and arg2 = the second's, and nothing is sent. Names are 1 to 24
   characters without blanks, quotes, '#' or '=' (-63); a name in use gives
   -61 with arg1 the record that has it. A record identifier 0 lets the
   server choose the lowest free one. The server's statuses: -4 no record,
   -6 not a definition record, -30 identifier in use, -60 unusable record,
   -62 record in use (arg2: a record that uses it). -1001/-1002 with the
   server index when the call cannot be made. */
/* Creates a record of a definition (DefinitionDef: an empty definition). */
VQ34_API void CREATEREC(int32_t recid, int32_t defid, const char* name, int16_t length, ERRBLOCK* eb);
/* CREATEREC with two further values (not used by velquor34d). */
VQ34_API ERRBLOCK* CREATERECORD(int32_t recid, int32_t defid, int32_t v1, int32_t v2, const char* name,
                                int16_t length, ERRBLOCK* eb);
/* Copies a record with its values, status words and repeat areas under a new name. */
VQ34_API ERRBLOCK* COPYREC(int32_t recid, int32_t source, int32_t v1, const char* name, int16_t length,
                           ERRBLOCK* eb);
VQ34_API ERRBLOCK* COPYRECORD(int32_t recid, int32_t source, int32_t v1, int32_t v2, int32_t v3, const char* name,
                              int16_t length, ERRBLOCK* eb);
/* Deletes a record; refused (-62) for a definition with instances and for a
   record that a record-pointer value names. */
VQ34_API ERRBLOCK* DELETREC(int32_t recid, ERRBLOCK* eb);
/* Makes a record usable / unusable (an unusable record refuses value reads
   and writes with -60). */
VQ34_API ERRBLOCK* MAKUSABL(int32_t recid, ERRBLOCK* eb);
VQ34_API ERRBLOCK* MAKUNUSA(int32_t recid, ERRBLOCK* eb);
/* 0 when no record has the identifier; -30 when one has. */
VQ34_API ERRBLOCK* CHKFREE(int32_t recid, ERRBLOCK* eb);
/* The field tag belongs to the record / to the definition record (-7 otherwise). */
VQ34_API ERRBLOCK* CHKFTREC(int32_t ftag, int32_t recid, ERRBLOCK* eb);
VQ34_API ERRBLOCK* CHKFTDEF(int32_t ftag, int32_t defid, ERRBLOCK* eb);
/* Yes/no answers (non-zero: yes); 0 when the call cannot be made or fails:
   the record exists, its identifier is free, it is usable, it is a
   definition record. */
VQ34_API uint8_t VALIDREC(int32_t recid);
VQ34_API uint8_t VALIDFRE(int32_t recid);
VQ34_API uint8_t VALIDUSA(int32_t recid);
VQ34_API uint8_t VALIDDEF(int32_t recid);
/* The field tag belongs to the record / to the definition record. */
VQ34_API uint8_t VALFTREC(int32_t ftag, int32_t recid);
VQ34_API uint8_t VALFTDEF(int32_t ftag, int32_t defid);
/* The record is an instance of the definition; 0 when the two server
   indexes differ (compared as written, 0 included). */
VQ34_API uint8_t VALDFREC(int32_t recid, int32_t defid);
/* The name size that a definition record defines (24); 0 on failure. */
VQ34_API int16_t NAMSZDEF(int32_t defid);
/* A field number that no field tag of the default server uses; 0 on failure. */
VQ34_API int32_t NEWFLDNUM(void);
/* Table look-up: *y becomes the value of the repeated field `fty` at *x in
   the table of repeated field `ftx` (ascending), by linear interpolation,
   the end values outside the table; -68 for an empty table. Both values are
   replaced by the answer's. */
VQ34_API void TABLOOKUP(float* x, int32_t recid, int32_t ftx, int32_t fty, float* y, ERRBLOCK* eb);
/* The field-definition record (120 bytes at `definition`): words 0..4 record
   identifiers (the record, its definition record; the others 0), each above
   0 given the server index whatever the outcome; word 5 the field tag, 6
   the native type, 7 the occurrence count, 8 the text capacity; short 0 the
   type, 1 the repeat area (1-based, 0 none), 2 history kept, 3 the display
   format (0 none, 1 fixed point, 2 whole number, 3 time of day, 4 date),
   4 its width, 5 its decimals or date format. *value gets the occurrence
   count. */
VQ34_API void FIELDDEFNINFO(int32_t recid, int32_t ftag, int32_t option, void* definition, int16_t* value,
                            ERRBLOCK* eb);
/* Native data types of the fields of `count` record/field pairs, which must
   be on one server (else ebs[0] gets -1003 with arg1 the first pair's index
   and arg2 the other, and nothing is sent). Every entry gets its own error
   block (-4, -7, or -1001/-1002 with the server index when the call cannot
   be made). Result 0, or the code of a failed call. */
VQ34_API int32_t GETDATATYPES(int32_t count, const DA_RECID_PAIR* pairs, int16_t* types, ERRBLOCK* ebs);
/* FIELDDEFNINFO for `count` pairs on one server: `definitions` holds count
   records of 120 bytes, `shorts` and `ebs` one entry per pair (`values`,
   one per pair, are sent along). Pairs on several servers: every block
   -1003; an entry the server does not fill keeps -71. Nothing for a count
   below 1. */
VQ34_API void MFIELDDEFNINFO(int32_t count, const DA_RECID_PAIR* pairs, const int32_t* values, void* definitions,
                             int16_t* shorts, ERRBLOCK* ebs);
/* Field information: data type, occurrence count, text capacity; repeated,
   keeps history, has a display format, is a text type (1 yes, 0 no). Any
   output may be null. */
VQ34_API ERRBLOCK* FLDINFO(int32_t recid, int32_t ftag, int16_t* type, int16_t* occurrences, int16_t* capacity,
                           uint8_t* repeated, uint8_t* history, uint8_t* formatted, uint8_t* text, ERRBLOCK* eb);
VQ34_API ERRBLOCK* FIELDINFO(int32_t recid, int32_t ftag, int16_t* type, int16_t* occurrences, int16_t* capacity,
                             uint8_t* repeated, uint8_t* history, uint8_t* formatted, uint8_t* text, ERRBLOCK* eb);
/* The server's answer: 1 when both records are instances of one definition,
   0 when not; -2 when the two records' server indexes differ (as written)
   or the call cannot be made or fails. v1 and v2 are sent along. */
VQ34_API int32_t CHKCONDS(int32_t recid, int32_t other, int32_t v1, int32_t v2);
/* *yes = 1 when the field's value has never been set (no time of change,
   status words 0), else 0. */
VQ34_API ERRBLOCK* FLDDEFLT(int32_t recid, int32_t ftag, uint8_t* yes, ERRBLOCK* eb);
/* *yes = 1 when the record's field has the field-tag name `name` (compared
   without regard to case, trailing blanks ignored), else 0. */
VQ34_API ERRBLOCK* FLDSAME(int32_t recid, int32_t ftag, const char* name, int16_t length, uint8_t* yes,
                           ERRBLOCK* eb);
/* The field at position `value` (1-based) of the record's definition: its
   tag into *ftag and its data type into *type (both 0 when there is none).
   Result 0; 1 when the remote call failed (outputs 0); 2 (server down) or
   3 (no such server) without a call. */
VQ34_API int32_t FLDFT(int32_t recid, int32_t value, int32_t* ftag, int32_t* type);
/* Record files of the default server (RecordSave: of the records' server),
   named relative to its data directory (velquor34d --data DIR); names with
   "..", absolute names and names through symbolic links are refused (-64),
   a server without a data directory answers -65. RecLoad and RecordLoad add
   the file's records (database-file format) to the store, all or nothing:
   a malformed file gives -66 and *value its line; names in use -61. On
   success *value gets the number of records added. RecordSave writes the
   listed records and their definitions (*value: the number saved); a
   record-pointer value naming a record not in the list gives -28. Result:
   the server's status; -1001/-1002 when the call cannot be made (RecordSave:
   -1001 for a count below 1, -1003 for records on two servers), -1000 or
   -1023 when it fails. */
VQ34_API int32_t RecLoad(int32_t mode, const char* file);
VQ34_API int32_t RecordLoad(int32_t mode, const char* file, int32_t* value, int32_t option, uint32_t flags);
VQ34_API int32_t RecordSave(int32_t mode, const char* file, int32_t* value, int32_t option, uint32_t flags,
                            int32_t count, int32_t* ids, int32_t w1, int32_t w2, int32_t w3, int32_t w4);

/* ---- Time conversions computed by the default server ----
   They return nothing: a failure shows in the outputs as listed and in the
   thread's last error (-1001/-1002 when the call cannot be made). velquor34d
   computes them in its own time zone: TMST and XTS texts are
   "DD-MMM-YYYY HH:MM:SS.T" (22 characters, blank-padded to the field; a
   shorter field gives status 1), a TS belongs to the server's present
   cycle, a display date and time is a DATE and TIME of the local calendar
   (two-digit years 72..99, 00..71), a USTS is Unix seconds and
   microseconds, and the two-word time of USTS2DSPDT/DSPDT2USTS the seconds
   of the local day and microseconds. */
/* TS of a TMST text (TS 0 first; status 1 when the call fails). */
VQ34_API void ASCII2TMST(const char* text, int16_t length, int32_t* ts, uint8_t* status);
/* TMST text of a TS into the field (status 1 when the call fails). */
VQ34_API void TMST2ASCII(int32_t ts, int16_t length, char* field, uint8_t* status);
/* XTS of a text ((0, 0) first; status 1 when the call fails). */
VQ34_API void ASCII2XTS(const char* text, int16_t length, XTS* xts, uint8_t* status);
VQ34_API void XTS2ASCII(const XTS* xts, int16_t length, char* field, uint8_t* status);
/* XTS of a TS; (-1, 0) when the call fails. */
VQ34_API void TS2XTS(int32_t ts, XTS* xts);
/* Moves the XTS by a delta in tenths (|dt| <= 631,151,999); untouched on failure. */
VQ34_API void XTSPLUSDT(XTS* xts, int32_t dt);
/* DATE and TIME of a TS (both 0 first) / of an XTS (untouched on failure). */
VQ34_API void TS2DSPDT(int32_t ts, int32_t* date, int32_t* time);
VQ34_API void XTS2DSPDT(const XTS* xts, int32_t* date, int32_t* time);
/* TS of a DATE and TIME (TS and status 0 first; status 1 on failure). */
VQ34_API void DSPDT2TS(int32_t date, int32_t time, int32_t* ts, uint8_t* status);
/* XTS of a DATE and TIME; (-1, 0) when the call fails. */
VQ34_API void DSPDT2XTS(int32_t date, int32_t time, XTS* xts);
/* DATE and two-word time of a USTS (DATE -1 and time (0, 0) first). */
VQ34_API void USTS2DSPDT(const USTS* usts, int32_t* date, USTS* time);
/* USTS of a DATE and two-word time ((0, 0) first). */
VQ34_API void DSPDT2USTS(int32_t date, const USTS* time, USTS* usts);
/** @} */
/* VQ34_DATA_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_DATA_H */
