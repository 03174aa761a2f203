// Runs that need more than files in a folder: file-system faults and limits.
#include <gtest/gtest.h>

#include "support/test_host.h"
