#include "core/api/draft.h"

#include "core/api/network_copy.h"
#include "core/netstate/form.h"

namespace klv::api {

Result<Draft> Draft::open(const Request& request, std::string_view for_guests) {
  return Draft{KLV_TRY(read_log(request, for_guests)), KLV_TRY(request.now())};
}

Result<Hash> Draft::apply(const SecretKey& author, netstate::Operation operation, std::string_view refusal) {
  KLV_TRY(netstate::check_form(operation));
  const auto change = log.append(author, std::move(operation), now);
  if (!change || state().ignored.contains(*change)) return fail("{}", refusal);
  return change;
}

}  // namespace klv::api
