/*
 * Asks for a new fit by marking the component dirty.
 */
#include "game/ui/UIContentFitter.h"

void UIContentFitter::Change() { SetDirty(); }
