// Converts a plain-text table into a WK1 worksheet with SheetJS, the way a
// Node program would: node sheetjs_convert.js IN.tsv OUT.wk1
'use strict';
const XLSX = require('xlsx');

if (process.argv.length !== 4) {
  process.stderr.write('usage: node sheetjs_convert.js IN OUT\n');
  process.exit(64);
}
const book = XLSX.readFile(process.argv[2], {raw: false});
XLSX.writeFile(book, process.argv[3], {bookType: 'wk1'});
