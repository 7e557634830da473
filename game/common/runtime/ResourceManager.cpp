#include "game/common/runtime/ResourceManager.h"
