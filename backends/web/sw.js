// The page's offline copy. Installed on a first visit, it keeps one build as
// a unit in a cache named after the build's version: the page and every file
// of the version's folder. The next visits start from it when the network is
// away. The page itself comes from the network whenever it can, so a visit
// after a new build is published gets the new page, which asks for the new
// version's files (its folder); the browser meanwhile installs the new
// worker, which takes over at once and drops the old caches.
//
// A build published while this worker installs must not leave a mix: the
// page fetched here must be of this worker's version, or nothing is kept
// (the next visit installs the worker of the new build instead).
const kVersion = "%VERSION%";
const kPrefix = "%NAME%-";
const kCache = kPrefix + kVersion;
const kFiles = %FILES%;
const kFolder = new URL(kVersion + "/", self.location).pathname;

async function keepThisVersion() {
  // Fetched past the browser's HTTP cache, all before any is kept.
  const responses = await Promise.all(kFiles.map(async (file) => {
    const response = await fetch(new Request(file, { cache: "no-cache" }));
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    return response;
  }));
  const page = await responses[0].clone().text();
  if (!page.includes(`<meta name="%NAME%-version" content="${kVersion}">`))
    throw new Error(`the page is not of version ${kVersion}: a newer build was published`);
  const cache = await caches.open(kCache);
  try {
    await Promise.all(kFiles.map((file, i) => cache.put(file, responses[i])));
  } catch (e) {
    await caches.delete(kCache);
    throw e;
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepThisVersion().then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(kPrefix) && n !== kCache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  if (url.pathname.startsWith(kFolder)) {
    // This version's files never change: the kept copy.
    event.respondWith(caches.open(kCache).then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(request)));
    return;
  }
  // The page (and a newer version's files): the network, else this version's
  // page, which asks only for this version's files.
  event.respondWith(fetch(request).catch(() =>
    caches.open(kCache).then((cache) => cache.match(request, { ignoreSearch: true })
      .then((kept) => kept || (request.mode === "navigate" ? cache.match("./") : Response.error())))));
});
