// hypervolume [OPTIONS] FILE [REF ...]: the command line's run (main.cpp).
#include "cli/driver.h"

int main(int argc, char** argv) { return hypervolume::cli::runCommandLine(argc, argv); }
