/*
 * Reads the body through the shared record reader and moves its two texts, version first, into the
 * response.
 */
#include "maker/updates/manifest.hpp"

#include "common/record_reader.hpp"

namespace vellmark::updates {

std::optional<UpdateResponse> read_manifest(std::string_view body) {
  auto record = read_record(body, RecordShape{"UpdateResponse", "version", "url"});
  if (!record) return std::nullopt;
  return UpdateResponse{std::move(record->first), std::move(record->second)};
}

}  // namespace vellmark::updates
