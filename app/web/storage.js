// Runs inside the game's module before it starts: the saved settings live in the
// browser's storage (IndexedDB), mounted at /settings and read in before main() runs.
// The engine copies them back out after every write.
Module.preRun = [].concat(Module.preRun || [], function () {
  FS.mkdir('/settings');
  FS.mount(IDBFS, {}, '/settings');
  addRunDependency('settings');
  FS.syncfs(true, function (error) {
    // Private windows may have no storage: the game then keeps its settings for this visit only.
    if (error) console.warn("settings: cannot read them from the browser's storage: " + error);
    removeRunDependency('settings');
  });
});
