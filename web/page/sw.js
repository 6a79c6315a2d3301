// SPDX-License-Identifier: MIT
// Keeps the page's own files for use offline: each is answered from the
// cache "d88web-@PROJECT_VERSION@" when the network fails, and the cache is
// refreshed from the network when it answers. Nothing else is stored: no
// disk image, report or cut file ever passes through here.
'use strict';
const kCache = 'd88web-@PROJECT_VERSION@';
const kFiles = ['./', 'index.html', 'style.css', 'words.js', 'format.js', 'app.js', 'worker.js', 'd88web.js', 'd88web.wasm',
  'fflate.js', 'README.md', 'LICENSE.txt', 'fflate-LICENSE.txt'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

// Caches of other versions go.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((keys) => Promise.all(keys.filter((key) => key.startsWith('d88web-') && key !== kCache)
    .map((key) => caches.delete(key)))).then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  const scope = new URL(self.registration.scope);
  const name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) || './' : null;
  if (event.request.method !== 'GET' || url.origin !== scope.origin || !kFiles.includes(name)) return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }, () => caches.match(event.request, { ignoreSearch: true }).then((hit) => hit || Response.error())));
});
