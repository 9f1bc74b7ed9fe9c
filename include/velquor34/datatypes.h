/*
 * velquor34/datatypes.h - Data-type codes and the layouts of values in value buffers.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_DATATYPES_H
#define VELQUOR34_DATATYPES_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Data types and value layouts ===================================== */
/* VQ34_DATATYPES_BEGIN */
/* Data-type codes (signed 16-bit): how a field value is laid out in a value
   buffer and on the wire. Codes 1..600 name a character field of that many
   characters ((n + 1) / 2 words, blank-padded, no terminator). Any other code
   (0 included) is invalid and fails the call. Sizes are in 16-bit words, the
   unit in which value buffers advance. */
#define DA_DT_RECID (-1)            /* record identifier (2 words) */
#define DA_DT_RECID_FT (-2)         /* record identifier, field tag (4) */
#define DA_DT_INT16 (-3)            /* 16-bit integer (1, not aligned) */
#define DA_DT_INT32 (-4)            /* 32-bit integer (2) */
#define DA_DT_FLOAT (-5)            /* 32-bit float (2) */
#define DA_DT_DOUBLE (-6)           /* 64-bit float (4) */
#define DA_DT_INT32B (-7)           /* 32-bit integer, second kind (2) */
#define DA_DT_XTS (-8)              /* XTS timestamp (4) */
#define DA_DT_INT16X3 (-9)          /* three 16-bit integers (3, not aligned) */
#define DA_DT_INT32_ST (-10)        /* 32-bit integer, two 16-bit words (4) */
#define DA_DT_FLOAT_ST (-11)        /* float, two 16-bit words (4) */
#define DA_DT_DOUBLE_ST (-12)       /* double, two 16-bit words (8) */
#define DA_DT_INT16X3_XTS (-13)     /* three 16-bit integers at 0, XTS at 8 (8, not aligned) */
#define DA_DT_INT32_ST_XTS (-14)    /* 32-bit integer, two 16-bit words, XTS at 8 (8) */
#define DA_DT_FLOAT_ST_XTS (-15)    /* float, two 16-bit words, XTS at 8 (8) */
#define DA_DT_DOUBLE_ST_XTS (-16)   /* double, two 16-bit words, XTS at 12 (12) */
#define DA_DT_XUST (-17)            /* XUST timestamp (4) */
#define DA_DT_INT16X4_XUST (-18)    /* four 16-bit integers, XUST at 8 (8, not aligned) */
#define DA_DT_INT32_ST_XUST (-19)   /* 32-bit integer, two 16-bit words, XUST at 8 (8) */
#define DA_DT_FLOAT_ST_XUST (-20)   /* float, two 16-bit words, XUST at 8 (8) */
#define DA_DT_DOUBLE_ST_XUST (-21)  /* double, two words, XUST at 12, two words at 20 (12) */
#define DA_DT_VARTEXT (-22)         /* variable-length text: DA_VARTEXT */
#define DA_DT_VARTEXT_XTS (-23)     /* variable-length text with XTS: DA_VARTEXT_TIME */
#define DA_DT_VARTEXT_XUST (-24)    /* variable-length text with XUST: DA_VARTEXT_TIME */
#define DA_DT_CHAR_MIN 1
#define DA_DT_CHAR_MAX 600

/* Value buffer rule: values follow one another; each starts right after the
   previous one (its size in words x 2 bytes). An "aligned" type (every fixed
   type except -3, -9, -13 and -18, which only need 2-byte alignment, and the
   character types) starts at the next 4-byte boundary of the address; the
   variable-length text types -22..-24 hold a native pointer and start at the
   next boundary of the pointer's alignment (8 bytes on 64-bit platforms).
   Their sizes follow the pointer width as well. */

/* A value of type -22: the text lives outside the value. Before a read set
   `text` to your buffer and `length` to its size; afterwards `length` holds
   the number of characters received. */
typedef struct DA_VARTEXT {
    char* text;        /* the characters (not terminated) */
    int16_t length;    /* number of characters (buffer size before a read) */
    int16_t word[3];   /* three 16-bit words that travel with the text */
} DA_VARTEXT;

/* A value of type -23 (time is an XTS) or -24 (time is an XUST). */
typedef struct DA_VARTEXT_TIME {
    char* text;
    int16_t length;
    int16_t word[3];
    int32_t time[2];   /* XTS or XUST: two 32-bit words */
} DA_VARTEXT_TIME;

/* Sizes of the variable-length text values in 16-bit words. */
#define DA_DT_VARTEXT_WORDS ((int)(sizeof(DA_VARTEXT) / 2))
#define DA_DT_VARTEXT_TIME_WORDS ((int)(sizeof(DA_VARTEXT_TIME) / 2))
/* VQ34_DATATYPES_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_DATATYPES_H */
