/**
 * @file
 * @brief Buffer and string utilities, the process helpers.
 *
 * Part of the public interface; include velquor34_api.h, which includes every part.
 * @ingroup vq34_buffer
 */
#ifndef VELQUOR34_BUFFER_H
#define VELQUOR34_BUFFER_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Buffer and string utilities ======================================== */
/* VQ34_BUFFER_BEGIN */
/**
 * @defgroup vq34_buffer Buffer and string utilities, process routines
 * @brief Moves, fills, blank tests and comparisons on fixed fields; word shifts;
 * a few process routines and the library's version.
 *
 * Buffer and string helpers on fixed fields (not NUL-terminated). Byte counts
 * and lengths are signed 16-bit, word counts and shifts signed 32-bit; a count
 * or length below 0 (or a null pointer) does nothing, and a comparison takes
 * it as an empty field. Moves are safe when the fields overlap. Short forms
 * take a buffer and a 1-based position (below 1: nothing is done).
 * Comparisons return 0 equal, 1 first less, 2 first greater.
 *
 * Everything here runs inside the library and allocates nothing.
 *
 * @par Thread safety
 * Any thread, at any time: no shared state. The caller's fields must not be
 * changed by another thread during a call.
 * @{
 */
/**
 * @brief Copies count bytes (memmove semantics).
 * @param[in]  source      Source bytes.
 * @param[in]  count       Number of bytes (0 or below: nothing).
 * @param[out] destination Destination bytes.
 */
VQ34_API void MOVEBYTES(const void* source, int16_t count, void* destination);
/**
 * @brief Same as MOVEBYTES.
 * @param[in]  source      Source bytes.
 * @param[in]  count       Number of bytes.
 * @param[out] destination Destination bytes.
 */
VQ34_API void MOVBYTES(const void* source, int16_t count, void* destination);
/**
 * @brief MOVEBYTES between the fields at source[spos-1] and destination[dpos-1].
 * @param[in]  source      Source buffer.
 * @param[in]  spos        1-based start column in @p source.
 * @param[in]  count       Number of bytes.
 * @param[out] destination Destination buffer.
 * @param[in]  dpos        1-based start column in @p destination.
 */
VQ34_API void MOVCHARS(const char* source, int16_t spos, int16_t count, char* destination, int16_t dpos);
/**
 * @brief Copies count 16-bit words.
 * @param[in]  source      Source words.
 * @param[in]  count       Number of 16-bit words (count x 2 bytes).
 * @param[out] destination Destination words.
 */
VQ34_API void MOVEWORDS(const void* source, int32_t count, void* destination);
/**
 * @brief Same as MOVEWORDS.
 * @param[in]  source      Source words.
 * @param[in]  count       Number of 16-bit words.
 * @param[out] destination Destination words.
 */
VQ34_API void MOVEWRDS(const void* source, int32_t count, void* destination);
/**
 * @brief Copies min(slen, dlen) bytes; the rest of the destination is left as it was.
 * @param[in]  source      Source field.
 * @param[in]  slen        Source length.
 * @param[out] destination Destination field.
 * @param[in]  dlen        Destination length.
 */
VQ34_API void MOVETRUNC(const char* source, int16_t slen, char* destination, int16_t dlen);
/**
 * @brief MOVETRUNC on the fields at source[spos-1] and destination[dpos-1].
 * @param[in]  source      Source buffer.
 * @param[in]  spos        1-based start column in @p source.
 * @param[in]  slen        Source length.
 * @param[out] destination Destination buffer.
 * @param[in]  dpos        1-based start column in @p destination.
 * @param[in]  dlen        Destination length.
 */
VQ34_API void MOVTRUNC(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos, int16_t dlen);
/**
 * @brief MOVETRUNC, then blanks the rest of a longer destination (all blanks when slen < 1).
 * @param[in]  source      Source field (null: the destination becomes all blanks).
 * @param[in]  slen        Source length.
 * @param[out] destination Destination field.
 * @param[in]  dlen        Destination length; every column is written.
 */
VQ34_API void MOVESPFILL(const char* source, int16_t slen, char* destination, int16_t dlen);
/**
 * @brief MOVESPFILL on the fields at source[spos-1] and destination[dpos-1].
 * @param[in]  source      Source buffer.
 * @param[in]  spos        1-based start column in @p source (below 1: nothing is done).
 * @param[in]  slen        Source length.
 * @param[out] destination Destination buffer.
 * @param[in]  dpos        1-based start column in @p destination.
 * @param[in]  dlen        Destination length.
 */
