// Object creation inside the JBIG2 codec: runtime memory (MKAllocated)
// throws on exhaustion, and failures must not leave the library as
// exceptions, so creation answers null instead.
#pragma once

#include <new>
#include <utility>

template <class T, class... Args>
T* Jbig2New(Args&&... args) {
  try {
    return new T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
