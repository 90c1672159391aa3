// Shared set-up of the ag-psd scripts: the library from the folder the test
// installed it into, and plain image records instead of a canvas.
'use strict';
const path = require('path');

const modules = process.env.CX_AGPSD_MODULES;
const agpsd = require(modules ? path.join(modules, 'ag-psd') : 'ag-psd');
agpsd.initializeCanvas(
  () => { throw new Error('no canvas in this test'); },
  (width, height) => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }));

module.exports = agpsd;