VQ34_API void MOVSPFIL(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos, int16_t dlen);
/**
 * @brief Copies the non-blank characters upper-cased (at most dlen); *count = non-blanks of the whole source.
 *
 * Only 'a'..'z' are turned into upper case; destination columns after the
 * copied characters are left as they were.
 * @param[in]  source      Source field.
 * @param[in]  slen        Source length.
 * @param[out] destination Destination field.
 * @param[in]  dlen        Destination length (at most this many characters are stored).
 * @param[out] count       May be null. Number of non-blank characters of the whole
 *                         source (may exceed @p dlen).
 */
VQ34_API void MOVESTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count);
/**
 * @brief Same as MOVESTRIP.
 * @param[in]  source      Source field.
 * @param[in]  slen        Source length.
 * @param[out] destination Destination field.
 * @param[in]  dlen        Destination length.
 * @param[out] count       May be null. As for MOVESTRIP().
 */
VQ34_API void MOVSTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count);
/**
 * @brief Sets count bytes to ch.
 * @param[out] field The field.
 * @param[in]  count Number of bytes.
 * @param[in]  ch    The character.
 */
VQ34_API void FILLASCII(char* field, int16_t count, char ch);
/**
 * @brief FILLASCII on the field at buffer[position-1].
 * @param[out] buffer   The buffer.
 * @param[in]  position 1-based start column.
 * @param[in]  count    Number of bytes.
 * @param[in]  ch       The character.
 */
VQ34_API void FILLASC(char* buffer, int16_t position, int16_t count, char ch);
/**
 * @brief Fills the columns first..last (1-based, both included).
 * @param[out] buffer The buffer.
 * @param[in]  first  First column (1-based).
 * @param[in]  last   Last column (1-based; below @p first: nothing).
 * @param[in]  ch     The character.
 */
VQ34_API void FILLBUFF(char* buffer, int16_t first, int16_t last, char ch);
/**
 * @brief Blanks count bytes at buffer[position-1].
 * @param[out] buffer   The buffer.
 * @param[in]  position 1-based start column.
 * @param[in]  count    Number of bytes.
 */
VQ34_API void FILLSPAC(char* buffer, int16_t position, int16_t count);
/**
 * @brief Blanks count bytes.
 * @param[out] field The field.
 * @param[in]  count Number of bytes.
 */
VQ34_API void BLANKBUFF(char* field, int16_t count);
/**
 * @brief Same as BLANKBUFF.
 * @param[out] field The field.
 * @param[in]  count Number of bytes.
 */
VQ34_API void BLANKBUF(char* field, int16_t count);
/**
 * @brief 1 when every character is a blank (also for length 0), else 0.
 * @param[in] field  The field.
 * @param[in] length Its length (0 or below: 1).
 * @return 1 all blanks (0x20 only; a tab is no blank), else 0.
 */
VQ34_API uint8_t ALLBLANKS(const char* field, int16_t length);
/**
 * @brief ALLBLANKS on the field at buffer[position-1].
 * @param[in] buffer   The buffer.
 * @param[in] position 1-based start column (below 1 with a length above 0: 0).
 * @param[in] length   Length of the field.
 * @return As ALLBLANKS().
 */
VQ34_API uint8_t ALLBLANK(const char* buffer, int16_t position, int16_t length);
/**
 * @brief Byte comparison (signed bytes), trailing blanks insignificant.
 * @param[in] a  First field.
 * @param[in] la Its length.
 * @param[in] b  Second field.
 * @param[in] lb Its length.
 * @return 0 equal, 1 @p a less, 2 @p a greater (bytes of 0x80 and above order below plain ASCII).
 */
VQ34_API uint8_t COMPBYTES(const char* a, int16_t la, const char* b, int16_t lb);
/**
 * @brief Same as COMPBYTES.
 * @param[in] a  First field.
 * @param[in] la Its length.
 * @param[in] b  Second field.
 * @param[in] lb Its length.
 * @return As COMPBYTES().
 */
VQ34_API uint8_t COMPBYTE(const char* a, int16_t la, const char* b, int16_t lb);
/**
 * @brief Comparison ignoring every blank and the case of letters (national characters in the user's locale).
 *
 * Once a character of 0x80 or above is met, the non-blank characters of both
 * fields are compared as characters of the user's locale (from the
 * environment), case-insensitively; the process's own locale is never changed.
 * @param[in] a  First field.
 * @param[in] la Its length.
 * @param[in] b  Second field.
 * @param[in] lb Its length.
 * @return 0 equal, 1 @p a less, 2 @p a greater.
 */
