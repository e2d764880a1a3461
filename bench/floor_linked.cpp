// Keeps the floor program's SQLite, ICU and C++ runtime dependencies real:
// one symbol of each is referenced, so the dynamic linker loads and relocates
// them at start-up exactly as it does for the server. (The server uses no
// symbol of ICU's i18n library, so the linker drops it there and here alike.)
#include <sqlite3.h>
#include <unicode/uchar.h>

#include <string>

extern "C" void touchSharedLibraries() {
  static const void* volatile keep[] = {reinterpret_cast<const void*>(&sqlite3_libversion),
                                        reinterpret_cast<const void*>(&u_isalpha),
                                        new std::string("floor")};
  (void)keep;
}
