// Prints what ag-psd reads from a Photoshop file, one line per item in
// bottom-to-top order, children after their group (tab-separated):
//   doc   width height
//   layer depth name hidden opacity blend clipping protected left top right bottom rgba-hex mask
//   group depth name hidden opacity blend opened mask
//   merged rgba-hex
// where mask is "-" (none) or left,top,right,bottom,default,disabled,grey-hex
// (grey "-" when the mask has no pixels).
'use strict';
const fs = require('fs');
const agpsd = require('./agpsd_common');

const hex = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('hex');
const pixels = (img) => (img && img.width * img.height > 0 ? hex(img.data) : '-');
const opacity = (o) => Math.round((o === undefined ? 1 : o) * 255);
const flag = (b) => (b ? 1 : 0);

function maskText(m) {
  if (!m) return '-';
  let grey = '-';
  if (m.imageData && m.imageData.width * m.imageData.height > 0) {
    const g = new Uint8Array(m.imageData.width * m.imageData.height);
    for (let i = 0; i < g.length; ++i) g[i] = m.imageData.data[4 * i];
    grey = hex(g);
  }
  return [m.left || 0, m.top || 0, m.right || 0, m.bottom || 0, m.defaultColor || 0,
          flag(m.disabled), grey].join(',');
}

function walk(items, depth, out) {
  for (const l of items || []) {
    const common = [depth, l.name, flag(l.hidden), opacity(l.opacity), l.blendMode];
    if (l.children) {
      out.push(['group', ...common, l.opened === false ? 0 : 1, maskText(l.mask)].join('\t'));
      walk(l.children, depth + 1, out);
    } else {
      out.push(['layer', ...common, flag(l.clipping), flag(l.transparencyProtected),
                l.left || 0, l.top || 0, l.right || 0, l.bottom || 0,
                pixels(l.imageData), maskText(l.mask)].join('\t'));
    }
  }
}

const psd = agpsd.readPsd(fs.readFileSync(process.argv[2]), { useImageData: true });
const out = [['doc', psd.width, psd.height].join('\t')];
walk(psd.children, 0, out);
out.push(['merged', pixels(psd.imageData)].join('\t'));
process.stdout.write(out.join('\n') + '\n');
