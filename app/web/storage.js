// Runs inside the game's module before it starts: the saved settings live in the
// browser's localStorage, one item a file ("vantrell:" and the file's path), read into
// /settings before main() runs. The engine hands every write over at once
// (Module.keepSettingsFile), and localStorage keeps it before the call returns, so a
// page left right after a new best still has it. Earlier builds kept the settings in
// IndexedDB: while localStorage holds none, they are read from there and moved over.
// When the storage cannot be read, nothing is written over it: the game asks
// (Module.settingsUnreadable) and keeps its values in memory for the visit.
(function () {
  var folder = '/settings';
  var prefix = 'vantrell:';
  var unreadable = '';

  function reason(error) { return String((error && error.message) || error); }
  function cannotRead(error) {
    return "the saved settings cannot be read from the browser's storage (" + reason(error) + ') and are left there as they are';
  }

  /// The items of the folder's files in localStorage (a throw: it cannot be read).
  function storedFiles() {
    var files = [];
    for (var i = 0; i < localStorage.length; ++i) {
      var key = localStorage.key(i);
      if (key && key.indexOf(prefix + folder + '/') === 0) files.push([key.slice(prefix.length), localStorage.getItem(key)]);
    }
    return files;
  }

  /// Moves what an earlier build kept in IndexedDB (mounted at the folder) to localStorage.
  function moveFromIndexedDB() {
    addRunDependency('settings');
    FS.syncfs(true, function (error) {
      if (error) {
        unreadable = cannotRead(error);
      } else {
        FS.readdir(folder).forEach(function (name) {
          var path = folder + '/' + name;
          if (!FS.isFile(FS.stat(path).mode)) return;
          // Not kept yet, the game's first write keeps them (and says so if it cannot).
          try { localStorage.setItem(prefix + path, FS.readFile(path, { encoding: 'utf8' })); } catch (_) {}
        });
      }
      removeRunDependency('settings');
    });
  }

  Module.preRun = [].concat(Module.preRun || [], function () {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);  // only read, for the copy an earlier build kept there
    var files;
    try {
      files = storedFiles();
    } catch (error) {
      unreadable = cannotRead(error);
      return;
    }
    // The page asks while the files download whether an earlier build's copy exists
    // (false: there is none, so the start does not wait for IndexedDB to say so).
    if (!files.length && typeof indexedDB !== 'undefined' && Module.settingsInIndexedDB !== false) return moveFromIndexedDB();
    files.forEach(function (file) {
      try { FS.writeFile(file[0], file[1]); } catch (_) {}  // not a file of the folder itself: not the game's
    });
  });

  /// Why the settings file at `path` cannot be read from the browser's storage; empty
  /// when it can.
  Module.settingsUnreadable = function (path) {
    return path.indexOf(folder + '/') === 0 ? unreadable : '';
  };

  /// Keeps the settings file at `path` in localStorage; empty, or why it could not.
  Module.keepSettingsFile = function (path) {
    try {
      localStorage.setItem(prefix + path, FS.readFile(path, { encoding: 'utf8' }));
      return '';
    } catch (error) {
      return "the browser's storage refused them (" + reason(error) + ')';
    }
  };
})();
