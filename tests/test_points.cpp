// Point transforms and point correction (being written).
#include <gtest/gtest.h>
