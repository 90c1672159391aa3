// Writes a Photoshop file with ag-psd for the reader's interop test:
// 40 x 30 canvas; "bottom" (opaque), the group "グループ" holding "child"
// (multiply, opacity 0.5, hidden, with a user mask of its own rectangle),
// "top" (colour burn); and a merged image. Pixel values follow
// value(x, y, c, seed) = (x * 7 + y * 13 + c * 50 + seed) & 255.
'use strict';
const fs = require('fs');
const agpsd = require('./agpsd_common');

function image(w, h, seed, opaque) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      for (let c = 0; c < 4; ++c) {
        data[4 * (y * w + x) + c] = (c === 3 && opaque) ? 255 : (x * 7 + y * 13 + c * 50 + seed) & 255;
      }
    }
  }
  return { width: w, height: h, data };
}

const maskImage = image(10, 6, 3, false);
for (let i = 0; i < 60; ++i) {
  const v = maskImage.data[4 * i];
  maskImage.data.fill(v, 4 * i, 4 * i + 3);
  maskImage.data[4 * i + 3] = 255;
}

const psd = {
  width: 40,
  height: 30,
  imageData: image(40, 30, 100, false),
  children: [
    { name: 'bottom', left: 0, top: 0, imageData: image(40, 30, 0, true) },
    {
      name: 'グループ',
      opened: true,
      children: [{
        name: 'child', left: 5, top: 4, imageData: image(20, 10, 1, false),
        blendMode: 'multiply', opacity: 0.5, hidden: true,
        mask: { left: 8, top: 6, right: 18, bottom: 12, defaultColor: 0, imageData: maskImage },
      }],
    },
    { name: 'top', left: -3, top: 20, imageData: image(12, 15, 2, false), blendMode: 'color burn' },
  ],
};
fs.writeFileSync(process.argv[2], Buffer.from(agpsd.writePsdBuffer(psd)));
