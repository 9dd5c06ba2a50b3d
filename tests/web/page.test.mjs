// The gateway's control page in a real browser: the system's Chromium driven
// by playwright-core, against lv4420-gateway and the real simulator. Run by
// run.sh inside a private network namespace, where 10.77.0.1 stands for a LAN
// address; everything is sent to addresses of that namespace only.
//
// Environment: rig.mjs's, LV_WEB_LAN (an address that is not loopback, or
// unset), LV_WEB_SHOTS (a folder for the phone and tablet screenshots).

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { feedLive, HeartbeatMs, Rig, until, WaitMs } from './rig.mjs';

const rig = new Rig();
const dir = mkdtempSync(join(tmpdir(), 'lv4420-page-'));
const ctl = (...args) => rig.ctl(...args);
const deviceState = () => rig.deviceState();
const openPage = (...args) => rig.openPage(...args);

before(() => rig.start());
after(() => rig.stop());

const tileCount = (page) => page.locator('#screen .tile').count();

test('the page draws the layout and labels, and routing, a label and a layout pick reach the device', async () => {
  await ctl('layout', '40');
  await ctl('umd-text', '2', 'CAM 2');
  const page = await openPage();
  await until(async () => (await page.textContent('#layout-code')) === '40', 'layout 40 shown');
  assert.equal(await tileCount(page), 4);
  assert.equal(await page.inputValue('#label-2'), 'CAM 2');
  assert.equal(await page.textContent('#screen .tile[data-window="2"] .umd'), 'CAM 2');
  assert.match(await page.textContent('#link'), /· online$/);
  await feedLive(page);

  // Destination, then source: the window takes the input, the input is lit.
  await page.click('#destinations button[data-n="3"]');
  await page.click('#sources button[data-n="7"]');
  await until(async () => (await deviceState()).windows[2].source === 7, 'window 3 shows input 7');
  await until(async () => (await page.getAttribute('#sources button[data-n="7"]', 'aria-pressed')) === 'true', 'input 7 lit');
  assert.equal(await page.textContent('#sources button[data-n="7"] .detail'), 'live');

  // Take mode: nothing moves before TAKE.
  await page.check('#take-mode');
  await page.click('#screen .tile[data-window="1"]');
  await page.click('#sources button[data-n="4"]');
  assert.equal((await deviceState()).windows[0].source, 1);
  await page.click('#take');
  await until(async () => (await deviceState()).windows[0].source === 4, 'window 1 shows input 4 after TAKE');
  await page.uncheck('#take-mode');

  // A label edited in place: at most 8 units, the count shown.
  await page.fill('#label-5', 'NEWSROOM1');
  assert.equal(await page.inputValue('#label-5'), 'NEWSROOM');
  assert.equal(await page.textContent('#labels li[data-n="5"] .count'), '8/8');
  await page.press('#label-5', 'Enter');
  await until(async () => (await deviceState()).windows[4].umdText === 'NEWSROOM', 'label of window 5');

  // A layout from the picker.
  await page.click('#picker summary');
  await page.click('#families button[data-code="92"]');
  await until(async () => (await deviceState()).layout === 92, 'layout 92 on the device');
  await until(async () => (await tileCount(page)) === 9, 'nine windows drawn');
  assert.equal(await page.getAttribute('#families button[data-code="92"]', 'aria-pressed'), 'true');

  // Switcher mode, after the panel's question: outputs instead of windows.
  await page.click('#mode-switcher');
  await page.click('#confirm button[value="ok"]');
  await until(async () => (await deviceState()).switcherMode === true, 'switcher mode');
  await until(async () => (await page.textContent('#dest-title')) === 'Outputs', 'outputs offered');
  await page.click('#destinations button[data-n="2"]');
  await page.click('#sources button[data-n="5"]');
  await until(async () => (await deviceState()).switcher[1] === 5, 'output 2 from input 5');
  await page.click('#mode-multiviewer');
  await page.click('#confirm button[value="ok"]');
  await until(async () => (await deviceState()).switcherMode === false, 'multi-viewer mode');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a change made with lv4420ctl shows without reload; CSV export and import round-trip', async () => {
  const page = await openPage();
  await page.waitForSelector('#screen .tile');
  await feedLive(page);
  await ctl('layout', '160');
  await ctl('umd-text', '1', 'FROMCTL');
  await ctl('color', 'umd-background', '1', 'Red');
  await until(async () => (await tileCount(page)) === 16, 'sixteen windows drawn');
  await until(async () => (await page.textContent('#screen .tile[data-window="1"] .umd')) === 'FROMCTL', 'label from lv4420ctl');
  // The tally colour is named, not only shown.
  await until(async () => (await page.textContent('#screen .tile[data-window="1"] .colour-name')).includes('on Red'), 'colour named');

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#csv-export')]);
  const csv = readFileSync(await download.path(), 'utf8');
  assert.match(csv, /^window,umdText\r\n1,FROMCTL\r\n/);
  const edited = csv.replace('1,FROMCTL', '1,"A,B ""1"""').replace(/\r\n3,[^\r]*/, '\r\n3,THIRD');
  const file = join(dir, 'labels.csv');
  writeFileSync(file, edited);
  await page.setInputFiles('#csv-import', file);
  await until(async () => {
    const s = await deviceState();
    return s.windows[0].umdText === 'A,B "1"' && s.windows[2].umdText === 'THIRD';
  }, 'imported labels on the device');
  const [again] = await Promise.all([page.waitForEvent('download'), page.click('#csv-export')]);
  await until(async () => readFileSync(await again.path(), 'utf8') === edited, 'the export equals what was imported');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a silent device greys the page, and its answers restore it', async () => {
  const page = await openPage();
  await page.waitForSelector('#screen .tile');
  await feedLive(page);
  await page.click('#destinations button[data-n="8"]');
  rig.sim.kill('SIGSTOP');
  try {
    // A route sent as the device falls silent: pending, then the error.
    await page.click('#sources button[data-n="11"]');
    const pending = () => page.evaluate(() => document.querySelector('#destinations button[data-n="8"]').classList.contains('pending'));
    assert.equal(await pending(), true);
    await until(async () => /SDI 11 to window 8: (the device did not show it|not sent)/.test(await page.textContent('#messages')), 'the failure told');
    assert.equal(await pending(), false);
    await until(async () => page.isVisible('#offline-banner'), 'offline banner', 3 * 4 * HeartbeatMs + WaitMs);
    assert.match(await page.textContent('#offline-banner'), /^No answer from .* since \d\d:\d\d:\d\d — changes are not possible$/);
    assert.match(await page.textContent('#link'), /offline since \d\d:\d\d:\d\d$/);
    assert.equal(await page.evaluate(() => document.getElementById('controls').inert), true);
  } finally {
    rig.sim.kill('SIGCONT');
  }
  await until(async () => !(await page.isVisible('#offline-banner')), 'banner gone');
  assert.equal(await page.evaluate(() => document.getElementById('controls').inert), false);
  await page.close();
});

