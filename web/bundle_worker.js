// Writes the worker's whole source as one JavaScript string constant, so
// that the page starts the worker from a Blob: a page opened from a folder
// may not start a worker from a file, nor may such a worker load scripts.
//
//   node bundle_worker.js OUTPUT SCRIPT...
//
// The scripts are joined in the order given (the module, fflate, worker.js).
'use strict';
const fs = require('fs');

const [output, ...scripts] = process.argv.slice(2);
if (!output || scripts.length === 0) {
  console.error('usage: node bundle_worker.js OUTPUT SCRIPT...');
  process.exit(2);
}
const source = scripts.map((s) => fs.readFileSync(s, 'utf8')).join('\n;\n');
fs.writeFileSync(output, '// The page\'s worker, made by bundle_worker.js.\n' +
                 'const FRAMECAST_WORKER_SOURCE = ' + JSON.stringify(source) + ';\n');
