/*
 * Compares the locale's codeset name with "UTF-8", case included.
 */
#include "shared/console/text_encoding.h"

#include <langinfo.h>

#include <cstring>

namespace orvante {

bool localeIsUtf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace orvante
