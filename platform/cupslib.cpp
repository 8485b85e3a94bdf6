// libcups loaded with dlopen and its calls found with dlsym, once.
#include "platform/cupslib.h"

#include <dlfcn.h>

namespace platform {

namespace {

// Loads the library and every call; null when one is missing.
const CupsLib* load() {
  static CupsLib lib;
  void* handle = dlopen(cupslibname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  bool all = true;
#define RODAZIR_CUPS_FIND(name) \
  all = all && (lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name))) != nullptr;
  RODAZIR_CUPS_CALLS(RODAZIR_CUPS_FIND)
#undef RODAZIR_CUPS_FIND
  return all ? &lib : nullptr;
}

}  // namespace

const CupsLib* cupslib() {
  static const CupsLib* lib = load();
  return lib;
}

}  // namespace platform
