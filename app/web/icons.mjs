// The game's app icon for the site (backends/web/site.mjs draws it): a tooth
// with a swirl of paste on the game's blue. Layers from the back, each a
// shape and its colour; a shape is a signed distance (negative inside) in a
// unit square, y downwards. The first layer fills the whole icon; a maskable
// icon draws the others smaller about the centre.
const circle = (x, y, cx, cy, r) => Math.hypot(x - cx, y - cy) - r;
function roundBox(x, y, cx, cy, hw, hh, r) {
  const qx = Math.abs(x - cx) - hw + r, qy = Math.abs(y - cy) - hh + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}
function smoothUnion(a, b, k) {
  const h = Math.max(k - Math.abs(a - b), 0) / k;
  return Math.min(a, b) - h * h * k * 0.25;
}
// In a unit square, y downwards.
function tooth(x, y) {
  let d = roundBox(x, y, 0.5, 0.5, 0.27, 0.16, 0.12);        // the crown
  d = smoothUnion(d, circle(x, y, 0.36, 0.38, 0.13), 0.06);  // its two bumps
  d = smoothUnion(d, circle(x, y, 0.64, 0.38, 0.13), 0.06);
  const root = (cx) => roundBox(x, y, cx, 0.69, 0.075, 0.14, 0.07);
  d = smoothUnion(d, root(0.38), 0.08);
  d = smoothUnion(d, root(0.62), 0.08);
  return Math.max(d, -circle(x, y, 0.5, 0.86, 0.07));        // the notch between the roots
}
function paste(x, y) {
  // Three round stripes across the crown, as from the tube.
  let d = Infinity;
  for (let i = 0; i <= 48; i++) {
    const t = i / 48;
    d = Math.min(d, circle(x, y, 0.3 + 0.4 * t, 0.3 - 0.05 * Math.sin(t * Math.PI * 2), 0.055));
  }
  return d;
}
export const layers = [
  { shape: (x, y) => roundBox(x, y, 0.5, 0.5, 0.5, 0.5, 0.0), colour: [0x1b, 0x33, 0x50] },
  { shape: (x, y) => circle(x, y, 0.5, 0.5, 0.42), colour: [0x2a, 0x6f, 0xb0] },
  { shape: (x, y) => tooth(x, y + 0.02), colour: [0xf4, 0xf7, 0xfa] },
  { shape: (x, y) => paste(x, y + 0.02), colour: [0x4f, 0xd1, 0xc5] },
];
