#include "core/truth.h"
