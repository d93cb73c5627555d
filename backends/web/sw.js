// The page's offline copy. Installed on a first visit, it keeps this build's
// files in a cache named after the build's version; the next visits start
// from it when the network is away. The page itself (and the manifest and
// icons) comes from the network whenever it can, so a visit after a new
// build is published gets the new page, which asks for the new version's
// files by name (?v=); the browser meanwhile installs the new worker, which
// takes over at once and drops the old caches.
const kVersion = "%VERSION%";
const kCache = "toothpaste-" + kVersion;
const kFiles = %FILES%;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("toothpaste-") && n !== kCache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  if (url.searchParams.has("v")) {
    // A versioned file never changes: the copy when there is one.
    event.respondWith(caches.match(request).then((kept) => kept || fetch(request)));
    return;
  }
  event.respondWith(fetch(request).catch(() =>
    caches.open(kCache).then((cache) => cache.match(request, { ignoreSearch: true })
      .then((kept) => kept || (request.mode === "navigate" ? cache.match("./") : Response.error())))));
});
