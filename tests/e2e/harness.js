// Pieces shared by the browser tests of the settings panel: the command line, GBK data files, the
// fake web service, razi-host with its panel, headless Chromium, waiting for what the page shows
// and running the checks. Each test file starts with
//
//   const h = require('./harness').setup();
//
// which reads --host, --plugin, --shots and --wine (or --wine-vm: Wine in the virtual machine of
// scripts/win32-vm.sh, which sees the repository at its own path), exits with 77 (skipped) when Chromium or
// playwright-core is missing, and gives the helpers below bound to that run.
'use strict';

const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Exits with 77 (skipped) when Chromium or playwright-core is missing; else playwright's chromium.
function requireChromium() {
  let chromium;
  try {
    ({ chromium } = require('playwright-core'));
  } catch (e) {
    console.log('SKIP: playwright-core is not installed (npm ci in tests/e2e)');
    process.exit(77);
  }
  if (!fs.existsSync(CHROMIUM)) {
    console.log('SKIP: ' + CHROMIUM + ' is not installed');
    process.exit(77);
  }
  return chromium;
}

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

// ---- GBK data files --------------------------------------------------------------------------
const toGbk = (text) => execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP936'], { input: text });
const fromGbk = (bytes) => execFileSync('iconv', ['-f', 'CP936', '-t', 'UTF-8'], { input: bytes }).toString();
const dataDir = (runDir) => path.join(runDir, 'plugin_data', 'razi');
// Writes a data file from UTF-8 text with LF line ends (stored as GBK with CR LF).
function writeData(runDir, name, text) {
  fs.mkdirSync(dataDir(runDir), { recursive: true });
  fs.writeFileSync(path.join(dataDir(runDir), name), toGbk(text.replace(/\n/g, '\r\n')));
}
function readData(runDir, name) {
  const file = path.join(dataDir(runDir), name);
  return fs.existsSync(file) ? fromGbk(fs.readFileSync(file)) : '';
}
const SETTINGS = '机器设置.ini';
const writeSettings = (runDir, text) => writeData(runDir, SETTINGS, text);
const readSettings = (runDir) => readData(runDir, SETTINGS);

// ---- Local web services ----------------------------------------------------------------------
// A plain local web server: `answer(url, res, base)` answers each request; every URL is recorded.
// Their ports, which a host in the virtual machine is given a way to reach.
const servicePorts = [];
function startWebService(answer) {
  const requests = [];
  let base;
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    answer(new URL(req.url, 'http://x'), res, base);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    base = 'http://127.0.0.1:' + server.address().port;
    servicePorts.push(server.address().port);
    resolve({ server, requests, base });
  }));
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
// A w x h picture: `colour(x, y)` gives [r, g, b].
function png(w, h, colour) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header[8] = 8; header[9] = 2;
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const [r, g, b] = colour(x, y);
      const at = y * (w * 3 + 1) + 1 + x * 3;
      raw[at] = r; raw[at + 1] = g; raw[at + 2] = b;
    }
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}
const avatar = png(140, 140, (x, y) => (x + y < 140 ? [255, 170, 60] : [90, 60, 200]));
const adColours = [[0, 136, 255], [255, 90, 90], [60, 190, 120], [250, 200, 40], [150, 90, 220], [40, 40, 60]];
const adPicture = (n) => png(110, 40, (x) => adColours[n - 1].map((c) => Math.min(255, c + (x % 22 < 11 ? 0 : 30))));

// The fake web service of the home page: the announcement (only when `announcement`), avatars,
// advertisement pictures and an advertisement's landing page.
function startFakeService(announcement) {
  return startWebService((url, res, base) => {
    if (url.pathname === '/231897.json' && announcement) {
      const doc = {
        code: '200', cjgg: '欢迎使用 razi！\n今晚 23:00 维护半小时。', gxrz: '1.0.4\n- 设置面板改为本地网页\n- 修复若干问题',
        zxbb: '1.0.4',
      };
      for (let n = 1; n <= 6; n++) doc['gg' + n + 'tp'] = n <= 4 ? base + '/ad/' + n + '.png' : '';
      doc.gg1lj = base + '/landing';
      res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
      res.end(JSON.stringify(doc));
    } else if (url.pathname === '/g') {
      res.writeHead(200, { 'Content-Type': 'image/png' });
      res.end(avatar);
    } else if (url.pathname.startsWith('/ad/')) {
      res.writeHead(200, { 'Content-Type': 'image/png' });
      res.end(adPicture(Number(url.pathname.slice(4, 5))));
    } else if (url.pathname === '/landing') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!DOCTYPE html><title>landing</title>ok');
    } else {
      res.writeHead(404);
      res.end('not found');
    }
  });
}

