// The game's folders in the browser's storage. Before main() runs, the
// saved files are read from IndexedDB into the folder; afterwards every
// file renamed into place (how a save ends: a temporary file, then a rename)
// and every removal is flushed back, so a reload or a killed browser loses
// at most the change being flushed.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  const folder = Module.zavrelStorageFolder || "/zavrel";
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  const storage = {
    running: false,
    again: false,
    flushes: 0,
    failures: 0,
    lastError: "",
    waiters: [],
    flush() {
      if (storage.running) {
        storage.again = true;
        return;
      }
      storage.running = true;
      FS.syncfs(false, function (error) {
        storage.running = false;
        if (error) {
          storage.failures++;
          storage.lastError = String(error);
          console.warn("Zavrel: the saved files could not be flushed to the browser's storage: " + error);
        } else {
          storage.flushes++;
        }
        if (storage.again) {
          storage.again = false;
          storage.flush();
          return;
        }
        const done = storage.waiters.splice(0);
        done.forEach(function (resolve) { resolve(); });
      });
    },
    // Settles once nothing is waiting to be flushed.
    idle() {
      if (!storage.running && !storage.again) return Promise.resolve();
      return new Promise(function (resolve) { storage.waiters.push(resolve); });
    },
  };
  Module.zavrelStorage = storage;
  const inside = function (path) { return path === folder || path.startsWith(folder + "/"); };
  // The file system's own rename and unlink, followed by a flush.
  const rename = FS.rename;
  FS.rename = function (from, to) {
    const result = rename.apply(FS, arguments);
    if (inside(to)) storage.flush();
    return result;
  };
  const unlink = FS.unlink;
  FS.unlink = function (path) {
    const result = unlink.apply(FS, arguments);
    if (inside(path)) storage.flush();
    return result;
  };
  // Leaving the page (another tab, closing it) flushes what is still in memory.
  document.addEventListener("visibilitychange", function () { if (document.hidden) storage.flush(); });
  window.addEventListener("pagehide", function () { storage.flush(); });
  addRunDependency("zavrel-storage");
  FS.syncfs(true, function (error) {
    if (error) console.warn("Zavrel: the saved files could not be read from the browser's storage: " + error);
    removeRunDependency("zavrel-storage");
  });
});
