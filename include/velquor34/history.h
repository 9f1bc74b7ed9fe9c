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
/* Layout rule of the structures below: members in the order given, each at
   its natural alignment (16-bit members on 2 bytes, 32-bit members and XTS on
   4, doubles and pointers on 8 on 64-bit Linux), the structure padded to a
   multiple of its largest alignment. The offsets are checked at compile time
   at the end of velquor34_api.h. */

/* One aggregate record: 64 bytes, in memory and on the wire in this order. */
typedef struct HisAggrRecord {
    XTS time;          /* 0: the interval's time */
    double value[5];   /* 8: five aggregate values (the server's) */
    int32_t word[4];   /* 48: four 32-bit words (the server's) */
} HisAggrRecord;

/* A raw-value request of SMRHIS34DATA: one point (record) with nfields fields.
   The result lists (statuses, times, values with its value buffers) are
   either all given by the caller or all left null; left null, the library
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

/* VQ34_HISTORY_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_HISTORY_H */
