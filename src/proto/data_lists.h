// Records of the list, walk and folder procedures (shared by the library and
// velquor34d). Record identifiers travel without their server index.
//
//   200 r_nxtalpid, 206 r_nxtlocid     lead, long cursor                     -> long
//   201 r_nxtdfrec, 188 r_lstdfrec, 202 r_nxtfolder
//                                      lead, long selector, long rec, long cursor -> long
//   203 r_nxtfree, 189 r_lstfree       lead, long selector, long cursor      -> long
//   204 r_nxtftdef, 190 r_lstftdef, 205 r_nxtftrec, 191 r_lstftrec
//                                      lead, long sel1, long sel2, long cursor -> long
//   207 r_nxtrefer                     lead, long rec, long selector, long cursor -> long, long extra
//   125 r_nxtfldft                     lead, long rec, long tag              -> long
//   176 r_getreclist, 375 _lname       lead, long cursor, long rec, long, bytes pattern, long x3
//                                                                 -> long cursor, entry[count]
//   275 r_getrecordlist, 376 _lname    lead, long kind, long rec, long x3, criterion[count], long,
//                                      long cursor                 -> long cursor, entry[count]
//   322 r_getrecordlistaudittime, 377  as 275 with long audit time before the cursor
//   352 r_getrecsbyindex, 378 _lname   lead, long rec, bytes text  -> entry[count], long, ERRBLOCK?
//   247 r_folderin, 249 r_folderout, 248 r_folderlink, 250 r_folderunlink
//                                      lead, long folder, short count, long ids[count]
//                                                                  -> short? done, ERRBLOCK?
//   222 r_rootfolder, 279 r_getpointcount  lead                   -> long / long, long
//   272 r_getrectype, 321 r_getrecordlastaudittime  lead, long rec -> long
//   217 r_rectypeok                    lead, long rec, long type rec -> long
//   351 r_getdefinedreccnt             lead, long rec              -> long? count, ERRBLOCK?
//   216 r_recsv_sort                   lead, long selector, long ids[count] -> long ids[count]
//
// An entry: long id, char flags, counted bytes name (at most 24, or 256 in
// the _lname forms), short name length. A criterion: long field tag, short
// op, counted bytes pattern (at most 24).
#pragma once

#include "proto/data_names.h"
#include "proto/data_records.h"
#include "proto/descriptor.h"
#include "proto/handshake.h"
#include "proto/record.h"
#include "proto/wire_util.h"