VQ34_API uint8_t COMPCHARS(const char* a, int16_t la, const char* b, int16_t lb);
/**
 * @brief COMPCHARS on the fields at a[apos-1] and b[bpos-1].
 * @param[in] a    First buffer.
 * @param[in] apos 1-based start column in @p a.
 * @param[in] la   Length of the first field.
 * @param[in] b    Second buffer.
 * @param[in] bpos 1-based start column in @p b.
 * @param[in] lb   Length of the second field.
 * @return As COMPCHARS().
 */
VQ34_API uint8_t COMPCHAR(const char* a, int16_t apos, int16_t la, const char* b, int16_t bpos, int16_t lb);
/**
 * @brief Moves n words by s positions (s may be negative) and zeroes the vacated words.
 *
 * The caller owns the words from array + min(0, s) to array + n + max(0, s).
 * @param[in,out] array The first of the @p n 16-bit words.
 * @param[in]     n     Number of words to move (below 0: nothing).
 * @param[in]     s     Shift in words (negative: towards lower addresses).
 */
VQ34_API void SHIFTWORDS(void* array, int32_t n, int32_t s);
/**
 * @brief Same as SHIFTWORDS.
 * @param[in,out] array As for SHIFTWORDS().
 * @param[in]     n     As for SHIFTWORDS().
 * @param[in]     s     As for SHIFTWORDS().
 */
VQ34_API void SHFTWRDS(void* array, int32_t n, int32_t s);
/**
 * @brief Removes leading and trailing white space of a NUL-terminated string in place.
 * @param[in,out] s NUL-terminated string (null: nothing).
 */
VQ34_API void trim_string(char* s);
/**
 * @brief Flushes stream; null: standard output and standard error down to the system. Returns 0 or fflush's result.
 * @param[in] stream A C `FILE*`, or null.
 * @return 0, or the result of `fflush(stream)`.
 */
VQ34_API int flush_io(void* stream);
/**
 * @brief True (1) when a list call's status allows the next call for more entries.
 * @param[in] status A list call's status.
 * @return 1 for -1, -2, -3, -4, -9, -10, -13, -14, -18 and -19; else 0.
 */
VQ34_API int32_t OKNXTLST(int16_t status);
/**
 * @brief Line writer of COPYRIGHTMES: receives one NUL-terminated piece (puts fits).
 *
 * The text is valid during the call only.
 */
typedef int (*VQ34_LINE_WRITER)(const char* text);
/**
 * @brief Writes the title block and legal legend through output (title may be null: the library's name).
 *
 * The pieces, in order: three newlines, the centred title, its underline
 * ('-' under every non-blank column), the centred second line (the library's
 * name and version, or the version alone when no title is given), and the
 * lines of the legend.
 * @param[in] output The line writer (null: nothing).
 * @param[in] length Length of @p title (below 0: the library's name is the title).
 * @param[in] title  Title text of @p length characters (titles over 255 characters are cut); may be null.
 */
VQ34_API void COPYRIGHTMES(VQ34_LINE_WRITER output, int16_t length, const char* title);
/**
 * @brief COPYRIGHTMES through puts.
 * @param[in] length As for COPYRIGHTMES().
 * @param[in] title  As for COPYRIGHTMES(); may be null.
 */
VQ34_API void COPY_RIGHT(int16_t length, const char* title);
/**
 * @brief The library's sleep(seconds) (suspends the calling thread), exported as
 * `sleep@VELQUOR34_LIBC`, a version that never replaces the C library's sleep:
 * call it as vq34_sleep.
 *
 * A signal that interrupts the wait does not shorten it.
 * @param[in] seconds Seconds to wait.
 */
VQ34_API void vq34_sleep(uint32_t seconds);
#if defined(__GNUC__) && defined(__ELF__)
__asm__(".symver vq34_sleep, sleep@VELQUOR34_LIBC");
#endif
/**
 * @brief Version of the loaded library as "MAJOR.MINOR.PATCH" (a static text, never
 * null). It may differ from VELQUOR34_VERSION_STRING, the version of the
 * headers the program was built with.
 * @return The version text; the library's own, never to be freed.
 */
VQ34_API const char* vq34_version(void);
/** @} */
/* VQ34_BUFFER_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_BUFFER_H */
