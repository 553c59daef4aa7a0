// The page in Debian's Chromium, served from a local static server: real
// tables and worksheets are picked and dropped, and what the page offers is
// what the native tool gives for the same inputs, byte for byte: every
// worksheet part, the CSV and JSON Lines views, the grid's cells (against
// `xnv2wk1 dump --json`), the messages, and the error for binary data. A
// screenshot of the page after the conversions is left in the artifacts
// folder.
//
// node page_test.mjs TOOL WEB_DIR SOURCE_DIR ARTIFACTS_DIR
// Exits 77 (skipped) when Chromium, playwright-core or the WebAssembly build
// is missing, 1 under CI=true.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const [tool, webDir, sourceDir, artifacts] = process.argv.slice(2).map((p) => path.resolve(p));
const SKIPPED = process.env.CI === 'true' ? 1 : 77;

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(SKIPPED);
}

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  skip('playwright-core is not installed (run npm ci in tests/web)');
}
const browserPath = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
if (!browserPath) skip('Chromium is not installed');
if (!fs.existsSync(path.join(webDir, 'xnv2wk1.wasm'))) skip('web/ holds no xnv2wk1.wasm (scripts/build-wasm.sh)');

// The inputs: tables to convert, worksheets to show, and binary data.
const tables = [path.join(sourceDir, 'examples/contacts.csv'), path.join(sourceDir, 'tests/data/fields.csv')];
const worksheets = ['PF.WK1', 'KSBASE.WK1', 'PEYNEVAL.WK1', 'crlfq9.wks', 'spat-sym-us.wk1', 'write_L2.wk1'].map((f) =>
  path.join(sourceDir, 'tests/fixtures/real', f));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-'));
// More rows than one worksheet holds: the table is split into two parts.
const long = path.join(scratch, 'long.csv');
fs.writeFileSync(long, ['n,square', ...Array.from({ length: 40000 }, (_, i) => `${i},${i * i}`)].join('\n') + '\n');
tables.push(long);
// The start of a PNG image and NUL bytes.
const binary = path.join(scratch, 'binary.dat');
fs.writeFileSync(binary, Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'), Buffer.alloc(4000)]));

// The native tool on the same file, under the same name, in a folder of its own.
function native(args, file) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  const name = path.basename(file);
  fs.copyFileSync(file, path.join(dir, name));
  const r = spawnSync(tool, args(name), { cwd: dir, maxBuffer: 1 << 30 });
  const files = {};
  for (const f of fs.readdirSync(dir)) if (f !== name) files[f] = fs.readFileSync(path.join(dir, f));
  return { status: r.status, stdout: r.stdout, stderr: r.stderr.toString('utf8'), files };
}

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}
function same(a, b) {
  return Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;
}

