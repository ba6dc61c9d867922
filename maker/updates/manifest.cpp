#include "maker/updates/manifest.hpp"

#include "common/record_reader.hpp"

namespace vellmark::updates {

std::optional<UpdateResponse> read_manifest(std::string_view body) {
  auto record = read_record(body, RecordShape{"UpdateResponse", "version", "url"});
  if (!record.value) return std::nullopt;
  return UpdateResponse{std::move(record.value->first), std::move(record.value->second)};
}

}  // namespace vellmark::updates
