#include "core/config/names_table.h"

#include "core/base/text.h"

namespace klv::config {

NamesTable NamesTable::parse(std::string_view text) {
  NamesTable table;
  for (const std::string_view entry : split(text, ';')) {
    const auto sides = split_once(entry, '=');
    if (!sides) continue;
    const std::string name = to_lower(trim(sides->first));
    const auto address = Ipv4::parse(trim(sides->second));
    if (!name.empty() && address) table.addresses[name] = *address;
  }
  return table;
}

std::string NamesTable::to_text() const {
  std::string text;
  for (const auto& [name, address] : addresses)
    text += fmt::format("{}{}={}", text.empty() ? "" : ";", name, address);
  return text;
}

}  // namespace klv::config
