/*
 * velquor34/data.h - Field values, occurrences and names.
 * Part of the public interface; include velquor34_api.h, which includes every part.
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
/* ---- Field values ---- */
/* Record identifier and field tag (the layout of data type -2), as the
   multi-record calls take them. */
typedef struct DA_RECID_PAIR {
    int32_t recid;
    int32_t ftag;
} DA_RECID_PAIR;

/* Reads `count` fields of one record into the value buffer `values`, value i
   in data type types[i] (DA_DT_*), packed by the value-buffer rule; *done gets
   the number read. Record-pointer values come back with the server index;
   variable-text values (-22..-24) need `text`/`length` set beforehand. */
VQ34_API void RDBVALS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* values,
                      int16_t* done, ERRBLOCK* eb);
/* Writes `count` fields of one record from a value buffer; record-pointer
   values must name records on the record's server (-1003 otherwise). The
   buffer is given back as it was. A count below 1 does nothing. */
VQ34_API void WDBVALS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* values,
                      int16_t* done, ERRBLOCK* eb);
/* Reads `count` fields of any records of one server (-1003 when the pairs
   name different servers; the pairs are left as given). */
VQ34_API void MRDBVALS(int16_t count, const DA_RECID_PAIR* pairs, const int16_t* types, void* values, int16_t* done,
                       ERRBLOCK* eb);
/* Writes `count` fields of any records of one server. */
VQ34_API void MWDBVALS(int16_t count, const DA_RECID_PAIR* pairs, const int16_t* types, void* values, int16_t* done,
                       ERRBLOCK* eb);
/* As RDBVALS, value i at its own address ptrs[i] (no packing). The error
   block is preset to -71 (no reply obtained). */
VQ34_API void RDBDATA(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, void* const* ptrs,
                      int16_t* done, ERRBLOCK* eb);

/* ---- One field in a fixed type ---- */
/* Reads a field as a 16-bit integer. */
VQ34_API void DB2SHRT(int32_t recid, int32_t ftag, int16_t* value, ERRBLOCK* eb);
/* Reads a field as a 32-bit integer. */
VQ34_API void DB2LONG(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/* Reads a field as a 32-bit float. */
VQ34_API void DB2REAL(int32_t recid, int32_t ftag, float* value, ERRBLOCK* eb);
/* Reads a field as a 64-bit float. */
VQ34_API void DB2DUBL(int32_t recid, int32_t ftag, double* value, ERRBLOCK* eb);
/* Reads a field as a TIME (tenths of a second since midnight). */
VQ34_API void DB2TIME(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/* Reads a field as an XTS. */
VQ34_API void DB2XTIM(int32_t recid, int32_t ftag, XTS* value, ERRBLOCK* eb);
/* Reads a record-pointer field; an identifier above 0 gets the record's server index. */
VQ34_API void DB2REID(int32_t recid, int32_t ftag, int32_t* value, ERRBLOCK* eb);
/* Reads a record-and-field pointer field. */
VQ34_API void DB2IDFT(int32_t recid, int32_t ftag, DA_RECID_PAIR* value, ERRBLOCK* eb);
/* Reads a character field into `buffer` of `size` bytes (blank-padded, no NUL). */
VQ34_API void DB2CHBF(int32_t recid, int32_t ftag, char* buffer, int16_t size, ERRBLOCK* eb);
/* Writes a 16-bit integer. */
VQ34_API void SHRT2DB(int32_t recid, int32_t ftag, int16_t value, ERRBLOCK* eb);
/* Writes a 32-bit integer. */
VQ34_API void LONG2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/* Writes a float (sent as a double). */
VQ34_API void REAL2DB(int32_t recid, int32_t ftag, float value, ERRBLOCK* eb);
/* Writes a float given by address. */
VQ34_API void REALADD2DB(int32_t recid, int32_t ftag, const float* value, ERRBLOCK* eb);
/* Writes a 64-bit float. */
VQ34_API void DUBL2DB(int32_t recid, int32_t ftag, double value, ERRBLOCK* eb);
/* Writes a 64-bit float given by address. */
VQ34_API void DUBLADD2DB(int32_t recid, int32_t ftag, const double* value, ERRBLOCK* eb);
/* Writes a TIME. */
VQ34_API void TIME2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/* Writes an XTS. */
VQ34_API void XTIM2DB(int32_t recid, int32_t ftag, const XTS* value, ERRBLOCK* eb);
/* Writes a record pointer; it must name a record on the record's server
   (-1003 with both indexes otherwise). */
VQ34_API void REID2DB(int32_t recid, int32_t ftag, int32_t value, ERRBLOCK* eb);
/* Writes a record-and-field pointer. */
VQ34_API void IDFT2DB(int32_t recid, int32_t ftag, const DA_RECID_PAIR* value, ERRBLOCK* eb);
/* Writes `length` characters to a character field. */
VQ34_API void CHBF2DB(int32_t recid, int32_t ftag, const char* buffer, int16_t length, ERRBLOCK* eb);

/* ---- Occurrences (repeated fields) ---- */
/* Occurrence buffers hold the values of one data type one after another,
   each taking the type's size with no alignment between them (a character
   type of n characters takes n bytes, plus one when n is odd). */
/* Reads occurrences first..last of a field into `buffer`; *done gets the number read. */
VQ34_API void RDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                      int16_t* done, ERRBLOCK* eb);
/* Writes occurrences first..last from `buffer` (given back unchanged). */
VQ34_API void WDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                      int16_t* done, ERRBLOCK* eb);
/* As RDBOCCS with one error block per occurrence in `occ_eb` (room for last - first + 1). */
VQ34_API void IRDBOCCS(int32_t recid, int32_t ftag, int16_t type, int16_t first, int16_t last, void* buffer,
                       char option, int16_t* done, ERRBLOCK* occ_eb, ERRBLOCK* eb);
