/* locale_charset() for the Windows build of freexl: the name of the
   system's code page for programs that are not Unicode ("CP936"). */
#ifndef KELVORA_WIN_LOCALCHARSET_H
#define KELVORA_WIN_LOCALCHARSET_H
#ifdef __cplusplus
extern "C" {
#endif
const char *locale_charset(void);
#ifdef __cplusplus
}
#endif
#endif
