// The control page: reads the gateway's status and event feed, draws the
// device's layout, and sends what the operator picks as controller commands.
// Each change is shown as pending until the gateway's answer says a reply
// from the device showed it (200), or why not (503, 504).

import { command, getJson, login, openFeed, putInputLabels, putInputLabelsCsv, storeSalvo, takeSalvo } from './api.js';
import { csvToLabels, labelsToCsv } from './csv.js';
import { drawPicture, drawScreen, windowsOf } from './layout.js';

const $ = (id) => document.getElementById(id);
const MaxLabel = 8; // UTF-16 code units, as the device keeps them
const MaxInputLabel = 64; // as the gateway keeps input labels

const state = {
  tables: null, // layouts.json
  status: null, // the newest status document
  link: { state: 'none', lastAnswerMs: null },
  linkAt: 0, // when `link` arrived (performance.now())
  offlineSince: null, // Date
  dest: null, // the destination picked (window or output)
  preset: null, // the input picked in take mode, waiting for TAKE
  pending: new Map(), // key → what is pending
  salvos: false, // the gateway offers salvos
  feed: null,
  pollTimer: null,
  feedRetry: null,
};

// ---- messages -------------------------------------------------------------

function say(text, kind = 'info') {
  const line = document.createElement('p');
  line.className = kind;
  line.textContent = `${new Date().toLocaleTimeString([], { hour12: false })} ${text}`;
  const log = $('messages');
  log.prepend(line);
  while (log.childElementCount > 6) log.lastElementChild.remove();
}

// Sends one command; `key` marks what is pending meanwhile.
const send = (key, what, name, args) => track(key, what, () => command(name, args));

// Runs one request that changes something; `key` marks it pending until the
// answer, which is told in the message line.
async function track(key, what, request) {
  state.pending.set(key, what);
  render();
  const { status, body } = await request();
  state.pending.delete(key);
  if (status === 200) {
    say(`${what}: done`, 'ok');
  } else if (status === 504) {
    say(`${what}: the device did not show it${body.unmet ? ` (${body.unmet.join('; ')})` : ''}`, 'error');
  } else if (status === 503) {
    say(`${what}: not sent, ${body.error ?? 'the device is offline'}`, 'error');
  } else if (status === 401) {
    showLogin();
  } else {
    say(`${what}: ${body.error ?? `refused (${status})`}`, 'error');
  }
  render();
  return status;
}

// ---- link -----------------------------------------------------------------

