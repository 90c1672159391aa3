// Prints what ag-psd reads from a Photoshop file, one line per item in
// bottom-to-top order, children after their group (tab-separated):
//   doc   width height
//   layer depth name hidden opacity blend left top right bottom rgba-hex mask
//   group depth name hidden opacity blend opened
//   merged rgba-hex
// where mask is "-" or left,top,right,bottom,default,disabled,grey-hex.
'use strict';
const fs = require('fs');
const agpsd = require('./agpsd_common');

const hex = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('hex');
const pixels = (img) => (img && img.width * img.height > 0 ? hex(img.data) : '-');
const opacity = (o) => Math.round((o === undefined ? 1 : o) * 255);

function maskText(m) {
  if (!m || m.right === undefined || m.right - m.left <= 0) return '-';
  let grey = '-';
  if (m.imageData) {
    const g = new Uint8Array(m.imageData.width * m.imageData.height);
    for (let i = 0; i < g.length; ++i) g[i] = m.imageData.data[4 * i];
    grey = hex(g);
  }
  return [m.left, m.top, m.right, m.bottom, m.defaultColor || 0, m.disabled ? 1 : 0, grey].join(',');
}

function walk(items, depth, out) {
  for (const l of items || []) {
    const common = [depth, l.name, l.hidden ? 1 : 0, opacity(l.opacity), l.blendMode];
    if (l.children) {
      out.push(['group', ...common, l.opened === false ? 0 : 1].join('\t'));
      walk(l.children, depth + 1, out);
    } else {
      out.push(['layer', ...common, l.left || 0, l.top || 0, l.right || 0, l.bottom || 0,
                pixels(l.imageData), maskText(l.mask)].join('\t'));
    }
  }
}

const psd = agpsd.readPsd(fs.readFileSync(process.argv[2]), { useImageData: true });
const out = [['doc', psd.width, psd.height].join('\t')];
walk(psd.children, 0, out);
out.push(['merged', pixels(psd.imageData)].join('\t'));
process.stdout.write(out.join('\n') + '\n');
