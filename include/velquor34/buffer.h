/*
 * velquor34/buffer.h - Buffer and string utilities, the process helpers.
 * Part of the public interface; include velquor34_api.h, which includes every part.
 */
#ifndef VELQUOR34_BUFFER_H
#define VELQUOR34_BUFFER_H

#include "velquor34/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Buffer and string utilities ======================================== */
/* VQ34_BUFFER_BEGIN */
/* Buffer and string helpers on fixed fields (not NUL-terminated).  Byte counts
   and lengths are signed 16-bit, word counts and shifts signed 32-bit; a count
   or length below 0 (or a null pointer) does nothing, and a comparison takes
   it as an empty field.  Moves are safe when the fields overlap.  Short forms
   take a buffer and a 1-based position (below 1: nothing is done).
   Comparisons return 0 equal, 1 first less, 2 first greater. */
/* Copies count bytes (memmove semantics). */
VQ34_API void MOVEBYTES(const void* source, int16_t count, void* destination);
/* Same as MOVEBYTES. */
VQ34_API void MOVBYTES(const void* source, int16_t count, void* destination);
/* MOVEBYTES between the fields at source[spos-1] and destination[dpos-1]. */
VQ34_API void MOVCHARS(const char* source, int16_t spos, int16_t count, char* destination, int16_t dpos);
/* Copies count 16-bit words. */
VQ34_API void MOVEWORDS(const void* source, int32_t count, void* destination);
/* Same as MOVEWORDS. */
VQ34_API void MOVEWRDS(const void* source, int32_t count, void* destination);
/* Copies min(slen, dlen) bytes; the rest of the destination is left as it was. */
VQ34_API void MOVETRUNC(const char* source, int16_t slen, char* destination, int16_t dlen);
/* MOVETRUNC on the fields at source[spos-1] and destination[dpos-1]. */
VQ34_API void MOVTRUNC(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos, int16_t dlen);
/* MOVETRUNC, then blanks the rest of a longer destination (all blanks when slen < 1). */
VQ34_API void MOVESPFILL(const char* source, int16_t slen, char* destination, int16_t dlen);
/* MOVESPFILL on the fields at source[spos-1] and destination[dpos-1]. */
VQ34_API void MOVSPFIL(const char* source, int16_t spos, int16_t slen, char* destination, int16_t dpos, int16_t dlen);
/* Copies the non-blank characters upper-cased (at most dlen); *count = non-blanks of the whole source. */
VQ34_API void MOVESTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count);
/* Same as MOVESTRIP. */
VQ34_API void MOVSTRIP(const char* source, int16_t slen, char* destination, int16_t dlen, int16_t* count);
/* Sets count bytes to ch. */
VQ34_API void FILLASCII(char* field, int16_t count, char ch);
/* FILLASCII on the field at buffer[position-1]. */
VQ34_API void FILLASC(char* buffer, int16_t position, int16_t count, char ch);
/* Fills the columns first..last (1-based, both included). */
VQ34_API void FILLBUFF(char* buffer, int16_t first, int16_t last, char ch);
/* Blanks count bytes at buffer[position-1]. */
VQ34_API void FILLSPAC(char* buffer, int16_t position, int16_t count);
/* Blanks count bytes. */
VQ34_API void BLANKBUFF(char* field, int16_t count);
/* Same as BLANKBUFF. */
VQ34_API void BLANKBUF(char* field, int16_t count);
/* 1 when every character is a blank (also for length 0), else 0. */
VQ34_API uint8_t ALLBLANKS(const char* field, int16_t length);
/* ALLBLANKS on the field at buffer[position-1]. */
VQ34_API uint8_t ALLBLANK(const char* buffer, int16_t position, int16_t length);
/* Byte comparison (signed bytes), trailing blanks insignificant. */
VQ34_API uint8_t COMPBYTES(const char* a, int16_t la, const char* b, int16_t lb);
/* Same as COMPBYTES. */
VQ34_API uint8_t COMPBYTE(const char* a, int16_t la, const char* b, int16_t lb);
/* Comparison ignoring every blank and the case of letters (national characters in the user's locale). */
VQ34_API uint8_t COMPCHARS(const char* a, int16_t la, const char* b, int16_t lb);
/* COMPCHARS on the fields at a[apos-1] and b[bpos-1]. */
VQ34_API uint8_t COMPCHAR(const char* a, int16_t apos, int16_t la, const char* b, int16_t bpos, int16_t lb);
/* Moves n words by s positions (s may be negative) and zeroes the vacated words. */
VQ34_API void SHIFTWORDS(void* array, int32_t n, int32_t s);
/* Same as SHIFTWORDS. */
VQ34_API void SHFTWRDS(void* array, int32_t n, int32_t s);
/* Removes leading and trailing white space of a NUL-terminated string in place. */
VQ34_API void trim_string(char* s);
/* Flushes stream; null: standard output and standard error down to the system. Returns 0 or fflush's result. */
VQ34_API int flush_io(void* stream);
/* True (1) when a list call's status allows the next call for more entries. */
VQ34_API int32_t OKNXTLST(int16_t status);
/* Line writer of COPYRIGHTMES: receives one NUL-terminated piece (puts fits). */
typedef int (*VQ34_LINE_WRITER)(const char* text);
/* Writes the title block and legal legend through output (title may be null: the library's name). */
VQ34_API void COPYRIGHTMES(VQ34_LINE_WRITER output, int16_t length, const char* title);
/* COPYRIGHTMES through puts. */
VQ34_API void COPY_RIGHT(int16_t length, const char* title);
/* The library's sleep(seconds) (suspends the calling thread), exported as
   sleep@VELQUOR34_LIBC, a version that never replaces the C library's sleep:
   call it as vq34_sleep. */
VQ34_API void vq34_sleep(uint32_t seconds);
#if defined(__GNUC__) && defined(__ELF__)
__asm__(".symver vq34_sleep, sleep@VELQUOR34_LIBC");
#endif
/* Version of the loaded library as "MAJOR.MINOR.PATCH" (a static text, never
   null). It may differ from VELQUOR34_VERSION_STRING, the version of the
   headers the program was built with. */
VQ34_API const char* vq34_version(void);
/* VQ34_BUFFER_END */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELQUOR34_BUFFER_H */
