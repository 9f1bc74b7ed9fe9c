/**
 * @file
 * @brief Data-type codes and the layouts of values in value buffers.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_datatypes
 */
#ifndef VELQUOR34_DATATYPES_H
#define VELQUOR34_DATATYPES_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Data types and value layouts ===================================== */
/* VQ34_DATATYPES_BEGIN */
/**
 * @defgroup vq34_datatypes Data types and value layouts
 * @brief The data-type codes that the value and occurrence calls take, and how values lie in buffers.
 *
 * Data-type codes (signed 16-bit) say how a field value is laid out in a value
 * buffer and on the wire. Codes 1..600 (#DA_DT_CHAR_MIN..#DA_DT_CHAR_MAX) name a
 * character field of that many characters ((n + 1) / 2 words, blank-padded, no
 * terminator). Any other code (0 included) is invalid and fails the call with
 * #DA_ARGUMENT_OUT_OF_RANGE. Sizes are in 16-bit words, the unit in which value
 * buffers advance: the number in parentheses after each fixed type below.
 * Record identifiers in values of types -1 and -2 carry their server index in
 * the caller's buffers (the library strips it for the server and puts it back).
 *
 * @par Value buffer rule
 * Values follow one another; each starts right after the previous one (its
 * size in words x 2 bytes). An "aligned" type (every fixed type except -3, -9,
 * -13 and -18, which only need 2-byte alignment, and the character types)
 * starts at the next 4-byte boundary of the address; the variable-length text
 * types -22..-24 hold a native pointer and start at the next boundary of the
 * pointer's alignment (8 bytes on 64-bit platforms). Their sizes follow the
 * pointer width as well. Occurrence buffers (@ref vq34_data_occs) follow their
 * own rule: the values of one type one after another, with no alignment.
 *
 * @par Servers and versions
 * Servers below protocol version 9 cannot carry the variable-length text types
 * (the calls fail with #DA_SERVER_TOO_OLD); servers below version 7 have no
 * #DA_DT_XUST: the library asks for #DA_DT_XTS and converts the values (a value
 * that an XTS cannot hold exactly comes back changed).
 *
 * The codes and layouts are constant: usable from any thread.
 * @{
 */
#define DA_DT_RECID (-1)            /**< Record identifier (2 words). */
#define DA_DT_RECID_FT (-2)         /**< Record identifier, field tag (4). */
#define DA_DT_INT16 (-3)            /**< 16-bit integer (1, not aligned). */
#define DA_DT_INT32 (-4)            /**< 32-bit integer (2). */
#define DA_DT_FLOAT (-5)            /**< 32-bit float (2). */
#define DA_DT_DOUBLE (-6)           /**< 64-bit float (4). */
#define DA_DT_INT32B (-7)           /**< 32-bit integer, second kind (2). */
#define DA_DT_XTS (-8)              /**< XTS timestamp (4). */
#define DA_DT_INT16X3 (-9)          /**< Three 16-bit integers (3, not aligned). */
#define DA_DT_INT32_ST (-10)        /**< 32-bit integer, two 16-bit words (4). */
#define DA_DT_FLOAT_ST (-11)        /**< Float, two 16-bit words (4). */
#define DA_DT_DOUBLE_ST (-12)       /**< Double, two 16-bit words (8). */
#define DA_DT_INT16X3_XTS (-13)     /**< Three 16-bit integers at 0, XTS at 8 (8, not aligned). */
#define DA_DT_INT32_ST_XTS (-14)    /**< 32-bit integer, two 16-bit words, XTS at 8 (8). */
#define DA_DT_FLOAT_ST_XTS (-15)    /**< Float, two 16-bit words, XTS at 8 (8). */
#define DA_DT_DOUBLE_ST_XTS (-16)   /**< Double, two 16-bit words, XTS at 12 (12). */
#define DA_DT_XUST (-17)            /**< XUST timestamp (4). */
#define DA_DT_INT16X4_XUST (-18)    /**< Four 16-bit integers, XUST at 8 (8, not aligned). */
#define DA_DT_INT32_ST_XUST (-19)   /**< 32-bit integer, two 16-bit words, XUST at 8 (8). */
#define DA_DT_FLOAT_ST_XUST (-20)   /**< Float, two 16-bit words, XUST at 8 (8). */
#define DA_DT_DOUBLE_ST_XUST (-21)  /**< Double, two words, XUST at 12, two words at 20 (12). */
#define DA_DT_VARTEXT (-22)         /**< Variable-length text: DA_VARTEXT. */
#define DA_DT_VARTEXT_XTS (-23)     /**< Variable-length text with XTS: DA_VARTEXT_TIME. */
#define DA_DT_VARTEXT_XUST (-24)    /**< Variable-length text with XUST: DA_VARTEXT_TIME. */
/** @brief Smallest character data type: a field of 1 character. */
#define DA_DT_CHAR_MIN 1
/** @brief Largest character data type: a field of 600 characters. */
#define DA_DT_CHAR_MAX 600

/**
 * @brief A value of type -22 (#DA_DT_VARTEXT): the text lives outside the value.
 *
 * Before a read set `text` to your buffer and `length` to its size (at least
 * 1, else the call fails with -10); afterwards `length` holds the number of
 * characters received. Before a write `text` holds `length` characters. The
 * text buffer stays the caller's.
 */
typedef struct DA_VARTEXT {
    char* text;        /**< The characters (not terminated); the caller's buffer. */
    int16_t length;    /**< Number of characters (buffer size before a read). */
    int16_t word[3];   /**< Three 16-bit words that travel with the text. */
} DA_VARTEXT;

/** @brief A value of type -23 (time is an XTS) or -24 (time is an XUST); otherwise as #DA_VARTEXT. */
typedef struct DA_VARTEXT_TIME {
    char* text;        /**< The characters (not terminated); the caller's buffer. */
    int16_t length;    /**< Number of characters (buffer size before a read). */
    int16_t word[3];   /**< Three 16-bit words that travel with the text. */
    int32_t time[2];   /**< XTS or XUST: two 32-bit words. */
} DA_VARTEXT_TIME;

/** @brief Size of a #DA_VARTEXT value in 16-bit words. */
#define DA_DT_VARTEXT_WORDS ((int)(sizeof(DA_VARTEXT) / 2))
/** @brief Size of a #DA_VARTEXT_TIME value in 16-bit words. */
#define DA_DT_VARTEXT_TIME_WORDS ((int)(sizeof(DA_VARTEXT_TIME) / 2))
/** @} */
/* VQ34_DATATYPES_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_DATATYPES_H */
