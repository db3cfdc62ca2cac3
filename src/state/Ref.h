// Ref<T>: an immutable store record shared by identity. Two Refs are "the same" when they point
// at the same record; readers compare identities, never contents.
#pragma once

#include <memory>

namespace ombrix {

template <class T>
using Ref = std::shared_ptr<const T>;

template <class T>
Ref<T> makeRef(T value) {
  return std::make_shared<const T>(std::move(value));
}

}  // namespace ombrix
