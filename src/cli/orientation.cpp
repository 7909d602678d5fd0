#include "cli/orientation.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace hypervolume::cli {

bool readObjectiveList(std::string_view list, std::vector<std::int32_t>& objectives) {
  constexpr std::int64_t kMax = 2147483647;
  std::vector<std::int32_t> read;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = list.find(',', at);
    const std::string_view item = list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    if (item.empty()) return false;
    std::int64_t number = 0;
    for (const char c : item) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + (c - '0');
      if (number > kMax) return false;  // stops before any overflow
    }
    if (number < 1) return false;
    read.push_back(static_cast<std::int32_t>(number));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  objectives = std::move(read);
  return true;
}

std::string objectiveListMessage(std::string_view option, std::string_view list) {
  return "Option " + std::string(option) + " needs objective numbers from 1, separated by commas, not " +
         std::string(list);
}

std::string minimisedFlags(const std::vector<std::int32_t>& objectives, std::size_t width,
                           std::unique_ptr<bool[]>& flags) {
  auto set = std::make_unique<bool[]>(width);
  std::fill(set.get(), set.get() + width, objectives.empty());
  for (const std::int32_t objective : objectives) {
    if (static_cast<std::size_t>(objective) > width) {
      return "Option --minimise names objective " + std::to_string(objective) + ", but the points have " +
             std::to_string(width) + (width == 1 ? " objective" : " objectives");
    }
    set[static_cast<std::size_t>(objective - 1)] = true;
  }
  flags = std::move(set);
  return "";
}

}  // namespace hypervolume::cli
