// How a store record is declared from one list of its fields, so that the record, its patch
// (the partial record an action takes), the stored settings and the tests all read one table.
//
// A record's list takes one macro and names each field once, in declaration order:
//   FIELD(type, name, default, stored)
// where `stored` is `kept` when the field belongs to the record's stored form (the settings
// record, in this order) and `session` when it starts from its default on every run. Whether a
// record is stored at all is decided by the settings record (SettingsPersistence).
#pragma once

#include <optional>

// Inside a struct: the field with its default.
#define OMBRIX_RECORD_MEMBER(type, name, value, stored) type name = value;
// Inside a patch struct: the field, when given.
#define OMBRIX_PATCH_MEMBER(type, name, value, stored) std::optional<type> name;
// Inside a function with `record` and `patch`: every given field replaces the record's.
#define OMBRIX_PATCH_APPLY(type, name, value, stored) \
  if (patch.name) record.name = *patch.name;
