// Runs the conversions off the page's thread, so that the page answers while
// a large file is read. A message {id, op, name, bytes} with op 'convert' or
// 'worksheet' is answered by {id, progress} while it runs and {id, result}
// (or {id, error}) at the end.
import { convert, dump, looksLikeWorksheet } from './zrz20t.mjs';

async function worksheet(bytes, name, onProgress) {
  const json = await dump(bytes, { name, view: 'json', onProgress });
  if (json.status !== 0 && json.status !== 12) return { kind: 'worksheet', ...json, csv: null };
  const csv = await dump(bytes, { name, view: 'csv' });
  return { kind: 'worksheet', bytes: json.bytes, notes: json.notes, status: json.status, csv: csv.bytes };
}

self.onmessage = async (event) => {
  const { id, name, bytes } = event.data;
  let last = -1;
  const onProgress = (done, total) => {
    const percent = total > 0 ? Math.floor((done * 100) / total) : 100;
    if (percent !== last) {
      last = percent;
      self.postMessage({ id, progress: { done, total } });
    }
  };
  try {
    const result = looksLikeWorksheet(bytes)
      ? await worksheet(bytes, name, onProgress)
      : { kind: 'table', ...(await convert(bytes, { name, onProgress })) };
    self.postMessage({ id, result });
  } catch (e) {
    self.postMessage({ id, error: String((e && e.message) || e) });
  }
};
