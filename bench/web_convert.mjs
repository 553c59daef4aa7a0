// node web_convert.mjs TOOL WEB_DIR TABLE RUNS: the table converted RUNS
// times by the native tool and by the page's module in Chromium, one after
// the other in each round; prints the medians and their ratio.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [tool, webDir, table, runsText] = process.argv.slice(2).map((a, i) => (i < 3 ? path.resolve(a) : a));
const runs = Number(runsText);
const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/web/package.json'));
const { chromium } = require('playwright-core');

const types = { '.html': 'text/html', '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
const server = http.createServer((req, res) => {
  if (req.url === '/table.csv') {
    res.writeHead(200, { 'content-type': 'text/csv' });
    res.end(fs.readFileSync(table));
    return;
  }
  const file = path.join(webDir, path.basename(req.url.split('?')[0]) || 'index.html');
  fs.readFile(file, (err, data) => {
    res.writeHead(err ? 404 : 200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(err ? undefined : data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const browserPath = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: browserPath, args });
const page = await browser.newPage();
await page.goto(`${origin}/index.html`);
await page.evaluate(async () => {
  window.zrz = await import('./zrz20t.mjs');
  window.table = new Uint8Array(await (await fetch('/table.csv')).arrayBuffer());
});

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-bench-'));
fs.copyFileSync(table, path.join(dir, 'table.csv'));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const native = [];
const wasm = [];
let same = true;
for (let i = 0; i < runs; ++i) {
  const began = process.hrtime.bigint();
  const r = spawnSync(tool, ['table.csv', 'table.wk1'], { cwd: dir });
  native.push(Number(process.hrtime.bigint() - began) / 1e9);
  if (r.status !== 0) throw new Error(`xnv2wk1 ended with ${r.status}: ${r.stderr}`);
  const result = await page.evaluate(async () => {
    const began = performance.now();
    const r = await window.zrz.convert(window.table, { name: 'table.csv' });
    const seconds = (performance.now() - began) / 1000;
    const parts = {};
    for (const part of r.parts) {
      parts[part.name] = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', part.bytes)));
    }
    return { seconds, parts };
  });
  wasm.push(result.seconds);
  // Every part the tool wrote (a table past 32,768 rows is split), alike.
  const written = fs.readdirSync(dir).filter((f) => f.endsWith('.wk1')).sort();
  same = same && JSON.stringify(written) === JSON.stringify(Object.keys(result.parts).sort()) &&
    written.every((f) => Buffer.compare(Buffer.from(result.parts[f]),
      crypto.createHash('sha256').update(fs.readFileSync(path.join(dir, f))).digest()) === 0);
  for (const f of written) fs.rmSync(path.join(dir, f));
}
const size = fs.statSync(table).size;
const n = median(native);
const w = median(wasm);
console.log(`table: ${(size / 1e6).toFixed(1)} MB, ${runs} runs each, medians`);
console.log(`native xnv2wk1:      ${n.toFixed(3)} s  ${(size / 1e6 / n).toFixed(1)} MB/s`);
console.log(`WebAssembly (page):  ${w.toFixed(3)} s  ${(size / 1e6 / w).toFixed(1)} MB/s`);
console.log(`ratio wasm/native:   ${(w / n).toFixed(2)}  (the worksheets ${same ? 'are' : 'are NOT'} the same bytes)`);
await browser.close();
server.close();
fs.rmSync(dir, { recursive: true, force: true });
