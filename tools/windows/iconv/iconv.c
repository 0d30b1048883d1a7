/* iconv over the Windows code page calls (MultiByteToWideChar,
   WideCharToMultiByte), for freexl (a code page or UTF-16LE to UTF-8) and
   the program's GBK texts (UTF-16LE to GBK and back). The input is
   converted one character at a time: a character the target has no form
   for (or an invalid one) stops the conversion there with EILSEQ, inbuf
   pointing at it, as GNU iconv does; a full output stops it with E2BIG. */
#include "iconv.h"
#include <windows.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <ctype.h>

#define CP_UTF16LE 1200u

struct converter { unsigned from, to; };

static int same_name(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return 0;
    return *a == *b;
}

static unsigned codepage_of(const char *name)
{
    if (same_name(name, "UTF-8") || same_name(name, "UTF8")) return CP_UTF8;
    if (same_name(name, "UTF-16LE")) return CP_UTF16LE;
    if (same_name(name, "ASCII") || same_name(name, "US-ASCII")) return 20127u;
    if (same_name(name, "MacRoman") || same_name(name, "MACINTOSH")) return 10000u;
    if (same_name(name, "GBK") || same_name(name, "GB2312")) return 936u;
    if ((name[0] == 'C' || name[0] == 'c') && (name[1] == 'P' || name[1] == 'p') && name[2]) {
        char *end = NULL;
        unsigned long cp = strtoul(name + 2, &end, 10);
        if (end && *end == '\0' && cp > 0 && cp < 65536 && IsValidCodePage((UINT)cp))
            return (unsigned)cp;
        if (end && *end == '\0' && cp == 1361) /* Korean Johab */
            return 1361u;
    }
    return 0;
}

iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    unsigned to = codepage_of(tocode), from = codepage_of(fromcode);
    if (to == 0 || from == 0) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    struct converter *c = (struct converter *)malloc(sizeof *c);
    if (!c) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    c->from = from;
    c->to = to;
    return c;
}

int iconv_close(iconv_t cd)
{
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return -1;
    }
    free(cd);
    return 0;
}

/* The next character of the input as UTF-16 (1 or 2 units in w): its
   length in input bytes, or -1 when the input does not start with a valid
   character. */
static int next_char(unsigned cp, const char *in, size_t left, wchar_t w[2], int *units)
{
    if (cp == CP_UTF16LE) {
        if (left < 2) return -1;
        memcpy(&w[0], in, 2);
        *units = 1;
        if (w[0] >= 0xD800 && w[0] <= 0xDBFF) {
            if (left < 4) return -1;
            memcpy(&w[1], in + 2, 2);
            *units = 2;
            return 4;
        }
        return 2;
    }
    /* A character of a code page is one to four bytes. */
    for (int len = 1; len <= 4 && (size_t)len <= left; ++len) {
        int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, in, len, w, 2);
        if (n > 0) {
            *units = n;
            return len;
        }
    }
    return -1;
}

/* Writes one character (units of w) in the target: its length, -1 when the
   target has no form for it, -2 when room is too small. */
static int put_char(unsigned cp, const wchar_t *w, int units, char *out, size_t room)
{
    if (cp == CP_UTF16LE) {
        if (room < (size_t)units * 2) return -2;
        memcpy(out, w, (size_t)units * 2);
        return units * 2;
    }
    char buf[8];
    BOOL used = FALSE;
    int n = cp == CP_UTF8 ? WideCharToMultiByte(CP_UTF8, 0, w, units, buf, (int)sizeof buf, NULL, NULL)
                          : WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, units, buf, (int)sizeof buf, NULL, &used);
    if (n <= 0 || used) return -1;
    if ((size_t)n > room) return -2;
    memcpy(out, buf, (size_t)n);
    return n;
}

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (!inbuf || !*inbuf || !inbytesleft)
        return 0; /* stateless: nothing to reset or flush */
    const struct converter *c = (const struct converter *)cd;
    while (*inbytesleft > 0) {
        wchar_t w[2];
        int units = 0;
        int len = next_char(c->from, *inbuf, *inbytesleft, w, &units);
        if (len < 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        int n = put_char(c->to, w, units, *outbuf, *outbytesleft);
        if (n == -2) {
            errno = E2BIG;
            return (size_t)-1;
        }
        if (n < 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        *inbuf += len;
        *inbytesleft -= (size_t)len;
        *outbuf += n;
        *outbytesleft -= (size_t)n;
    }
    return 0;
}

const char *locale_charset(void)
{
    static char name[16];
    unsigned cp = GetACP();
    char digits[12];
    int n = 0;
    do {
        digits[n++] = (char)('0' + cp % 10);
        cp /= 10;
    } while (cp && n < (int)sizeof digits);
    name[0] = 'C';
    name[1] = 'P';
    for (int i = 0; i < n; ++i) name[2 + i] = digits[n - 1 - i];
    name[2 + n] = '\0';
    return name;
}
