// Minimised objectives on the command line (--minimise, --minimise=LIST):
// the objective numbers read from the option, and the flags that tell the
// library which objectives to measure as their negation (Options::minimised).
// The library negates, warns and words its refusals; the command line only
// names the objectives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hypervolume::cli {

// The refusal of --minimise without reference values.
inline constexpr const char* kMinimiseNeedsReference =
    "A reference point is needed with --minimise: the origin is no sensible bound for minimised objectives";

// The objective numbers of LIST ("1,3"), each from 1 to 2147483647, into
// objectives (repeats allowed). False, with objectives left as they were,
// for an empty list, an empty item or an item that is no such number.
bool readObjectiveList(std::string_view list, std::vector<std::int32_t>& objectives);

// "Option --minimise needs objective numbers from 1, separated by commas,
// not LIST", for the option as spelled.
std::string objectiveListMessage(std::string_view option, std::string_view list);

// The flags of Options::minimised for `width` objectives: set for those
// numbered in `objectives`, or for every one when it is empty. Returns ""
// or, leaving `flags` as it was, the refusal of a number beyond the count:
// "Option --minimise names objective 5, but the points have 3 objectives".
std::string minimisedFlags(const std::vector<std::int32_t>& objectives, std::size_t width,
                           std::unique_ptr<bool[]>& flags);

}  // namespace hypervolume::cli
