/*
 * Keeps one entry per name and updates it as the replay hands over changes. An admin's decree
 * overwrites the whole entry, while claims and releases must first pass `is_open_to_members`. The
 * keys are views of the callers' strings, which must outlive the book.
 */
#include "core/netstate/name_book.h"

namespace klv::netstate {

void NameBook::decree(std::string_view name, Index change, std::optional<Index> target) {
  Entry& entry = entries_[name] = {.held_since = change, .last_decree = change};
  if (target) entry.holding = {change, *target};
}

bool NameBook::is_open_to_members(const Entry& entry, Index change) const {
  return !entry.contested && (!entry.last_decree || graph_.precedes(*entry.last_decree, change));
}

bool NameBook::claim(std::string_view name, Index change, Index device) {
  Entry& entry = entries_[name];
  if (!is_open_to_members(entry, change)) return false;

  if (!entry.holding || entry.holding->target != device) {
    const bool holder_left = entry.holding && rights_.ended_before(entry.holding->target, change);
    // A holder that is still there blocks a claim that had seen it; a claim that had not goes on
    // to the rival check.
    if (entry.holding && !holder_left && graph_.precedes(entry.held_since, change)) return false;

    const auto rival = entry.last_claim;
    if (rival && !holder_left && graph_[*rival].author() != graph_[change].author() &&
        !graph_.precedes(*rival, change)) {
      // The holder's claim was already counted when it was made, so it is listed here for the
      // replay to take back.
      if (entry.holding) cancelled_.push_back(entry.holding->change);
      entry = {.contested = true};
      return false;
    }
    entry.held_since = change;
  }
  entry.holding = {change, device};
  entry.last_claim = change;
  return true;
}

bool NameBook::release(std::string_view name, Index change, Index device) {
  Entry& entry = entries_[name];
  if (!is_open_to_members(entry, change) || !entry.holding || entry.holding->target != device) return false;
  entry.holding.reset();
  entry.last_claim = change;
  return true;
}

std::vector<NameBook::Holding> NameBook::holdings() const {
  std::vector<Holding> held;
  for (const auto& [name, entry] : entries_) {
    if (entry.holding && !rights_.has_ended(entry.holding->target)) held.push_back(*entry.holding);
  }
  return held;
}

}  // namespace klv::netstate