test('with every event-feed place taken, the page still follows the device', async () => {
  // Feeds held open by raw connections until the gateway refuses one: the
  // page's own feed is refused too. The feeds of pages closed before are
  // let go first, so that none of their places frees up for the page.
  const { hostname: host, port } = new URL(rig.url);
  const feedClients = async () => {
    const metrics = await (await fetch(`${rig.url}metrics`)).text();
    return Number(/^lv4420_gateway_event_feed_clients\{[^}]*\} (\d+)$/m.exec(metrics)?.[1] ?? -1);
  };
  await until(async () => (await feedClients()) === 0, 'the feeds of earlier pages closed');
  const held = [];
  try {
    for (let refused = false; !refused && held.length < 40; ) {
      const socket = connect(Number(port), host);
      held.push(socket);
      socket.write(`GET /api/v1/events HTTP/1.1\r\nHost: ${host}\r\n\r\n`);
      refused = String(await new Promise((resolve) => socket.once('data', resolve))).startsWith('HTTP/1.1 503');
    }
    const page = await openPage();
    await page.waitForSelector('#screen .tile');
    await until(async () => (await page.textContent('#messages')).includes('live updates refused'), 'told', 2 * WaitMs);
    await ctl('umd-text', '3', 'POLLED');
    await until(async () => (await page.inputValue('#label-3')) === 'POLLED', 'change read by polling');
    await page.close();
  } finally {
    for (const socket of held) socket.destroy();
  }
});