/* As WDBOCCS with one error block per occurrence. */
VQ34_API void IWDBOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t type, void* buffer,
                       char option, int16_t* done, ERRBLOCK* occ_eb, ERRBLOCK* eb);
/* Reads occurrences with one data type and one value address per occurrence. */
VQ34_API void XRDBOCCS(int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
                       void* const* ptrs, char option, int16_t* done, ERRBLOCK* occ_status, ERRBLOCK* eb);
/* Writes occurrences with one data type and one value address per occurrence. */
VQ34_API void XWDBOCCS(int32_t recid, int32_t ftag, const int16_t* types, int16_t first, int16_t last,
                       void* const* ptrs, char option, int16_t* done, ERRBLOCK* occ_status, ERRBLOCK* eb);
/* Reads the same occurrence range of `count` fields, field i into buffers[i] in types[i]. */
VQ34_API void MRDBOCCS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
                       int16_t last, void* const* buffers, int16_t* done, int16_t* field_out, ERRBLOCK* eb);
/* Writes the same occurrence range of `count` fields; returns eb->code. */
VQ34_API int32_t MWDBOCCS(int32_t recid, int16_t count, const int32_t* ftags, const int16_t* types, int16_t first,
                          int16_t last, void* const* buffers, int16_t* done, int16_t* field_out, ERRBLOCK* eb);
/* Inserts n occurrences (value i in types[i] at ptrs[i]); -21 on servers
   below protocol version 7; otherwise 0, or 1 when the call failed. */
VQ34_API int32_t INSOCCS(int32_t recid, int32_t ftag, int16_t n, const int32_t* values32, const int16_t* types,
                         int32_t a_value, int32_t b_value, void* const* ptrs, int16_t* out1, int16_t* out2,
                         int16_t* out3, ERRBLOCK* eb);
/* Deletes occurrences first..last of a field. */
VQ34_API void DELOCCS(int32_t recid, int32_t ftag, int16_t first, int16_t last, int16_t* done, ERRBLOCK* eb);

/* ---- Names, record identifiers and field tags ---- */
/* Identifier of the record named by `name` (`length` characters, no NUL
   needed), from the first server of the thread's search list (else of the
   table) that knows it, with that server's index; -1 if none does. */
VQ34_API int32_t NAME2RECID(const char* name, int16_t length);
/* Identifier of a NUL-terminated name on one server (0 = the default), as
   the server gives it (no server index); -1 on failure or not connected. */
VQ34_API int32_t DaExtNameToRecordId(int16_t server_index, const char* name);
/* Asks every connected server for a NUL-terminated name; stores the first
   `capacity` identifiers (with their server index) and returns how many
   servers know the name (may exceed `capacity`). */
VQ34_API int32_t DaExtNameToRecordIds(const char* name, int32_t capacity, int32_t* ids);
/* Identifiers of `count` NUL-terminated names on the default server, with its
   index; every entry -1 when the call fails; untouched if not connected. */
VQ34_API void NAMES2RECIDS(int32_t count, const char* const* names, int32_t* ids);
/* Searches the servers for a record name: *recid with the server index and
   code 0, arg2 = server index; else code -3, arg1 = servers visited. */
