// The game's service worker: every file of one build kept in a cache named after the build, so
// the game starts without the server. The build writes its list of files (each with its SHA-256)
// in place of BUILD below; a new build is therefore a new worker, which the browser finds on a
// later visit and installs beside the running one. It takes over only when no page of the old
// build is open any more (no skipWaiting): a game in the middle of a level keeps the files it
// started with, and the next start runs the new build.
'use strict';
var BUILD = "@BUILD@";
var CACHE = 'towerhero-' + BUILD.name;
var PREFIX = 'towerhero-';

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), function (b) {
    return b.toString(16).padStart(2, '0');
  }).join('');
}

// A file is kept only if it is the one this build lists: a server part way through writing a
// new build must not leave a mix of two builds under one name. Any mismatch fails the install,
// and the browser tries again on a later visit.
function keep(cache, name) {
  return fetch(new Request(name, { cache: 'no-cache' })).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    return response
      .clone()
      .arrayBuffer()
      .then(function (body) {
        return crypto.subtle.digest('SHA-256', body);
      })
      .then(function (digest) {
        if (hex(digest) !== BUILD.files[name]) throw new Error(name + ' is not of build ' + BUILD.name);
        return cache.put(name, response);
      });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches.open(CACHE).then(function (cache) {
      return Promise.all(Object.keys(BUILD.files).map(function (name) { return keep(cache, name); }));
    }),
  );
});

// Once in charge, the caches of older builds go; the first worker also takes the page that
// installed it, so that page's reload already starts offline.
self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches
      .keys()
      .then(function (names) {
        return Promise.all(
          names
            .filter(function (n) { return n.indexOf(PREFIX) === 0 && n !== CACHE; })
            .map(function (n) { return caches.delete(n); }),
        );
      })
      .then(function () { return self.clients.claim(); }),
  );
});

// Whether a request comes from the level editor's preview (preview.html, never kept here): it
// runs none of the player's game, so all it asks for comes from the server as it is now, and a
// cached build older than the preview page never plays in its place.
function fromPreview(event) {
  if (!event.clientId) return Promise.resolve(false);
  return self.clients.get(event.clientId).then(function (client) {
    return !!client && new URL(client.url).pathname === new URL('preview.html', self.registration.scope).pathname;
  });
}

// The build's files come from its cache; everything else (the game server's socket, remote
// configuration, level sets) goes to the network as if there were no worker.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  var scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return;
  var name = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' && (name === '' || name === 'index.html')) name = 'index.html';
  else if (url.search || !Object.prototype.hasOwnProperty.call(BUILD.files, name)) return;
  event.respondWith(
    fromPreview(event).then(function (previewing) {
      if (previewing) return fetch(request);
      return caches.open(CACHE).then(function (cache) {
        return cache.match(name).then(function (hit) {
          return hit || fetch(request);
        });
      });
    }),
  );
});

// The page asks which build this worker serves (window.towerhero.build()).
self.addEventListener('message', function (event) {
  if (event.data === 'build' && event.ports[0]) event.ports[0].postMessage(BUILD.name);
});
