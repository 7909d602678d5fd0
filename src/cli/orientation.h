// Minimised objectives on the command line (--minimise, --minimise=LIST).
//
// The engines only maximise. A minimised objective is measured as its
// negation: its column of every front and its reference value change sign
// right after reading, before anything looks at them, so that the volume,
// the contributions, the warnings and both engines see exactly the front a
// user would have written negated by hand, and give its bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <hypervolume/hypervolume.h>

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

// Minimises the objectives numbered in `objectives` (every one when it is
// empty): negates their values in every front of `list` and in
// `reference`, whose size is every front's number of objectives (the
// caller has checked it). Returns "" or, changing nothing, the refusal of a
// number beyond that count: "Option --minimise names objective 5, but the
// points have 3 objectives".
std::string minimiseObjectives(const FrontList& list, const std::vector<std::int32_t>& objectives,
                               std::vector<double>& reference);

}  // namespace hypervolume::cli