test('off loopback: the token once, then a login cookie; never a token in a URL', async () => {
  const token = 'lan-token-0123456789abcdef';
  const tokenFile = join(dir, 'token');
  writeFileSync(tokenFile, `${token}\n`);
  const host = process.env.LV_WEB_LAN || '127.0.0.1';
  const address = await rig.startGateway(['--http', `${host}:0`, '--token-file', tokenFile]);
  const context = await rig.browser.newContext({ viewport: { width: 820, height: 1180 } });
  const urls = [];
  context.on('request', (r) => urls.push(r.url()));
  const page = await openPage(undefined, `http://${address}/`, context);
  await page.waitForSelector('#login:not([hidden])');
  assert.equal(await page.isVisible('#controls'), false);
  assert.equal(await page.evaluate(async () => (await fetch('api/v1/status')).status), 401);

  await page.fill('#token', 'not-the-token-0000');
  await page.click('#login button[type="submit"]');
  await until(async () => (await page.textContent('#login-error')).length > 0, 'wrong token told');
  await page.fill('#token', token);
  await page.click('#login button[type="submit"]');
  await page.waitForSelector('#screen .tile');

  const [cookie] = await context.cookies();
  assert.equal(cookie.httpOnly, true);
  assert.equal(cookie.sameSite, 'Strict');
  assert.ok(cookie.expires > Date.now() / 1000);
  assert.equal(await page.evaluate(() => document.cookie), '');
  // The event feed takes the cookie: a change elsewhere shows.
  await feedLive(page);
  await ctl('umd-text', '2', 'VIA LAN');
  await until(async () => (await page.inputValue('#label-2')) === 'VIA LAN', 'feed with the cookie');
  // A reload needs no token.
  await page.reload();
  await page.waitForSelector('#screen .tile');
  assert.equal(await page.isVisible('#login'), false);
  for (const url of urls) assert.ok(!url.includes(token), url);
  await context.close();
});

// Text contrast of the page's own colours (the device's UMD colours aside)
// and the size of every target, as the page is now.
function auditPage() {
  const channel = (c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  const rgba = (s) => s.match(/[\d.]+/g).map(Number);
  const background = (e) => {
    for (; e; e = e.parentElement) {
      const c = rgba(getComputedStyle(e).backgroundColor);
      if (c.length < 4 || c[3] > 0.99) return c.slice(0, 3);
    }
    return [255, 255, 255];
  };
  const visible = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const problems = [];
  for (const e of document.querySelectorAll('body *')) {
    if (!visible(e) || e.closest('.umd, [disabled], main.offline, .picture')) continue;
    const text = [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim());
    if (!text) continue;
    const [a, b] = [luminance(rgba(getComputedStyle(e).color)), luminance(background(e))];
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < 4.5) problems.push(`contrast ${ratio.toFixed(2)}: ${e.tagName} "${e.textContent.trim().slice(0, 20)}"`);
  }
  for (const e of document.querySelectorAll('button, summary, input:not([type=checkbox]), label.button, label.check')) {
    if (!visible(e)) continue;
    const r = e.getBoundingClientRect();
    if (r.width < 44 || r.height < 44) problems.push(`target ${Math.round(r.width)}x${Math.round(r.height)}: ${e.tagName} ${e.id || e.textContent.trim().slice(0, 20)}`);
  }
  return problems;
}

