#include "library/library_handle.h"

namespace parlino {

Library& LibraryHandle::open() {
  if (!library_) library_.emplace(path_);
  return *library_;
}

}  // namespace parlino
