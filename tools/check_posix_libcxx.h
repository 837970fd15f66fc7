// Included by tools/check_posix before each file it compiles: what libc++
// 14's own headers call that glibc declares only beyond POSIX.1-2008,
// declared as glibc declares it. check_layers keeps these names out of
// the product's plain files, so declaring them here lets no call of ours
// through.
#pragma once
#include <locale.h>
#include <pthread.h>
#include <stdarg.h>
#include <time.h>

extern "C" {
// <__mutex_base> (<mutex>, <condition_variable>): a GNU extension.
int pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
// <__locale> (<sstream>, <locale>): an XSI function.
int isascii(int) noexcept;
// <locale> and <__bsd_locale_fallbacks.h> (<sstream>): GNU extensions.
long long strtoll_l(const char*, char**, int, locale_t) noexcept;
unsigned long long strtoull_l(const char*, char**, int, locale_t) noexcept;
float strtof_l(const char*, char**, locale_t) noexcept;
double strtod_l(const char*, char**, locale_t) noexcept;
long double strtold_l(const char*, char**, locale_t) noexcept;
int vasprintf(char**, const char*, va_list) noexcept;
}
