#pragma once

namespace engine {

// What a page knows of itself that a window would be asked for. Only in a
// browser build (emscripten).

// Whether the tab is out of sight (another tab, a minimised browser): as a
// minimised window, the game goes on without drawing.
bool PageHidden();

// The page holds its files in the browser's storage (IndexedDB): writes
// land in memory and reach the storage when it is flushed. Asks for a flush
// now; one already running is followed by another, so nothing written
// before this call is left out. The page flushes by itself after every file
// the game renames into place or removes (how every save ends), so this is
// for what is written otherwise.
void FlushStorage();

} // namespace engine
