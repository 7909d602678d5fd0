// Where the command line's points come from, and what it says of how they
// were read: FILE, or standard input for "-", and the tokens that were not
// wholly a number.
#pragma once

#include <hypervolume/read.h>

namespace hypervolume::cli {

// The file at `file`, or standard input when it is "-" (the Unix
// convention), read sequentially from where it stands and named
// "standard input" in messages. Throws ReadError as readFile does.
PointFile readInput(const char* file, const ReadOptions& options);

// Says on standard error, once, that some tokens were not wholly a number
// ("Warning: " and misreadingMessage), and returns true; with `strict`,
// prints the same message as the error that ends the run, and returns
// false. Silent, and true, for a file without such tokens.
bool reportMisreading(const PointFile& file, bool strict);

}  // namespace hypervolume::cli
