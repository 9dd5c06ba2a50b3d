// Draws a layout from the layout tables the gateway was built with
// (layouts.json: the panel preview's own tables): a CSS grid of the mode's
// cells, each window with its number, UMD text in its colours, the colour's
// name (colour is never the only sign) and its input.

const clockNames = {
  analogueClock: 'Clock',
  dateClock: 'Date',
  wideDateClock: 'Date and time',
};

function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function gridOf(container, layout) {
  container.style.gridTemplateColumns = `repeat(${layout.columns}, 1fr)`;
  container.style.gridTemplateRows = `repeat(${layout.rows}, 1fr)`;
  container.classList.toggle('grey', layout.grey);
  container.classList.toggle('tile-frames', layout.tileFrame);
  container.classList.toggle('number-frames', layout.numberFrame);
}

function place(e, cell) {
  e.style.gridRow = `${cell.row + 1} / span ${cell.rowSpan}`;
  e.style.gridColumn = `${cell.column + 1} / span ${cell.columnSpan}`;
}

// The windows a layout shows, in its table's order.
export const windowsOf = (layout) => layout.cells.filter((c) => c.kind === 'tile').map((c) => c.window);

// The live drawing. `status` is the gateway's status document; `colours` the
// tables' colour list; `onPick(window)` runs when a window is tapped.
export function drawScreen(container, layout, status, colours, { selected, pending, onPick }) {
  container.replaceChildren();
  gridOf(container, layout);
  for (const cell of layout.cells) {
    if (cell.kind !== 'tile') {
      const clock = el('div', 'clock', clockNames[cell.kind]);
      place(clock, cell);
      container.append(clock);
      continue;
    }
    const n = cell.window;
    const w = status.windows[n - 1];
    const bg = colours[w.umdBackgroundColor] ?? colours[0];
    const fg = colours[w.umdTextColor] ?? colours[7];
    const tile = el('button', 'tile');
    tile.type = 'button';
    tile.dataset.window = n;
    place(tile, cell);
    const number = el('span', 'number', String(n));
    const source = el('span', 'source', `IN ${w.source}`);
    const umd = el('span', 'umd', w.umdText || '\u00a0');
    umd.style.color = fg.css;
    umd.style.backgroundColor = bg.css;
    if (!w.umdShown) umd.classList.add('off');
    const colour = el('span', 'colour-name', w.umdShown ? `${fg.name} on ${bg.name}` : 'UMD off');
    tile.append(number, source, umd, colour);
    tile.setAttribute(
      'aria-label',
      `Window ${n}, input ${w.source}, label ${w.umdText || 'empty'}, ` +
        (w.umdShown ? `${fg.name} on ${bg.name}` : 'label off'),
    );
    tile.setAttribute('aria-pressed', String(selected === n));
    if (pending?.has(`route:window:${n}`)) tile.classList.add('pending');
    tile.addEventListener('click', () => onPick(n));
    container.append(tile);
  }
}

// A small picture of a layout for the picker: its cells and window numbers.
export function drawPicture(container, layout) {
  container.replaceChildren();
  gridOf(container, layout);
  for (const cell of layout.cells) {
    const e = el('span', cell.kind === 'tile' ? 'cell' : 'cell clock', cell.kind === 'tile' ? String(cell.window) : '');
    place(e, cell);
    container.append(e);
  }
}
