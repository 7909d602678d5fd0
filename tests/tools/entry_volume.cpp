// entry_volume FILE [REF ...]: the library entry's volume of a point file,
// printed with every bit ("%a"), the reference point from the arguments or
// the origin. The Python module's tests compare their volumes with it, bit
// for bit, where the command line prints ten decimals.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <hypervolume/diagnostics.h>
#include <hypervolume/hypervolume.h>
#include <hypervolume/read.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: entry_volume FILE [REF ...]\n", stderr);
    return 1;
  }
  try {
    const hypervolume::PointFile file = hypervolume::readFile(argv[1]);
    const hypervolume::Front& front = file.list.fronts[0];
    const auto width = static_cast<std::size_t>(front.valueCount);
    if (argc != 2 && static_cast<std::size_t>(argc - 2) != width) {
      std::fprintf(stderr, "%s\n", hypervolume::referenceCountMessage(front.valueCount).c_str());
      return 1;
    }
    std::vector<double> rows;
    for (std::int32_t i = 0; i < front.pointCount; ++i) {
      rows.insert(rows.end(), front.points[i].values, front.points[i].values + width);
    }
    std::vector<double> reference(width, 0.0);
    for (std::size_t j = 0; argc != 2 && j < width; ++j) reference[j] = std::strtod(argv[2 + j], nullptr);
    std::printf("%a\n", hypervolume::frontVolume(rows.data(), front.pointCount, front.valueCount, reference.data()));
  } catch (const hypervolume::ReadError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  } catch (const hypervolume::VolumeError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