const pad = (n) => String(n).padStart(2, '0');
const clock = (d) => `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;

function setLink(link) {
  // Offline since the last answer the gateway saw.
  if (link.state === 'offline' && (state.link.state !== 'offline' || !state.offlineSince)) {
    state.offlineSince = new Date(Date.now() - (link.lastAnswerMs ?? 0));
  }
  if (link.state !== 'offline') state.offlineSince = null;
  state.link = link;
  state.linkAt = performance.now();
  render();
}

// The panel's words: online / no answer for N s / offline since HH:mm:ss.
function linkText() {
  const l = state.link;
  if (l.state === 'online') return 'online';
  if (l.state === 'stale') {
    const ms = (l.lastAnswerMs ?? 0) + (performance.now() - state.linkAt);
    return `no answer for ${Math.round(ms / 1000)} s`;
  }
  if (l.state === 'offline') return `offline since ${clock(state.offlineSince ?? new Date())}`;
  if (l.state === 'gone') return 'the gateway does not answer';
  if (l.state === 'login') return 'log in to reach the device';
  return 'waiting for the device';
}

// ---- rendering ------------------------------------------------------------

const multiviewer = () => !state.status?.switcherMode;
const offline = () => state.link.state !== 'online' && state.link.state !== 'stale';
const layoutOf = (code) => state.tables.layouts.find((l) => l.code === code);
const inputName = (n) => state.status?.inputLabels?.[n - 1] || `IN ${n}`;

// What a route to a destination is pending under: a window's, or an output's.
const routeKey = (dest) => `route:${multiviewer() ? 'window' : 'output'}:${dest}`;

function currentSource(dest) {
  const s = state.status;
  return multiviewer() ? s.windows[dest - 1].source : s.switcher[dest - 1];
}

function renderLink() {
  const name = state.status?.name || 'LV4420';
  const link = $('link');
  link.dataset.state = state.link.state;
  link.textContent = `${name} · ${linkText()}`;
  const banner = $('offline-banner');
  banner.hidden = !offline() || state.link.state === 'login' || (state.link.state === 'none' && !state.status);
  if (!banner.hidden) {
    banner.textContent =
      state.link.state === 'offline'
        ? `No answer from ${name} since ${clock(state.offlineSince ?? new Date())} — changes are not possible`
        : `${linkText()} — changes are not possible`;
  }
  // Every control greys while the device cannot take a change.
  $('controls').inert = offline();
  $('controls').classList.toggle('offline', offline());
}

function renderLayout() {
  const s = state.status;
  const layout = layoutOf(s.layout);
  $('layout-code').textContent = layout ? `${s.layout}` : `${s.layout} (unknown)`;
  if (layout) {
    drawScreen($('screen'), layout, s, state.tables.colours, {
      selected: multiviewer() ? state.dest : null,
      pending: state.pending,
      onPick: (n) => {
        if (multiviewer()) pickDest(n);
      },
    });
    // For the benchmark: when the layout was first drawn.
    if (!state.drawn) performance.mark('lv4420-first-drawing');
    state.drawn = true;
  }
  for (const b of document.querySelectorAll('#families button')) {
    const code = Number(b.dataset.code);
    b.setAttribute('aria-pressed', String(code === s.layout));
    b.classList.toggle('pending', state.pending.has(`layout:${code}`));
  }
}

function renderRouting() {
  const mv = multiviewer();
  $('mode-name').textContent = mv ? '(multi-viewer)' : '(switcher)';
  $('dest-title').textContent = mv ? 'Windows' : 'Outputs';
  const shown = mv ? new Set(windowsOf(layoutOf(state.status.layout) ?? { cells: [] })) : null;
  for (const b of $('destinations').children) {
    const n = Number(b.dataset.n);
    const src = currentSource(n);
    b.querySelector('.name').textContent = `${mv ? 'Window' : 'OUT'} ${n}`;
    b.querySelector('.detail').textContent = `← ${inputName(src)}`;
    b.setAttribute('aria-pressed', String(state.dest === n));
    b.classList.toggle('dim', mv && !shown.has(n));
    b.classList.toggle('pending', state.pending.has(routeKey(n)));
  }
  const live = state.dest ? currentSource(state.dest) : null;
  for (const b of $('sources').children) {
    const n = Number(b.dataset.n);
    b.querySelector('.name').textContent = inputName(n);
    const tag = n === live ? 'live' : n === state.preset ? 'next' : '';
    b.querySelector('.detail').textContent = tag;
    b.classList.toggle('live', n === live);
    b.classList.toggle('next', n === state.preset);
    b.setAttribute('aria-pressed', String(n === live));
    b.disabled = !state.dest;
  }
  $('take').disabled = !(state.takeMode && state.dest && state.preset);
  $('routing-hint').textContent = state.dest
    ? `${mv ? 'Window' : 'Output'} ${state.dest}: pick its input${state.takeMode ? ', then TAKE' : ''}.`
    : `Pick a ${mv ? 'window' : 'output'}, then its input.`;
}

function renderLabels() {
  const s = state.status;
  for (const li of $('labels').children) {
    const n = Number(li.dataset.n);
    const input = li.querySelector('input');
    const w = s.windows[n - 1];
    if (document.activeElement !== input && !state.pending.has(`label:${n}`)) input.value = w.umdText;
    li.classList.toggle('pending', state.pending.has(`label:${n}`));
    li.querySelector('.count').textContent = `${input.value.length}/${MaxLabel}`;
  }
  const labels = s.inputLabels;
  $('input-labels-box').hidden = !Array.isArray(labels);
  if (!Array.isArray(labels)) return;
  for (const li of $('input-labels').children) {
    const n = Number(li.dataset.n);
    const input = li.querySelector('input');
    const key = `input-label:${n}`;
    if (document.activeElement !== input && !state.pending.has(key)) input.value = labels[n - 1] ?? '';
    li.classList.toggle('pending', state.pending.has(key));
  }
}

function renderSalvos() {
  for (const b of $('salvo-list').querySelectorAll('button')) b.classList.toggle('pending', state.pending.has(`salvo:${b.dataset.name}`));
}

function renderDevice() {
  const s = state.status;
  for (const b of [$('mode-multiviewer'), $('mode-switcher')]) {
    const on = (b.dataset.mode === 'switcher') === !!s.switcherMode;
    b.setAttribute('aria-pressed', String(on));
    b.classList.toggle('pending', state.pending.has(`mode:${b.dataset.mode}`));
  }
  const lock = $('lock');
  lock.textContent = s.locked ? 'Locked (tap to unlock)' : 'Unlocked (tap to lock)';
  lock.setAttribute('aria-pressed', String(!!s.locked));
  lock.classList.toggle('pending', state.pending.has('lock'));
  for (const b of document.querySelectorAll('[data-preset]')) b.classList.toggle('pending', state.pending.has(`preset:${b.textContent}`));
}

function render() {
  renderLink();
  if (!state.status || !state.tables) return;
  $('controls').hidden = false;
  renderLayout();
  renderRouting();
  renderLabels();
  renderDevice();
  renderSalvos();
}

// ---- actions --------------------------------------------------------------

function pickDest(n) {
  state.dest = state.dest === n ? null : n;
  state.preset = null;
  render();
}

function route(input) {
  const dest = state.dest;
  const mv = multiviewer();
  send(routeKey(dest), `${inputName(input)} to ${mv ? 'window' : 'output'} ${dest}`, mv ? 'route' : 'switch', [input, dest]);
}

function pickSource(n) {
  if (!state.dest) return;
  if (state.takeMode) {
    state.preset = state.preset === n ? null : n;
    render();
  } else {
    route(n);
  }
}

function confirm(text) {
  const dialog = $('confirm');
  $('confirm-text').textContent = text;
  dialog.returnValue = '';
  dialog.showModal();
  return new Promise((resolve) => dialog.addEventListener('close', () => resolve(dialog.returnValue === 'ok'), { once: true }));
}

function sendLabel(n, text) {
  if (text === state.status.windows[n - 1].umdText) return;
  send(`label:${n}`, `label of window ${n}`, 'umd-text', [n, text]);
}

function sendInputLabel(n, text) {
  if (text === state.status.inputLabels?.[n - 1]) return;
  track(`input-label:${n}`, `label of input ${n}`, () => putInputLabels({ [n]: text }));
}

async function importInputCsv(file) {
  const r = await track('input-labels', 'input labels from CSV', async () => putInputLabelsCsv(await file.text()));
  if (r === 200) say('input labels: CSV imported', 'ok');
}

async function importCsv(file) {
  let labels;
  try {
    labels = csvToLabels(await file.text());
  } catch (e) {
    say(`CSV not imported: ${e.message}`, 'error');
    return;
  }
  for (const [n, text] of labels) sendLabel(n, text);
  say(`CSV: ${labels.size} label(s) read`);
}

function exportCsv() {
  const csv = labelsToCsv(state.status.windows.map((w) => w.umdText));
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([csv], { type: 'text/csv' }));
  a.download = 'lv4420-labels.csv';
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// ---- building the controls once ------------------------------------------

function twoLineButton(n, onClick) {
  const b = document.createElement('button');
  b.type = 'button';
  b.dataset.n = n;
  b.innerHTML = '<span class="name"></span><span class="detail"></span>';
  b.addEventListener('click', () => onClick(n));
  return b;
}

function build() {
  for (let n = 1; n <= 16; n++) {
    $('destinations').append(twoLineButton(n, pickDest));
    $('sources').append(twoLineButton(n, pickSource));

    const li = document.createElement('li');
    li.dataset.n = n;
    li.innerHTML = `<label for="label-${n}">Window ${n}</label><input id="label-${n}" maxlength="${MaxLabel}" autocomplete="off" spellcheck="false"><span class="count" aria-live="off"></span>`;
    const input = li.querySelector('input');
    input.setAttribute('aria-describedby', `label-count-${n}`);
    li.querySelector('.count').id = `label-count-${n}`;
    input.addEventListener('input', () => (li.querySelector('.count').textContent = `${input.value.length}/${MaxLabel}`));
    input.addEventListener('change', () => sendLabel(n, input.value));
    input.addEventListener('keydown', (e) => e.key === 'Escape' && ((input.value = state.status.windows[n - 1].umdText), input.blur()));
    $('labels').append(li);

    const inputLi = document.createElement('li');
    inputLi.dataset.n = n;
    inputLi.innerHTML = `<label for="input-label-${n}">Input ${n}</label><input id="input-label-${n}" maxlength="${MaxInputLabel}" autocomplete="off" spellcheck="false">`;
    const inputLabel = inputLi.querySelector('input');
    inputLabel.addEventListener('change', () => sendInputLabel(n, inputLabel.value));
    inputLabel.addEventListener('keydown', (e) => e.key === 'Escape' && ((inputLabel.value = state.status.inputLabels?.[n - 1] ?? ''), inputLabel.blur()));
    $('input-labels').append(inputLi);
  }

  for (const family of state.tables.families) {
    const group = document.createElement('div');
    group.className = 'family';
    group.setAttribute('role', 'group');
    group.setAttribute('aria-label', `${family.windows} window${family.windows > 1 ? 's' : ''}`);
    const title = document.createElement('h3');
    title.textContent = `${family.windows} window${family.windows > 1 ? 's' : ''}`;
    group.append(title);
    for (const code of family.codes) {
      const b = document.createElement('button');
      b.type = 'button';
      b.dataset.code = code;
      b.className = 'pick';
      b.setAttribute('aria-label', `Layout ${code}`);
      const picture = document.createElement('span');
      picture.className = 'picture';
      drawPicture(picture, layoutOf(code));
      const caption = document.createElement('span');
      caption.textContent = code;
      b.append(picture, caption);
      b.addEventListener('click', () => {
        send(`layout:${code}`, `layout ${code}`, 'layout', [code]);
      });
      group.append(b);
    }
    $('families').append(group);
  }

  $('take-mode').addEventListener('change', (e) => {
    state.takeMode = e.target.checked;
    state.preset = null;
    render();
  });
  $('take').addEventListener('click', () => {
    if (state.dest && state.preset) route(state.preset);
    state.preset = null;
    render();
  });
  for (const b of [$('mode-multiviewer'), $('mode-switcher')]) {
    b.addEventListener('click', async () => {
      const toSwitcher = b.dataset.mode === 'switcher';
      if (toSwitcher === !!state.status.switcherMode) return;
      const question = toSwitcher
        ? 'Exiting Multi-viewer Mode will make Loopout return to the status you set for Switcher Mode last time. Are you sure?'
        : 'Exiting Switcher Mode will default the Matrix to one-to-one until you return to Switcher Mode. Are you sure?';
      if (!(await confirm(question))) return;
      state.dest = null;
      send(`mode:${b.dataset.mode}`, `working mode ${b.textContent}`, 'work-mode', [b.dataset.mode]);
    });
  }
  $('lock').addEventListener('click', () => send('lock', state.status.locked ? 'unlock' : 'lock', 'lock', [!state.status.locked]));
  for (const b of document.querySelectorAll('[data-preset]')) {
    b.addEventListener('click', async () => {
      const { preset, arg } = b.dataset;
      const question =
        preset === 'load-default'
          ? 'Load the factory default? Every setting of the device is replaced. Are you sure?'
          : preset === 'load-preset'
            ? `Load Custom ${arg}? Every setting of the device is replaced by the saved one. Are you sure?`
            : null;
      if (question && !(await confirm(question))) return;
      send(`preset:${b.textContent}`, b.textContent, preset, arg ? [Number(arg)] : []);
    });
  }
  $('csv-export').addEventListener('click', exportCsv);
  $('csv-import').addEventListener('change', (e) => {
    if (e.target.files[0]) importCsv(e.target.files[0]);
    e.target.value = '';
  });
  $('login-form').addEventListener('submit', async (e) => {
    e.preventDefault();
    const { status, body } = await login($('token').value);
    $('token').value = '';
    if (status === 200) {
      $('login').hidden = true;
      start();
    } else {
      $('login-error').textContent = status === 401 ? 'That token is not the gateway\'s.' : body.error ?? `refused (${status})`;
    }
  });
  $('input-csv-import').addEventListener('change', (e) => {
    if (e.target.files[0]) importInputCsv(e.target.files[0]);
    e.target.value = '';
  });
  $('salvo-store').addEventListener('submit', async (e) => {
    e.preventDefault();
    const name = $('salvo-name').value;
    if ((await track('salvo-store', `salvo ${name} stored from the current routing`, () => storeSalvo(name))) === 200) $('salvo-name').value = '';
  });
  // "no answer for N s" counts on while the device stays silent.
  setInterval(() => state.link.state === 'stale' && renderLink(), 1000);
}

// ---- salvos ---------------------------------------------------------------

// What a salvo does, in words: "3 routes, layout 92, 1 label".
function salvoSummary(salvo) {
  const parts = [`${salvo.routes.length} route${salvo.routes.length === 1 ? '' : 's'}`];
  if (salvo.mode) parts.unshift(salvo.mode === 'switcher' ? 'switcher mode' : 'multi-viewer mode');
  if (salvo.layout !== undefined) parts.push(`layout ${salvo.layout}`);
  if (salvo.labels?.length) parts.push(`${salvo.labels.length} label${salvo.labels.length === 1 ? '' : 's'}`);
  return parts.join(', ');
}

// The list, read again whenever a salvo is stored or deleted anywhere.
async function loadSalvos() {
  const { status, body } = await getJson('api/v1/salvos');
  state.salvos = status === 200;
  $('salvos').hidden = !state.salvos;
  if (!state.salvos) return;
  $('salvo-list').replaceChildren(
    ...(body.salvos ?? []).map((salvo) => {
      const li = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.dataset.name = salvo.name;
      b.innerHTML = '<span class="name"></span><span class="detail"></span>';
      b.querySelector('.name').textContent = `Take ${salvo.name}`;
      b.querySelector('.detail').textContent = salvoSummary(salvo);
      b.addEventListener('click', () => track(`salvo:${salvo.name}`, `salvo ${salvo.name}`, () => takeSalvo(salvo.name)));
      li.append(b);
      return li;
    }),
  );
  renderSalvos();
}

// ---- start ----------------------------------------------------------------

function showLogin() {
  state.feed?.close();
  state.feed = null;
  stopPolling();
  state.link = { state: 'login', lastAnswerMs: null };
  renderLink();
  $('controls').hidden = true;
  $('login').hidden = false;
  $('token').focus();
}

function showStatus(s) {
  state.status = s;
  setLink(s.link);
}

// While the event feed is refused (every place taken, or the gateway busy),
// the status is read every PollMs and the feed asked again every FeedRetryMs.
const PollMs = 2000;
const FeedRetryMs = 15000;

async function poll() {
  const r = await getJson('api/v1/status');
  if (r.status === 200) showStatus(r.body);
  else if (r.status === 401) showLogin();
  else if (r.status === 0) setLink({ state: 'gone', lastAnswerMs: null });
}

function stopPolling() {
  clearInterval(state.pollTimer);
  clearTimeout(state.feedRetry);
  state.pollTimer = null;
}

function openLiveFeed() {
  state.feed?.close();
  state.feed = openFeed({
    open: stopPolling,
    status: showStatus,
    link: setLink,
    salvo: (e) => e.action !== 'taken' && e.action !== 'failed' && loadSalvos(),
    error: async (closed) => {
      if (!closed) {
        // The gateway went away; the browser reconnects by itself.
        setLink({ state: 'gone', lastAnswerMs: null });
        return;
      }
      const again = await getJson('api/v1/status');
      if (again.status === 401) {
        showLogin();
        return;
      }
      if (!state.pollTimer) {
        say('live updates refused by the gateway; reading the state every 2 s', 'error');
        state.pollTimer = setInterval(poll, PollMs);
      }
      state.feedRetry = setTimeout(openLiveFeed, FeedRetryMs);
    },
  });
}

async function start(firstStatus = getJson('api/v1/status')) {
  const first = await firstStatus;
  if (first.status === 401) {
    showLogin();
    return;
  }
  if (first.status === 200) showStatus(first.body);
  openLiveFeed();
  loadSalvos();
}

async function main() {
  // The tables and the status are asked for at once.
  const firstStatus = getJson('api/v1/status');
  const tables = await getJson('layouts.json');
  state.tables = tables.body;
  build();
  start(firstStatus);
}

main();
