#include "core/api/served_list.h"

#include "core/api/request.h"
#include "core/netstate/ids.h"

namespace klv::api {
namespace {

/// A list of objects, with room for what a later server may add to each of them.
constexpr size_t max_depth = 8;

constexpr std::string_view known_keys[] = {"network_id", "name", "devices", "nodes", "since", "shared"};

/// Reads the text as it comes, keeps only what it gives, and stops at the first thing that cannot be in such
/// a list. A tree of the whole text would take many times its size.
class ListReader final : public nlohmann::json_sax<Json> {
 public:
  Json networks = Json::array();

  bool null() override { return value(nullptr); }
  bool boolean(bool value) override { return this->value(value); }
  bool number_integer(number_integer_t value) override { return this->value(value); }
  bool number_unsigned(number_unsigned_t value) override { return this->value(value); }
  bool number_float(number_float_t value, const string_t&) override { return this->value(value); }
  bool string(string_t& value) override { return this->value(std::move(value)); }
  bool binary(binary_t&) override { return false; }

  bool key(string_t& key) override {
    key_ = std::move(key);
    return true;
  }

  bool start_array(size_t) override { return depth_ != list_depth && enter(); }
  bool end_array() override { return leave(); }

  bool start_object(size_t) override {
    if (depth_ == 0) return false;
    if (depth_ == list_depth) entry_ = Json::object();
    return enter();
  }
  bool end_object() override {
    if (depth_ == entry_depth && !take_entry()) return false;
    return leave();
  }

  bool parse_error(size_t, const std::string&, const Json::exception&) override { return false; }

 private:
  static constexpr size_t list_depth = 1;
  static constexpr size_t entry_depth = 2;

  bool enter() { return ++depth_ <= max_depth; }
  bool leave() {
    --depth_;
    return true;
  }

  /// Deeper values are passed over.
  bool value(Json value) {
    if (depth_ < entry_depth) return false;
    if (depth_ == entry_depth && std::ranges::count(known_keys, key_) > 0) entry_[key_] = std::move(value);
    return true;
  }

  bool take_entry() {
    const Request entry(entry_);
    // A whole network id also keeps the least entry large beside what it becomes here.
    const auto id = entry.optional_text("network_id");
    if (!id || !netstate::NetworkId::from_hex(*id) || !entry.number("devices")) return false;
    networks.push_back({{"network_id", entry.optional_text("network_id")},
                        {"name", entry.optional_text("name").value_or("")},
                        {"devices", entry.number("devices")},
                        {"nodes", entry.number("nodes")},
                        {"since", entry.number("since")},
                        {"shared", entry.flag("shared")}});
    return true;
  }

  size_t depth_ = 0;
  std::string key_;
  Json entry_;
};

}  // namespace

Result<Json> read_served_list(std::string_view text) {
  ListReader reader;
  if (!Json::sax_parse(text, &reader)) return fail("the server sent a bad list");
  return std::move(reader.networks);
}

}  // namespace klv::api
