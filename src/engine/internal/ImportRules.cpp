/*
 * Turns a broken rule in a model file into a refusal or a recorded warning. Each reporting call
 * looks its fault up in kRules, and a RefuseFile row throws GltfError before anything is logged or
 * stored. Dropped geometry is also kept with its raw cause, so that nothingLeftMessage can explain
 * a model that ends up empty.
 */
#include "engine/internal/ImportRules.h"

#include "platform/Log.h"

namespace ombrix::engine::internal {

const Rule& ruleFor(Fault fault) {
  for (const Rule& rule : kRules)
    if (rule.fault == fault) return rule;
  throw std::logic_error("a fault without a rule");
}

void Faults::report(Fault fault, const std::string& part, const std::string& message) {
  const Rule& rule = ruleFor(fault);
  if (rule.outcome == Outcome::RefuseFile) throw GltfError(message);
  log::warning(message);
  warnings_.push_back(ImportWarning{part, std::string(rule.group), message});
}

// Checks the outcome before building the warning, because a refusal must carry `cause` as it came.
// Part "mesh 2" with cause "mesh 2: no positions" gives "mesh 2 is left out: no positions".
void Faults::leaveOut(Fault fault, const std::string& part, const std::string& cause) {
  if (ruleFor(fault).outcome == Outcome::RefuseFile) throw GltfError(cause);
  std::string_view detail = cause;
  if (detail.starts_with(part)) {
    detail.remove_prefix(part.size());
    if (detail.starts_with(':')) detail.remove_prefix(1);
    if (detail.starts_with(' ')) detail.remove_prefix(1);
  }
  report(fault, part, part + " is left out: " + std::string(detail));
}

void Faults::leaveOutGeometry(Fault fault, const std::string& part, const std::string& cause) {
  leaveOut(fault, part, cause);
  droppedGeometry_.push_back({fault, part, cause});
}

std::string Faults::nothingLeftMessage() const {
  auto withPart = [](const Dropped& d) {
    return d.cause.starts_with(d.part) ? d.cause : d.part + ": " + d.cause;
  };
  if (droppedGeometry_.size() == 1) {
    const Dropped& d = droppedGeometry_.front();
    return d.fault == Fault::PrimitiveData ? d.cause : withPart(d);
  }
  constexpr std::size_t kShown = 4;
  std::string message = "Nothing in the model can be drawn: ";
  for (std::size_t i = 0; i < droppedGeometry_.size() && i < kShown; ++i)
    message += (i ? "; " : "") + withPart(droppedGeometry_[i]);
  // Six causes show four, then "and 2 more".
  if (droppedGeometry_.size() > kShown)
    message += "; and " + std::to_string(droppedGeometry_.size() - kShown) + " more";
  return message;
}

}  // namespace ombrix::engine::internal