namespace vq34 {

// Most entries of one list reply, most criteria of one request.
constexpr u_int kListEntriesMax = 1000;
constexpr u_int kListCriteriaMax = 64;

#define VQ34_CURSOR_ARGS(M) M(lead, lead) M(long, cursor)
VQ34_RECORD(CursorArgs, xdr_CursorArgs, VQ34_CURSOR_ARGS)
#define VQ34_SEL_REC_CURSOR_ARGS(M) M(lead, lead) M(long, selector) M(long, recid) M(long, cursor)
VQ34_RECORD(SelRecCursorArgs, xdr_SelRecCursorArgs, VQ34_SEL_REC_CURSOR_ARGS)
#define VQ34_SEL_CURSOR_ARGS(M) M(lead, lead) M(long, selector) M(long, cursor)
VQ34_RECORD(SelCursorArgs, xdr_SelCursorArgs, VQ34_SEL_CURSOR_ARGS)
#define VQ34_TWO_SEL_CURSOR_ARGS(M) M(lead, lead) M(long, sel1) M(long, sel2) M(long, cursor)
VQ34_RECORD(TwoSelCursorArgs, xdr_TwoSelCursorArgs, VQ34_TWO_SEL_CURSOR_ARGS)
#define VQ34_REFER_ARGS(M) M(lead, lead) M(long, recid) M(long, selector) M(long, cursor)
VQ34_RECORD(ReferArgs, xdr_ReferArgs, VQ34_REFER_ARGS)
#define VQ34_REFER_RESULT(M) M(long, cursor) M(long, extra)
VQ34_RECORD(ReferResult, xdr_ReferResult, VQ34_REFER_RESULT)
#define VQ34_TWO_LONG_RESULT(M) M(long, a) M(long, b)
VQ34_RECORD(TwoLongResult, xdr_TwoLongResult, VQ34_TWO_LONG_RESULT)
#define VQ34_COUNT_RESULT(M) M(opt_long, count) M(opt_errblock, eb)
VQ34_RECORD(CountResult, xdr_CountResult, VQ34_COUNT_RESULT)
#define VQ34_GETRECLIST_ARGS(M)                                                                       \
    M(lead, lead) M(long, cursor) M(long, recid) M(long, sel1) M(bytes, pattern) M(long, sel2) \
        M(long, sel3) M(long, sel4)
VQ34_RECORD(GetreclistArgs, xdr_GetreclistArgs, VQ34_GETRECLIST_ARGS)
#define VQ34_INDEX_ARGS(M) M(lead, lead) M(long, recid) M(bytes, text)
VQ34_RECORD(IndexArgs, xdr_IndexArgs, VQ34_INDEX_ARGS)

// One entry of a list reply; `name` holds name_count bytes (at most 256).
struct ListEntryW {
    int32_t id = 0;
    char flags = 0;
    u_int name_count = 0;
    char name[256] = {};
    int16_t name_len = 0;
};
bool_t xdr_list_entry24(XDR* x, ListEntryW* e);
bool_t xdr_list_entry256(XDR* x, ListEntryW* e);

// One selection criterion (the caller's 40-byte node, DA_SELECTION).
struct CriterionW {
    int32_t ftag = 0;
    int16_t op = 0;
    u_int pattern_count = 0;
    char pattern[24] = {};
};
bool_t xdr_criterion(XDR* x, CriterionW* c);

struct RecordListArgs {
    int32_t lead = 0;
    int32_t kind = 0;
    int32_t recid = 0;
    int32_t sel1 = 0, sel2 = 0, sel3 = 0;
    wire::List<CriterionW> criteria;
    int32_t sel4 = 0;
    int32_t audit = 0;  // the audit-time forms only
    int32_t cursor = 0;
};
bool_t xdr_RecordListArgs(XDR* x, RecordListArgs* a);
bool_t xdr_RecordListAuditArgs(XDR* x, RecordListArgs* a);

struct ListResult {
    int32_t cursor = 0;
    wire::List<ListEntryW> entries;
};
bool_t xdr_ListResult24(XDR* x, ListResult* r);
bool_t xdr_ListResult256(XDR* x, ListResult* r);

struct IndexResult {
    wire::List<ListEntryW> entries;
    int32_t extra = 0;
    Opt<ERRBLOCK> eb;
};
bool_t xdr_IndexResult24(XDR* x, IndexResult* r);
bool_t xdr_IndexResult256(XDR* x, IndexResult* r);

struct FolderArgs {
    int32_t lead = 0;
    int32_t folder = 0;
    wire::List<int32_t> ids;  // short count on the wire
};
bool_t xdr_FolderArgs(XDR* x, FolderArgs* a);
#define VQ34_DONE_EB_RESULT(M) M(opt_short, done) M(opt_errblock, eb)
VQ34_RECORD(DoneEbResult, xdr_DoneEbResult, VQ34_DONE_EB_RESULT)

struct SortArgs {
    int32_t lead = 0;
    int32_t selector = 0;
    wire::List<int32_t> ids;
};
bool_t xdr_SortArgs(XDR* x, SortArgs* a);
struct SortResult {
    wire::List<int32_t> ids;
};
bool_t xdr_SortResult(XDR* x, SortResult* r);

// ---- descriptors -------------------------------------------------------------
namespace proto {
VQ34_PROCEDURE(Nxtalpid, r_nxtalpid, CursorArgs, xdr_CursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Nxtlocid, r_nxtlocid, CursorArgs, xdr_CursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Nxtdfrec, r_nxtdfrec, SelRecCursorArgs, xdr_SelRecCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Lstdfrec, r_lstdfrec, SelRecCursorArgs, xdr_SelRecCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Nxtfolder, r_nxtfolder, SelRecCursorArgs, xdr_SelRecCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Nxtfree, r_nxtfree, SelCursorArgs, xdr_SelCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Lstfree, r_lstfree, SelCursorArgs, xdr_SelCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Nxtftdef, r_nxtftdef, TwoSelCursorArgs, xdr_TwoSelCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Lstftdef, r_lstftdef, TwoSelCursorArgs, xdr_TwoSelCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Nxtftrec, r_nxtftrec, TwoSelCursorArgs, xdr_TwoSelCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Lstftrec, r_lstftrec, TwoSelCursorArgs, xdr_TwoSelCursorArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Nxtrefer, r_nxtrefer, ReferArgs, xdr_ReferArgs, ReferResult, xdr_ReferResult);
VQ34_PROCEDURE(Nxtfldft, r_nxtfldft, FldftArgs, xdr_FldftArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Getreclist, r_getreclist, GetreclistArgs, xdr_GetreclistArgs, ListResult, xdr_ListResult24);
VQ34_PROCEDURE(GetreclistL, r_getreclist_lname, GetreclistArgs, xdr_GetreclistArgs, ListResult, xdr_ListResult256);
VQ34_PROCEDURE(Getrecordlist, r_getrecordlist, RecordListArgs, xdr_RecordListArgs, ListResult, xdr_ListResult24);
VQ34_PROCEDURE(GetrecordlistL, r_getrecordlist_lname, RecordListArgs, xdr_RecordListArgs, ListResult,
               xdr_ListResult256);
VQ34_PROCEDURE(Getrecordlistaudittime, r_getrecordlistaudittime, RecordListArgs, xdr_RecordListAuditArgs,
               ListResult, xdr_ListResult24);
VQ34_PROCEDURE(GetrecordlistaudittimeL, r_getrecordlistaudittime_lname, RecordListArgs, xdr_RecordListAuditArgs,
               ListResult, xdr_ListResult256);
VQ34_PROCEDURE(Getrecsbyindex, r_getrecsbyindex, IndexArgs, xdr_IndexArgs, IndexResult, xdr_IndexResult24);
VQ34_PROCEDURE(GetrecsbyindexL, r_getrecsbyindex_lname, IndexArgs, xdr_IndexArgs, IndexResult, xdr_IndexResult256);
VQ34_PROCEDURE(Folderin, r_folderin, FolderArgs, xdr_FolderArgs, DoneEbResult, xdr_DoneEbResult);
VQ34_PROCEDURE(Folderout, r_folderout, FolderArgs, xdr_FolderArgs, DoneEbResult, xdr_DoneEbResult);
VQ34_PROCEDURE(Folderlink, r_folderlink, FolderArgs, xdr_FolderArgs, DoneEbResult, xdr_DoneEbResult);
VQ34_PROCEDURE(Folderunlink, r_folderunlink, FolderArgs, xdr_FolderArgs, DoneEbResult, xdr_DoneEbResult);
VQ34_PROCEDURE(Rootfolder, r_rootfolder, LeadArgs, xdr_LeadArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Getrectype, r_getrectype, RecArgs, xdr_RecArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Rectypeok, r_rectypeok, FldftArgs, xdr_FldftArgs, LongResult, xdr_LongResult);
VQ34_PROCEDURE(Getdefinedreccnt, r_getdefinedreccnt, RecArgs, xdr_RecArgs, CountResult, xdr_CountResult);
VQ34_PROCEDURE(Getpointcount, r_getpointcount, LeadArgs, xdr_LeadArgs, TwoLongResult, xdr_TwoLongResult);
VQ34_PROCEDURE(RecsvSort, r_recsv_sort, SortArgs, xdr_SortArgs, SortResult, xdr_SortResult);
VQ34_PROCEDURE(Getrecordlastaudittime, r_getrecordlastaudittime, RecArgs, xdr_RecArgs, LongResult,
               xdr_LongResult);
using ListProcedures =
    ProcedureList<Nxtalpid, Nxtlocid, Nxtdfrec, Lstdfrec, Nxtfolder, Nxtfree, Lstfree, Nxtftdef, Lstftdef, Nxtftrec,
                  Lstftrec, Nxtrefer, Nxtfldft, Getreclist, GetreclistL, Getrecordlist, GetrecordlistL,
                  Getrecordlistaudittime, GetrecordlistaudittimeL, Getrecsbyindex, GetrecsbyindexL, Folderin,
                  Folderout, Folderlink, Folderunlink, Rootfolder, Getrectype, Rectypeok, Getdefinedreccnt,
                  Getpointcount, RecsvSort, Getrecordlastaudittime>;
}  // namespace proto

}  // namespace vq34
