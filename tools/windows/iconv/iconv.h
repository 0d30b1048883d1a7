/* The part of iconv that freexl uses (any code page to UTF-8) and locale_charset(), for the
   Windows build, over the system's own code page conversions. */
#ifndef KELVORA_WIN_ICONV_H
#define KELVORA_WIN_ICONV_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef void *iconv_t;
iconv_t iconv_open(const char *tocode, const char *fromcode);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int iconv_close(iconv_t cd);
#ifdef __cplusplus
}
#endif
#endif
