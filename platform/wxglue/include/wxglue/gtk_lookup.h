#pragma once
// GTK, GDK and GLib are loaded by the toolkit already; the few calls the layers need are looked up
// at run time, so they need no GTK development files. Null where the toolkit has no such call.
#include <dlfcn.h>

namespace wxglue {

template <typename F>
F gtk(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace wxglue
