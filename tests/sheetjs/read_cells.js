// Prints the cells of a worksheet's first sheet as CSV, the way SheetJS
// reads them: node read_cells.js FILE
'use strict';
const XLSX = require('xlsx');

if (process.argv.length !== 3) {
  process.stderr.write('usage: node read_cells.js FILE\n');
  process.exit(2);
}
const book = XLSX.readFile(process.argv[2], {cellDates: false});
const sheet = book.Sheets[book.SheetNames[0]];
process.stdout.write(XLSX.utils.sheet_to_csv(sheet, {blankrows: true}));
process.stdout.write('\n');
