// The labels as CSV: one line per window, "window,text", with a header line.
// Fields are quoted when they hold a comma, quote or line end (RFC 4180).

const quote = (field) => (/[",\r\n]/.test(field) ? `"${field.replaceAll('"', '""')}"` : field);

export function labelsToCsv(texts) {
  const lines = ['window,umdText'];
  texts.forEach((text, i) => lines.push(`${i + 1},${quote(text)}`));
  return lines.join('\r\n') + '\r\n';
}

// Rows of fields, quotes undone.
function parseRows(text) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        i++;
      } else if (c === '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c === '"') {
      quoted = true;
    } else if (c === ',') {
      row.push(field);
      field = '';
    } else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') i++;
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
    } else {
      field += c;
    }
  }
  if (field !== '' || row.length) {
    row.push(field);
    rows.push(row);
  }
  return rows;
}

// A Map of window number → text from a CSV file; lines whose first field is
// not a window number (the header) are skipped. Throws on a text over 8
// UTF-16 code units, naming its window.
export function csvToLabels(text) {
  const labels = new Map();
  for (const [window, label = ''] of parseRows(text.replace(/^\uFEFF/, ''))) {
    const n = Number(window);
    if (!Number.isInteger(n) || n < 1 || n > 16) continue;
    if (label.length > 8) throw new Error(`window ${n}: "${label}" is longer than 8 characters`);
    labels.set(n, label);
  }
  return labels;
}
