/* iconv for the Windows build of freexl: converts text in a Windows code
   page (or UTF-16LE) to UTF-8 with MultiByteToWideChar and
   WideCharToMultiByte. Only UTF-8 as the target is supported. A whole input
   is converted at once: either all of it fits, or nothing is written and
   -1 is returned with errno set (E2BIG, EILSEQ). */
#include "iconv.h"
#include <windows.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <ctype.h>

#define CP_UTF16LE 1200u

struct converter { unsigned codepage; };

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
    if (to != CP_UTF8 || from == 0) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    struct converter *c = (struct converter *)malloc(sizeof *c);
    if (!c) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    c->codepage = from;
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

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    if (cd == (iconv_t)-1 || !cd) {
        errno = EBADF;
        return (size_t)-1;
    }
    if (!inbuf || !*inbuf || !inbytesleft || *inbytesleft == 0)
        return 0; /* stateless: nothing to reset or flush */
    const struct converter *c = (const struct converter *)cd;
    size_t inlen = *inbytesleft;
    wchar_t *wide = NULL;
    const wchar_t *src;
    int wlen;
    if (c->codepage == CP_UTF16LE) {
        if (inlen % 2) {
            errno = EINVAL;
            return (size_t)-1;
        }
        wlen = (int)(inlen / 2);
        wide = (wchar_t *)malloc(inlen);
        if (!wide) {
            errno = ENOMEM;
            return (size_t)-1;
        }
        memcpy(wide, *inbuf, inlen);
        src = wide;
    } else {
        wlen = MultiByteToWideChar(c->codepage, MB_ERR_INVALID_CHARS, *inbuf, (int)inlen, NULL, 0);
        if (wlen <= 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        wide = (wchar_t *)malloc(sizeof(wchar_t) * (size_t)wlen);
        if (!wide) {
            errno = ENOMEM;
            return (size_t)-1;
        }
        MultiByteToWideChar(c->codepage, 0, *inbuf, (int)inlen, wide, wlen);
        src = wide;
    }
    int need = WideCharToMultiByte(CP_UTF8, 0, src, wlen, NULL, 0, NULL, NULL);
    if (need <= 0) {
        free(wide);
        errno = EILSEQ;
        return (size_t)-1;
    }
    if ((size_t)need > *outbytesleft) {
        free(wide);
        errno = E2BIG;
        return (size_t)-1;
    }
    WideCharToMultiByte(CP_UTF8, 0, src, wlen, *outbuf, need, NULL, NULL);
    free(wide);
    *inbuf += inlen;
    *inbytesleft = 0;
    *outbuf += need;
    *outbytesleft -= (size_t)need;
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
