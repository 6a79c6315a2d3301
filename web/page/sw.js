// SPDX-License-Identifier: MIT
// Keeps the page's own files for use offline, those of its own build alone:
// at its install it fetches each from the server, past the browser's HTTP
// cache, into the cache "d88web-BUILD", and at its activation it deletes
// every other build's cache. A file of the page is answered from the network,
// or from the cache when the network fails; one named for its content
// (app.3f2a9c41d07e.js) from the cache first, as its name says what it holds.
// What the network answers is never stored: a build's cache holds what its
// install fetched. Nothing else is stored: no disk image, report or cut file
// ever passes through here.
//
// The page registers it as sw.js?v=BUILD, so that a new build's page brings
// its own worker at once. BUILD and the list of files are given when the
// page is built (web/stamp_page.cmake).
'use strict';
const kBuild = '%D88_BUILD%';
const kCache = `d88web-${kBuild}`;
const kFiles = [%D88_FILES%];
// A file's name with its content's hash: kept as it is.
const kNamedForContent = /\.[0-9a-f]{12}\.[a-z]+$/;

// The page's index as this build wrote it: another build's, met when a new
// one is served during the install, would give the cache a page whose files
// it does not hold, and the install fails (the worker in place stays).
async function fetchOwn(name) {
  const response = await fetch(new Request(name, { cache: 'reload' }));
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  if (name === './' || name === 'index.html') {
    const text = await response.clone().text();
    if (!text.includes(`data-build="${kBuild}"`)) throw new Error(`${name} is of another build`);
  }
  return response;
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => Promise.all(kFiles.map((name) => fetchOwn(name)
    .then((response) => cache.put(name, response))))).then(() => self.skipWaiting(), async (error) => {
    await caches.delete(kCache);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((keys) => Promise.all(keys.filter((key) => key.startsWith('d88web-') && key !== kCache)
    .map((key) => caches.delete(key)))).then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  const scope = new URL(self.registration.scope);
  const name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) || './' : null;
  if (event.request.method !== 'GET' || url.origin !== scope.origin || !kFiles.includes(name)) return;
  const cached = () => caches.open(kCache).then((cache) => cache.match(name)).then((hit) => hit || Response.error());
  if (kNamedForContent.test(name)) {
    event.respondWith(caches.open(kCache).then((cache) => cache.match(name)).then((hit) => hit || fetch(event.request)));
    return;
  }
  // The documents (the page's index among them) checked with the server
  // each time, whatever the HTTP cache holds: a new build's index names its
  // own files.
  event.respondWith(fetch(new Request(event.request, { cache: 'no-cache' })).catch(cached));
});
