#include "Hash.h"

#include <gtest/gtest.h>