VQ34_API void DECODNAM(const char* name, int16_t length, int32_t* recid, ERRBLOCK* eb);
/* As DECODNAM for an alias name; both identifiers get the server index. */
VQ34_API void DECODALIASNAM(const char* name, int16_t length, int32_t* recid, int32_t* recid2, ERRBLOCK* eb);
/* Searches the servers for "record.field": identifier and field tag. */
VQ34_API void DECODRAF(const char* name, int16_t length, int32_t* recid, int32_t* ftag, ERRBLOCK* eb);
/* As DECODRAF for an alias name. */
VQ34_API void DECODALIASRAF(const char* name, int16_t length, int32_t* recid, int32_t* ftag, ERRBLOCK* eb);
/* Searches the servers for a name: identifier, field tag and a third value (the server's). */
VQ34_API void DECON2F(const char* name, int16_t length, int32_t* recid, int32_t* ftag, int32_t* third, ERRBLOCK* eb);
/* Field tag of a field-tag name on the default server; returns eb->code. */
VQ34_API int32_t DECODFT(const char* name, int16_t length, int32_t* ftag, ERRBLOCK* eb);
/* Field tag of a field-tag name on the default server; 0 on failure. */
VQ34_API int32_t FTNAME2FT(const char* name, int16_t length);
/* Record identifier (with the default server's index) and two values of a history identifier. */
VQ34_API void DECODEH34ID(int32_t history_id, int32_t* recid, int32_t* value, int16_t* value16, ERRBLOCK* eb);
/* Asks the server of `recid` to check `recid2` against it; returns `eb`. */
VQ34_API ERRBLOCK* CHRECID(int32_t recid, int32_t recid2, ERRBLOCK* eb);
/* Identifier of the record's definition record (with the server index); 0 on failure. */
VQ34_API int32_t DEFINID(int32_t recid);
/* Largest record identifier of the default server (no server index); 0 on failure. */
VQ34_API int32_t RECIDMAX(void);
/* Name of a record: 24-character block (GETNAMDB) or 256 (_LNAME) into `name`,
   the server's status into *status. *recid stays as given when the record has
   a name, becomes 0 when it has none or the call fails. Returns 0 on success,
   else the failure status (-1000 .. -1002, also the thread's last error). */
VQ34_API int32_t GETNAMDB(int32_t* recid, char* name, int16_t* status);
/* GETNAMDB with 256-character names. */
VQ34_API int32_t GETNAMDB_LNAME(int32_t* recid, char* name, int16_t* status);
/* Field-tag name block (30 bytes; _LNAME 262) of a field of a record; 0 on success. */
VQ34_API int32_t GETFTDB(int32_t recid, int32_t ftag, char* block, int16_t* status);
/* GETFTDB with long names. */
VQ34_API int32_t GETFTDB_LNAME(int32_t recid, int32_t ftag, char* block, int16_t* status);
/* Record and field names block (55 bytes; _LNAME 519); 0 on success. */
VQ34_API int32_t GETNMFDB(int32_t recid, int32_t ftag, char* block, int16_t* status);
/* GETNMFDB with long names. */
VQ34_API int32_t GETNMFDB_LNAME(int32_t recid, int32_t ftag, char* block, int16_t* status);
/* Three names block (74 bytes; _LNAME 770); 0 on success. */
VQ34_API int32_t GETN2FDB(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status);
/* GETN2FDB with long names. */
VQ34_API int32_t GETN2FDB_LNAME(int32_t recid, int32_t ftag, int32_t third, char* block, int16_t* status);
/* Field names of a record: the server's answer copied into every array given
   (field tags, bytes, 24-character name blocks, 16-bit values, trailing
   value); the arrays must hold as many entries as the record has fields.
   `unused` is not sent. 0 on success. */
VQ34_API int32_t GETFLDNAMS(int32_t* recid, int32_t a, const uint8_t* list, int32_t list_len, int32_t b, int32_t c,
                            int32_t d, int32_t unused, int32_t* ftags, uint8_t* bytes, char* names, int16_t* list16,
                            int32_t* tail);
/* GETFLDNAMS with 256-character name blocks. */
VQ34_API int32_t GETFLDNAMS_LNAME(int32_t* recid, int32_t a, const uint8_t* list, int32_t list_len, int32_t b,
                                  int32_t c, int32_t d, int32_t unused, int32_t* ftags, uint8_t* bytes, char* names,
                                  int16_t* list16, int32_t* tail);
/* ---- Database services ---- */
/* A diagnostic call: sends two numbers and a text (at most 65,536 bytes) to
   the thread's current (else default) server, which shows them in its log.
   1 when the server answered, 0 when the call could not be made or failed. */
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
/* VQ34_DATA_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_DATA_H */
