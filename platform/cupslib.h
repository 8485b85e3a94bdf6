#pragma once
// libcups, loaded when the printer is first opened: a report that never
// prints does not load the print system's library and what it brings
// (TLS, Kerberos, service discovery), and the programs run where the print
// system is not installed.
#include <cups/cups.h>

namespace platform {

// The calls of libcups the printer makes.
#define RODAZIR_CUPS_CALLS(X)                                                                     \
  X(cupsCancelDestJob) X(cupsCopyDestInfo) X(cupsCreateDestJob) X(cupsDoRequest) X(cupsEncryption) \
  X(cupsFinishDestDocument) X(cupsFreeDestInfo) X(cupsFreeDests) X(cupsGetNamedDest) X(cupsGetOption) \
  X(cupsLastError) X(cupsLastErrorString) X(cupsServer) X(cupsStartDestDocument) X(cupsUser)         \
  X(cupsWriteRequestData) X(httpClose) X(httpConnect2) X(ippAddInteger) X(ippAddString)              \
  X(ippAddStrings) X(ippDelete) X(ippFindAttribute) X(ippGetBoolean) X(ippGetCount) X(ippGetInteger) \
  X(ippGetStatusCode) X(ippGetString) X(ippNewRequest) X(ippPort)

struct CupsLib {
#define RODAZIR_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  RODAZIR_CUPS_CALLS(RODAZIR_CUPS_POINTER)
#undef RODAZIR_CUPS_POINTER
};

// The library's soname, as Debian's libcups2 installs it.
constexpr const char* cupslibname = "libcups.so.2";

// The calls, from the library loaded on the first call; null when it cannot
// be loaded or lacks one of them.
const CupsLib* cupslib();

}  // namespace platform
