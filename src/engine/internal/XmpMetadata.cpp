/*
 * Pulls four plain-text fields out of a metadata packet. readXmpPacket first learns from the
 * packet's context which prefix stands for which namespace, then looks properties up under those
 * prefixes and takes the first that has text. `text` flattens the JSON value it is given and hands
 * objects without a plain value to `alternative`, which picks a language and calls `text` again.
 * The depth passed between the two bounds that recursion.
 */
#include "engine/internal/XmpMetadata.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace ombrix::engine::internal {
namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

constexpr std::string_view kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kDcTerms = "http://purl.org/dc/terms/";
constexpr std::string_view kXmpRights = "http://ns.adobe.com/xap/1.0/rights/";
constexpr std::string_view kCreativeCommons = "http://creativecommons.org/ns#";

// A field is shown on one line of a panel: long texts are cut.
constexpr std::size_t kMaxField = 400;
constexpr std::size_t kMaxItems = 16;

// Appends until `out` holds 400 bytes, counting what earlier calls added. The cast to unsigned
// keeps UTF-8 bytes of 0x80 and up, which a signed char would make negative and so turn into
// spaces.
void appendText(std::string& out, std::string_view text) {
  for (char c : text) {
    if (out.size() >= kMaxField) return;
    // Control characters (line breaks too) would break the line a field is shown on.
    out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c);
  }
}

std::string text(element e, int depth = 0);

// A language alternative: the entry for "x-default", else an English one, else the first.
std::string alternative(object o, int depth) {
  std::string first, english, fallback;
  for (auto field : o) {
    if (field.key.size() < 6 || field.key.substr(0, 5) != "rdf:_") continue;
    object entry;
    std::string_view language;
    if (field.value.get_object().get(entry) == simdjson::SUCCESS &&
        entry.at_key("@language").get_string().get(language) == simdjson::SUCCESS) {
      // Wins over entries already seen. Without it, a "de" entry followed by an "en-GB" one gives
      // the English text.
      if (language == "x-default") return text(field.value, depth + 1);
      if (english.empty() && language.substr(0, 2) == "en") english = text(field.value, depth + 1);
    }
    if (fallback.empty()) fallback = text(field.value, depth + 1);
  }
  return !english.empty() ? english : fallback;
}

std::string text(element e, int depth) {
  std::string out;
  // Values nested deeper than this read as empty, which ends the recursion for any input.
  if (depth > 4) return out;
  std::string_view s;
  double d;
  bool b;
  object o;
  array a;
  if (e.get_string().get(s) == simdjson::SUCCESS) {
    appendText(out, s);
  } else if (e.get_bool().get(b) == simdjson::SUCCESS) {
    out = b ? "true" : "false";
  } else if (e.get_double().get(d) == simdjson::SUCCESS) {
    // Printed from the element rather than from d, because integers convert to double too and
    // should keep their own form.
    appendText(out, simdjson::to_string(e));
  } else if (e.get_array().get(a) == simdjson::SUCCESS) {
    std::size_t n = 0;
    for (element item : a) {
      if (n++ == kMaxItems) break;
      std::string part = text(item, depth + 1);
      // An empty item leaves no stray separator: "a", "" and "b" become "a, b". It still counts
      // towards kMaxItems.
      if (part.empty()) continue;
      if (!out.empty()) appendText(out, ", ");
      appendText(out, part);
    }
  } else if (e.get_object().get(o) == simdjson::SUCCESS) {
    element inner;
    // The first of these keys that is present decides, even if its text is empty.
    for (std::string_view key : {"@list", "@set", "@value", "@id"})
      if (o.at_key(key).get(inner) == simdjson::SUCCESS) return text(inner, depth + 1);
    return alternative(o, depth);
  }
  return out;
}

}  // namespace

Metadata readXmpPacket(object packet) {
  // The prefixes the packet gives the namespaces we read.
  std::string dc, terms, rights, cc;
  object context;
  // Without a context object no prefix is known and every field stays empty.
  if (packet.at_key("@context").get_object().get(context) == simdjson::SUCCESS) {
    for (auto field : context) {
      std::string_view iri;
      if (field.value.get_string().get(iri) != simdjson::SUCCESS) continue;
      std::string prefix(field.key);
      if (iri == kDublinCore) dc = prefix;
      if (iri == kDcTerms) terms = prefix;
      if (iri == kXmpRights) rights = prefix;
      if (iri == kCreativeCommons) cc = prefix;
    }
  }
  // The first of the properties (namespace prefix, local name) that the packet gives.
  auto first = [&](std::initializer_list<std::pair<const std::string*, std::string_view>> names) {
    for (const auto& [prefix, local] : names) {
      // The packet declares no prefix for this namespace, so there is no key to ask for.
      if (prefix->empty()) continue;
      element e;
      if (packet.at_key(*prefix + ":" + std::string(local)).get(e) != simdjson::SUCCESS) continue;
      // A property that is present but has no text does not stop the search.
      if (std::string value = text(e); !value.empty()) return value;
    }
    return std::string();
  };
  Metadata m;
  m.title = first({{&dc, "title"}, {&terms, "title"}});
  m.creator = first({{&dc, "creator"}, {&terms, "creator"}});
  m.license = first(
      {{&cc, "license"}, {&terms, "license"}, {&rights, "UsageTerms"}, {&rights, "WebStatement"}});
  m.rights = first({{&dc, "rights"}, {&terms, "rights"}});
  return m;
}

}  // namespace ombrix::engine::internal