const types = { '.html': 'text/html', '.css': 'text/css', '.mjs': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const file = path.join(webDir, path.normalize(decodeURIComponent(req.url.split('?')[0])).replace(/^(\.\.[/\\])+/, ''));
  fs.readFile(file.endsWith('/') ? path.join(file, 'index.html') : file, (err, data) => {
    if (err) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: browserPath, args });
try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1200, height: 900 } });
  const page = await context.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
  await page.goto(`${origin}/index.html`);
  await page.waitForSelector('body[data-ready="true"]');

  const panel = (name) => `section.file[data-name="${name}"]`;
  async function finished(name) {
    await page.waitForSelector(`${panel(name)}:not([data-state="working"])`, { timeout: 120000 });
  }
  async function downloads(name) {
    const got = {};
    for (const link of await page.locator(`${panel(name)} .downloads a`).all()) {
      const [d] = await Promise.all([page.waitForEvent('download'), link.click()]);
      got[d.suggestedFilename()] = fs.readFileSync(await d.path());
    }
    return got;
  }
  const notes = async (name) =>
    (await page.locator(`${panel(name)} pre.notes`).allTextContents()).join('\n');
  const toolNotes = (stderr) => stderr.split('\n').filter((l) => l !== '').join('\n');

  // Tables, picked: each part of each worksheet as the tool writes it.
  await page.setInputFiles('#files', tables);
  for (const file of tables) {
    const name = path.basename(file);
    await finished(name);
    const want = native((n) => [n, n.replace(/\.[^.]*$/, '') + '.wk1'], file);
    const got = await downloads(name);
    check(want.status === 0, `${name}: the tool ended with ${want.status}`);
    check(JSON.stringify(Object.keys(got).sort()) === JSON.stringify(Object.keys(want.files).sort()),
      `${name}: the page offers ${Object.keys(got)}, the tool wrote ${Object.keys(want.files)}`);
    for (const [f, bytes] of Object.entries(want.files)) {
      check(got[f] && same(got[f], bytes), `${name}: ${f} differs from the tool's`);
    }
    check((await notes(name)) === toolNotes(want.stderr), `${name}: the messages differ from the tool's`);
  }
  check(JSON.stringify(Object.keys(await downloads('long.csv'))) === '["long.wk1","long-2.wk1"]',
    'long.csv: not split into long.wk1, then long-2.wk1');
  const steps = Number(await page.getAttribute(panel('long.csv'), 'data-progress-steps'));
  check(steps >= 3, `long.csv: the progress bar moved ${steps} times`);

  // Worksheets, dropped: the grid against dump --json, the views byte for byte.
  async function dropFile(file) {
    const bytes = [...fs.readFileSync(file)];
    const name = path.basename(file);
    await page.evaluate(({ bytes, name }) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], name));
      const target = document.getElementById('drop');
      for (const type of ['dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
      }
    }, { bytes, name });
  }
  for (const file of worksheets) {
    const name = path.basename(file);
    await dropFile(file);
    await finished(name);
    const json = native((n) => ['dump', '--json', n], file);
    const csv = native((n) => ['dump', '--csv', n], file);
    const stem = name.replace(/\.[^.]*$/, '');
    const got = await downloads(name);
    check(got[`${stem}.jsonl`] && same(got[`${stem}.jsonl`], json.stdout), `${name}: JSON Lines differ`);
    check(got[`${stem}.csv`] && same(got[`${stem}.csv`], csv.stdout), `${name}: CSV differs`);
    check((await notes(name)) === toolNotes(json.stderr), `${name}: the messages differ from the tool's`);
    const shown = await page.$$eval(`${panel(name)} td[data-cell]`, (tds) =>
      tds.map((td) => ({ cell: td.dataset.cell, text: td.textContent, formula: td.getAttribute('title') })));
    const byCell = new Map(shown.map((c) => [c.cell, c]));
    const cells = json.stdout.toString('utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l))
      .filter((c) => c.row < 100 && c.col < 52);
    check(cells.length > 0 && shown.length === cells.length,
      `${name}: the grid shows ${shown.length} cells, dump --json has ${cells.length}`);
    for (const c of cells) {
      const s = byCell.get(c.cell);
      check(s && s.text === (c.text ?? '') && s.formula === (c.formula ?? null),
        `${name}: ${c.cell} shows ${JSON.stringify(s)}, dump --json says ${JSON.stringify(c)}`);
    }
  }
  check((await page.locator(`${panel('KSBASE.WK1')} td[title]`).count()) > 0, 'KSBASE.WK1: no formula to hover');

  // Binary data: refused with the tool's own message, nothing to download.
  await dropFile(binary);
  await finished('binary.dat');
  const refused = native((n) => [n, 'binary.wk1'], binary);
  check(refused.status === 2, `binary.dat: the tool ended with ${refused.status}`);
  check((await page.getAttribute(panel('binary.dat'), 'data-state')) === 'failed', 'binary.dat: not failed');
  check((await page.locator(`${panel('binary.dat')} pre.notes.error`).textContent()) === toolNotes(refused.stderr),
    'binary.dat: the error differs from the tool\'s');
  check((await page.locator(`${panel('binary.dat')} .downloads a`).count()) === 0, 'binary.dat: a download');

  check(requests.every((u) => u.startsWith(origin) || u.startsWith('blob:') || u.startsWith('data:')),
    `requests beyond the page's server: ${requests.filter((u) => !u.startsWith(origin))}`);
  fs.mkdirSync(artifacts, { recursive: true });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(artifacts, 'web-page.png'), fullPage: false });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

if (failures.length > 0) {
  for (const f of failures.slice(0, 40)) console.log(`FAIL ${f}`);
  process.exit(1);
}
console.log('the page gives what the tool gives');
