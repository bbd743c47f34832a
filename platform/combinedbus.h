#pragma once

#include "platform/hidbus.h"

namespace plat {

// One ordered view of several buses: every interface of the first bus, then of the second, ...
// Paths are tagged with the bus's position so that Open reaches the bus that listed them.
class CombinedBus final : public HidBus {
 public:
  explicit CombinedBus(std::vector<std::unique_ptr<HidBus>> buses);

  std::vector<HidInterface> Enumerate() override;
  std::unique_ptr<HidDevice> Open(const std::string& path, std::string* why = nullptr) override;
  std::string DevicePath(const std::string& path) const override;
  void PrepareOpen(const std::vector<HidInterface>& listed) override;

 private:
  // The bus a tagged path belongs to and the path as that bus knows it.
  std::optional<std::pair<std::size_t, std::string>> Untag(const std::string& path) const;

  std::vector<std::unique_ptr<HidBus>> m_buses;
};

}  // namespace plat