// ---- razi-host -------------------------------------------------------------------------------
// Starts razi-host on the run folder and opens the settings; resolves with the panel's address.
// With `run.wine` the Windows host and razi.dll run under Wine (slow to start: a longer wait);
// with `run.vm` that Wine runs in the virtual machine, the panel's port and the local services'
// ports forwarded, the host's console on the machine's console.
// host.say(line) types a line into its console (a chat message or a ":" command).
function freePort() {
  return new Promise((resolve) => {
    const probe = http.createServer();
    probe.listen(0, '127.0.0.1', () => { const { port } = probe.address(); probe.close(() => resolve(port)); });
  });
}
async function spawnHost(run, runDir) {
  const args = ['--run-dir', run.wine ? 'Z:' + runDir.replace(/\//g, '\\') : runDir, '--plugin', run.pluginPath];
  if (run.vm) {
    const repo = path.resolve(__dirname, '..', '..');
    const panelPort = await freePort();
    const ports = servicePorts.flatMap((p) => ['--reach', String(p)]);
    return spawn(path.join(repo, 'scripts', 'win32-vm.sh'),
      ['run', '--console', '--timeout', '900', '--forward', String(panelPort), ...ports, repo, '--',
        'env', 'RAZI_PANEL_PORT=' + panelPort, 'WINEDEBUG=-all', 'wine', run.hostPath, ...args],
      { cwd: repo });
  }
  return run.wine
    ? spawn('wine', [run.hostPath, ...args], {
      cwd: path.dirname(run.hostPath),
      env: { ...process.env, WINEDEBUG: '-all', WINEPREFIX: process.env.WINEPREFIX || path.join(path.dirname(run.hostPath), 'wineprefix') },
    })
    : spawn(run.hostPath, args, { cwd: runDir });
}
async function startHost(run, runDir) {
  const child = await spawnHost(run, runDir);
  let output = '';
  const address = new Promise((resolve, reject) => {
    const take = (d) => {
      output += d.toString();
      // The whole line: the output may arrive in pieces, and a token cut short is refused for good.
      const match = output.match(/settings panel: (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)\r?\n/);
      if (match) resolve(match[1]);
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    child.on('exit', () => reject(new Error('razi-host ended:\n' + output)));
  });
  // A console in the virtual machine drops what arrives before the host reads it: the command
  // waits for razi-host's prompt there.
  if (run.vm) {
    const prompt = new Promise((resolve, reject) => {
      const started = Date.now();
      const look = setInterval(() => {
        if (output.includes(']> ')) { clearInterval(look); resolve(); }
        if (Date.now() - started > 300000) { clearInterval(look); reject(new Error('no razi-host prompt:\n' + output)); }
      }, 100);
    });
    try {
      await Promise.race([prompt, address]);
    } catch (e) {
      child.kill('SIGKILL');
      throw e;
    }
  }
  child.stdin.write(':settings\n');
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('no panel address:\n' + output)), run.wine ? 300000 : 20000);
  });
  try {
    const found = await Promise.race([address, timeout]);
    return { child, address: found, output: () => output, say: (line) => child.stdin.write(line + '\n'), wine: run.wine, vm: run.vm };
  } catch (e) {
    child.kill('SIGKILL');
    throw e;
  } finally {
    clearTimeout(timer);
  }
}
// Quits the host; one that has not ended a while after ":quit" is killed and the check fails.
function stopHost(host) {
  return new Promise((resolve, reject) => {
    if (host.child.exitCode !== null || host.child.signalCode !== null) { resolve(); return; }
    const timer = setTimeout(() => {
      host.child.kill('SIGKILL');
      reject(new Error('razi-host did not end after :quit:\n' + host.output()));
    }, host.wine ? 300000 : 20000);
    host.child.on('exit', () => { clearTimeout(timer); resolve(); });
    host.child.stdin.end(':quit\n');
  });
}

// ---- The browser -----------------------------------------------------------------------------
async function openBrowser(chromium) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS,
    viewport: { width: 920, height: 580 },
  });
  return { context, profile };
}
async function closeBrowser(browser) {
  await browser.context.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
}

const control = (page, name) => page.locator('[data-control="' + name + '"]');
async function expectBox(page, text) {
  await page.locator('#modal').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#modal-text').textContent(), text);
}
async function dismissBox(page) {
  await control(page, '消息框_确定').click();
  await page.locator('#modal').waitFor({ state: 'hidden' });
}
async function shot(page, dir, name) {
  fs.mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, name + '.png') });
}

// Waits until the condition holds (the page renders the model a moment after each change, and
// data files are written back a moment after the change). The bound is generous: on a machine
// busy with builds a write-back has been seen to take over 10 s.
async function until(condition, what) {
  const deadline = Date.now() + 90000;
  while (Date.now() < deadline) {
    if (await condition()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('timed out waiting for ' + what);
}
// The promise's value, or a failure naming `what` when it has not settled within `ms`.
async function withDeadline(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('timed out waiting for ' + what)), ms);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}
const valueIs = (page, name, text) => until(async () => (await control(page, name).inputValue()) === text, name + ' = ' + text);

// ---- Running the checks ----------------------------------------------------------------------
// Runs the named checks in order, those named "wine: ..." only with --wine and the others only
// without it; exit status 0 when all that ran pass.
async function runChecks(checks, run) {
  let failed = 0;
  for (const { name, fn } of checks) {
    if (run.wine !== name.startsWith('wine:')) continue;
    try {
      await fn();
      console.log('ok   ' + name);
    } catch (e) {
      failed++;
      console.log('FAIL ' + name + '\n' + (e && e.stack ? e.stack : e));
    }
  }
  console.log('screenshots: ' + run.shots);
  process.exit(failed ? 1 : 0);
}

// The harness for this run of a test file. check(name, fn) adds a check; runChecks() runs them
// all and exits.
function setup() {
  const chromium = requireChromium();
  const run = {
    wine: process.argv.includes('--wine') || process.argv.includes('--wine-vm'),
    vm: process.argv.includes('--wine-vm'),
    hostPath: path.resolve(option('--host')),
    pluginPath: path.resolve(option('--plugin')),
    shots: path.resolve(option('--shots', path.join(os.tmpdir(), 'razi-panel-shots'))),
  };
  const checks = [];
  return {
    check: (name, fn) => { checks.push({ name, fn }); },
    runChecks: () => runChecks(checks, run),
    startHost: (runDir) => startHost(run, runDir),
    openBrowser: () => openBrowser(chromium),
    shot: (page, name) => shot(page, run.shots, name),
    dataDir, writeData, readData, writeSettings, readSettings, startWebService, startFakeService, stopHost,
    closeBrowser, control, expectBox, dismissBox, until, valueIs, withDeadline,
  };
}

module.exports = { setup, png };
