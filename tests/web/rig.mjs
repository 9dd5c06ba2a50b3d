// The programs and the browser the page's test and benchmark run against:
// lv4420-sim on 127.0.0.1 (any free port), lv4420-gateway against it, and
// the system's Chromium driven by playwright-core (no browser download).
//
// Environment: LV4420_SIM, LV4420_GATEWAY, LV4420CTL (the built programs),
// CHROMIUM (the browser).

import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';

const run = promisify(execFile);
export const env = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set`);
  return v;
};
export const WaitMs = 8000;
export const HeartbeatMs = 300;

// Polls `check` (bounded in time) until it returns a truthy value.
export async function until(check, what, ms = WaitMs) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`not within ${ms} ms: ${what} (last: ${last})`);
}

// A program whose output is read until it prints every line in `lines`.
function startProgram(path, args, lines) {
  const child = spawn(path, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${path} did not print ${lines}: ${out}`)), WaitMs);
    const read = (chunk) => {
      out += chunk;
      if (lines.every((l) => out.includes(l))) {
        clearTimeout(timer);
        resolve(out);
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', (c) => (out += c));
    child.on('exit', (code) => reject(new Error(`${path} ended (${code}): ${out}`)));
  });
  return { child, ready };
}

// Run in every page before its own scripts: the document element gets
// data-feed="live" once an event feed of the page has had its first "link"
// event, which the gateway sends a feed right after taking it in, and loses
// it when a feed fails. It changes nothing else.
function markLiveFeed() {
  const Native = window.EventSource;
  window.EventSource = class extends Native {
    constructor(...args) {
      super(...args);
      const root = document.documentElement;
      this.addEventListener('link', () => (root.dataset.feed = 'live'));
      this.addEventListener('error', () => delete root.dataset.feed);
    }
  };
}

// Waits until the page's event feed is live: whatever happens after this,
// the page is told. (The page draws from the status it reads before it opens
// the feed, so a drawn page may not be listening yet.)
export async function feedLive(page) {
  await page.waitForSelector('html[data-feed="live"]', { state: 'attached', timeout: WaitMs });
}

export class Rig {
  gateways = []; // child processes
  sim = null;
  simPort = 0;
  url = ''; // the loopback gateway's page
  gatewayPid = 0;
  browser = null;

  async start() {
    const s = startProgram(env('LV4420_SIM'), ['--bind', '127.0.0.1', '--port', '0'], ['listening on']);
    this.sim = s.child;
    this.simPort = Number((await s.ready).match(/listening on 127\.0\.0\.1:(\d+)/)[1]);
    await this.ctl('load-default');
    this.url = `http://${await this.startGateway(['--http', '127.0.0.1:0'])}/`;
    this.gatewayPid = this.gateways[0].pid;
    this.browser = await chromium.launch({ executablePath: env('CHROMIUM'), args: ['--no-sandbox'] });
  }

  async stop() {
    await this.browser?.close();
    for (const g of this.gateways) g.kill('SIGTERM');
    this.sim?.kill('SIGCONT');
    this.sim?.kill('SIGTERM');
  }

  async ctl(...args) {
    const { stdout } = await run(env('LV4420CTL'), ['--device', '127.0.0.1', '--port', String(this.simPort), '--local-port', '0', ...args]);
    return stdout;
  }

  async deviceState() {
    return JSON.parse(await this.ctl('status'));
  }

  // Another gateway against the same device; its HOST:PORT.
  async startGateway(extra) {
    const g = startProgram(env('LV4420_GATEWAY'), ['--device', '127.0.0.1', '--port', String(this.simPort), '--local-port', '0', '--heartbeat-ms', String(HeartbeatMs), ...extra], ['link online']);
    this.gateways.push(g.child);
    const out = await g.ready;
    return out.match(/http on (\S+)/)[1];
  }

  // A page of the loopback gateway (or `url`), its script errors in page.errors;
  // feedLive(page) says when its event feed is live.
  async openPage(viewport = { width: 1024, height: 1366 }, url = this.url, context) {
    const page = await (context ?? this.browser).newPage({ viewport, acceptDownloads: true });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => m.type() === 'error' && !m.text().includes('404') && errors.push(m.text()));
    await page.addInitScript(markLiveFeed);
    await page.goto(url);
    page.errors = errors;
    return page;
  }
}
