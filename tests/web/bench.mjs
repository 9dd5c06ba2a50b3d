// The control page's figures, printed one a line (no pass or fail):
//   page weight        every file the page loads, uncompressed
//   first drawing      navigation start to the first drawing of the layout
//   change shown       a command's 200 (a reply showed it) to the page showing it
//   N pages            status p99 with N pages open, and the gateway's CPU
//                      while they sit idle (heartbeat 2 s as on the LAN)
// Run by `npm run bench` with rig.mjs's environment; LV_WEB_PAGES sets N (50).

import { readFileSync } from 'node:fs';
import { Rig } from './rig.mjs';

const rig = new Rig();
const pages = Number(process.env.LV_WEB_PAGES || 50);
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))];
const line = (figure, value, goal) => console.log(`${figure.padEnd(40)} ${value.padEnd(24)} goal ${goal}`);
const cpuTicks = (pid) => readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ').slice(11, 13).map(Number).reduce((a, b) => a + b);

async function post(url, body) {
  const r = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  return r.status;
}

try {
  await rig.start();
  // The benchmark's own gateway: the LAN's heartbeat, for the idle CPU figure.
  const base = `http://${await rig.startGateway(['--http', '127.0.0.1:0', '--heartbeat-ms', '2000'])}/`;
  const gatewayPid = rig.gateways.at(-1).pid;

  // Page weight (each file the page asked for, once) and first drawing: ten loads.
  const files = new Set();
  const firsts = [];
  for (let i = 0; i < 10; i++) {
    const page = await rig.browser.newPage();
    page.on('request', (r) => r.url().startsWith(base) && !r.url().includes('/api/') && files.add(r.url()));
    await page.goto(base);
    await page.waitForSelector('#screen .tile');
    firsts.push(await page.evaluate(() => performance.getEntriesByName('lv4420-first-drawing')[0].startTime));
    await page.close();
  }
  let weight = 0;
  for (const url of files) weight += (await (await fetch(url)).arrayBuffer()).byteLength;
  line(`page weight (${files.size} files)`, `${(weight / 1024).toFixed(1)} KiB`, '<= 150 KB');
  line('load to first drawing (median, max)', `${quantile(firsts, 0.5).toFixed(0)} ms, ${Math.max(...firsts).toFixed(0)} ms`, '<= 300 ms');

  // A change through the API: its 200 to the page showing it.
  const page = await rig.browser.newPage();
  await page.goto(base);
  await page.waitForSelector('#screen .tile');
  const shown = [];
  for (let i = 0; i < 20; i++) {
    const text = `B${i}`;
    // Watched frame by frame in the page (the page's policy allows no eval).
    const seen = page.evaluate(
      (t) =>
        new Promise((resolve) => {
          const tick = () => (document.querySelector('#label-1').value === t ? resolve(performance.timeOrigin + performance.now()) : requestAnimationFrame(tick));
          tick();
        }),
      text,
    );
    const status = await post(`${base}api/v1/command`, { command: 'umd-text', args: [1, text] });
    const answered = Date.now();
    if (status !== 200) throw new Error(`umd-text answered ${status}`);
    shown.push(Math.max(0, (await seen) - answered));
  }
  await page.close();
  line('200 to shown on the page (median, max)', `${quantile(shown, 0.5).toFixed(0)} ms, ${Math.max(...shown).toFixed(0)} ms`, '<= 100 ms');

  // The status p99: 200 requests one after another.
  const statusP99 = async () => {
    const times = [];
    for (let i = 0; i < 200; i++) {
      const t0 = performance.now();
      const r = await fetch(`${base}api/v1/status`);
      await r.arrayBuffer();
      times.push(performance.now() - t0);
    }
    return quantile(times, 0.99);
  };
  line('status p99, no page open', `${(await statusP99()).toFixed(1)} ms`, '(for comparison)');

  // N pages open, each with its event feed (or reading the status when every
  // feed place is taken).
  const open = [];
  for (let i = 0; i < pages; i++) {
    const p = await rig.browser.newPage({ viewport: { width: 390, height: 844 } });
    await p.goto(base);
    open.push(p);
  }
  // Open means loaded: every page has drawn the layout before the figure.
  for (const p of open) await p.waitForSelector('#screen .tile');
  line(`status p99 with ${pages} pages open`, `${(await statusP99()).toFixed(1)} ms`, '<= 20 ms');
  const hz = 100; // clock ticks a second (USER_HZ)
  const before = cpuTicks(gatewayPid);
  const t0 = performance.now();
  await new Promise((r) => setTimeout(r, 10000));
  const busy = (cpuTicks(gatewayPid) - before) / hz / ((performance.now() - t0) / 1000);
  line(`gateway CPU, ${pages} pages idle`, `${(busy * 100).toFixed(2)} % of a core`, '<= 2 %');
} finally {
  await rig.stop();
}
