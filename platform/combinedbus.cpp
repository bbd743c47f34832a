#include "platform/combinedbus.h"

#include <charconv>

namespace plat {

CombinedBus::CombinedBus(std::vector<std::unique_ptr<HidBus>> buses) : m_buses(std::move(buses)) {}

std::vector<HidInterface> CombinedBus::Enumerate() {
  std::vector<HidInterface> all;
  for (std::size_t bus = 0; bus < m_buses.size(); ++bus) {
    for (HidInterface& found : m_buses[bus]->Enumerate()) {
      found.path = std::to_string(bus) + ':' + found.path;
      all.push_back(std::move(found));
    }
  }
  return all;
}

std::string CombinedBus::DevicePath(const std::string& path) const {
  const std::size_t colon = path.find(':');
  return colon == std::string::npos ? path : path.substr(colon + 1);
}

std::optional<std::pair<std::size_t, std::string>> CombinedBus::Untag(const std::string& path) const {
  const std::size_t colon = path.find(':');
  std::size_t bus = 0;
  if (colon == std::string::npos) return std::nullopt;
  const auto [end, error] = std::from_chars(path.data(), path.data() + colon, bus);
  if (error != std::errc() || end != path.data() + colon || bus >= m_buses.size()) return std::nullopt;
  return std::pair(bus, path.substr(colon + 1));
}

std::unique_ptr<HidDevice> CombinedBus::Open(const std::string& path, std::string* why) {
  const auto untagged = Untag(path);
  if (!untagged) return nullptr;
  return m_buses[untagged->first]->Open(untagged->second, why);
}

void CombinedBus::PrepareOpen(const std::vector<HidInterface>& listed) {
  std::vector<std::vector<HidInterface>> perBus(m_buses.size());
  for (const HidInterface& found : listed) {
    if (const auto untagged = Untag(found.path)) {
      perBus[untagged->first].push_back({untagged->second, found.vendorId, found.productId});
    }
  }
  for (std::size_t bus = 0; bus < m_buses.size(); ++bus) m_buses[bus]->PrepareOpen(perBus[bus]);
}

}  // namespace plat
