// The page: files dropped or picked go to the worker one after another; each
// gets a panel with its progress, the tool's messages, its downloads and,
// for a worksheet, the grid of its first rows. data-state on a panel says
// where it is: "working", then "done" or "failed"; data-progress-steps how
// often its bar moved.
const GRID_ROWS = 100;
const GRID_COLUMNS = 52;

const worker = new Worker(new URL('./worker.mjs', import.meta.url), { type: 'module' });
const results = document.getElementById('results');
const pending = new Map();
let nextId = 0;
let queue = Promise.resolve();

worker.onmessage = (event) => {
  const { id, progress, result, error } = event.data;
  const job = pending.get(id);
  if (!job) return;
  if (progress) {
    job.progress.max = progress.total || 1;
    job.progress.value = progress.done;
    job.panel.dataset.progressSteps = String(++job.steps);
    return;
  }
  pending.delete(id);
  if (error) job.reject(new Error(error));
  else job.resolve(result);
};

function element(tag, attributes = {}, text) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

function columnName(col) {
  let name = '';
  for (let n = col; ; n = Math.floor(n / 26) - 1) {
    name = String.fromCharCode(65 + (n % 26)) + name;
    if (n < 26) break;
  }
  return name;
}

function download(panel, name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = element('a', { href: url, download: name }, `Download ${name}`);
  panel.querySelector('.downloads').append(link);
}

// The tool's exit status: 0 written, 12 written with warnings, else failed.
function showNotes(panel, notes, status) {
  if (notes.length === 0) return;
  const kind = status === 0 ? '' : status === 12 ? ' warning' : ' error';
  panel.insertBefore(element('pre', { class: `notes${kind}` }, notes.join('\n')),
    panel.querySelector('.downloads'));
}

function showGrid(panel, cells) {
  const shown = cells.filter((c) => c.row < GRID_ROWS && c.col < GRID_COLUMNS);
  const rows = shown.reduce((m, c) => Math.max(m, c.row + 1), 0);
  const cols = shown.reduce((m, c) => Math.max(m, c.col + 1), 0);
  const table = element('table', { class: 'grid' });
  const head = element('tr');
  head.append(element('th'));
  for (let c = 0; c < cols; ++c) head.append(element('th', {}, columnName(c)));
  table.append(head);
  const body = [];
  for (let r = 0; r < rows; ++r) {
    const tr = element('tr');
    tr.append(element('th', { class: 'row' }, String(r + 1)));
    for (let c = 0; c < cols; ++c) tr.append(element('td'));
    body.push(tr);
    table.append(tr);
  }
  for (const cell of shown) {
    const td = body[cell.row].children[cell.col + 1];
    td.textContent = cell.text ?? '';
    td.dataset.cell = cell.cell;
    td.className = cell.type;
    if (cell.formula !== undefined) td.title = cell.formula;
  }
  const wrap = element('div', { class: 'grid-wrap' });
  wrap.append(table);
  const total = cells.length;
  panel.append(element('p', { class: 'summary' },
    `${total} cells; the grid shows the first ${GRID_ROWS} rows` +
    (cols >= GRID_COLUMNS ? ` and ${GRID_COLUMNS} columns` : '') + ' (formulas on hover).'));
  panel.append(wrap);
}

function stem(name) {
  return name.replace(/\.[^.]*$/, '') || name;
}

async function handle(file) {
  const panel = element('section', { class: 'file', 'data-name': file.name, 'data-state': 'working' });
  panel.append(element('h2', {}, file.name));
  const progress = element('progress', { value: 0, max: 1 });
  panel.append(progress);
  panel.append(element('div', { class: 'downloads' }));
  results.append(panel);
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const id = nextId++;
    const result = await new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, progress, panel, steps: 0 });
      worker.postMessage({ id, name: file.name, bytes }, [bytes.buffer]);
    });
    progress.max = 1;
    progress.value = 1;
    showNotes(panel, result.notes, result.status);
    const ok = result.status === 0 || result.status === 12;
    if (result.kind === 'table') {
      for (const part of result.parts) download(panel, part.name, part.bytes, 'application/vnd.lotus-1-2-3');
    } else if (ok) {
      download(panel, `${stem(file.name)}.csv`, result.csv, 'text/csv');
      download(panel, `${stem(file.name)}.jsonl`, result.bytes, 'application/jsonl');
      const text = new TextDecoder().decode(result.bytes);
      showGrid(panel, text.split('\n').filter((l) => l !== '').map((l) => JSON.parse(l)));
    }
    panel.dataset.status = String(result.status);
    panel.dataset.state = ok ? 'done' : 'failed';
  } catch (e) {
    showNotes(panel, [String(e.message || e)], -1);
    panel.dataset.state = 'failed';
  }
}

function take(files) {
  for (const file of files) queue = queue.then(() => handle(file));
}

const drop = document.getElementById('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  take(e.dataTransfer.files);
});
document.getElementById('files').addEventListener('change', (e) => {
  take(e.target.files);
  e.target.value = '';
});
document.body.dataset.ready = 'true';
