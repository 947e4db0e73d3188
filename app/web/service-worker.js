// The page's service worker: keeps one build of the game for offline play.
//
// BUILD names the build by its content and FILES lists every file of it with its
// SHA-256 (both written by site.py at build time). Installing fetches each file,
// checked against its hash, into a cache of this build's own; it is kept only when
// every file arrived intact, so a cache always holds one whole build. A new build
// installs beside the old one and takes over once no page runs the old one any
// more (or at once when a page that has not started the game yet asks, see
// index.html); then the old cache is deleted. Files of two builds never mix.
'use strict';

const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = `vantrell-${BUILD}`;
const PREFIX = 'vantrell-';

/// The file of this build that a request asks for ("index.html" for the folder
/// itself), or null when the request is for anything else.
function fileOf(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  return Object.prototype.hasOwnProperty.call(FILES, name) ? name : null;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // A second fetch of what the page just loaded: the HTTP cache answers it with a
    // revalidation, and the hash makes sure it is this build's file, not a newer one.
    const responses = await Promise.all(Object.entries(FILES).map(async ([name, hash]) => {
      const response = await fetch(new Request(name, { cache: 'no-cache', integrity: hash }));
      if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
      return [name, response];
    }));
    const cache = await caches.open(CACHE);
    await Promise.all(responses.map(([name, response]) => cache.put(name, response)));
  })().catch(async (error) => {
    await caches.delete(CACHE);  // nothing half-made stays
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
  })());
});

// A page still on its loading cover asks a waiting build to take over.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (!name) return;  // not ours: the browser fetches it as usual
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(name);
    return kept || fetch(event.request);
  })());
});