test('a salvo stored and taken from the page; input labels named there', async () => {
  await ctl('layout', '40');
  await ctl('route', '9', '1');
  const page = await openPage();
  await page.waitForSelector('#screen .tile');
  await until(async () => !(await page.isHidden('#salvos')), 'salvos offered');
  // The list is read again when the feed tells of a stored salvo.
  await feedLive(page);
  await page.fill('#salvo-name', 'opening');
  await page.click('#salvo-store button[type=submit]');
  const salvo = '#salvo-list button[data-name="opening"]';
  await until(async () => (await page.locator(salvo).count()) === 1, 'the stored salvo listed');
  assert.match(await page.textContent(`${salvo} .detail`), /multi-viewer mode, 16 routes/);
  await ctl('route', '2', '1');
  await page.click(salvo);
  await until(async () => (await deviceState()).windows[0].source === 9, 'the salvo taken on the device');
  await until(async () => /salvo opening: done/.test(await page.textContent('#messages')), 'the take confirmed');

  await page.fill('#input-label-9', 'SERVER A');
  await page.press('#input-label-9', 'Enter');
  await until(async () => (await page.textContent('#sources button[data-n="9"] .name')) === 'SERVER A', 'the input label on its source');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('legible, large enough to touch, and usable by keyboard', async () => {
  await ctl('layout', '160');
  for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 800 }]) {
    const page = await openPage(viewport);
    await page.waitForSelector('#screen .tile');
    await page.click('#picker summary');
    await page.click('#destinations button[data-n="2"]');
    await page.check('#take-mode');
    await page.click('#sources button[data-n="6"]');
    assert.deepEqual(await page.evaluate(auditPage), [], `at ${viewport.width} px`);
    await page.close();
  }
  // Keyboard only: Enter on a window, Space on an input, Tab out of a label.
  const page = await openPage();
  await page.waitForSelector('#screen .tile');
  await page.focus('#destinations button[data-n="6"]');
  await page.keyboard.press('Enter');
  await page.focus('#sources button[data-n="10"]');
  await page.keyboard.press('Space');
  await until(async () => (await deviceState()).windows[5].source === 10, 'window 6 routed by keyboard');
  await page.focus('#label-6');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('KEYS');
  await page.keyboard.press('Tab');
  await until(async () => (await deviceState()).windows[5].umdText === 'KEYS', 'label sent on leaving the field');
  await page.close();
});

test('screenshots at phone and tablet width', async () => {
  const shots = process.env.LV_WEB_SHOTS || dir;
  mkdirSync(shots, { recursive: true });
  await ctl('layout', '92');
  const labels = ['CAM 1', 'CAM 2', 'CAM 3', 'VT 1', 'VT 2', 'GFX', 'REMOTE', 'PGM', 'PVW'];
  for (const [i, text] of labels.entries()) await ctl('--no-verify', 'umd-text', String(i + 1), text);
  await ctl('--no-verify', 'color', 'umd-background', '1', 'Red');
  await ctl('--no-verify', 'color', 'umd-background', '2', 'Green');
  await ctl('--no-verify', 'color', 'umd-text', '2', 'Black');
  await ctl('route', '3', '4');
  for (const [name, viewport] of [
    ['page-phone', { width: 390, height: 844 }],
    ['page-tablet', { width: 820, height: 1180 }],
  ]) {
    const page = await openPage(viewport);
    await until(async () => (await page.textContent('#screen .tile[data-window="9"] .umd')) === 'PVW', 'labels drawn');
    await page.click('#screen .tile[data-window="4"]');
    await page.screenshot({ path: join(shots, `${name}.png`) });
    await page.close();
  }
});
