// The library in WebAssembly for a page or a worker: the tool xnv2wk1 built
// with emscripten, run on files in its own memory, so that every byte and
// every message is the native tool's. Nothing leaves the machine: the input
// is handed in as bytes, the worksheets come back as bytes.
//
//   convert(bytes, options) -> {parts, notes, status}
//   read(bytes, options)    -> cells (the objects of `xnv2wk1 dump --json`)
//   dump(bytes, options)    -> {bytes, notes, status} (a view of a worksheet)
import createXnv2wk1 from './xnv2wk1.mjs';

const utf8 = new TextDecoder();

// Bytes a device of emscripten's file system hands out one at a time.
class ByteSink {
  constructor() {
    this.buffer = new Uint8Array(1 << 16);
    this.size = 0;
  }
  push(code) {
    if (this.size === this.buffer.length) {
      const grown = new Uint8Array(this.buffer.length * 2);
      grown.set(this.buffer);
      this.buffer = grown;
    }
    this.buffer[this.size++] = code & 0xff;
  }
  bytes() {
    return this.buffer.slice(0, this.size);
  }
}

function lines(bytes) {
  return utf8.decode(bytes).split('\n').filter((line) => line !== '');
}

// A file name the tool can be given: the name's last part, never a folder.
function plainName(name, fallback) {
  const base = String(name || '').split(/[\\/]/).pop();
  return base && base !== '.' && base !== '..' ? base : fallback;
}

// Runs the tool once, in an instance of its own, in the folder /job holding
// the inputs; onProgress(done, total) follows the reading of the first one.
async function runTool(args, inputs, onProgress) {
  const stdout = new ByteSink();
  const stderr = new ByteSink();
  const module = await createXnv2wk1({
    noInitialRun: true,
    stdin: () => null,
    stdout: (c) => stdout.push(c),
    stderr: (c) => stderr.push(c),
  });
  const FS = module.FS;
  // The files are the caller's alone: owner, group and mode mean nothing here.
  FS.ignorePermissions = true;
  FS.mkdir('/job');
  FS.chdir('/job');
  for (const [name, bytes] of inputs) FS.writeFile(name, bytes);
  if (onProgress && inputs.length > 0) {
    const [name, bytes] = inputs[0];
    const node = FS.lookupPath(`/job/${name}`).node;
    const ops = node.stream_ops;
    const total = bytes.length;
    node.stream_ops = {
      ...ops,
      read(stream, buffer, offset, length, position) {
        const n = ops.read(stream, buffer, offset, length, position);
        onProgress(Math.min(total, position + n), total);
        return n;
      },
    };
  }
  let status;
  try {
    status = module.callMain(args);
  } catch (e) {
    if (e && typeof e.status === 'number') status = e.status;
    else throw e;
  }
  return { FS, status, stdout: stdout.bytes(), notes: lines(stderr.bytes()) };
}

// A worksheet's parts in the tool's order: the worksheet named first, then
// the further rows' parts (-2, -3, ...) and columns' (-cols257-512) in
// their numbers' order.
function partOrder(first) {
  return (a, b) => (a === first ? -1 : b === first ? 1 : a.localeCompare(b, 'en', { numeric: true }));
}

// Converts a table (CSV, TSV, text) or an intermediate document into WK1.
// options.name: the input's file name (it is what the messages name, and
// its extension says what it is); options.args: further options of the tool
// (['--delimiter', ';']); options.onProgress(done, total).
// status is the tool's exit status: 0 written, 12 written with warnings,
// any other nothing written (notes then say why).
export async function convert(bytes, options = {}) {
  const name = plainName(options.name, 'input.csv');
  const stem = name.replace(/\.[^.]*$/, '') || name;
  let output = `${stem}.wk1`;
  if (output === name) output = `${stem}-converted.wk1`;
  const run = await runTool(
    [...(options.args || []), name, output],
    [[name, bytes]],
    options.onProgress,
  );
  const parts = [];
  if (run.status === 0 || run.status === 12) {
    for (const file of run.FS.readdir('/job').sort(partOrder(output))) {
      if (file === '.' || file === '..' || file === name) continue;
      parts.push({ name: file, bytes: run.FS.readFile(`/job/${file}`) });
    }
  }
  return { parts, notes: run.notes, status: run.status };
}

// A view of a worksheet, as `xnv2wk1 dump` shows it: options.view is 'json'
// (JSON Lines, one object per cell), 'csv', 'tsv', or 'grid' (the default).
export async function dump(bytes, options = {}) {
  const name = plainName(options.name, 'input.wk1');
  const view = options.view && options.view !== 'grid' ? [`--${options.view}`] : [];
  const run = await runTool(
    ['dump', ...view, ...(options.args || []), name],
    [[name, bytes]],
    options.onProgress,
  );
  return { bytes: run.stdout, notes: run.notes, status: run.status };
}

// The cells of a worksheet, each as `xnv2wk1 dump --json` gives it
// ({row, col, cell, type, value, text, format, formula, ...}). Throws an
// Error with the tool's message when the bytes are no worksheet it reads.
export async function read(bytes, options = {}) {
  const result = await dump(bytes, { ...options, view: 'json' });
  if (result.status !== 0 && result.status !== 12) {
    throw new Error(result.notes.join('\n') || `xnv2wk1 dump ended with status ${result.status}`);
  }
  return lines(result.bytes).map((line) => JSON.parse(line));
}

// Whether bytes begin as a Lotus worksheet does (a BOF record), rather than
// as text or an intermediate document.
export function looksLikeWorksheet(bytes) {
  return (
    bytes.length >= 6 &&
    bytes[0] === 0 &&
    bytes[1] === 0 &&
    (bytes[2] === 2 || bytes[2] === 0x1a) &&
    bytes[3] === 0
  );
}
