// Reads what people look for in a file's XMP packets (KHR_xmp_json_ld): the title, the creator,
// the licence and the rights, as plain text. Namespaces are known by their IRIs, whatever
// prefix the packet gives them; anything else in a packet is ignored.
#pragma once

#include <simdjson.h>

#include "engine/Scene.h"

namespace ombrix::engine::internal {

// Never fails: a packet that holds none of these (or holds them in a shape XMP does not give
// them) yields empty fields.
Metadata readXmpPacket(simdjson::dom::object packet);

}  // namespace ombrix::engine::internal
